#include "startup/server_main.hpp"

#include "assembly/assemble.hpp"
#include "assembly/glossary.hpp"
#include "assembly/inputs.hpp"
#include "clipboard/clipboard_process.hpp"
#include "dispatch/cloud.hpp"
#include "dispatch/reload/reload.hpp"
#include "dispatch/state.hpp"
#include "ipc/unix_listener.hpp"
#include "ipc/worker_loop.hpp"
#include "options/engine_options.hpp"
#include "startup/engine_settings.hpp"
#include "startup/env_file.hpp"
#include "startup/stop_signals.hpp"
#include "startup/theme_preview.hpp"
#include "startup/ui_callbacks.hpp"
#include "ui/module/windows_module.hpp"

#include "veltrana-base/log/fault.hpp"
#include "veltrana-base/log/init.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/fuzzy/fuzzy.hpp"
#include "veltrana-core/shuangpin/layout.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/data_manifest.hpp"
#include "veltrana-platform/memory.hpp"
#include "veltrana-platform/pipe/identity.hpp"
#include "veltrana-platform/process/instance_lock.hpp"
#include "veltrana-platform/process/program_log.hpp"
#include "veltrana-platform/resources.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"
#include "veltrana-predict/cloud_predictor.hpp"
#include "veltrana-translate/glossary.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace veltrana::server::startup {

namespace fs = std::filesystem;
namespace cfg = platform::config;
namespace log = base::log;
namespace identity = platform::pipe::identity;
namespace process = platform::process;
using process::InstanceLock;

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
    return process::start_logging({.program = "server",
                                   .console = check ? log::Console::Stdout : log::Console::None,
                                   .without_folder = log::Console::Stdout,
                                   .default_filter = config.general.log_level == cfg::LogLevel::Debug ? "debug" : "info"});
}

std::string page_keys_text(std::pair<char32_t, char32_t> keys) {
    std::string text;
    base::text::append_utf8(text, keys.first);
    base::text::append_utf8(text, keys.second);
    return text;
}

// The labels as a list: ["全拼", "小鹤双拼"].
std::string labels_text(const std::vector<std::string>& labels) {
    std::string text = "[";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) text += ", ";
        text += '"';
        text += labels[i];
        text += '"';
    }
    text += ']';
    return text;
}

// <runtime dir>/VeltranaServer-<session>.lock.
constexpr std::string_view instance_lock_stem = "VeltranaServer";

// The single-instance lock of this login session; Taken when another engine
// holds it. Without a lock at all the process goes on unguarded (none, or
// Unavailable): binding the pipe still refuses a second engine.
std::optional<InstanceLock> single_instance() {
    auto path = process::session_lock_path(instance_lock_stem);
    if (!path) {
        const std::string why = path.error().to_string();
        VLOG_WARN(LOG_TARGET, "single-instance lock unavailable, going on without it", log::field("error", why));
        return std::nullopt;
    }
    InstanceLock guard = InstanceLock::acquire(*path);
    if (guard.outcome() == InstanceLock::Outcome::Unavailable) {
        const std::string why = guard.error().to_string();
        VLOG_WARN(LOG_TARGET, "single-instance lock unavailable, going on without it", log::field("error", why),
                  log::field("path", path->string()));
    }
    return guard;
}

// The outcome of "--check": every problem logged and printed to the
// standard error, so that whoever runs the check learns why it failed; 1
// when there is any, else 0.
int report_check(const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) {
        VLOG_ERROR(LOG_TARGET, "安装检查没通过", log::field("problem", problem));
        std::cerr << "veltrana-server --check: " << problem << '\n';
    }
    if (!problems.empty()) return 1;
    VLOG_INFO(LOG_TARGET, "安装检查通过");
    return 0;
}

