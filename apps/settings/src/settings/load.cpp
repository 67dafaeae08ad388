#include "settings/load.hpp"

#include <cstdlib>
#include <vector>

#include "settings/config.hpp"
#include "settings/system.hpp"
#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/toml/document.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#define LOG_TARGET "veltrana_settings::settings"

namespace veltrana::settings {

namespace fs = std::filesystem;
namespace pc = platform::config;
namespace log = base::log;

namespace {

std::vector<HookInstaller>& installers() {
    static std::vector<HookInstaller> list;
    return list;
}

constexpr std::size_t max_env_bytes = 64 * 1024;

}  // namespace

RegisterHooks::RegisterHooks(HookInstaller installer) { installers().push_back(installer); }

void install_page_hooks(App& app) {
    for (HookInstaller install : installers()) install(app);
}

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
    std::size_t set = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        line = base::text::trim(line);
        if (line.empty() || line.front() == '#') continue;
        if (line.starts_with("export ")) line = base::text::trim_start(line.substr(7));
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string name(base::text::trim(line.substr(0, eq)));
        std::string_view value = base::text::trim(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        // Mirrors, index and version overrides from a file beside the
        // configuration would let anyone who can write there steer
        // downloads: only the key and the log filter are taken.
        if (!config::env_variable_allowed(name, key_variable)) continue;
        if (std::getenv(name.c_str()) != nullptr) continue;
        if (::setenv(name.c_str(), std::string(value).c_str(), 0) == 0) ++set;
    }
    return set;
}

App load(fs::path config_path, std::shared_ptr<System> system) {
    App app;
    app.config_path = std::move(config_path);
    app.system = std::move(system);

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
    if (auto env = base::file::read_regular(app.config_path.parent_path() / ".env", max_env_bytes)) {
        apply_env_text(*env, key_variable);
        if (const char* key = std::getenv(key_variable.c_str())) pc::register_redacted_secret(key);
    }

    app.user_themes = render::theme::library::scan_user_themes(platform::user_dirs::custom_themes_dir());
    app.switch_keys_on = app.system && app.system->ctrl_space_active();
    for (TextFieldId id : {TextFieldId::CloudBaseUrl, TextFieldId::CloudModel, TextFieldId::CloudApiKey,
                           TextFieldId::HalfWidthSymbols, TextFieldId::CustomFuzzyRules}) {
        config::reset_text(app, id);
    }
    install_page_hooks(app);
    return app;
}

}  // namespace veltrana::settings
