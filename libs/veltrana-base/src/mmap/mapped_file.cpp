/*
 * Maps whole files read-only and hands them out as views that share ownership of the mapping.
 * MappedFile::open checks the file, maps it and wraps the region in a Mapping, which registers it
 * with the fault guard; views and subviews hold a shared pointer to it, so the region stays until
 * the last one goes. Failures come back as MapError values with a kind, the path, a message and
 * the system's code. An empty file gives a view without any Mapping.
 */
#include "veltrana-base/mmap/mapped_file.hpp"

#include "mmap/guard.hpp"

#include <cstdint>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "veltrana-base/text/utf16.hpp"
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace veltrana::base::mmap {

namespace detail {

// Owns one mapped region; the last view to let go of it unmaps it.
class Mapping {
public:
    // The guard may have no free slot; guard_ is then empty, and the mapping works but reports no
    // damage.
    Mapping(void* address, std::size_t size, std::string_view path)
        : address_(address), size_(size), guard_(guard(address, size, path)) {}
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() {
        // Must come before the unmapping: once the range is free, another mapping may take the
        // same addresses, and a fault there would make the handler lay zero pages over it.
        if (guard_) unguard(*guard_);
#ifdef _WIN32
        UnmapViewOfFile(address_);
#else
        munmap(address_, size_);
#endif
    }

    const std::byte* data() const { return static_cast<const std::byte*>(address_); }
    std::size_t size() const { return size_; }
    bool damaged() const { return guard_ && detail::damaged(*guard_); }

private:
    void* address_;
    std::size_t size_;
    std::optional<std::size_t> guard_;
};

}  // namespace detail

namespace {

std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
    // Windows paths are UTF-16; the ANSI form that string() gives can throw.
    auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
#else
    return path.native();
#endif
}

// A code of 0 means that the refusal is our own and not the system's; describe then leaves out the
// "(os error ...)" part.
MapError refusal(const std::filesystem::path& path, MapError::Kind kind, std::string message, int code) {
    return MapError{kind, path_text(path), std::move(message), code};
}

#ifdef _WIN32

std::string windows_message(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, hence
    // the cast of a pointer to the pointer; LocalFree gives it back.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (n && buffer) text = text::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), n));
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
    // Codes without a system text still get a message, such as "Windows error 1234".
    return text.empty() ? fmt::format("Windows error {}", code) : text;
}

MapError os_refusal(const std::filesystem::path& path) {
    // Read before anything else, because later calls may replace the thread's last error. Callers
    // build this result before their Handle objects close, so those cannot disturb it either.
    DWORD code = GetLastError();
    MapError::Kind kind = MapError::Kind::Other;
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) kind = MapError::Kind::NotFound;
    if (code == ERROR_ACCESS_DENIED) kind = MapError::Kind::PermissionDenied;
    return refusal(path, kind, windows_message(code), static_cast<int>(code));
}

struct Handle {
    HANDLE h;
    ~Handle() {
        // Both forms of "no handle" are needed: CreateFileW fails with INVALID_HANDLE_VALUE,
        // CreateFileMappingW with null.
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

#else

// Takes the code as an argument because it need not come from errno: open passes EISDIR and EFBIG
// for conditions it finds itself.
MapError os_refusal(const std::filesystem::path& path, int code) {
    MapError::Kind kind = MapError::Kind::Other;
    if (code == ENOENT || code == ENOTDIR) kind = MapError::Kind::NotFound;
    if (code == EACCES || code == EPERM) kind = MapError::Kind::PermissionDenied;
    if (code == EISDIR) kind = MapError::Kind::NotAFile;
    return refusal(path, kind, std::system_category().message(code), code);
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

#endif

}  // namespace

std::string MapError::describe() const {
    if (os_code == 0) return fmt::format("cannot map {}: {}", path, os_message);
    return fmt::format("cannot map {}: {} (os error {})", path, os_message, os_code);
}

// A view of an empty file has no owner and so is not damaged. Damage concerns the whole mapping,
// so every view of it gives the same answer, whatever part it covers.
bool MappedView::damaged() const { return owner_ && owner_->damaged(); }

// Hands out each damaged mapping once. One that is released before the call is no longer listed.
std::vector<std::string> take_damaged_paths() { return detail::take_damaged_paths(); }

// The result shares the owner and may outlive this view.
std::optional<MappedView> MappedView::subview(std::size_t offset, std::size_t length) const {
    // Compares with the room left instead of adding, since offset + length could overflow. With
    // size 100, offset 90 and length 20, 20 > 10 gives none; offset 100 with length 0 is a valid
    // empty view.
    if (offset > size_ || length > size_ - offset) return std::nullopt;
    return MappedView(owner_, data_ + offset, length);
}

std::optional<MappedView> MappedView::subview(std::size_t offset) const {
    if (offset > size_) return std::nullopt;
    return MappedView(owner_, data_ + offset, size_ - offset);
}

Result<MappedFile, MapError> MappedFile::open(const std::filesystem::path& path) {
#ifdef _WIN32
    // Sharing delete lets a new version be renamed over the file while it is mapped.
    Handle file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) return err(os_refusal(path));
    if (GetFileType(file.h) != FILE_TYPE_DISK)
        return err(refusal(path, MapError::Kind::NotAFile, "not a regular file", 0));
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.h, &size)) return err(os_refusal(path));
    // A file of length 0 cannot be mapped, so it succeeds here with an empty view.
    if (size.QuadPart == 0) return MappedFile(MappedView(), path);
    if (static_cast<std::uint64_t>(size.QuadPart) > std::numeric_limits<std::size_t>::max())
        return err(refusal(path, MapError::Kind::Other, "file too large to map", 0));
    Handle section{CreateFileMappingW(file.h, nullptr, PAGE_READONLY, 0, 0, nullptr)};
    if (!section.h) return err(os_refusal(path));
    void* address = MapViewOfFile(section.h, FILE_MAP_READ, 0, 0, 0);
    if (!address) return err(os_refusal(path));
    auto length = static_cast<std::size_t>(size.QuadPart);
#else
    // O_NONBLOCK so that a named pipe is refused below instead of waiting for a writer.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0) return err(os_refusal(path, errno));
    struct stat st;
    if (::fstat(file.fd, &st) != 0) return err(os_refusal(path, errno));
    // Opening a directory for reading succeeds on POSIX, so it has to be caught here; EISDIR gives
    // it the system's own message and the kind NotAFile.
    if (S_ISDIR(st.st_mode)) return err(os_refusal(path, EISDIR));
    if (!S_ISREG(st.st_mode)) return err(refusal(path, MapError::Kind::NotAFile, "not a regular file", 0));
    // mmap refuses a length of 0, so an empty file has to return before it.
    if (st.st_size == 0) return MappedFile(MappedView(), path);
    if (static_cast<std::uint64_t>(st.st_size) > std::numeric_limits<std::size_t>::max())
        return err(os_refusal(path, EFBIG));
    // The length is fixed here; data appended to the file later lies outside the view.
    auto length = static_cast<std::size_t>(st.st_size);
    void* address = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.fd, 0);
    if (address == MAP_FAILED) return err(os_refusal(path, errno));
#endif
    // From here on Mapping unmaps the region. The file is closed on return, which does not end the
    // mapping.
    auto mapping = std::make_shared<const detail::Mapping>(address, length, path_text(path));
    MappedView whole(mapping, mapping->data(), mapping->size());
    return MappedFile(std::move(whole), path);
}

}  // namespace veltrana::base::mmap
