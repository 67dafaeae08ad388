// Replacing a file whole inside the DLL: a temporary file beside the target,
// flushed, then moved over it, so that a reader never sees half a file.

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#include "veltrana-platform/fs_util.hpp"

namespace veltrana::platform::fs_util {

namespace fs = std::filesystem;

namespace {

IoError last_error() { return IoError::from_code(std::error_code(static_cast<int>(GetLastError()), std::system_category())); }

// The bytes into a fresh temporary file beside the target, flushed unless
// `flush` says to skip it, then moved to the target's name: over what lies
// there when `replace`, else only where nothing does.
base::Result<void, IoError> write_then_move(const fs::path& target, std::string_view bytes, bool replace,
                                            Flush flush = Flush::Wait) {
    static std::atomic<unsigned> counter{0};
    fs::path temp = target;
    temp += L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return base::err(last_error());
    bool written = true;
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data(), chunk, &wrote, nullptr) || wrote == 0) {
            written = false;
            break;
        }
        bytes.remove_prefix(wrote);
    }
    if (written && flush == Flush::Wait) written = FlushFileBuffers(file) != FALSE;
    IoError error = written ? IoError{} : last_error();
    CloseHandle(file);
    const DWORD flags = (flush == Flush::Wait ? MOVEFILE_WRITE_THROUGH : 0) | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (written && MoveFileExW(temp.c_str(), target.c_str(), flags)) return {};
    if (written) {
        const DWORD code = GetLastError();
        error = !replace && (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) ? IoError::from_errno(EEXIST)
                                                                                         : last_error();
    }
    DeleteFileW(temp.c_str());
    return base::err(std::move(error));
}

}  // namespace

base::Result<void, IoError> write_atomically(const fs::path& target, std::string_view bytes) {
    std::error_code ec;
    const auto status = fs::symlink_status(target, ec);
    if (!ec && status.type() != fs::file_type::not_found && status.type() != fs::file_type::regular) {
        return base::err(IoError::other("not a regular file"));
    }
    return write_then_move(target, bytes, true);
}

base::Result<void, IoError> write_new_atomically(const fs::path& target, std::string_view bytes, Flush flush) {
    return write_then_move(target, bytes, false, flush);
}

}  // namespace veltrana::platform::fs_util