// The windows, the pipe and the worker loop; the exit code.
int serve(dispatch::DispatchState& state, ipc::WorkSender work, ipc::WorkReceiver receiver) {
    // The windows live on their own thread; without a display the engine
    // serves keys all the same and the replies' frames go unpainted.
    std::unique_ptr<ui::UiThread> windows;
    {
        UiCallbacks callbacks = make_ui_callbacks(work);
        auto started = ui::UiThread::spawn(ui::module::x11_windows(), std::move(callbacks));
        if (started) {
            windows = std::move(*started);
            state.set_candidate_ui(std::make_unique<ui::UiHandle>(windows->handle()));
            state.set_status_ui(std::make_unique<ui::UiHandle>(windows->handle()));
        } else {
            VLOG_ERROR(LOG_TARGET, "UI thread failed to start, no candidate window or status bar",
                       log::field("error", started.error()));
        }
    }

    auto user = identity::current_user_sid();
    base::Result<fs::path, platform::IoError> path = base::err(platform::IoError());
    if (user) {
        path = identity::pipe_socket_path(*user);
    } else {
        path = base::err(user.error());
    }
    if (!path) {
        const std::string why = path.error().to_string();
        VLOG_ERROR(LOG_TARGET, "Cannot derive the named pipe name from the user token", log::field("error", why));
        return 1;
    }
    ipc::PipeServiceOptions options;
    options.main_path = std::move(*path);
    options.user = std::move(*user);
    if (auto legacy = ipc::pipe::legacy_socket_path()) {
        options.legacy_path = std::move(*legacy);
    } else {
        const std::string why = legacy.error().to_string();
        VLOG_WARN(LOG_TARGET,
                  "Legacy named pipe unavailable; apps still running an old DLL reconnect only after a restart",
                  log::field("error", why), log::field("pipe", "veltrana"));
    }
    auto served = ipc::run_pipe_service(std::move(options), state, std::move(work), std::move(receiver));
    if (!served) {
        const std::string why = served.error().to_string();
        VLOG_ERROR(LOG_TARGET, "Named pipe service stopped", log::field("error", why));
        return 1;
    }
    if (served->reason == ipc::WorkerEnd::Reason::PipeLost) {
        VLOG_ERROR(LOG_TARGET, "Named pipe service stopped", log::field("error", "the pipe can accept no more clients"));
        return 1;
    }
    return 0;
}

}  // namespace

