/*
 * Runs an application inside a window: window events become toolkit input, the messages that input
 * yields go to the application, and a changed state leads to a repaint. Three flags steer the
 * painting: dirty_ asks for a new frame, presented_ says the window still shows surface_, and
 * hidden_ stops redraws. Frames are built from the application's view, copied into surface_ and
 * handed to the window whole or by damaged rectangles. Between events about_to_wait moves a
 * sliding panel and names the next time to wake. Most methods accept a null window, so events can
 * be handled without one.
 */
#include "tessaline/host/host.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "tessaline/host/clipboard.hpp"
#include "veltrana-base/overloaded.hpp"
#include "tessaline/stage/partial.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/numbers/round.hpp"

namespace tessaline::host {
namespace log = veltrana::base::log;
using veltrana::base::err;

namespace {

using veltrana::base::Overloaded;

constexpr std::uint64_t blink_ns = 530'000'000;

Instant now() { return std::chrono::steady_clock::now(); }

// Whole blink periods between two instants, rounded down: 1.2 s gives 2. A span that is zero or
// negative gives 0, which also keeps the cast to unsigned from wrapping.
std::uint64_t blink_periods(Instant from, Instant to) {
    if (to <= from) return 0;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
    return static_cast<std::uint64_t>(ns) / blink_ns;
}

}  // namespace

// The smallest size follows from the first one: 1000 by 800 may shrink to 600 by 400.
WindowOptions WindowOptions::make(std::string title, float width, float height) {
    WindowOptions o;
    o.title = std::move(title);
    o.width = width;
    o.height = height;
    o.min_width = 0.6f * width;
    o.min_height = 0.5f * height;
    return o;
}

std::string HostError::describe() const {
    switch (kind) {
        case Kind::EventLoop: return "event loop failed: " + message;
        case Kind::WindowCreation: return "window creation failed: " + message;
        case Kind::Surface: return "surface failed: " + message;
        case Kind::Toolkit: return message;
    }
    // Reached only when kind holds a value outside the enumerators.
    return message;
}

Host::Host(std::unique_ptr<Application> app, FontLibrary library)
    : app_(std::move(app)), fonts_(std::move(library)), last_input_(now()) {
    app_->prepare(fonts_);
}

// Does the part of input handling that needs no window and returns whether a repaint is due.
// deliver_input adds the window's side; the close handler calls this directly, since its loop is
// ending anyway.
bool Host::handle_event(const ui::InputEvent& event) {
    if (std::holds_alternative<ui::input::PointerPressed>(event) ||
        std::holds_alternative<ui::input::KeyPressed>(event) || std::holds_alternative<ui::input::Text>(event))
        last_input_ = now();
    // Keeps a copy of the unfinished composition so that closing the window can commit it. Text of
    // another kind ends the composition. The field is looked up before dispatch, so it is the one
    // that had the focus when the text arrived.
    if (const auto* t = std::get_if<ui::input::Text>(&event); t && interaction_.text_input_rect()) {
        if (t->input.kind == ui::TextInputKind::Preedit) preedit_ = t->input.text;
        else preedit_.clear();
    }
    ui::DispatchResult result = interaction_.dispatch_input(event);
    // Every message reaches the application, also after one asked to close.
    for (const ui::Message& m : result.messages)
        if (!app_->update(m)) quit_ = true;
    const bool changed = !result.messages.empty() || result.redraw;
    // Adds to the flag rather than setting it: an event that changes nothing must not cancel a
    // repaint already due.
    dirty_ = dirty_ || changed;
    return changed;
}

// Builds the view, lays it out, registers it with interaction_ and renders it. Registration comes
// before rendering because it can change what the view should look like, and then the scene has to
// be built again.
Result<RenderedImage> Host::build_frame(float scale, std::uint32_t width, std::uint32_t height, Instant at) {
    // Cleared before the view runs, so a flag raised while the frame is being built still leads to
    // another frame.
    dirty_ = false;
    state_changed = false;
    stage_.full_repaint = full_repaint;
    const std::optional<ui::WidgetKey> highlight = app_->highlight();
    interaction_.highlight = highlight;
    std::optional<std::pair<Scene, NodeId>> built;
    for (int pass = 0;; ++pass) {
        ui::FrameScene frame(interaction_);
        Result<NodeId> root = app_->view(frame, scale, width, height);
        if (!root) return err(root.error());
        if (auto attached = frame.attach_overlays(*root); !attached) return err(attached.error());
        // The scene leaves the frame here; layout and registration work on the moved-out parts,
        // and frame must not be used after this.
        auto [scene, registrations] = std::move(frame).take_registrations();
        Result<Size> size = scene.compute_layout(*root, fonts_);
        if (!size) return err(size.error());
        Result<bool> changed = interaction_.register_frame(scene, *root, std::move(registrations));
        if (!changed) return err(changed.error());
        bool again = *changed;
        if (!highlight) {
            revealed_.reset();
        } else if (revealed_ != highlight) {
            // Remembered so that one highlight scrolls into view only once. Without it each frame
            // would pull the view back while the user scrolls away. Losing the highlight resets
            // it, so the same key can be revealed again later.
            revealed_ = highlight;
            if (interaction_.scroll_into_view(*highlight, 24 * scale)) again = true;
        }
        // Three passes at most: a view that changes with each registration is rendered as it
        // stands after the third instead of looping for ever.
        if (!again || pass >= 2) {
            built.emplace(std::move(scene), *root);
            break;
        }
    }
    // Folds window size and scroll position into one number: width in the upper 32 bits, height in
    // the lower, and the scroll generation rotated by 17 bits mixed over both.
    const std::uint64_t signature = ((std::uint64_t{width} << 32) | height) ^
                                    std::rotl(interaction_.scroll_generation, 17);
    auto& [scene, root] = *built;
    const auto& size = scene.tree().layout(root).size;
    return stage_.render_frame(fonts_, std::move(scene), root, size.width, size.height, signature, scale, at);
}

// The window is borrowed, not owned, and may be null. The application is told the current theme
// and accent here because later only changes to them arrive as events.
void Host::attach_window(Window* window, WindowOptions options) {
    window_ = window;
    options_ = std::move(options);
    dirty_ = true;
    if (window_) {
        app_->set_system_theme(window_->theme());
        app_->set_system_accent(window_->accent());
    }
}

// Once the application has asked to quit, neither a redraw nor its waiting window requests are
// carried out; the loop is only told to end.
void Host::deliver_input(const ui::InputEvent& event) {
    const bool changed = handle_event(event);
    if (quit_) {
        if (window_) window_->end_loop();
    } else {
        if (changed && window_) window_->request_redraw();
        apply_window_request();
    }
    update_cursor();
}

// Takes requests until the application has none left, so several made during one event are carried
// out in order.
void Host::apply_window_request() {
    while (std::optional<WindowRequest> request = app_->take_window_request()) {
        dirty_ = true;
        if (request->kind == WindowRequest::Kind::Raise) {
            // A hidden panel stays hidden: only its own Show brings it back.
            // A minimised window comes back first, or the raise goes to an
            // icon the user cannot see.
            if (window_ && !hidden_) {
                if (window_->minimized()) window_->restore();
                window_->focus();
            }
            continue;
        }
        if (request->kind == WindowRequest::Kind::Hide) {
            // A slide under way stops where it is.
            slide_.reset();
            // The pointer, press and focus belong to the panel as it was. Left in place, the next
            // show would start with a stale hover or a button still held.
            interaction_.pressed.reset();
            interaction_.focused.reset();
            interaction_.pointer.reset();
            interaction_.hover_path.clear();
            hidden_ = true;
            if (window_) window_->set_visible(false);
            continue;
        }
        hidden_ = false;
        // Without a window only the hidden state changes; there is nothing to place or paint.
        if (!window_) continue;
        // Comes before painting, which reads the scale back from the window. A scale of zero or
        // less leaves the present one alone.
        if (request->scale > 0) window_->set_content_scale(request->scale);
        window_->set_outer_position(request->start_x, request->start_y);
        window_->set_inner_size(request->width, request->height);
        // Painted while still invisible, so the panel does not first appear empty or with an old
        // picture.
        paint_for_show(request->width, request->height);
        window_->set_visible(true);
        window_->focus();
        window_->request_redraw();
        // The start time stays open until about_to_wait first runs, so the time spent on painting
        // does not shorten the slide.
        slide_ = Slide{request->start_x, request->start_y, request->x, request->y, std::nullopt};
    }
}

// Paints and presents a panel's frame ahead of its show. The caller has checked that window_ is
// set. Unlike in redraw, a failure here is only logged and the host keeps running.
void Host::paint_for_show(std::uint32_t width, std::uint32_t height) {
    // A size of zero or beyond 16384 on either side is not painted here.
    if (width == 0 || height == 0 || width > 16384 || height > 16384) return;
    auto built = build_frame(window_->scale_factor(), width, height, now());
    if (!built) {
        // The window still shows, with the frame kept from before if any.
        VLOG_WARN("tessaline::host::handler", "panel paint failed", log::field("error", built.error().describe()));
        return;
    }
    // Makes present send the whole surface, not just the damage.
    presented_ = false;
    if (auto presented = present(*built, width, height); !presented)
        VLOG_WARN("tessaline::host::handler", "panel present failed", log::field("error", presented.error()));
    // Must come before the move below, which takes the pixmap away with the rest of the frame.
    stage_.return_picture(built->pixmap, fonts_);
    kept_frame_ = std::move(*built);
}

// One key press can yield two inputs: the key itself, then the text it types. A press without a
// key value still delivers its text.
void Host::keyboard(const window_event::KeyPressed& k) {
    const bool text_input = interaction_.text_input_rect().has_value();
    // The paste shortcut is used up here even when the clipboard gives no text, so the key does
    // not reach the field as well.
    if (text_input && modifiers_.ctrl && k.key && k.key->is_character("v")) {
        if (auto pasted = clipboard::read_text()) deliver_input(ui::input::Text{{ui::TextInputKind::Commit, *pasted}});
        return;
    }
    if (k.key) {
        deliver_input(ui::input::KeyPressed{
            {*k.key, modifiers_.shift, modifiers_.alt, modifiers_.ctrl, modifiers_.ctrl, modifiers_.logo}});
    }
    // The key's handler may have moved the focus: ask again.
    if (interaction_.text_input_rect() && !modifiers_.ctrl && !k.text.empty())
        deliver_input(ui::input::Text{{ui::TextInputKind::Commit, k.text}});
}

void Host::window_event(const WindowEvent& event) {
    namespace we = window_event;
    std::visit(Overloaded{
                   [&](const we::Resized&) {
                       // The picture no longer fits the window: paint a new one and present all of
                       // it.
                       dirty_ = true;
                       presented_ = false;
                       if (window_) window_->request_redraw();
                   },
                   [&](const we::Exposed&) {
                       // The content is still valid, so dirty_ stays as it is and redraw can
                       // present surface_ again without painting.
                       presented_ = false;
                       if (window_) window_->request_redraw();
                   },
                   [&](const we::CloseRequested&) {
                       // A composition or an edit the field takes on losing the
                       // focus would be lost with the window: hand them over first.
                       if (!preedit_.empty() && interaction_.text_input_rect())
                           handle_event(ui::input::Text{{ui::TextInputKind::Commit, preedit_}});
                       if (interaction_.focused) {
                           // The blur message goes straight to the application. Its answer is not
                           // looked at, because the loop ends next in any case.
                           if (const auto* e = interaction_.find_entry(*interaction_.focused); e && e->interactive.blur)
                               app_->update(*e->interactive.blur);
                       }
                       if (window_) window_->end_loop();
                   },
                   [&](const we::Focused& f) {
                       if (f.gained) app_->focused();
                       else app_->focus_lost();
                       focused_ = f.gained;
                       // Restarts the blink, so a window that gains the focus shows its caret at
                       // once.
                       last_input_ = now();
                       dirty_ = true;
                       if (window_) window_->request_redraw();
                       apply_window_request();
                   },
                   [&](const we::KeyPressed& k) { keyboard(k); },
                   [&](const we::Modifiers& m) { modifiers_ = m; },
                   [&](const we::Preedit& p) { deliver_input(ui::input::Text{{ui::TextInputKind::Preedit, p.text}}); },
                   [&](const we::Commit& c) { deliver_input(ui::input::Text{{ui::TextInputKind::Commit, c.text}}); },
                   [&](const we::PointerMoved& m) { deliver_input(ui::input::PointerMoved{m.x, m.y}); },
                   [&](const we::PointerLeft&) { deliver_input(ui::input::PointerLeft{}); },
                   [&](const we::WheelPixels& w) { deliver_input(ui::input::Wheel{-w.x, -w.y}); },
                   [&](const we::WheelLines& w) {
                       const float scale = window_ ? window_->scale_factor() : 1.0f;
                       // A line counts as 40 pixels before scaling: 3 lines at scale 2 move 240
                       // pixels. The sign is turned round, as for pixel wheels.
                       deliver_input(ui::input::Wheel{-w.x * 40 * scale, -w.y * 40 * scale});
                   },
                   [&](const we::Button& b) {
                       // The left button reports both press and release, the right one only its
                       // press; other buttons are ignored.
                       if (b.which == we::Button::Left)
                           deliver_input(b.pressed ? ui::InputEvent{ui::input::PointerPressed{}}
                                                   : ui::InputEvent{ui::input::PointerReleased{}});
                       else if (b.which == we::Button::Right && b.pressed)
                           deliver_input(ui::input::SecondaryPressed{});
                   },
                   [&](const we::ThemeChanged& t) {
                       app_->set_system_theme(t.theme);
                       dirty_ = true;
                       if (window_) window_->request_redraw();
                   },
                   [&](const we::AccentChanged& a) {
                       app_->set_system_accent(a.accent);
                       dirty_ = true;
                       if (window_) window_->request_redraw();
                   },
                   [&](const we::RedrawRequested&) { redraw(); },
               },
               event);
}

// Lets the application take in work done outside the window's events. A finished application ends
// the loop before any waiting window request is applied.
void Host::wake_up() {
    const bool changed = app_->poll();
    dirty_ = dirty_ || changed;
    if (app_->finished()) {
        quit_ = true;
        if (window_) window_->end_loop();
        return;
    }
    if (changed && window_) window_->request_redraw();
    apply_window_request();
}

// Keeps the error in error_ and ends the loop. A later error replaces an earlier one.
void Host::exit_with_error(HostError e) {
    VLOG_ERROR("tessaline::host::handler", "窗口宿主出错，退出", log::field("error", e.describe()));
    error_ = std::move(e);
    if (window_) window_->end_loop();
}

// Takes the cheapest way that fits: a full frame when something changed, else a partial repaint,
// else the stored surface if the window lost its picture. Build, repaint and present errors all
// end the loop.
void Host::redraw() {
    // A hidden panel paints again when it is shown.
    if (!window_ || hidden_) return;
    const std::uint32_t width = window_->width(), height = window_->height();
    if (width > 0 && height > 0) {
        const float scale = window_->scale_factor();
        const Instant t0 = now();
        const std::uint64_t n = blink_periods(last_input_, t0);
        // Odd periods hide the caret: at 0.6 s after the last input n is 1 and it is hidden, at
        // 1.1 s n is 2 and it shows. Without the window's focus it stays hidden. From 2^32 periods
        // on it stays visible, which matches the cap in about_to_wait.
        const bool hidden = focused_ ? (n % 2 == 1 && n < (std::uint64_t{1} << 32)) : true;
        if (hidden != interaction_.caret_hidden) {
            interaction_.caret_hidden = hidden;
            // The blink costs a new frame only where a text field can show it.
            if (interaction_.text_input_rect()) dirty_ = true;
        }
        std::optional<RenderedImage> frame;
        bool failed = false;
        if (dirty_ || state_changed) {
            auto built = build_frame(scale, width, height, t0);
            if (built) frame = std::move(*built);
            else {
                exit_with_error({HostError::Kind::Toolkit, built.error().describe()});
                failed = true;
            }
        } else {
            // May succeed without a picture, when there is nothing to repaint; frame then stays
            // empty and the last branch below decides.
            auto repainted = tessaline::stage::partial::render_partial(stage_, fonts_, t0);
            if (repainted) frame = std::move(*repainted);
            else {
                exit_with_error({HostError::Kind::Toolkit, repainted.error().describe()});
                failed = true;
            }
        }
        if (frame && !failed) {
            const Instant t1 = now();
            if (width > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ||
                height > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
                exit_with_error({HostError::Kind::Surface, "window size out of range"});
            } else {
                auto presented = present(*frame, width, height);
                if (!presented) {
                    exit_with_error({HostError::Kind::Surface, presented.error()});
                } else {
                    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
                    VLOG_DEBUG("tessaline::host::handler", "重画", log::field("width", width),
                               log::field("height", height), log::field("paint_ms", ms(t1 - t0)),
                               log::field("blit_ms", ms(now() - t1)));
                    // Read now, because the frame may be moved into kept_frame_ before the value
                    // is used.
                    const bool moving = frame->delay.has_value();
                    // The window shows the picture now: the stage may paint
                    // the next one over it (a panel keeps its own copy).
                    if (options_.panel) {
                        // The pixmap is not moved here, since kept_frame_ still needs it on the
                        // next line for the slide and for later shows.
                        stage_.return_picture(frame->pixmap, fonts_);
                        kept_frame_ = std::move(*frame);
                    } else {
                        stage_.return_picture(std::move(frame->pixmap), fonts_);
                    }
                    // A frame with a delay is part of a running animation; asking for the next
                    // redraw keeps it going.
                    if (moving) window_->request_redraw();
                }
            }
        } else if (!failed && !presented_ && surface_width_ == width && surface_height_ == height &&
                   !surface_.empty()) {
            // Nothing new to paint, but the window lost its picture.
            if (auto again = window_->present(surface_, width, height); !again)
                exit_with_error({HostError::Kind::Surface, again.error()});
            else
                presented_ = true;
        }
    }
    // Both follow the frame just registered, as a new layout can move the text field or put
    // another widget under the pointer. They run for a window of zero size too.
    update_ime();
    update_cursor();
}

// Copies a frame into surface_ and hands it to the window, either whole or by its damage. The
// frame's origin says which pixmap pixel lies at the window's top left corner.
veltrana::base::Result<void, std::string> Host::present(const RenderedImage& frame, std::uint32_t width,
                                                         std::uint32_t height) {
    const bool resized = surface_width_ != width || surface_height_ != height || surface_.empty();
    if (resized) {
        // Clears the old picture, whose rows have the wrong length for the new width.
        surface_.assign(std::size_t{width} * height, 0);
        surface_width_ = width;
        surface_height_ = height;
    }
    // The surface still holds the previous frame where the window shows it
    // unchanged: only the damage is copied and presented.
    if (!resized && presented_ && !frame.damage.empty() && !full_repaint && frame.origin_x == presented_x_ &&
        frame.origin_y == presented_y_) {
        std::vector<IntRect> rects;
        const std::int64_t ox = frame.origin_x, oy = frame.origin_y;
        for (const IntRect& d : frame.damage) {
            // Moves the damage from pixmap to window coordinates and cuts it to the window: with
            // an origin of 10, columns 5 to 50 become 0 to 40. The 64-bit arithmetic keeps the
            // subtraction from wrapping.
            const IntRect r{saturate_i32(std::max<std::int64_t>(d.x0 - ox, 0)),
                            saturate_i32(std::max<std::int64_t>(d.y0 - oy, 0)),
                            saturate_i32(std::min<std::int64_t>(d.x1 - ox, width)),
                            saturate_i32(std::min<std::int64_t>(d.y1 - oy, height))};
            if (r.empty()) continue;
            blit::blit_rect(frame.pixmap, frame.origin_x, frame.origin_y, surface_, width, height, r);
            rects.push_back(r);
        }
        // All the damage lies outside the window, so what it shows is still right and presented_
        // stays true.
        if (rects.empty()) return {};
        auto done = window_->present_rects(surface_, width, height, rects);
        // After a failure the window's content is unknown, so the next frame goes out whole.
        presented_ = done.ok();
        return done;
    }
    blit::blit_rows(frame.pixmap, frame.origin_x, frame.origin_y, surface_, width, height);
    auto done = window_->present(surface_, width, height);
    presented_ = done.ok();
    // Recorded only here, as the damage path is taken only when the origin has not changed.
    presented_x_ = frame.origin_x;
    presented_y_ = frame.origin_y;
    return done;
}

// Compares what the focused field needs with what the window was last told, and calls the window
// only on a difference.
void Host::update_ime() {
    if (!window_) return;
    const std::optional<Rect> area = interaction_.text_input_rect();
    const bool declines = interaction_.text_input_declines_ime();
    if (area && !declines) {
        if (!ime_allowed_) {
            window_->set_ime_allowed(true);
            ime_allowed_ = true;
        }
        if (ime_area_ != area) {
            using veltrana::base::numbers::round_to_int;
            window_->set_ime_area(round_to_int<std::int32_t>(area->x), round_to_int<std::int32_t>(area->y),
                                  round_to_int<std::uint32_t>(area->width), round_to_int<std::uint32_t>(area->height));
            ime_area_ = area;
        }
        return;
    }
    // Forgotten so that a field appearing later at the same place has its area sent again.
    ime_area_.reset();
    // A panel keeps the input method allowed while no text field is active and turns it off for a
    // field that declines it. An ordinary window turns it off in both cases.
    const bool wanted = options_.panel ? !area.has_value() : false;
    if (wanted != ime_allowed_) {
        window_->set_ime_allowed(wanted);
        ime_allowed_ = wanted;
    }
}

void Host::update_cursor() {
    const ui::CursorKind kind = interaction_.cursor_kind();
    if (kind == cursor_) return;
    cursor_ = kind;
    if (window_) window_->set_cursor(kind);
}

// Moves a slide one step and returns when to wake next, or nothing if only events matter. A slide
// goes before the caret's blink, since its steps are much closer together.
std::optional<Instant> Host::about_to_wait(Instant at) {
    if (slide_) {
        if (!slide_->start) slide_->start = at;
        const float f = std::chrono::duration<float>(at - *slide_->start).count() / 0.14f;
        // Starting from the target means the last step lands on it exactly, whatever the rounding
        // before.
        std::int32_t x = slide_->to_x, y = slide_->to_y;
        const bool finished = f >= 1;
        if (!finished) {
            // Fast at first, then slowing down over 0.14 s: at 0.07 s f is 0.5 and e is 0.875, so
            // a way of 200 pixels has 175 behind it.
            const float e = 1 - (1 - f) * (1 - f) * (1 - f);
            const auto axis = [e](std::int32_t from, std::int32_t to) {
                return from + veltrana::base::numbers::saturating_cast<std::int32_t>(
                                  static_cast<float>(to - from) * e);
            };
            x = axis(slide_->from_x, slide_->to_x);
            y = axis(slide_->from_y, slide_->to_y);
        }
        if (window_) {
            window_->set_outer_position(x, y);
            const std::uint32_t w = window_->width(), h = window_->height();
            if (kept_frame_ && w > 0 && h > 0) {
                // The kept frame is presented whole: the window moved.
                presented_ = false;
                if (auto presented = present(*kept_frame_, w, h); !presented)
                    VLOG_WARN("tessaline::host::handler", "panel present failed",
                              log::field("error", presented.error()));
            }
        }
        if (!finished) return at + std::chrono::milliseconds(8);
        slide_.reset();
    }
    if (focused_ && interaction_.text_input_rect()) {
        // The next change of the caret: 1.2 s after the last input n is 2, so the wake-up falls at
        // 1.59 s. The cap keeps the product within the signed 64-bit range of nanoseconds.
        const std::uint64_t n = std::min<std::uint64_t>(blink_periods(last_input_, at), 0xFFFF'FFFFull);
        return last_input_ + std::chrono::nanoseconds((n + 1) * blink_ns);
    }
    return std::nullopt;
}

namespace blit {

// Fills the whole window from the pixmap, with x0 and y0 as the pixmap pixel shown at the top
// left.
void blit_rows(const Pixmap& pixmap, std::uint32_t x0, std::uint32_t y0, std::span<std::uint32_t> buffer,
               std::uint32_t width, std::uint32_t height) {
    blit_rect(pixmap, x0, y0, buffer, width, height,
              {0, 0, saturate_i32(double(width)), saturate_i32(double(height))});
}

// Copies one rectangle, given in window coordinates. Whatever part of it the pixmap does not cover
// becomes 0, so no old pixels remain there.
void blit_rect(const Pixmap& pixmap, std::uint32_t x0, std::uint32_t y0, std::span<std::uint32_t> buffer,
               std::uint32_t width, std::uint32_t height, IntRect rect) {
    const std::uint64_t pw = pixmap.width(), ph = pixmap.height();
    const std::uint32_t c0 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(rect.x0, 0, width));
    // Clamped from c0 upwards, so a reversed rectangle becomes empty and c1 - c0 below cannot
    // wrap.
    const std::uint32_t c1 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(rect.x1, c0, width));
    const std::uint32_t r0 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(rect.y0, 0, height));
    const std::uint32_t r1 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(rect.y1, r0, height));
    const std::span<const std::uint32_t> words = pixmap.words();
    for (std::uint32_t r = r0; r < r1; ++r) {
        const std::size_t row = std::size_t{r} * width;
        // A buffer too short for the window's height ends the copy at its last full row.
        if (row + width > buffer.size()) return;
        std::uint32_t* out = buffer.data() + row;
        const std::uint64_t y = std::uint64_t{y0} + r;
        // The pixmap's words are 0xAARRGGBB already: rows are copied as they are.
        const std::uint64_t x = std::uint64_t{x0} + c0;
        // The bounds are tested before pw - x, which would otherwise wrap. With a pixmap 100 wide
        // and a window 120 wide, 100 words are copied and the fill below clears the other 20.
        const std::uint64_t inside = y >= ph || x >= pw ? 0 : std::min<std::uint64_t>(pw - x, c1 - c0);
        if (inside > 0) std::copy_n(words.data() + y * pw + x, inside, out + c0);
        std::fill(out + c0 + inside, out + c1, 0u);
    }
}

}  // namespace blit
}  // namespace tessaline::host
