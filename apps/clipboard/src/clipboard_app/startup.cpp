#include "clipboard_app/startup.hpp"

#include <chrono>

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#define LOG_TARGET "veltrana_clipboard::startup"

namespace veltrana::clipboard_app {

namespace fs = std::filesystem;
namespace log = base::log;
using clipboard::ClipboardError;
using clipboard::ClipboardSettings;

namespace {

// The configuration file is small; a file beyond this is not ours.
constexpr std::size_t max_config_bytes = 4u << 20;

const char* variant_name(ClipboardError::Kind kind) {
    switch (kind) {
    case ClipboardError::Kind::BadConfig: return "BadConfig";
    case ClipboardError::Kind::Database: return "Database";
    case ClipboardError::Kind::Directory: return "Directory";
    }
    return "Database";
}

int fail_text(const StartupHooks& hooks, const std::string& text) {
    VLOG_ERROR(LOG_TARGET, "clipboard start-up failed", log::field("error", text));
    hooks.write_error("Error: \"" + text + "\"\n");
    return 1;
}

int fail_store(const StartupHooks& hooks, const ClipboardError& error) {
    const std::string text = error.to_string();
    VLOG_ERROR(LOG_TARGET, "clipboard start-up failed", log::field("error", text));
    hooks.write_error(std::string("Error: ") + variant_name(error.kind()) + "(" + text + ")\n");
    return 1;
}

// The settings of the file, or the defaults when there is none, it cannot be
// read or it is not valid: the program runs either way.
ClipboardSettings read_settings(const std::optional<fs::path>& path) {
    if (!path) return ClipboardSettings::defaults();
    auto text = base::file::read_regular(*path, max_config_bytes);
    if (!text) return ClipboardSettings::defaults();
    auto settings = clipboard::settings::load(*text);
    return settings ? *settings : ClipboardSettings::defaults();
}

}  // namespace

StartupEnvironment StartupEnvironment::from_process() {
    StartupEnvironment environment;
    if (auto dirs = platform::UserDirs::locate()) {
        environment.config_path = platform::config::config_path();
        environment.local_dir = dirs->local;
    }
    return environment;
}

fs::path default_database(const fs::path& local_dir) { return local_dir / "clipboard" / "history.db"; }

std::int64_t unix_now_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

int clipboard_main(std::span<const std::string_view> args, const StartupEnvironment& environment,
                   const StartupHooks& hooks) {
    // The local folder is needed even when "--data" names the history: the
    // order is fixed so that a broken environment shows whatever is asked.
    if (!environment.local_dir) return fail_text(hooks, "LOCALAPPDATA is not set");
    auto parsed = parse_command_line(args);
    if (!parsed) return fail_text(hooks, parsed.error());
    const CommandLine& line = *parsed;

    if (line.neon_success) {
        hooks.neon_demo(*line.neon_success);
        return 0;
    }

    const std::optional<fs::path> config_path = line.config ? line.config : environment.config_path;
    const fs::path database = line.data ? *line.data : default_database(*environment.local_dir);
    ClipboardSettings settings = read_settings(config_path);

    if (line.clear) {
        auto store = clipboard::store::Store::open(database, settings.history_limit);
        if (!store) return fail_store(hooks, store.error());
        auto cleared = store->forget_all(hooks.now_ms());
        if (!cleared) return fail_store(hooks, cleared.error());
        VLOG_INFO(LOG_TARGET, "clipboard history cleared", log::field("path", database.string()));
        return 0;
    }

    if (line.managed && !settings.enabled) {
        VLOG_INFO(LOG_TARGET, "clipboard history is switched off, leaving");
        return 0;
    }

    if (!hooks.acquire_instance()) return 0;

    hooks.set_locale(clipboard::settings::ui_language(settings));

    auto store = clipboard::store::Store::open(database, settings.history_limit);
    if (!store) return fail_store(hooks, store.error());

    RunInput input{std::move(*store), database, ListenerConfig{std::move(settings), config_path, line.managed},
                   line.edge, line.theme};
    auto ran = hooks.run(std::move(input));
    if (!ran) return fail_text(hooks, ran.error());
    return 0;
}

}  // namespace veltrana::clipboard_app
