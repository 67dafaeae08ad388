/*
 * Draws a four-cell bar into a picture, places it on the screen and turns pointer events on it
 * into actions. A show tries the theme drawing first and the plain one second; whichever succeeds
 * leaves the picture, the content size, the margin offsets and the cell edges in shared fields.
 * Placement reads the size and offsets, and the click test reads the edges, so painting has to
 * come before both. Drags go through the same placement step as shows.
 */
#include "ui/status/status_bar.hpp"

#include "ui/candidates/view.hpp"

#include "veltrana-render/renderer/status.hpp"

#include "veltrana-base/log/log.hpp"

#include "tessaline/canvas/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

namespace veltrana::server::ui::status {

#define LOG_TARGET "ui::status"

namespace log = base::log;

namespace {
// A press that moves less than this is a click, not a drag.
constexpr std::int32_t drag_threshold = 4;
}  // namespace

std::string mode_label(bool vietnamese, bool english, bool zhuyin, const std::optional<std::string>& scheme) {
    if (vietnamese) return "越";
    if (english) return "英";
    if (zhuyin) return "注";
    if (scheme) return "中 · " + *scheme;
    return "中";
}

std::string punctuation_glyphs(bool full_width) { return full_width ? "，。" : ",."; }

// A window that cannot be created is returned as the error and no bar is made. The bar keeps a
// reference to the display and destroys its window through it, so the display must outlive the
// bar.
base::Result<std::unique_ptr<StatusBar>, std::string> StatusBar::create(display::Display& display, Sink sink,
                                                                        OpenSettings open_settings,
                                                                        painter::RendererCell* renderer) {
    auto window = display.create_window(display::WindowKind::StatusBar, "岚栖状态条");
    if (!window) return base::err(window.error());
    return std::unique_ptr<StatusBar>(
        new StatusBar(display, *window, std::move(sink), std::move(open_settings), renderer));
}

StatusBar::~StatusBar() { display_.destroy_window(window_); }

void StatusBar::show(const StatusBarState& state, painter::PlainPainter* painter) {
    // The state's position is taken only while the bar has none; afterwards the bar's own position
    // wins, so a later state cannot pull it away from where it was dragged.
    if (!position_ && state.position) position_ = display::Point{state.position->first, state.position->second};
    state_ = state;
    const std::uint32_t dpi = std::max<std::uint32_t>(display_.dpi(), 96);
    // The appearance setting decides; the desktop's only when it follows it.
    const bool dark =
        candidates::uses_dark_appearance(static_cast<std::uint8_t>(state.appearance), display_.prefers_dark());
    // A failed theme drawing falls through to the plain one. With no plain painter, or when that
    // fails too, the bar is hidden rather than left showing an outdated picture.
    if (!paint_themed(state, dpi, dark) && (painter == nullptr || !paint_plain(state, *painter, dpi, dark))) {
        hide();
        return;
    }
    // This has to follow the painting, which sets the width and height. With a work area ending at
    // x 1920 and a bar 200 wide, the left edge lands at 1920 - 200 - 48 = 1672.
    if (!position_) {
        // Near the bottom right corner of the work area until dragged.
        const display::ScreenRect work = display_.work_area({0, 0});
        position_ = display::Point{work.right - width_ - 48, work.bottom - height_ - 48};
    }
    if (!present_at(*position_)) hide();
}

// The fields are written only after the last check has passed, so a failure leaves the previous
// picture and its geometry matching each other.
bool StatusBar::paint_themed(const StatusBarState& state, std::uint32_t dpi, bool dark) {
    painter::SharedRenderer* shared = renderer_ != nullptr ? renderer_->get() : nullptr;
    if (shared == nullptr) return false;
    using render::renderer::StatusCell;
    // The zhuyin flag is passed as false here and in the plain drawing, so the bar does not show
    // "注".
    const std::vector<StatusCell> cells = {
        {mode_label(state.vietnamese, state.english, false, state.scheme_label), true},
        {punctuation_glyphs(state.full_width), state.full_width},
        {std::string("符"), false},
        {std::nullopt, false},
    };
    // The first entry of the scheme list goes in, whichever scheme is in force; the current label
    // stands in only when the list is empty, and an empty string when there is neither.
    const render::renderer::StatusModes modes{state.scheme_labels.empty() ? state.scheme_label.value_or("")
                                                                          : state.scheme_labels.front(),
                                              state.english, state.traditional, state.full_width};
    auto rendered = render::renderer::render_status_bar(shared->text.fonts, cells, modes,
                                                        shared->renderer.with_dark(dark),
                                                        painter::window_scale(dpi, state.size));
    if (!rendered) {
        VLOG_WARN("ui::painter", "状态条渲染失败", log::field("error", rendered.error().describe()));
        return false;
    }
    const render::renderer::RenderedFrame& frame = rendered->image;
    std::optional<tessaline::Pixmap> pixmap = painter::frame_pixmap(frame);
    if (!pixmap || frame.content_width < 1 || frame.content_height < 1) return false;
    edges_.clear();
    for (float edge : rendered->cell_edges) edges_.push_back(static_cast<std::int32_t>(std::lround(edge)));
    width_ = frame.content_width;
    height_ = frame.content_height;
    offset_x_ = frame.content_x;
    offset_y_ = frame.content_y;
    picture_ = std::move(*pixmap);
    return true;
}

// Works in two passes: the first measures each cell, because the picture's size must be known
// before it can be created, and the second draws the text at the offsets the widths give.
bool StatusBar::paint_plain(const StatusBarState& state, painter::PlainPainter& painter, std::uint32_t dpi,
                            bool dark) {
    const painter::PlainStyle style = painter::PlainStyle::create(dpi, dark);
    struct Cell {
        std::string text;
        float size;
        tessaline::Color color;
    };
    const Cell cells[4] = {
        {mode_label(state.vietnamese, state.english, false, state.scheme_label), style.main_size, style.accent},
        {punctuation_glyphs(state.full_width), style.main_size, state.full_width ? style.accent : style.secondary},
        {"符", style.main_size, style.secondary},
        {"\u2699", style.symbol_size, style.secondary},
    };
    using painter::text_style;
    const std::int32_t pad = style.pad;
    std::int32_t widths[4];
    std::int32_t tallest = 0;
    edges_.clear();
    std::int32_t edge = 0;
    for (int i = 0; i < 4; ++i) {
        const auto size = painter.fonts().measure(cells[i].text, text_style(cells[i].size, cells[i].color));
        widths[i] = static_cast<std::int32_t>(std::ceil(size.width)) + 2 * pad;
        tallest = std::max(tallest, static_cast<std::int32_t>(std::ceil(size.height)));
        // Edges are running sums: widths of 40, 30, 30 and 30 give 40, 70, 100 and 130.
        edge += widths[i];
        edges_.push_back(edge);
    }
    width_ = edge;
    height_ = tallest + pad;
    // The margin grows with the resolution: 8 pixels at 96 dpi, 12 at 144, and at least 2.
    const std::int32_t margin = std::max<std::int32_t>(2, static_cast<std::int32_t>(dpi * 16 / 96 / 2));
    auto pixmap = tessaline::Pixmap::create(static_cast<std::uint32_t>(width_ + 2 * margin),
                                            static_cast<std::uint32_t>(height_ + 2 * margin));
    if (!pixmap || width_ <= 0 || height_ <= 0) return false;
    tessaline::Canvas canvas(std::move(*pixmap));
    const auto m = static_cast<float>(margin);
    painter::paint_panel(canvas, margin, width_, height_, static_cast<float>(style.radius), style.background);
    std::int32_t x = 0;
    for (int i = 0; i < 4; ++i) {
        const auto t = text_style(cells[i].size, cells[i].color);
        const float h = painter.fonts().measure(cells[i].text, t).height;
        painter.fonts().draw_text(canvas, cells[i].text, t, m + static_cast<float>(x + pad),
                                  m + (static_cast<float>(height_) - h) / 2);
        x += widths[i];
    }
    offset_x_ = offset_y_ = margin;
    picture_ = std::move(canvas).into_pixmap();
    return true;
}

// Keeps the whole bar inside the work area and stores the corrected position, which later drags
// and reports start from. The inner max matters when the bar is larger than the work area: the
// upper bound would fall below the lower one, which std::clamp does not allow, so the bar sticks
// to the left or top edge instead.
bool StatusBar::present_at(display::Point content) {
    if (!picture_) return false;
    const display::ScreenRect work = display_.work_area(content);
    content.x = std::clamp(content.x, work.left, std::max(work.left, work.right - width_));
    content.y = std::clamp(content.y, work.top, std::max(work.top, work.bottom - height_));
    position_ = content;
    // The position is that of the content, while the picture also holds the margin around it, so
    // the window starts one offset further up and left.
    if (!display_.present(window_, {content.x - offset_x_, content.y - offset_y_}, *picture_)) return false;
    // Clicks on the shadow go to the window below.
    display_.set_input_area(window_, display::ScreenRect{offset_x_, offset_y_, offset_x_ + width_, offset_y_ + height_});
    shown_ = true;
    return true;
}

void StatusBar::hide() {
    display_.hide(window_);
    shown_ = false;
    // The pointer is grabbed only once a press has become a drag, so only then is there something
    // to release. Forgetting the press keeps a later release from counting as a click.
    if (dragging_) display_.release_pointer();
    dragging_ = false;
    pressed_.reset();
}

// An exception from the sink is logged and dropped here, so it does not unwind through the event
// handling.
void StatusBar::deliver(StatusBarAction action) const {
    if (!sink_) return;
    try {
        sink_(action);
    } catch (const std::exception& fault) {
        VLOG_WARN(LOG_TARGET, "status bar event lost", log::field("error", std::string(fault.what())));
    }
}

bool StatusBar::on_event(const display::Event& event) {
    using display::PointerEvent;
    const display::RoutedEvent routed = display::route(event, window_);
    const PointerEvent* pointer = routed.pointer;
    // Events without a pointer part, and pointer events while the bar is hidden or unplaced,
    // change nothing; the result still tells whether the event belonged to this window.
    if (pointer == nullptr || !shown_ || !position_) return routed.owned;
    switch (pointer->kind) {
        case PointerEvent::Kind::Press:
            if (pointer->button == PointerEvent::Button::Left) {
                pressed_ = pointer->screen;
                // Each motion is applied to this starting position instead of the last one. When
                // the pointer runs past the screen edge and comes back, the clamped bar therefore
                // meets it at the same spot again.
                pressed_position_ = *position_;
                dragging_ = false;
            }
            return true;
        case PointerEvent::Kind::Motion:
            if (pressed_) {
                const std::int32_t dx = pointer->screen.x - pressed_->x;
                const std::int32_t dy = pointer->screen.y - pressed_->y;
                // Either axis alone can start the drag: 3 pixels stay a click, 4 begin a drag.
                // Once begun it stays a drag, even if the pointer returns to where it was pressed.
                if (!dragging_ && (std::abs(dx) >= drag_threshold || std::abs(dy) >= drag_threshold)) {
                    dragging_ = true;
                    display_.grab_pointer(window_);
                }
                if (dragging_) present_at({pressed_position_.x + dx, pressed_position_.y + dy});
            }
            return true;
        case PointerEvent::Kind::Release: {
            if (!pressed_ || pointer->button != PointerEvent::Button::Left) return true;
            // Press and drag state are cleared before any callback runs, so a callback that hides
            // the bar finds no drag left to end.
            pressed_.reset();
            if (dragging_) {
                dragging_ = false;
                display_.release_pointer();
                // Reports the position after clamping, which is where the bar really stands.
                deliver(StatusBarAction::moved(position_->x, position_->y));
                return true;
            }
            // Left of the first cell (the rounded edge) counts as the mode cell.
            const std::int32_t x = pointer->screen.x - position_->x;
            std::optional<std::size_t> cell;
            // The first edge to the right of the pointer names the cell. With edges 40, 70, 100
            // and 130, x = 69 is cell 1 and x = 70 is cell 2; from 130 on no cell matches and the
            // click does nothing.
            for (std::size_t i = 0; i < edges_.size(); ++i) {
                if (x < edges_[i]) {
                    cell = i;
                    break;
                }
            }
            if (!cell) return true;
            if (*cell == 0) deliver(StatusBarAction::ToggleMode);
            if (*cell == 1) deliver(StatusBarAction::TogglePunctuation);
            if (*cell == 2) deliver(StatusBarAction::OpenSymbolPanel);
            if (*cell == 3 && open_settings_) open_settings_();
            return true;
        }
        case PointerEvent::Kind::Leave: return true;
    }
    return true;
}

}  // namespace veltrana::server::ui::status
