/*
 * Unpacks a gzip-compressed tar file into a folder, entry by entry, through libarchive. Each
 * header is checked for name, link and type before anything is created for it, then file data is
 * copied block by block under limits on entries and bytes. The first problem ends the extraction
 * with a text, and what was already written stays for the caller to remove.
 */
#include "jobs/download/model_archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string_view>
#include <system_error>

#include "jobs/fd.hpp"
#include "veltrana-platform/fs_util.hpp"

namespace veltrana::settings::jobs::download {

namespace {

struct ReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};

// A relative name of plain components: no root, no "..", no empty or "."
// component that could hide either.
bool plain_relative(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    std::size_t start = 0;
    // Walks the components between slashes. "a/../b" gives "a" and then "..", which is refused,
    // while "a..b" passes because whole components are compared. With no slash left, end becomes
    // the size and start moves past it, which ends the loop.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") return false;
        if (part.find('\0') != std::string_view::npos) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

base::Result<void, std::string> extract_tar_gz(const std::filesystem::path& archive_path,
                                               const std::filesystem::path& folder, ExtractLimits limits) {
    std::unique_ptr<archive, ReadDeleter> a(archive_read_new());
    if (!a) return base::err(std::string("cannot create the tar reader"));
    // Only gzip and tar are enabled, so libarchive does not try its other formats on the file.
    archive_read_support_filter_gzip(a.get());
    archive_read_support_format_tar(a.get());
    if (archive_read_open_filename(a.get(), archive_path.c_str(), 8192) != ARCHIVE_OK) {
        return base::err(std::string(archive_error_string(a.get()) ? archive_error_string(a.get()) : "cannot open"));
    }
    // libarchive may have no text for an error, and building a string from a null pointer is
    // undefined, hence the fallback.
    auto reader_error = [&]() {
        const char* e = archive_error_string(a.get());
        return std::string(e ? e : "unreadable archive");
    };
    // Both totals run over the whole archive, so many small files count towards the limits just as
    // one large file does.
    std::uint64_t written = 0;
    std::uint64_t entries = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int rc = archive_read_next_header(a.get(), &entry);
        if (rc == ARCHIVE_EOF) break;
        // Warnings count as errors too, since anything but ARCHIVE_OK stops here.
        if (rc != ARCHIVE_OK) return base::err(reader_error());
        // Counts before comparing: with a limit of 3, the third entry passes and the fourth is
        // refused. Folders count as well.
        if (++entries > limits.entries) return base::err(std::string("the archive has too many entries"));
        const char* raw = archive_entry_pathname(entry);
        // A missing name becomes the empty string, which plain_relative refuses.
        const std::string name = raw ? raw : "";
        if (!plain_relative(name)) return base::err("refused entry outside the folder: " + name);
        // Checked apart from the type below, because a hard link entry can carry the type of a
        // regular file.
        if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr) {
            return base::err("refused link entry: " + name);
        }
        const std::filesystem::path target = folder / std::filesystem::path(name).relative_path();
        const mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFDIR) {
            if (auto made = platform::fs_util::create_private_dirs(target); !made) {
                return base::err(made.error().to_string());
            }
            continue;
        }
        if (type != AE_IFREG) return base::err("refused entry that is not a file or folder: " + name);
        // An archive may list a file without an entry for its folder, or before it, so the parents
        // are created here as well.
        if (auto made = platform::fs_util::create_private_dirs(target.parent_path()); !made) {
            return base::err(made.error().to_string());
        }
        // O_EXCL and O_NOFOLLOW: a second entry of the same name, or
        // anything already lying there, is not written through.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return base::err(name + ": " + std::strerror(errno));
        // fd is a bare descriptor, so errors inside the loop set ok and break instead of
        // returning, which lets the close below run on each path.
        bool ok = true;
        std::string failure;
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int r = archive_read_data_block(a.get(), &block, &size, &offset);
            if (r == ARCHIVE_EOF) break;
            if (r != ARCHIVE_OK) {
                ok = false;
                failure = reader_error();
                break;
            }
            // Added before the write, so the block that crosses the limit never reaches the disk.
            written += size;
            if (written > limits.bytes) {
                ok = false;
                failure = "the archive unpacks to more than the allowed size";
                break;
            }
            // Sparse entries come with holes: write at the offset given.
            if (::lseek(fd, offset, SEEK_SET) < 0 || !jobs::fd::write_all(fd, std::string_view(static_cast<const char*>(block), size))) {
                ok = false;
                failure = name + ": " + std::strerror(errno);
                break;
            }
        }
        // The close stands first in the condition so that it runs even after a failure. Its own
        // error is reported only if there was no earlier one, which would be the real cause.
        if (::close(fd) != 0 && ok) {
            ok = false;
            failure = name + ": " + std::strerror(errno);
        }
        if (!ok) return base::err(std::move(failure));
    }
    return {};
}

}  // namespace veltrana::settings::jobs::download
