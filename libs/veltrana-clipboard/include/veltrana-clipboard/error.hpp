#pragma once
// The one error of the clipboard library: the history database and the
// writers of the clipboard settings both report through it.

#include <filesystem>
#include <string>

#include "veltrana-platform/io_error.hpp"

namespace veltrana::clipboard {

class ClipboardError {
public:
    enum class Kind {
        BadConfig,  // the configuration file is not TOML the writer can edit
        Database,   // SQLite failed, or the database file cannot be used as it is
        Directory,  // a folder or file could not be created, read or written
    };
    // What a Directory failure was doing, so that its text names the step.
    enum class Step { Create, Read, Write };

    ClipboardError() = default;
    static ClipboardError bad_config(std::filesystem::path path);
    // SQLite's result code and its error text.
    static ClipboardError database(int code, std::string message);
    static ClipboardError directory(Step step, std::filesystem::path path, platform::IoError cause);

    Kind kind() const { return kind_; }
    // Database: SQLite's result code (0 for a refusal of our own).
    int sqlite_code() const { return code_; }
    Step step() const { return step_; }
    const std::filesystem::path& path() const { return path_; }

    // "config file is not valid TOML: <path>",
    // "clipboard database error: <SQLite's text>",
    // "cannot create clipboard data directory: <cause>",
    // "cannot read <path>: <cause>", "cannot write <path>: <cause>".
    std::string to_string() const;

private:
    Kind kind_ = Kind::Database;
    Step step_ = Step::Create;
    int code_ = 0;
    std::filesystem::path path_;
    std::string cause_;
};

}  // namespace veltrana::clipboard
