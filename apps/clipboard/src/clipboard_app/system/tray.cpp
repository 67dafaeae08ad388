#include "clipboard_app/system/tray.hpp"

#include <cerrno>

#include <sys/wait.h>
#include <unistd.h>

#include "clipboard_app/text.hpp"
#include "tessaline/canvas/canvas.hpp"
#include "tessaline/image/png.hpp"
#include "tessaline/pixmap.hpp"
#include "veltrana-platform/fs_util.hpp"

namespace veltrana::clipboard_app::system::tray {

namespace fs = std::filesystem;

namespace {
std::string checked(std::string label, bool on) { return on ? "✓ " + label : label; }
}  // namespace

std::vector<tessaline::TrayMenuItem> menu(const MenuFlags& flags) {
    std::vector<tessaline::TrayMenuItem> items;
    const auto add = [&](Choice id, std::string label) {
        items.push_back({static_cast<std::int32_t>(id), std::move(label), true, false});
    };
    add(Choice::Open, text("tray.open"));
    add(Choice::Pause, checked(text("tray.pause"), flags.paused));
    if (flags.settings_found) add(Choice::Settings, text("tray.settings"));
    if (!flags.managed) add(Choice::Autostart, checked(text("tray.autostart"), flags.autostart_on));
    items.push_back({100, "", true, true});
    add(Choice::Quit, text("tray.quit"));
    return items;
}

std::string icon_name(bool dark_panel) {
    return dark_panel ? "veltrana-clipboard-on-dark" : "veltrana-clipboard-on-light";
}

std::string icon_png(bool dark_panel) {
    auto pixmap = tessaline::Pixmap::create(64, 64);
    if (!pixmap) return {};
    tessaline::Canvas canvas(std::move(*pixmap));
    const tessaline::Color glyph =
        dark_panel ? tessaline::Color::rgba(255, 255, 255) : tessaline::Color::rgba(0x44, 0x44, 0x44);
    const tessaline::Color clip = tessaline::Color::rgba(0x3C, 0xB3, 0x4A);
    // The board's frame, two lines of writing, and the clip over its top.
    canvas.fill_rounded_rect(10, 10, 44, 6, 3, glyph);
    canvas.fill_rounded_rect(10, 10, 6, 48, 3, glyph);
    canvas.fill_rounded_rect(48, 10, 6, 48, 3, glyph);
    canvas.fill_rounded_rect(10, 52, 44, 6, 3, glyph);
    canvas.fill_rounded_rect(21, 28, 22, 5, 2, glyph);
    canvas.fill_rounded_rect(21, 39, 16, 5, 2, glyph);
    canvas.fill_rounded_rect(20, 4, 24, 12, 4, clip);
    return tessaline::image::encode_png(std::move(canvas).into_pixmap());
}

bool write_icons(const fs::path& folder) {
    bool all = true;
    for (const bool dark : {false, true}) {
        const std::string bytes = icon_png(dark);
        all = all && !bytes.empty() &&
              platform::fs_util::write_atomically(folder / (icon_name(dark) + ".png"), bytes).ok();
    }
    return all;
}

Choice choice(std::int32_t id) {
    return id >= 1 && id <= 5 ? static_cast<Choice>(id) : Choice::None;
}

std::optional<fs::path> settings_program(const fs::path& running_program) {
    fs::path path = running_program.parent_path() / "veltrana-settings";
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) return std::nullopt;
    return path;
}

bool launch(const fs::path& program) {
    // Twice forked, so that the started program is nobody's child here and
    // leaves no zombie behind.
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            const char* argv[] = {program.c_str(), nullptr};
            ::execv(program.c_str(), const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace veltrana::clipboard_app::system::tray
