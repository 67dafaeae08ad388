#pragma once
// The host of one toolkit window: it owns the application, the stage that
// paints frames and the window's interaction state; turns window events
// into input events and application updates; rebuilds a frame from the view
// only when something changed and otherwise repaints running transitions;
// keeps the caret blinking, the input method and the cursor in step with
// the focused widget. Without a window it runs headless: frames are built on
// request and element lookup drives it the way a user would.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tessaline/error.hpp"
#include "tessaline/host/application.hpp"
#include "tessaline/host/window.hpp"
#include "tessaline/interact/interaction.hpp"
#include "tessaline/scene/paint.hpp"
#include "tessaline/stage/stage.hpp"
#include "tessaline/text/font_library.hpp"
#include "tessaline/text/fonts.hpp"

namespace tessaline::host {

struct WindowOptions {
    std::string title;
    // Handed to the font library: it orders the CJK fallback faces.
    std::string locale = "zh-CN";
    // Logical pixels.
    float width = 800, height = 600;
    float min_width = 480, min_height = 300;
    // Borderless, always on top, hidden at first and off the taskbar.
    bool panel = false;
    // Read with panel only: a translucent backdrop where the system has one.
    bool acrylic = false;

    // The minimum size is 0.6 x width by 0.5 x height.
    static WindowOptions make(std::string title, float width, float height);
};

struct HostError {
    enum class Kind : std::uint8_t { EventLoop, WindowCreation, Surface, Toolkit };
    Kind kind = Kind::EventLoop;
    std::string message;
    // "event loop failed: …", "window creation failed: …", "surface failed: …",
    // or the toolkit error's own text.
    std::string describe() const;
};

// A window move of a panel, eased out over 140 ms.
struct Slide {
    std::int32_t from_x = 0, from_y = 0, to_x = 0, to_y = 0;
    std::optional<Instant> start;
};

// Numbered screenshots of one headless tour.
struct ShotCounter {
    std::uint32_t count = 0;
    std::filesystem::path folder;
};

// A text error of element lookup ("找不到元素", …) or the toolkit's.
using TourError = std::variant<std::string, Error>;
std::string describe(const TourError& e);

class Host {
public:
    Host(std::unique_ptr<Application> app, FontLibrary library);

    // When on, every frame is painted whole: no repaint of changed parts
    // only (a check against partial repaint, or a slow machine's choice).
    bool full_repaint = false;
    // Set by whoever changed the application's state outside a message
    // (a job finished, a file changed): the next redraw rebuilds the frame.
    // build_frame clears it.
    bool state_changed = false;

    Application& app() { return *app_; }
    ui::Interaction& interaction() { return interaction_; }
    Stage& stage() { return stage_; }
    Fonts& fonts() { return fonts_; }
    bool dirty() const { return dirty_ || state_changed; }
    bool quit() const { return quit_; }
    const std::optional<HostError>& error() const { return error_; }
    // The caret blink counts from here.
    Instant last_input() const { return last_input_; }

    // Dispatch plus application updates; true when the frame must be rebuilt.
    bool handle_event(const ui::InputEvent& event);
    // Builds and paints a frame of width x height physical pixels.
    Result<RenderedImage> build_frame(float scale, std::uint32_t width, std::uint32_t height, Instant now);

    // With a window: the window and the events it reports.
    void attach_window(Window* window, WindowOptions options);
    void window_event(const WindowEvent& event);
    void wake_up();
    // The time until which the loop may sleep; none: until the next event.
    std::optional<Instant> about_to_wait(Instant now);
    void exit_with_error(HostError error);
    void start_slide(Slide slide) { slide_ = slide; }
    // Carries out the application's window requests until it has none: a
    // hide forgets the pointer, press and focus, so a reopened panel shows
    // nothing stale; a show paints the frame at the new size before the
    // window appears, then slides it in. Without a window only the state
    // changes.
    void apply_window_request();
    // After a hide request, until the next show.
    bool hidden() const { return hidden_; }

    // Headless tour (frames of 1640 x 1240 at scale 2).
    veltrana::base::Result<void, TourError> hover_element(ui::WidgetKey key);
    veltrana::base::Result<void, TourError> reveal_element(ui::WidgetKey key);
    veltrana::base::Result<void, TourError> click_element(ui::WidgetKey key);
    veltrana::base::Result<void, TourError> screenshot_region(ShotCounter& counter, std::string_view label);
    // The window part of a built frame, as a pixmap.
    static veltrana::base::Result<Pixmap, TourError> window_region(const RenderedImage& frame);

private:
    void deliver_input(const ui::InputEvent& event);
    void keyboard(const window_event::KeyPressed& key);
    void redraw();
    // The frame a shown panel slides in with, painted before it is visible.
    void paint_for_show(std::uint32_t width, std::uint32_t height);
    // Copies the frame into the surface (only its damage when the window
    // shows the frame before) and presents it.
    veltrana::base::Result<void, std::string> present(const RenderedImage& frame, std::uint32_t width,
                                                      std::uint32_t height);
    void update_ime();
    void update_cursor();
    Result<RenderedImage> tour_frame();

    std::unique_ptr<Application> app_;
    Fonts fonts_;
    Stage stage_;
    ui::Interaction interaction_;
    std::optional<ui::WidgetKey> revealed_;
    Instant last_input_;
    bool dirty_ = true;
    bool quit_ = false;
    bool focused_ = true;
    bool hidden_ = false;
    WindowOptions options_;
    std::optional<RenderedImage> kept_frame_;
    std::optional<HostError> error_;
    std::optional<Slide> slide_;
    Window* window_ = nullptr;
    std::vector<std::uint32_t> surface_;
    std::uint32_t surface_width_ = 0, surface_height_ = 0;
    // Where the pixmap presented last sat in the window, and whether the
    // window still shows it (parts of the next one may then be presented).
    std::uint32_t presented_x_ = 0, presented_y_ = 0;
    bool presented_ = false;
    std::optional<Rect> ime_area_;
    window_event::Modifiers modifiers_;
    bool ime_allowed_ = false;
    ui::CursorKind cursor_ = ui::CursorKind::Arrow;
    // The input method's composition last shown in the focused text input.
    std::string preedit_;
};

namespace blit {
// Copies a width x height region at (x0, y0) of the premultiplied pixmap
// into 0xAARRGGBB pixels; what lies beyond the pixmap becomes 0.
void blit_rows(const Pixmap& pixmap, std::uint32_t x0, std::uint32_t y0, std::span<std::uint32_t> buffer,
               std::uint32_t width, std::uint32_t height);
// The same for the part of the region inside `rect` (region pixels); the
// rest of the buffer is left as it is.
void blit_rect(const Pixmap& pixmap, std::uint32_t x0, std::uint32_t y0, std::span<std::uint32_t> buffer,
               std::uint32_t width, std::uint32_t height, IntRect rect);
}  // namespace blit

// Runs a window until it closes: on SDL2 here (host/sdl).
veltrana::base::Result<void, HostError> run(std::unique_ptr<Application> app, WindowOptions options);

}  // namespace tessaline::host
