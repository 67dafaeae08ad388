// Replacing a file whole inside the DLL: a temporary file beside the target,
// flushed, then moved over it, so that a reader never sees half a file.

#include <windows.h>

#include <atomic>
#include <string>
#include <system_error>

#include "veltrana-platform/fs_util.hpp"

namespace veltrana::platform::fs_util {

namespace fs = std::filesystem;

namespace {

IoError last_error() { return IoError::from_code(std::error_code(static_cast<int>(GetLastError()), std::system_category())); }

}  // namespace

base::Result<void, IoError> write_atomically(const fs::path& target, std::string_view bytes) {
    std::error_code ec;
    const auto status = fs::symlink_status(target, ec);
    if (!ec && status.type() != fs::file_type::not_found && status.type() != fs::file_type::regular) {
        return base::err(IoError::other("not a regular file"));
    }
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
    if (written) written = FlushFileBuffers(file) != FALSE;
    IoError error = written ? IoError{} : last_error();
    CloseHandle(file);
    if (written && MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return {};
    }
    if (written) error = last_error();
    DeleteFileW(temp.c_str());
    return base::err(std::move(error));
}

}  // namespace veltrana::platform::fs_util
