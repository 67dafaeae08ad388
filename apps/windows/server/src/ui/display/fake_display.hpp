#pragma once
// A display in memory for tests: it records what each window shows and
// where, and hands out the events a test queues.

#include "ui/display/display.hpp"

#include <map>
#include <optional>
#include <utility>

namespace veltrana::server::ui::display {

class FakeDisplay final : public Display {
public:
    struct Window {
        WindowKind kind = WindowKind::Candidates;
        std::string title;
        bool shown = false;
        Point at;
        std::optional<tessaline::Pixmap> picture;
        std::uint64_t presents = 0;
        std::optional<ScreenRect> input_area;
    };

    int connection_fd() const override { return -1; }
    base::Result<WindowId, std::string> create_window(WindowKind kind, std::string_view title) override;
    void destroy_window(WindowId window) override { windows.erase(window); }
    base::Result<void, std::string> present(WindowId window, Point at, const tessaline::Pixmap& picture) override;
    void hide(WindowId window) override;
    void set_input_area(WindowId window, const ScreenRect& area) override {
        if (auto found = windows.find(window); found != windows.end()) found->second.input_area = area;
    }
    ScreenRect work_area(Point at) const override;
    std::uint32_t dpi() const override { return dpi_value; }
    Point pointer_position() const override { return pointer; }
    bool prefers_dark() const override { return dark; }
    std::vector<Event> take_events() override;
    void grab_pointer(WindowId window) override { grabbed = window; }
    void release_pointer() override { grabbed.reset(); }
    bool alive() const override { return true; }
    bool take_appearance_change() override { return std::exchange(appearance_changed, false); }

    // The first window of a kind; none when there is none.
    const Window* find(WindowKind kind) const;
    std::optional<WindowId> id_of(WindowKind kind) const;

    std::map<WindowId, Window> windows;
    // One full-HD monitor (filled, not listed: GCC 12 at -O3 wrongly warns that
    // a listed aggregate may be uninitialised).
    std::vector<ScreenRect> monitors = std::vector<ScreenRect>(1, ScreenRect{0, 0, 1920, 1080});
    std::uint32_t dpi_value = 96;
    Point pointer;
    bool dark = false;
    bool appearance_changed = false;
    std::vector<Event> pending;
    std::optional<WindowId> grabbed;
    // A window kind whose creation fails.
    std::optional<WindowKind> refuse;
    bool refuse_present = false;

private:
    WindowId next_ = 1;
};

}  // namespace veltrana::server::ui::display
