/*
 * Builds the window's App from config.toml and its surroundings. load() first rewrites a retired
 * model name on disk, then reads the configuration, and on failure keeps the defaults and records
 * the error. The .env file, logo, user themes and switch key state follow, and the hooks that page
 * modules registered run last, on the filled state.
 */
#include "settings/load.hpp"

#include <vector>

#include "settings/config.hpp"
#include "settings/logo.hpp"
#include "veltrana-settings-ui/system.hpp"
#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/toml/document.hpp"
#include "veltrana-platform/config/env_file.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#define LOG_TARGET "veltrana_settings::settings"

namespace veltrana::settings {

namespace fs = std::filesystem;
namespace pc = platform::config;
namespace log = base::log;

namespace {

// A local static is built on first use, so RegisterHooks objects created during static
// initialisation in other files can append whatever order those files start in.
std::vector<HookInstaller>& installers() {
    static std::vector<HookInstaller> list;
    return list;
}

}  // namespace

RegisterHooks::RegisterHooks(HookInstaller installer) { installers().push_back(installer); }

void install_page_hooks(App& app) {
    for (HookInstaller install : installers()) install(app);
}

// False means nothing needed changing: no content, no [model] table, or a name other than the
// string "kelmor". After a successful rewrite a second run therefore does nothing.
base::Result<bool, pc::ConfigError> rewrite_retired_values(const fs::path& path) {
    auto read = pc::detail::read_utf8(path);
    if (!read) return base::err(pc::ConfigError::read(path, std::move(read).error()));
    if (!read->has_value()) return false;
    auto doc = base::toml::parse(**read);
    if (!doc) return base::err(pc::ConfigError::edit(path, doc.error().to_string()));
    const base::toml::Node* model = doc->root().find("model");
    const base::toml::Node* name = model && model->is_table() ? model->find("name") : nullptr;
    if (!name || !name->as_string() || *name->as_string() != "kelmor") return false;
    if (auto w = pc::set_value(path, "model", "name", std::string("serradel")); !w) return base::err(std::move(w).error());
    return true;
}

std::size_t apply_env_text(std::string_view text, std::string_view key_variable) {
    // Mirrors, index and version overrides from a file beside the
    // configuration would let anyone who can write there steer downloads:
    // the shared rule takes only the key and the log filter.
    return pc::apply_env(pc::parse_env_text(text), key_variable);
}

App load(fs::path config_path, std::shared_ptr<settings_ui::System> system) {
    App app;
    app.config_path = std::move(config_path);
    app.system = std::move(system);

    // This has to come before pc::load, or the app would hold the old name until the next start. A
    // failure is only logged and loading goes on.
    if (auto retired = rewrite_retired_values(app.config_path); !retired) {
        VLOG_WARN(LOG_TARGET, "改写配置里已下线的取值失败，照旧读", log::field("error", retired.error().to_string()));
    } else if (*retired) {
        VLOG_INFO(LOG_TARGET, "配置里已下线的取值改写成现在的");
    }
    if (auto loaded = pc::load(app.config_path)) {
        app.config = std::move(*loaded);
    } else {
        std::string error = loaded.error().to_string();
        VLOG_WARN(LOG_TARGET, "配置文件有错误，设置按缺省值打开", log::field("error", error));
        app.config_error = std::move(error);
    }
    // The key variable is named by the configuration, so the .env comes
    // after it; the key it holds is a secret of the log from then on.
    const std::string& key_variable = app.config.predict.api_key_env;
    // A .env that can't be read is skipped without a log entry. If the configuration failed to
    // load, the key variable is the default one.
    if (auto env = base::file::read_regular(app.config_path.parent_path() / ".env", pc::max_env_file_bytes)) {
        apply_env_text(*env, key_variable);
    }

    app.logo = parse_logo();
    app.user_themes = render::theme::library::scan_user_themes(platform::user_dirs::custom_themes_dir());
    // A null system counts as switch keys off.
    app.switch_keys_on = app.system && app.system->ctrl_space_active();
    for (TextFieldId id : {TextFieldId::CloudBaseUrl, TextFieldId::CloudModel, TextFieldId::CloudApiKey,
                           TextFieldId::HalfWidthSymbols, TextFieldId::CustomFuzzyRules}) {
        config::reset_text(app, id);
    }
    install_page_hooks(app);
    return app;
}

}  // namespace veltrana::settings
