// Message 43: the cloud API key. It is kept in the .env beside config.toml
// (private, replaced atomically), the store the engine and the main settings
// program read, and never in config.toml, which users share and export.

#include "panel/log_file.hpp"
#include "panel/state.hpp"
#include "veltrana-platform/config/env_file.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-platform/config/file.hpp"

namespace veltrana::panel {

namespace pc = platform::config;

namespace {

// A .env line holds the key: anything but printable ASCII could break the
// line or add a variable.
bool key_text_ok(std::string_view key) {
    return std::all_of(key.begin(), key.end(), [](char c) { return c >= '!' && c <= '~'; });
}

}  // namespace

void Settings::store_api_key(const std::string& typed) {
    const std::string key(base::text::trim(typed));
    // The box never shows the stored key, so an empty box is its normal
    // state: emptying it leaves the stored key alone.
    if (key.empty()) return;
    if (!key_text_ok(key)) {
        log_file::warn("API 密钥含有空白或控制字符，没有保存");
        return;
    }
    pc::register_redacted_secret(key);
    const std::filesystem::path folder = config_path.has_parent_path() ? config_path.parent_path() : ".";
    if (auto stored = pc::store_api_key(folder / ".env", config.predict.api_key_env, key); !stored) {
        log_file::warn("保存 API 密钥失败: " + stored.error());
        return;
    }
    // A key an older file keeps in config.toml would win over the .env; it goes.
    if (config.predict.api_key) {
        if (auto removed = pc::remove_key(config_path, "predict", "api_key"); !removed) {
            log_file::warn("保存 [predict] api_key 失败: " + removed.error().to_string());
        }
    }
    reload_config();
}

}  // namespace veltrana::panel
