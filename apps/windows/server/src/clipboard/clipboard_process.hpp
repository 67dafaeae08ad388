#pragma once
// The clipboard history application is a program of its own that the engine
// starts while the [clipboard] switch is on. At most one child started by
// this process runs at a time; a child that has ended is started again by
// the next call with the switch on. The engine never stops the application:
// switching off only forgets the child.

#include "veltrana-base/result.hpp"
#include "veltrana-platform/io_error.hpp"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

namespace veltrana::server::clipboard_process {

// The program's file name beside the engine program.
inline constexpr std::string_view program_name = "veltrana-clipboard";
// Its one argument: started by the engine, not by the user.
inline constexpr std::string_view managed_argument = "--managed";

// program_name in the folder of the running program.
base::Result<std::filesystem::path, platform::IoError> clipboard_program();

class ClipboardLauncher {
public:
    using ProgramPath = std::function<base::Result<std::filesystem::path, platform::IoError>()>;

    explicit ClipboardLauncher(ProgramPath program = clipboard_program) : program_(std::move(program)) {}

    // With the switch on, starts the program unless the tracked child still
    // runs; with it off, forgets the child. A start that fails is logged and
    // the tracking stays as it was. Calls are serialised; after a call that
    // failed unexpectedly the launcher does nothing any more.
    void start(bool enabled);

    // The child being tracked.
    std::optional<pid_t> tracked() const;

private:
    void start_locked(bool enabled);

    ProgramPath program_;
    mutable std::mutex mutex_;
    std::optional<pid_t> child_;
    bool poisoned_ = false;
};

// The process's one launcher.
void start_clipboard_app(bool enabled);

}  // namespace veltrana::server::clipboard_process
