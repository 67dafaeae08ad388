#pragma once
// A tray icon with a menu, for the programs that live beside the desktop's
// panel (the engine, the clipboard manager). On Linux it is a
// StatusNotifierItem on the session bus, registered with the panel's
// watcher; where no watcher runs there is no tray and the caller is told
// once. The icon is named (looked up in an icon folder of the program's, or
// the desktop's icon theme).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "veltrana-base/result.hpp"

namespace tessaline {

struct TrayMenuItem {
    // Reported back when the item is chosen; never 0 (the menu's root).
    std::int32_t id = 1;
    std::string label;
    bool enabled = true;
    // A separator line; its label is not shown.
    bool separator = false;
    bool operator==(const TrayMenuItem&) const = default;
};

struct TraySpec {
    // Names the program to the panel ("veltrana").
    std::string id;
    std::string title;
    std::string icon_name;
    // A folder of the program's own icons, searched before the icon theme;
    // empty for none.
    std::string icon_folder;
    std::string tooltip;
    std::vector<TrayMenuItem> menu;
};

// What the tray reports, on a thread of its own: hand it on and return.
struct TrayEvents {
    // A click on the icon itself.
    std::function<void()> activated;
    std::function<void(std::int32_t id)> chosen;
};

class Tray {
public:
    virtual ~Tray() = default;
    // Changes take effect on the panel at once (it is told of them).
    virtual void set_icon(const std::string& icon_name) = 0;
    virtual void set_tooltip(const std::string& tooltip) = 0;
    virtual void set_menu(const std::vector<TrayMenuItem>& menu) = 0;
};

// The icon on the session bus; an error when there is no bus or no watcher
// takes it within the time given.
veltrana::base::Result<std::unique_ptr<Tray>, std::string> start_status_notifier(TraySpec spec, TrayEvents events,
                                                                                 int patience_ms = 2000);

}  // namespace tessaline