int server_main(std::span<const std::string_view> args) {
    const auto started = std::chrono::steady_clock::now();
    // Theme preview: before anything of the user's is read, and without a log.
    if (!args.empty() && args.front() == theme_preview_switch) {
        if (args.size() < 2) {
            std::cerr << theme_preview_usage << '\n';
            return 2;
        }
        auto windows = ui::module::windows_module();
        if (!windows) {
            std::cerr << "veltrana-server " << theme_preview_switch << ": " << windows.error() << '\n';
            return 1;
        }
        return (*windows)->run_theme_preview(fs::path(args[1]));
    }
    const bool check = std::find(args.begin(), args.end(), std::string_view("--check")) != args.end();
    // Before any thread exists, so that every thread inherits the mask and
    // only the watcher receives them.
    if (!check) block_stop_signals();

    EnvFileOutcome env_file;
    if (auto roaming = platform::user_dirs::roaming_dir()) env_file = read_env_file(*roaming / ".env");
    const std::optional<std::string>& env_refused = env_file.refused;

    LoadedConfig loaded = load_config();
    const cfg::Config& config = loaded.config;
    // The configuration names the key variable, the one name besides the
    // log filter that the file may set; applied before logging starts so
    // that the filter counts.
    apply_env_file(env_file, config.predict.api_key_env);
    log::Guard log_guard = start_logging(config, check);
    log::set_fault_target("veltrana_server");
    log::install_terminate_handler();
    log::install_fatal_signal_log();
    const auto pid = static_cast<std::int64_t>(::getpid());
    VLOG_INFO(LOG_TARGET, "Server process started", log::field("pid", pid));
    if (loaded.load_error) {
        // Raised before the log existed; kept so that the user can learn why
        // the settings in the file are not in force.
        VLOG_ERROR(LOG_TARGET, "配置解析失败，用默认值", log::field("error", *loaded.load_error),
                   log::field("path", loaded.path->string()));
    }
    if (env_refused) {
        // Also raised before the log existed.
        VLOG_WARN(LOG_TARGET, ".env 文件没读，里面的变量不生效", log::field("error", *env_refused));
    }

    // A check serves nothing and may run beside a serving engine.
    std::optional<InstanceLock> instance;
    if (!check) {
        instance = single_instance();
        if (instance && instance->outcome() == InstanceLock::Outcome::Taken) {
            VLOG_INFO(LOG_TARGET, "another veltrana-server is already running, exiting");
            return 0;
        }
    }
    if (loaded.template_written) {
        VLOG_INFO(LOG_TARGET, "config template written");
    } else if (loaded.template_error) {
        VLOG_WARN(LOG_TARGET, "failed to write config template", log::field("error", *loaded.template_error));
    }

    // The work channel exists from here so that a stop signal that comes
    // during the assembly is waiting for the worker loop when it starts.
    auto [work_tx, work_rx] = base::channel::unbounded<ipc::WorkerEvent>();
    if (!check) {
        watch_stop_signals([tx = work_tx](int signal) mutable {
            (void)tx.send(ipc::WorkerEvent{ipc::WorkerEvent::Stop{signal}});
        });
    }

    // One resource folder for every data file, fixed before the first is
    // read (the .env file may have named it); the tables loaded later on
    // first use find theirs there too.
    const std::optional<fs::path> found_resources = platform::resources::find_resource_folder();
    if (!found_resources) {
        VLOG_ERROR(LOG_TARGET, "找不到安装目录，没有词库可用");
        if (check) report_check({"the installation folder cannot be found"});
        return 1;
    }
    const fs::path resources = *found_resources;
    platform::resources::set_resource_folder(resources);
    const std::optional<platform::UserDirs> user_dirs = platform::UserDirs::locate();
    // The scheme catalogue builds user shuangpin layouts on the parser's
    // tables and checks them with its rules; without the parser plugged in
    // a scheme based on a built-in layout would start from empty tables and
    // a wrong one would pass. Every later reload reads the catalogue again
    // through the same service.
    core::shuangpin::install_layout_service();
    const assembly::FoundInputs found = assembly::find_inputs(resources, user_dirs, config);
    auto assembled = assembly::assemble_with_fallback(found.inputs, resources);
    if (!assembled) {
        if (check) {
            report_check({"the dictionary " + found.dictionary_path.string() +
                          " and the sample dictionary both failed to assemble: " + assembled.error().to_string()});
        }
        return 1;
    }

    apply_engine_settings(assembled->engine, config);
    if (!check) clipboard_process::start_clipboard_app(config.clipboard.enabled);

    // From here on the engine lives in the dispatch state.
    std::optional<dispatch::DispatchState> state;
    state.emplace(std::move(assembled->engine), options::engine_options_from_config(config));
    const options::EngineOptions& engine_options = state->options;
    // The cloud clients need the state they are installed through.
    dispatch::reload::apply_cloud_predict(*state, config.predict, dispatch::reload::usage_file_path(user_dirs));
    // The glossaries belong to the dispatch state's engine, as the reload
    // replaces them there.
    dispatch::reload::install_startup_glossaries(*state, found.inputs);
    state->set_vietnamese_words(dispatch::load_vietnamese_words(resources));
    state->set_vietnamese_glossary(dispatch::load_vietnamese_glossary(resources, user_dirs));
    dispatch::rescore::ModelPaths model_paths;
    model_paths.resources = resources;
    if (user_dirs) model_paths.downloads = user_dirs->models_dir();
    state->set_rescore_config(config.model, std::move(model_paths));
    state->set_scheme_folder(found.schemes_folder);
    if (loaded.path) {
        state->reload = dispatch::reload::ReloadState::create(loaded.path, config, resources,
                                                              dispatch::reload::data_locations(found.inputs))
                            .state;
    }

    // What the assembly built on the way is freed; the heap it took goes
    // back before the first key, and so do the pages of the code that ran
    // only to start.
    platform::memory::release_free_memory();
    const std::size_t code_released = platform::memory::release_code_pages();

    const std::optional<core::Language> language = found.inputs.learning_language;
    const auto startup_ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    VLOG_INFO(LOG_TARGET, "Veltrana Windows Server ready", log::field("dict", found.dictionary_path.string()),
              log::field("glossary", found.inputs.learning_glossary ? found.inputs.learning_glossary->string() : ""),
              log::field("language", language ? translate::glossary::language_code(*language) : std::string_view("off")),
              log::field("page_size", engine_options.page_size),
              log::field("page_keys", page_keys_text(engine_options.page_keys)),
              log::field("highlight_keys",
                         engine_options.highlight_keys == cfg::HighlightKeys::UpDown ? "updown" : "leftright"),
              log::field("layout", engine_options.layout == cfg::LayoutMode::Vertical ? "vertical" : "horizontal"),
              log::field("appearance", engine_options.appearance == cfg::Appearance::System  ? "system"
                                       : engine_options.appearance == cfg::Appearance::Light ? "light"
                                                                                              : "dark"),
              log::field("scheme", labels_text(state->scheme_labels())),
              log::field("fuzzy", core::fuzzy::any_enabled(config.fuzzy)), log::field("cloud", config.predict.enabled),
              log::field("model", config.model.name == cfg::LocalModel::Serradel ? "serradel" : "tavun"),
              log::field("model_enabled", config.model.enabled),
              log::field("sessions", static_cast<std::uint64_t>(state->sessions.size())),
              log::field("code_released_kb", static_cast<std::uint64_t>(code_released >> 10)),
              log::field("startup_ms", startup_ms));

    int code = 0;
    if (check) {
        std::vector<std::string> problems;
        if (assembled->first_failure) {
            problems.push_back("the dictionary " + found.dictionary_path.string() +
                               " failed to assemble, the sample dictionary stood in: " +
                               assembled->first_failure->to_string());
        }
        for (std::string& problem : platform::data_manifest::verify_all()) problems.push_back(std::move(problem));
        code = report_check(problems);
    } else {
        code = serve(*state, std::move(work_tx), std::move(work_rx));
    }

    state.reset();
    // The cloud threads end once the state that fed them is gone; a second
    // is enough for one that is not in the middle of a request.
    if (!predict::cloud::wait_for_threads(std::chrono::seconds(1))) {
        VLOG_INFO(LOG_TARGET, "a cloud request was still under way at the stop");
    }
    VLOG_INFO(LOG_TARGET, "Server process stopped", log::field("pid", pid), log::field("code", code));
    return code;
}

}  // namespace veltrana::server::startup
