#include "ui/status/status_bar.hpp"

#include "ui/candidates/view.hpp"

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

base::Result<std::unique_ptr<StatusBar>, std::string> StatusBar::create(display::Display& display, Sink sink,
                                                                        OpenSettings open_settings) {
    auto window = display.create_window(display::WindowKind::StatusBar, "岚栖状态条");
    if (!window) return base::err(window.error());
    return std::unique_ptr<StatusBar>(new StatusBar(display, *window, std::move(sink), std::move(open_settings)));
}

StatusBar::~StatusBar() { display_.destroy_window(window_); }

void StatusBar::show(const StatusBarState& state, painter::PlainPainter* painter) {
    if (!position_ && state.position) position_ = display::Point{state.position->first, state.position->second};
    state_ = state;
    if (painter == nullptr) {
        hide();
        return;
    }
    const std::uint32_t dpi = std::max<std::uint32_t>(display_.dpi(), 96);
    const painter::PlainStyle style = painter::PlainStyle::create(dpi, display_.prefers_dark());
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
        const auto size = painter->fonts().measure(cells[i].text, text_style(cells[i].size, cells[i].color));
        widths[i] = static_cast<std::int32_t>(std::ceil(size.width)) + 2 * pad;
        tallest = std::max(tallest, static_cast<std::int32_t>(std::ceil(size.height)));
        edge += widths[i];
        edges_.push_back(edge);
    }
    width_ = edge;
    height_ = tallest + pad;
    margin_ = std::max<std::int32_t>(2, static_cast<std::int32_t>(dpi * 16 / 96 / 2));
    auto pixmap = tessaline::Pixmap::create(static_cast<std::uint32_t>(width_ + 2 * margin_),
                                            static_cast<std::uint32_t>(height_ + 2 * margin_));
    if (!pixmap || width_ <= 0 || height_ <= 0) {
        hide();
        return;
    }
    tessaline::Canvas canvas(std::move(*pixmap));
    const auto m = static_cast<float>(margin_);
    painter::paint_panel(canvas, margin_, width_, height_, static_cast<float>(style.radius), style.background);
    std::int32_t x = 0;
    for (int i = 0; i < 4; ++i) {
        const auto t = text_style(cells[i].size, cells[i].color);
        const float h = painter->fonts().measure(cells[i].text, t).height;
        painter->fonts().draw_text(canvas, cells[i].text, t, m + static_cast<float>(x + pad),
                                   m + (static_cast<float>(height_) - h) / 2);
        x += widths[i];
    }
    picture_ = std::move(canvas).into_pixmap();
    if (!position_) {
        // Near the bottom right corner of the work area until dragged.
        const display::ScreenRect work = display_.work_area({0, 0});
        position_ = display::Point{work.right - width_ - 48, work.bottom - height_ - 48};
    }
    if (!present_at(*position_)) hide();
}

bool StatusBar::present_at(display::Point content) {
    if (!picture_) return false;
    const display::ScreenRect work = display_.work_area(content);
    content.x = std::clamp(content.x, work.left, std::max(work.left, work.right - width_));
    content.y = std::clamp(content.y, work.top, std::max(work.top, work.bottom - height_));
    position_ = content;
    if (!display_.present(window_, {content.x - margin_, content.y - margin_}, *picture_)) return false;
    shown_ = true;
    return true;
}

void StatusBar::hide() {
    display_.hide(window_);
    shown_ = false;
    if (dragging_) display_.release_pointer();
    dragging_ = false;
    pressed_.reset();
}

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
    const auto* pointer = std::get_if<PointerEvent>(&event);
    if (pointer == nullptr) {
        const auto* wheel = std::get_if<display::WheelEvent>(&event);
        return wheel != nullptr && wheel->window == window_;
    }
    if (pointer->window != window_) return false;
    if (!shown_ || !position_) return true;
    switch (pointer->kind) {
        case PointerEvent::Kind::Press:
            if (pointer->button == PointerEvent::Button::Left) {
                pressed_ = pointer->screen;
                pressed_position_ = *position_;
                dragging_ = false;
            }
            return true;
        case PointerEvent::Kind::Motion:
            if (pressed_) {
                const std::int32_t dx = pointer->screen.x - pressed_->x;
                const std::int32_t dy = pointer->screen.y - pressed_->y;
                if (!dragging_ && (std::abs(dx) >= drag_threshold || std::abs(dy) >= drag_threshold)) {
                    dragging_ = true;
                    display_.grab_pointer(window_);
                }
                if (dragging_) present_at({pressed_position_.x + dx, pressed_position_.y + dy});
            }
            return true;
        case PointerEvent::Kind::Release: {
            if (!pressed_ || pointer->button != PointerEvent::Button::Left) return true;
            pressed_.reset();
            if (dragging_) {
                dragging_ = false;
                display_.release_pointer();
                deliver(StatusBarAction::moved(position_->x, position_->y));
                return true;
            }
            // Left of the first cell (the shadow) counts as the mode cell.
            const std::int32_t x = pointer->screen.x - position_->x;
            std::optional<std::size_t> cell;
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
