/*
 * Carries out the window's one-shot actions: opening files, folders and pages, exporting logs, and
 * clearing the input log or the clipboard. run hands each Action to one helper, and every helper
 * answers with an optional text. For the opening actions an empty answer means success, while the
 * export and the two clearing actions return a text on success too, which run must tell apart from
 * an error. Opening and starting programs goes through app.system; where that is null, the helper
 * stops at that step without a text.
 */
#include "settings/actions.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "veltrana-settings-ui/system.hpp"
#include "settings/text.hpp"
#include "settings/transfer.hpp"
#include "settings/version.hpp"
#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/toml/edit.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/fs_util.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#define LOG_TARGET "veltrana_settings::system::action"

namespace veltrana::settings::actions {

namespace fs = std::filesystem;
namespace toml = base::toml;
namespace log = base::log;

namespace {

// Written in place of each key's value in the exported copy of the configuration.
constexpr std::string_view redaction_marker = "<已抹掉>";

std::optional<std::string> open_folder(App& app, const std::optional<fs::path>& folder) {
    if (!folder) return text("action.no_dir");
    // The folder is created first, so that opening it also works before anything has been stored
    // there.
    if (auto made = platform::fs_util::create_private_dirs(*folder); !made) {
        return text("action.cant_create_dir", {{"error", made.error().to_string()}});
    }
    if (!app.system) return std::nullopt;
    // Made absolute so that the opener does not depend on this process's working directory.
    return app.system->open(fs::absolute(*folder).string());
}

std::optional<std::string> open_config(App& app) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is missing counts as present
    // and no default file is written for it.
    if (!fs::exists(fs::symlink_status(app.config_path, ec))) {
        if (auto w = platform::config::write_default_if_missing(app.config_path); !w) {
            return text("action.cant_create_config", {{"error", w.error().to_string()}});
        }
    }
    if (!app.system) return std::nullopt;
    return app.system->open(fs::absolute(app.config_path).string());
}

std::optional<fs::path> desktop_dir() {
    // A variable that is set but empty counts as unset. With only HOME=/home/u the result is
    // /home/u/Desktop.
    if (const char* d = std::getenv("XDG_DESKTOP_DIR"); d && *d) return fs::path(d);
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / "Desktop";
    return std::nullopt;
}

// Collects the log files, adds a redacted configuration and a system report from a staging folder,
// and has zip pack them onto the desktop. A configuration that cannot be read or parsed is left
// out, but a failure to write its copy ends the export.
std::optional<std::string> export_logs(App& app) {
    auto logs = platform::user_dirs::log_dir();
    if (!logs) return text("action.no_log_dir");
    std::error_code ec;
    fs::directory_iterator it(*logs, ec);
    if (ec) return text("action.cant_read_logs", {{"error", ec.message()}});
    std::vector<fs::path> files;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // A failed step ends the walk, and the files gathered up to then are still exported.
        if (ec) break;
        std::error_code fe;
        if (fs::is_regular_file(it->path(), fe)) files.push_back(it->path());
    }
    // Checked before the generated files are added; afterwards the list could be non-empty without
    // holding a single log.
    if (files.empty()) return text("action.no_logs");
    const fs::path staging = fs::temp_directory_path(ec) / "veltrana-export";
    if (auto made = platform::fs_util::create_private_dirs(staging); !made) {
        return text("action.cant_copy_config", {{"error", made.error().to_string()}});
    }
    if (auto config_text = base::file::read_regular(app.config_path, platform::config::detail::max_config_bytes)) {
        if (auto copy = redacted_config_copy(*config_text)) {
            if (auto w = platform::fs_util::write_atomically(staging / "config.toml", *copy); !w) {
                return text("action.cant_copy_config", {{"error", w.error().to_string()}});
            }
            files.push_back(staging / "config.toml");
        }
    }
    // The report is optional: if it cannot be written, the archive is made without it.
    if (platform::fs_util::write_atomically(staging / "system.txt", system_info::report())) {
        files.push_back(staging / "system.txt");
    }
    auto desktop = desktop_dir();
    if (!desktop) return text("action.no_desktop");
    const std::string date = app.system ? app.system->local_date() : settings_ui::date_text(std::chrono::system_clock::now());
    const fs::path archive = *desktop / ("veltrana-logs-" + date + ".zip");
    // zip adds to an archive that already exists, so an earlier export of the same date has to go
    // first or its old entries would remain.
    fs::remove(archive, ec);
    if (!app.system) return std::nullopt;
    // -j stores the files by bare name without their folders, and -q silences zip's progress
    // output.
    std::vector<std::string> args{"-j", "-q", archive.string()};
    for (const fs::path& f : files) args.push_back(f.string());
    settings_ui::System::RunResult ran = app.system->run("/usr/bin/zip", args);
    // Two separate failures: without an exit code the reason is in ran.error, while a nonzero code
    // is zip's own verdict.
    if (!ran.exit_code) return text("action.cant_zip", {{"error", ran.error}});
    if (*ran.exit_code != 0) return text("action.zip_failed", {{"status", exit_status_text(*ran.exit_code)}});
    VLOG_WARN(LOG_TARGET, "用户导出日志", log::field("zip", archive.string()));
    (void)app.system->open(desktop->string());
    return text("action.logs_exported");
}

