#include "clipboard_app/settings_reload.hpp"

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/text/trim.hpp"

namespace veltrana::clipboard_app {

namespace fs = std::filesystem;

namespace {
constexpr std::size_t max_config_bytes = 4u << 20;

std::optional<fs::file_time_type> modified(const fs::path& path) {
    std::error_code ec;
    const auto time = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return time;
}
}  // namespace

SettingsReload::SettingsReload(ListenerConfig config) : config_(std::move(config)) {
    if (config_.config_path) known_ = modified(*config_.config_path);
}

SettingsReload::Outcome SettingsReload::poll() {
    if (!config_.config_path) return Unchanged{};
    const auto time = modified(*config_.config_path);
    if (!time && !known_) return Unchanged{};
    if (time && known_ && *time == *known_) return Unchanged{};
    auto text = base::file::read_regular(*config_.config_path, max_config_bytes);
    if (!text || base::text::trim(*text).empty()) return Unchanged{};
    auto loaded = clipboard::settings::load(*text);
    if (!loaded) return Unchanged{};
    known_ = time;
    if (config_.managed && !loaded->enabled) return SwitchedOff{};
    Changed changed{*loaded, config_.settings};
    config_.settings = std::move(*loaded);
    return changed;
}

}  // namespace veltrana::clipboard_app
