/*
 * Draws the tray icon, stores it as a file and registers it with the desktop together with the
 * menu. start writes the picture, fills in the spec and the events, and passes both to a starter,
 * which callers can replace. Later changes go through follow_appearance, which writes the other
 * picture and then switches the name. The file is optional: without a folder, or when writing
 * fails, the tray is still started with the icon's name alone.
 */
#include "ui/tray/engine_tray.hpp"

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/fs_util.hpp"

#include "tessaline/canvas/canvas.hpp"
#include "tessaline/color.hpp"
#include "tessaline/image/png.hpp"
#include "tessaline/pixmap.hpp"

#include <system_error>

namespace veltrana::server::ui::tray {

#define LOG_TARGET "ui::tray"

namespace log = base::log;

std::string icon_name(bool dark_panel) { return dark_panel ? "veltrana-on-dark" : "veltrana-on-light"; }

std::string icon_png(bool dark_panel) {
    constexpr float size = 64;
    auto pixmap = tessaline::Pixmap::create(64, 64);
    if (!pixmap) return {};
    tessaline::Canvas canvas(std::move(*pixmap));
    const tessaline::Color glyph =
        dark_panel ? tessaline::Color::rgba(255, 255, 255) : tessaline::Color::rgba(51, 111, 51);
    const tessaline::Color accent = tessaline::Color::rgba(148, 190, 82);
    // A mountain of three strokes over a line of water, the accent beneath.
    canvas.fill_rounded_rect(8, 14, 10, 30, 3, glyph);
    canvas.fill_rounded_rect(27, 6, 10, 38, 3, glyph);
    canvas.fill_rounded_rect(46, 14, 10, 30, 3, glyph);
    // The strokes end at y 44 (14 + 30 and 6 + 38) and this bar spans 40 to 48, so they run into
    // it; its width of 52 leaves 6 pixels at either side.
    canvas.fill_rounded_rect(6, 40, size - 12, 8, 3, glyph);
    canvas.fill_rounded_rect(12, 52, size - 24, 6, 3, accent);
    return tessaline::image::encode_png(std::move(canvas).into_pixmap());
}

bool write_icon(const std::filesystem::path& folder, bool dark_panel) {
    const std::string bytes = icon_png(dark_panel);
    if (bytes.empty()) return false;
    const std::filesystem::path target = folder / (icon_name(dark_panel) + ".png");
    if (auto existing = base::file::read_regular(target, 1 << 20); existing && *existing == bytes) return true;
    std::error_code ec;
    // The error code is ignored here: when the folder cannot be made, the write below fails and
    // reports it.
    std::filesystem::create_directories(folder, ec);
    if (auto written = platform::fs_util::write_atomically(target, bytes); !written) {
        VLOG_WARN(LOG_TARGET, "failed to rewrite taskbar icon", log::field("error", written.error().to_string()),
                  log::field("path", target.string()));
        return false;
    }
    return true;
}

std::unique_ptr<EngineTray> EngineTray::start(std::optional<std::filesystem::path> icon_folder, bool dark_panel,
                                              std::function<void(std::int32_t)> chosen, Starter starter) {
    if (!starter) {
        starter = [](tessaline::TraySpec spec, tessaline::TrayEvents events) {
            return tessaline::start_status_notifier(std::move(spec), std::move(events));
        };
    }
    tessaline::TraySpec spec;
    spec.id = "veltrana";
    spec.title = "岚栖输入法";
    spec.tooltip = "岚栖输入法";
    spec.icon_name = icon_name(dark_panel);
    if (icon_folder && write_icon(*icon_folder, dark_panel)) spec.icon_folder = icon_folder->string();
    spec.menu = {{menu_settings, "设置", true, false},
                 {menu_legacy_settings, "旧版设置", true, false},
                 {0x7FFF, "", true, true},
                 {menu_download_page, "下载页", true, false}};
    tessaline::TrayEvents events;
    // Captures its own copy of chosen, so it has to be set before chosen is moved into the events
    // below; a plain activation then acts like picking the settings entry.
    events.activated = [chosen] {
        if (chosen) chosen(menu_settings);
    };
    events.chosen = std::move(chosen);
    auto tray = starter(std::move(spec), std::move(events));
    if (!tray) {
        VLOG_INFO(LOG_TARGET, "没有托盘宿主，不显示托盘图标", log::field("error", tray.error()));
        return nullptr;
    }
    return std::unique_ptr<EngineTray>(new EngineTray(std::move(*tray), std::move(icon_folder), dark_panel));
}

void EngineTray::follow_appearance(bool dark_panel) {
    if (dark_panel == dark_) return;
    dark_ = dark_panel;
    // Written before the name is switched, so that the new name already has its file when the tray
    // looks it up.
    if (folder_) write_icon(*folder_, dark_panel);
    tray_->set_icon(icon_name(dark_panel));
}

}  // namespace veltrana::server::ui::tray
