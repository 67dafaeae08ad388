#pragma once
// The failure of a file, folder or socket operation: what kind of failure it
// was and, when the system gave one, its error code. Callers log it as a
// field; the operations that return it add no words of their own.

#include <string>
#include <system_error>

namespace veltrana::base::file {
struct ReadError;
}

namespace veltrana::platform {

class IoError {
public:
    enum class Kind { NotFound, PermissionDenied, AlreadyExists, InvalidData, Other };

    IoError() = default;

    // From an errno value; ENOENT and ENOTDIR are not-found, since either
    // means that nothing lies at the path.
    static IoError from_errno(int code);
    static IoError from_code(std::error_code code);
    // A failure without a system code, such as a refused folder.
    static IoError other(std::string message);
    // A refusal of the shared bounded reader: its system code when it has
    // one, else its own words ("not a regular file").
    static IoError from_read_error(const base::file::ReadError& error);

    Kind kind() const { return kind_; }
    bool is_not_found() const { return kind_ == Kind::NotFound; }
    // The system's code; empty for failures made by other().
    std::error_code code() const { return code_; }

    // "No such file or directory (os error 2)" for a system error, the
    // message itself otherwise.
    std::string to_string() const;

private:
    Kind kind_ = Kind::Other;
    std::error_code code_;
    std::string message_;
};

}  // namespace veltrana::platform
