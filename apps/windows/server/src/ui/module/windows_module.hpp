#pragma once
// The drawing side of the engine's windows (the candidate window, the
// status bar, the panels, the tray and the theme preview) lives in a module
// of its own beside the program, loaded when it is first needed: cairo,
// the font libraries, X11 and GIO are then mapped only by an engine that
// has a display to draw on. The module binds to the program's own
// functions, so that it logs, reads the settings and finds the resources
// as the program does.

#include "ui/thread/ui_thread.hpp"

#include "veltrana-base/result.hpp"

#include <filesystem>
#include <string>

namespace veltrana::server::ui::module {

// What the module offers; filled in by the module itself.
struct WindowsModule {
    // Opens the X display on the UI thread and makes the windows on it.
    WindowsFactory (*x11_windows)() = nullptr;
    // "--theme-preview <theme folder>"; the exit code.
    int (*run_theme_preview)(const std::filesystem::path& theme_folder) = nullptr;
};

// The module's file in the program's folder, and the function it exports.
inline constexpr const char* windows_module_file = "libveltrana-server-windows.so";
inline constexpr const char* windows_module_entry = "veltrana_server_windows_module";
using WindowsModuleEntry = const WindowsModule* (*)();

// The module, loaded on the first call and kept; the loader's words when it
// cannot be loaded.
base::Result<const WindowsModule*, std::string> windows_module();

// The factory of the windows on the X display. Without a display (DISPLAY
// unset) it fails as the display would, before the module is loaded.
WindowsFactory x11_windows();

}  // namespace veltrana::server::ui::module
