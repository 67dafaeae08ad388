/*
 * Keeps windows in a map and answers from public fields a test sets beforehand. Calls change the
 * recorded state at once, and queued events leave through take_events.
 */
#include "ui/display/fake_display.hpp"

#include <climits>

namespace veltrana::server::ui::display {

base::Result<WindowId, std::string> FakeDisplay::create_window(WindowKind kind, std::string_view title) {
    // An unset `refuse` equals no kind, so creation then succeeds.
    if (refuse == kind) return base::err(std::string("refused"));
    const WindowId id = next_++;
    windows[id] = Window{kind, std::string(title), false, {}, std::nullopt, 0, std::nullopt};
    return id;
}

base::Result<void, std::string> FakeDisplay::present(WindowId id, Point at, const tessaline::Pixmap& picture) {
    auto found = windows.find(id);
    // An unknown window is reported before `refuse_present` is looked at.
    if (found == windows.end()) return base::err(std::string("no such window"));
    if (refuse_present) return base::err(std::string("refused"));
    found->second.shown = true;
    found->second.at = at;
    found->second.picture = picture;
    ++found->second.presents;
    return {};
}

void FakeDisplay::hide(WindowId id) {
    auto found = windows.find(id);
    if (found != windows.end()) found->second.shown = false;
}

ScreenRect FakeDisplay::work_area(Point at) const {
    for (const ScreenRect& m : monitors) {
        // Right and bottom are exclusive: x = 1920 lies off a monitor spanning 0 to 1920.
        if (at.x >= m.left && at.x < m.right && at.y >= m.top && at.y < m.bottom) return m;
    }
    // A point outside them all gets the first monitor, not the nearest.
    return monitors.empty() ? ScreenRect{0, 0, INT32_MAX, INT32_MAX} : monitors.front();
}

std::vector<Event> FakeDisplay::take_events() {
    std::vector<Event> taken;
    taken.swap(pending);
    return taken;
}

const FakeDisplay::Window* FakeDisplay::find(WindowKind kind) const {
    // The map runs in id order, so the oldest remaining window of the kind wins.
    for (const auto& [id, window] : windows) {
        if (window.kind == kind) return &window;
    }
    return nullptr;
}

std::optional<WindowId> FakeDisplay::id_of(WindowKind kind) const {
    for (const auto& [id, window] : windows) {
        if (window.kind == kind) return id;
    }
    return std::nullopt;
}

}  // namespace veltrana::server::ui::display
