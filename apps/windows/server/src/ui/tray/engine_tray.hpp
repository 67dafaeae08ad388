#pragma once
// The engine's icon in the desktop panel's tray, with a menu that opens the
// settings and the download page. Its picture follows the desktop's light
// or dark appearance: a light glyph on a dark panel, a dark one on a light
// panel. The icon files sit in the user's cache folder and are replaced
// whole (written beside and renamed), only when their bytes differ.

#include "tessaline/host/tray.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace veltrana::server::ui::tray {

inline constexpr std::int32_t menu_settings = 1;
inline constexpr std::int32_t menu_legacy_settings = 2;
inline constexpr std::int32_t menu_download_page = 3;

// The icon's name for a panel that is dark or light.
std::string icon_name(bool dark_panel);

// The PNG of the icon for a dark or a light panel, 64 pixels square.
std::string icon_png(bool dark_panel);

// Writes the icon for the panel into `folder` as "<icon name>.png", unless
// the file there already holds these bytes; false when it could not be
// written.
bool write_icon(const std::filesystem::path& folder, bool dark_panel);

class EngineTray {
public:
    using Starter = std::function<veltrana::base::Result<std::unique_ptr<tessaline::Tray>, std::string>(
        tessaline::TraySpec, tessaline::TrayEvents)>;

    // None when there is no tray (no session bus or no watcher): logged
    // once, and the engine runs without it. `chosen` gets the menu's ids on
    // the tray's own thread.
    static std::unique_ptr<EngineTray> start(std::optional<std::filesystem::path> icon_folder, bool dark_panel,
                                             std::function<void(std::int32_t)> chosen, Starter starter = {});

    // For a changed desktop appearance: the other picture.
    void follow_appearance(bool dark_panel);

private:
    EngineTray(std::unique_ptr<tessaline::Tray> tray, std::optional<std::filesystem::path> folder, bool dark)
        : tray_(std::move(tray)), folder_(std::move(folder)), dark_(dark) {}

    std::unique_ptr<tessaline::Tray> tray_;
    std::optional<std::filesystem::path> folder_;
    bool dark_;
};

}  // namespace veltrana::server::ui::tray
