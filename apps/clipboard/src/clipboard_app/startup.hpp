#pragma once
// Start-up of veltrana-clipboard: where its two files lie, the command line,
// the settings, the one-shot modes ("--clear", "--neon"), the managed
// switch-off and the single instance; then the history store is opened and
// handed to the run. What the process needs from outside (the folders, the
// lock, the glow, the run itself) comes in through StartupHooks so that the
// whole order can be tried without a display.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "clipboard_app/command_line.hpp"
#include "veltrana-base/result.hpp"
#include "veltrana-clipboard/settings.hpp"
#include "veltrana-clipboard/store.hpp"

namespace veltrana::clipboard_app {

// What start-up hands on for the clipboard listener.
struct ListenerConfig {
    clipboard::ClipboardSettings settings;
    std::optional<std::filesystem::path> config_path;
    bool managed = false;
};

// Everything the run gets.
struct RunInput {
    clipboard::store::Store store;
    std::filesystem::path database;
    ListenerConfig listener;
    std::optional<clipboard::PanelEdge> edge;
    ThemeOverride theme = ThemeOverride::None;
};

struct StartupEnvironment {
    // The shared configuration file; none when there is no user folder.
    std::optional<std::filesystem::path> config_path;
    // The local user folder; the history lies in its "clipboard" folder.
    std::optional<std::filesystem::path> local_dir;

    // From the process environment (platform::UserDirs).
    static StartupEnvironment from_process();
};

struct StartupHooks {
    // The edge-glow demonstration; returns when it is over.
    std::function<void(bool success)> neon_demo;
    // Takes the single-instance lock; false when this start must leave. The
    // lock lives as long as the hook object.
    std::function<bool()> acquire_instance;
    // Sets the text catalog's language.
    std::function<void(const std::string& tag)> set_locale;
    // The program's run until it ends; its error is the host's text.
    std::function<base::Result<void, std::string>(RunInput)> run;
    // Unix milliseconds, 0 for a clock before the epoch.
    std::function<std::int64_t()> now_ms;
    // Where "Error: …" lines go.
    std::function<void(std::string_view)> write_error;
};

// The history file under a local folder: <local>/clipboard/history.db.
std::filesystem::path default_database(const std::filesystem::path& local_dir);

// The process's exit status: 0 for a normal end and every early exit, 1 when
// start-up or the run fails (after one "Error: …" line).
int clipboard_main(std::span<const std::string_view> args, const StartupEnvironment& environment,
                   const StartupHooks& hooks);

// Unix milliseconds of the system clock, 0 before the epoch.
std::int64_t unix_now_ms();

}  // namespace veltrana::clipboard_app
