/*
 * Works out where the program keeps its per-user files and returns paths without creating or
 * checking anything on disk. Two roots feed it, a roaming and a local one, each taken from a
 * Windows variable first, then from an absolute XDG variable, then from a folder under HOME.
 * `UserDirs::locate` resolves both roots into one value, and its accessors append folder names to
 * them. A missing root travels up as an empty optional, so callers must be ready to get no path.
 */
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#include <cstdlib>
#include <limits>
#include <string_view>
#include <system_error>


namespace veltrana::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view app_folder = "Veltrana";

std::optional<fs::path> env_path(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset; a blank HOME would otherwise turn into the relative path
    // ".config".
    if (!value || !*value) return std::nullopt;
    return fs::path(value);
}

// The XDG variables count only with an absolute path, as their rules say.
std::optional<fs::path> xdg_path(const char* name) {
    auto p = env_path(name);
    if (p && p->is_absolute()) return p;
    return std::nullopt;
}

std::optional<fs::path> home_path(const fs::path& inside) {
    auto home = env_path("HOME");
    if (!home) return std::nullopt;
    return *home / inside;
}

std::optional<fs::path> app_dir(std::optional<fs::path> base) {
    if (!base) return std::nullopt;
    return *base / app_folder;
}

}  // namespace

namespace user_dirs {

std::optional<fs::path> roaming_base() {
    // Unlike the XDG variables, this one is taken even when it is relative.
    if (auto p = env_path("APPDATA")) return p;
    if (auto p = xdg_path("XDG_CONFIG_HOME")) return p;
    return home_path(".config");
}

std::optional<fs::path> local_base() {
    // With only HOME=/home/u set, the result is /home/u/.local/state, and the logs go to
    // /home/u/.local/state/Veltrana/logs.
    if (auto p = env_path("LOCALAPPDATA")) return p;
    if (auto p = xdg_path("XDG_STATE_HOME")) return p;
    return home_path(fs::path(".local") / "state");
}

std::optional<fs::path> roaming_dir() { return app_dir(roaming_base()); }

std::optional<fs::path> custom_themes_dir() {
    auto dirs = UserDirs::locate();
    if (!dirs) return std::nullopt;
    return dirs->custom_dir() / "themes";
}

std::optional<fs::path> log_dir() {
    auto local = app_dir(local_base());
    if (!local) return std::nullopt;
    return *local / "logs";
}

}  // namespace user_dirs

namespace config {

std::optional<fs::path> config_path() {
    auto roaming = user_dirs::roaming_dir();
    if (!roaming) return std::nullopt;
    return *roaming / "config.toml";
}

}  // namespace config

std::optional<UserDirs> UserDirs::locate() {
    auto roaming = user_dirs::roaming_dir();
    if (!roaming) return std::nullopt;
    auto local = app_dir(user_dirs::local_base());
    // Only the roaming root is required. Without a local one both halves share the roaming folder,
    // whereas `log_dir` has no such fallback and returns nothing.
    return UserDirs{*roaming, local ? *local : *roaming};
}

fs::path UserDirs::custom_dir() const { return roaming / "custom"; }
fs::path UserDirs::custom_codes_dir() const { return custom_dir() / "codes"; }
std::array<fs::path, 2> UserDirs::dictionary_dirs() const { return {custom_dir() / "dicts", downloaded_dicts_dir()}; }
fs::path UserDirs::downloaded_dicts_dir() const { return downloads_dir() / "dicts"; }
fs::path UserDirs::models_dir() const { return downloads_dir() / "models"; }
fs::path UserDirs::downloads_dir() const { return local / "downloads"; }
fs::path UserDirs::cache_dir() const { return local / "cache"; }
fs::path UserDirs::learning_dir() const { return roaming / "learning"; }
fs::path UserDirs::records_dir() const { return roaming / "records"; }
// Differs from `records_dir` only in its root, so the two are the same folder when `locate` fell
// back to roaming.
fs::path UserDirs::local_records_dir() const { return local / "records"; }
fs::path UserDirs::input_log_path() const { return local_records_dir() / input_log_name; }

}  // namespace veltrana::platform
