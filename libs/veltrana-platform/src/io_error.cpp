/*
 * Builds one error type from errno values, standard error codes, read errors or plain text, with a
 * coarse kind for callers to branch on.
 */
#include "veltrana-platform/io_error.hpp"

#include "veltrana-base/file/read.hpp"

#include <cerrno>
#include <utility>

namespace veltrana::platform {

namespace {

IoError::Kind kind_of_errno(int code) {
    switch (code) {
        case ENOENT:
        // ENOTDIR means that a parent in the path is not a folder, so nothing can exist at that
        // path either.
        case ENOTDIR:
            return IoError::Kind::NotFound;
        case EACCES:
        case EPERM:
            return IoError::Kind::PermissionDenied;
        case EEXIST:
            return IoError::Kind::AlreadyExists;
        default:
            return IoError::Kind::Other;
    }
}

}  // namespace

IoError IoError::from_errno(int code) { return from_code(std::error_code(code, std::generic_category())); }

IoError IoError::from_code(std::error_code code) {
    IoError e;
    e.code_ = code;
    // std::filesystem reports system failures in the system category; both
    // categories carry errno values on this platform.
    e.kind_ = kind_of_errno(code.value());
    return e;
}

IoError IoError::from_read_error(const base::file::ReadError& error) {
    // A zero os_code means no system error lies behind the failure, so only its text is kept.
    if (error.os_code != 0) return from_errno(error.os_code);
    return other(error.os_message);
}

IoError IoError::other(std::string message) {
    IoError e;
    e.kind_ = Kind::Other;
    e.message_ = std::move(message);
    return e;
}

std::string IoError::to_string() const {
    // Errors made by other() carry no code and print their message alone; ENOENT prints as "No
    // such file or directory (os error 2)".
    if (!code_) return message_;
    return code_.message() + " (os error " + std::to_string(code_.value()) + ")";
}

}  // namespace veltrana::platform
