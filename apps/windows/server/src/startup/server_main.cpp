#include "startup/server_main.hpp"

#include "assembly/assemble.hpp"
#include "assembly/glossary.hpp"
#include "assembly/inputs.hpp"
#include "options/engine_options.hpp"
#include "startup/engine_settings.hpp"
#include "startup/env_file.hpp"

#include "veltrana-base/log/fault.hpp"
#include "veltrana-base/log/init.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/fuzzy/fuzzy.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <unistd.h>

namespace veltrana::server::startup {

namespace fs = std::filesystem;
namespace cfg = platform::config;
namespace log = base::log;

// The target must be a literal for the log macros.
#define LOG_TARGET "veltrana_server::startup"

namespace {

struct LoadedConfig {
    cfg::Config config;
    std::optional<fs::path> path;
    // The template outcome: written, or the failure to write it.
    bool template_written = false;
    std::optional<std::string> template_error;
    // A file that could not be read or parsed; the defaults are in force.
    std::optional<std::string> load_error;
};

LoadedConfig load_config() {
    LoadedConfig loaded;
    loaded.path = cfg::config_path();
    if (!loaded.path) return loaded;
    if (auto written = cfg::write_default_if_missing(*loaded.path); written) {
        loaded.template_written = *written;
    } else {
        loaded.template_error = written.error().to_string();
    }
    if (auto config = cfg::load(*loaded.path); config) {
        loaded.config = std::move(*config);
    } else {
        loaded.load_error = config.error().to_string();
    }
    return loaded;
}

log::Guard start_logging(const cfg::Config& config, bool check) {
    log::Options options;
    options.program = "server";
    options.file_suffix = "log";
    options.keep_files = 7;
    options.default_filter = config.general.log_level == cfg::LogLevel::Debug ? "debug" : "info";
    options.console = check ? log::Console::Stdout : log::Console::None;
    if (auto dir = platform::user_dirs::log_dir()) {
        std::error_code ec;
        fs::create_directories(*dir, ec);
        if (!ec) {
            options.directory = *dir;
        } else {
            options.console = log::Console::Stdout;
        }
    } else {
        options.console = log::Console::Stdout;
    }
    return log::init(options);
}

std::string page_keys_text(std::pair<char32_t, char32_t> keys) {
    std::string text;
    base::text::append_utf8(text, keys.first);
    base::text::append_utf8(text, keys.second);
    return text;
}

}  // namespace

int server_main(std::span<const std::string_view> args) {
    const bool check = std::find(args.begin(), args.end(), std::string_view("--check")) != args.end();

    if (auto roaming = platform::user_dirs::roaming_dir()) load_env_file(*roaming / ".env");

    LoadedConfig loaded = load_config();
    const cfg::Config& config = loaded.config;
    log::Guard log_guard = start_logging(config, check);
    log::set_fault_target("veltrana_server");
    log::install_terminate_handler();
    const auto pid = static_cast<std::int64_t>(::getpid());
    VLOG_INFO(LOG_TARGET, "Server process started", log::field("pid", pid));
    if (loaded.load_error) {
        // Raised before the log existed; kept so that the user can learn why
        // the settings in the file are not in force.
        VLOG_ERROR(LOG_TARGET, "配置解析失败，用默认值", log::field("error", *loaded.load_error),
                   log::field("path", loaded.path->string()));
    }
    if (loaded.template_written) {
        VLOG_INFO(LOG_TARGET, "config template written");
    } else if (loaded.template_error) {
        VLOG_WARN(LOG_TARGET, "failed to write config template", log::field("error", *loaded.template_error));
    }

    const fs::path resources = assembly::resource_folder();
    const std::optional<platform::UserDirs> user_dirs = platform::UserDirs::locate();
    const assembly::FoundInputs found = assembly::find_inputs(resources, user_dirs, config);
    auto engine = assembly::assemble_with_fallback(found.inputs, resources);
    if (!engine) return 1;

    apply_engine_settings(*engine, config);
    const options::EngineOptions engine_options = options::engine_options_from_config(config);

    const std::optional<core::Language> language = found.inputs.learning_language;
    VLOG_INFO(LOG_TARGET, "Veltrana Windows Server ready", log::field("dict", found.dictionary_path.string()),
              log::field("glossary", found.inputs.learning_glossary ? found.inputs.learning_glossary->string() : ""),
              log::field("language", language ? assembly::language_code(*language) : std::string_view("off")),
              log::field("page_size", engine_options.page_size),
              log::field("page_keys", page_keys_text(engine_options.page_keys)),
              log::field("highlight_keys",
                         engine_options.highlight_keys == cfg::HighlightKeys::UpDown ? "updown" : "leftright"),
              log::field("layout", engine_options.layout == cfg::LayoutMode::Vertical ? "vertical" : "horizontal"),
              log::field("appearance", engine_options.appearance == cfg::Appearance::System  ? "system"
                                       : engine_options.appearance == cfg::Appearance::Light ? "light"
                                                                                              : "dark"),
              log::field("fuzzy", core::fuzzy::any_enabled(config.fuzzy)), log::field("cloud", config.predict.enabled),
              log::field("model", config.model.name == cfg::LocalModel::Serradel ? "serradel" : "tavun"),
              log::field("model_enabled", config.model.enabled), log::field("sessions", 0));

    int code = 0;
    if (!check) {
        // The pipe service is not part of this build: nothing could be
        // served, so the process reports it and ends.
        VLOG_ERROR(LOG_TARGET, "Named pipe service stopped", log::field("error", "the pipe service is not available"));
        code = 1;
    }
    VLOG_INFO(LOG_TARGET, "Server process stopped", log::field("pid", pid), log::field("code", code));
    return code;
}

}  // namespace veltrana::server::startup
