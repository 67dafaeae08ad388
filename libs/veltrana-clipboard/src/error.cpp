/*
 * Builds the library's error through one factory per kind and turns it into text on demand. A
 * factory fills just the fields its kind uses, and to_string chooses by kind first and, for
 * Directory, by step.
 */
#include "veltrana-clipboard/error.hpp"

namespace veltrana::clipboard {

ClipboardError ClipboardError::bad_config(std::filesystem::path path) {
    ClipboardError e;
    e.kind_ = Kind::BadConfig;
    e.path_ = std::move(path);
    return e;
}

ClipboardError ClipboardError::database(int code, std::string message) {
    ClipboardError e;
    e.kind_ = Kind::Database;
    e.code_ = code;
    e.cause_ = std::move(message);
    return e;
}

ClipboardError ClipboardError::directory(Step step, std::filesystem::path path, platform::IoError cause) {
    ClipboardError e;
    e.kind_ = Kind::Directory;
    e.step_ = step;
    e.path_ = std::move(path);
    // The cause is kept as text, so the platform error itself need not outlive this call.
    e.cause_ = cause.to_string();
    return e;
}

std::string ClipboardError::to_string() const {
    switch (kind_) {
        case Kind::BadConfig:
            return "config file is not valid TOML: " + path_.string();
        case Kind::Database:
            return "clipboard database error: " + cause_;
        case Kind::Directory:
            // Directory leaves the switch to be told apart by step; Write likewise falls through
            // to the last return, so the function ends in a value on every path.
            break;
    }
    switch (step_) {
        case Step::Create:
            return "cannot create clipboard data directory: " + cause_;
        case Step::Read:
            return "cannot read " + path_.string() + ": " + cause_;
        case Step::Write:
            break;
    }
    return "cannot write " + path_.string() + ": " + cause_;
}

}  // namespace veltrana::clipboard
