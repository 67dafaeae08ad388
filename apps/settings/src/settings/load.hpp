#pragma once
// Turning config.toml into the window's state. Loading never fails: every
// problem is logged and becomes a usable state (defaults and the
// configuration-error banner), and a file that cannot be read is left alone.

#include <filesystem>
#include <memory>
#include <string_view>

#include "settings/app.hpp"
#include "veltrana-base/result.hpp"
#include "veltrana-platform/config/file.hpp"

namespace veltrana::settings {

// The page modules register how they plug into the state; load() runs every
// registered installer on the new state.
using HookInstaller = void (*)(App&);
struct RegisterHooks {
    explicit RegisterHooks(HookInstaller installer);
};
void install_page_hooks(App& app);

// Rewrites values that a former version wrote and this one no longer offers
// ([model] name "kelmor" becomes "serradel"): true when it rewrote.
base::Result<bool, platform::config::ConfigError> rewrite_retired_values(const std::filesystem::path& path);

// Sets the variables of the .env text that it may set (the key variable and
// the log filter) and that the environment does not have yet; the number set.
std::size_t apply_env_text(std::string_view text, std::string_view key_variable);

// The state of the window over the configuration at `config_path`.
App load(std::filesystem::path config_path, std::shared_ptr<settings_ui::System> system);

}  // namespace veltrana::settings
