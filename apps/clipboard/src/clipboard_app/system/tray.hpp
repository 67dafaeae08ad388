#pragma once
// The clipboard program's tray icon (a StatusNotifierItem, shared with the
// engine's tray): a click opens or closes the panel; its menu opens the
// panel, pauses recording, opens the settings program, switches starting
// with the session on and off, and quits.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tessaline/host/tray.hpp"

namespace veltrana::clipboard_app::system::tray {

enum class Choice : std::int32_t { None = 0, Open = 1, Pause = 2, Settings = 3, Autostart = 4, Quit = 5 };

struct MenuFlags {
    bool paused = false;
    bool settings_found = false;
    // Started by the engine, which decides when the program runs: no
    // autostart entry then.
    bool managed = false;
    bool autostart_on = false;
};

// The entries, in menu order; a switched-on entry carries a check mark.
std::vector<tessaline::TrayMenuItem> menu(const MenuFlags& flags);
Choice choice(std::int32_t id);

// The tray icon's name on a dark or a light desktop panel: a white
// clipboard on a dark panel, a dark grey one on a light panel, each with a
// green clip.
std::string icon_name(bool dark_panel);
// Its picture, 64 pixels square, as PNG bytes; empty when it cannot be drawn.
std::string icon_png(bool dark_panel);
// Writes both pictures into `folder` as "<icon name>.png" (replaced whole);
// false when one could not be written.
bool write_icons(const std::filesystem::path& folder);

// "veltrana-settings" beside the running program, when it is a regular file.
std::optional<std::filesystem::path> settings_program(const std::filesystem::path& running_program);

// Starts a program without arguments and without waiting for it; false when
// it could not be started.
bool launch(const std::filesystem::path& program);

}  // namespace veltrana::clipboard_app::system::tray