std::optional<std::string> clear_input_log() {
    auto dirs = platform::UserDirs::locate();
    if (!dirs) return text("common.no_data_dir");
    const fs::path log_file = dirs->input_log_path();
    std::error_code ec;
    // A log that does not exist has nothing to clear, so this reports success.
    if (!fs::exists(fs::symlink_status(log_file, ec))) return text("action.input_log_cleared");
    // Truncating empties the file in place, so its name and permissions stay. O_NOFOLLOW makes the
    // open fail on a symbolic link instead of emptying the link's target.
    int fd = ::open(log_file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return text("action.clear_failed", {{"error", std::error_code(errno, std::generic_category()).message()}});
    ::close(fd);
    return text("action.input_log_cleared");
}

std::optional<std::string> clear_clipboard(App& app) {
    std::error_code ec;
    // The clearing program is expected in the same folder as the running executable, so its path
    // is derived from /proc/self/exe and not from PATH or the working directory.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return text("action.clear_failed", {{"error", ec.message()}});
    if (!app.system) return std::nullopt;
    settings_ui::System::RunResult ran = app.system->run(self.parent_path() / "veltrana-clipboard", {"--clear"});
    if (!ran.exit_code) return text("action.clear_failed", {{"error", ran.error}});
    if (*ran.exit_code != 0) return text("action.clear_failed", {{"error", exit_status_text(*ran.exit_code)}});
    return text("action.clipboard_cleared");
}

std::optional<std::string> open_page(App& app, std::string url) {
    if (!app.system) return std::nullopt;
    return app.system->open(url);
}

}  // namespace

std::string_view action_name(Action action) {
    switch (action) {
        case Action::OpenConfig: return "OpenConfig";
        case Action::OpenDataDir: return "OpenDataDir";
        case Action::OpenLogDir: return "OpenLogDir";
        case Action::ExportLogs: return "ExportLogs";
        case Action::ClearInputLog: return "ClearInputLog";
        case Action::ClearClipboard: return "ClearClipboard";
        case Action::OpenWebsite: return "OpenWebsite";
        case Action::OpenRepository: return "OpenRepository";
        case Action::OpenDownload: return "OpenDownload";
    }
    return "OpenConfig";
}

std::string exit_status_text(int code) {
    const auto u = static_cast<std::uint32_t>(code);
    // Codes with the top bit set are negative as int and are shown in hex: -1 gives "exit code:
    // 0xffffffff", while 12 gives "exit code: 12". The longest hex form takes 11 bytes with its
    // terminator, so buf is large enough.
    if (u & 0x80000000u) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%x", u);
        return std::string("exit code: ") + buf;
    }
    return "exit code: " + std::to_string(code);
}

std::optional<std::string> redacted_config_copy(std::string_view config_text) {
    auto doc = toml::parse(config_text);
    if (!doc) return std::nullopt;
    // The keys are replaced, not removed: whoever reads the logs sees that
    // one was set.
    const std::vector<std::vector<std::string>> keys = transfer::api_key_paths(*doc);
    for (const auto& key : keys) {
        // One key that cannot be replaced discards the whole copy, so export_logs leaves
        // config.toml out instead of packing it with that key still readable.
        if (!toml::set(*doc, toml::KeyPath(key), toml::Value(redaction_marker))) return std::nullopt;
    }
    return doc->to_string();
}

// Returns the text to show, or nothing. failed only decides whether a warning is logged; the
// caller gets the same text either way.
std::optional<std::string> run(App& app, Action action) {
    std::optional<std::string> outcome;
    bool failed = false;
    switch (action) {
        case Action::OpenConfig: outcome = open_config(app); failed = outcome.has_value(); break;
        case Action::OpenDataDir: outcome = open_folder(app, platform::user_dirs::roaming_dir()); failed = outcome.has_value(); break;
        case Action::OpenLogDir: outcome = open_folder(app, platform::user_dirs::log_dir()); failed = outcome.has_value(); break;
        case Action::ExportLogs:
            outcome = export_logs(app);
            // A finished export also returns a text, so failure means any text other than that
            // one. An empty outcome, as when app.system is null, is not logged as a failure. The
            // two clearing actions below follow the same pattern.
            failed = outcome && *outcome != text("action.logs_exported");
            break;
        case Action::ClearInputLog:
            outcome = clear_input_log();
            failed = outcome && *outcome != text("action.input_log_cleared");
            break;
        case Action::ClearClipboard:
            outcome = clear_clipboard(app);
            failed = outcome && *outcome != text("action.clipboard_cleared");
            break;
        case Action::OpenWebsite: outcome = open_page(app, std::string(website)); failed = outcome.has_value(); break;
        case Action::OpenRepository: outcome = open_page(app, std::string(repository)); failed = outcome.has_value(); break;
        case Action::OpenDownload: outcome = open_page(app, std::string(website) + "/download"); failed = outcome.has_value(); break;
    }
    // Each case sets failed only when outcome holds a text, which is what allows the dereference
    // here.
    if (failed) VLOG_WARN(LOG_TARGET, "动作失败", log::field("self", action_name(action)), log::field("error", *outcome));
    return outcome;
}

}  // namespace veltrana::settings::actions
