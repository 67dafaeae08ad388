/*
 * Draws the keyboard hint and places it next to the candidate content without covering that
 * content or the caret. show() renders first, because placement needs the rendered size;
 * place_key_hint() then looks for a side through try_side(), and the faded picture is presented.
 * The side that worked stays in side_ and is tried first at the next show, so the hint does not
 * jump about. Each early exit of show() goes through hide(), which resets side_, so shown() is
 * true only after a show that succeeded.
 */
#include "ui/candidates/key_hint.hpp"

#include "ui/painter/plain.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-render/renderer/theme_fonts.hpp"

#include <algorithm>
#include <cmath>

namespace veltrana::server::ui::candidates {

#define LOG_TARGET "ui::candidates::key_hint"

namespace log = base::log;

namespace {

// The comparisons let edges touch: a hint whose right edge is 100 does not overlap a rectangle
// whose left edge is 100.
bool overlaps(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, const ScreenRect& r) {
    return !(right <= r.left || left >= r.right || bottom <= r.top || top >= r.bottom);
}

// The hint's alpha applied to a premultiplied picture: every channel
// scales alike, so it shows the same on any X server, composited or not.
void fade(tessaline::Pixmap& picture, std::uint8_t alpha) {
    if (alpha == 255) return;
    for (std::uint32_t& word : picture.words()) {
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const std::uint32_t channel = (word >> shift) & 0xFFu;
            // Adding 127 before the division rounds to the nearest value: channel 200 at alpha 128
            // gives 25727 / 255 = 100. The result never exceeds 255, so it cannot spill into the
            // next channel.
            out |= ((channel * alpha + 127) / 255) << shift;
        }
        word = out;
    }
}

}  // namespace

std::optional<display::Point> try_side(std::uint8_t side, std::int32_t w, std::int32_t h, const ScreenRect& a,
                                       const ScreenRect& c, const ScreenRect& work, std::int32_t gap) {
    // True when the content hangs below the caret's top; this decides which vertical direction
    // counts as beyond.
    const bool below = a.top > c.top;
    std::vector<std::pair<std::int64_t, std::int64_t>> positions;
    // Beside the content, the hint lines up with the edge nearer the caret: the top edges when the
    // content is below it, the bottom edges otherwise.
    const std::int64_t beside_y = below ? a.top : std::int64_t{a.bottom} - h;
    // Both values are taken from the outermost edges of content and caret together, so a hint at
    // either one clears both rectangles vertically.
    const std::int64_t after = std::int64_t{std::max(a.bottom, c.bottom)} + gap;
    const std::int64_t before = std::int64_t{std::min(a.top, c.top)} - gap - h;
    switch (side) {
        case side_left: positions.emplace_back(std::int64_t{a.left} - gap - w, beside_y); break;
        case side_right: positions.emplace_back(std::int64_t{a.right} + gap, beside_y); break;
        case side_beyond:
        case side_opposite: {
            // With the content below the caret, beyond gives after and opposite gives before; with
            // the content above, the two swap.
            const std::int64_t y = (side == side_beyond) == below ? after : before;
            positions.emplace_back(a.left, y);
            // The second try aligns the right edges, for content so near the right of the work
            // area that a left-aligned hint would stick out.
            positions.emplace_back(std::int64_t{a.right} - w, y);
            break;
        }
        default: return std::nullopt;
    }
    for (const auto& [x, y] : positions) {
        const std::int64_t right = x + w, bottom = y + h;
        if (x < work.left || y < work.top || right > work.right || bottom > work.bottom) continue;
        if (overlaps(x, y, right, bottom, c) || overlaps(x, y, right, bottom, a)) continue;
        // The position has passed the work area check, so it fits 32 bits again; the sums before
        // it were 64-bit to avoid overflow.
        return display::Point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    }
    return std::nullopt;
}

KeyHintPlace place_key_hint(std::int32_t w, std::int32_t h, const ScreenRect& a, const ScreenRect& c,
                            const ScreenRect& work, std::int32_t gap, std::uint8_t previous) {
    // no_side is the highest side value, so this also skips the retry when no hint was up before.
    if (previous < no_side) {
        if (auto at = try_side(previous, w, h, a, c, work, gap)) return {*at, previous};
    }
    for (std::uint8_t side : {side_left, side_right, side_beyond, side_opposite}) {
        if (auto at = try_side(side, w, h, a, c, work, gap)) return {*at, side};
    }
    return {};
}

std::uint8_t key_hint_alpha(float opacity) {
    // NaN fails the comparison and gives 0, positive infinity gives 255. Neither may reach
    // lround(), which has no defined result for them.
    if (!std::isfinite(opacity)) return opacity > 0 ? 255 : 0;
    // Halves round away from zero: 0.5 becomes 127.5 and then 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255.0f));
}

std::vector<std::vector<render::renderer::KeyHintKey>> layout_rows(const std::vector<std::vector<KeyHintKey>>& rows) {
    using render::renderer::KeyState;
    std::vector<std::vector<render::renderer::KeyHintKey>> out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        auto& keys = out.emplace_back();
        for (const KeyHintKey& key : row) {
            render::renderer::KeyHintKey shown;
            char32_t c = key.key;
            // Only ASCII letters change; digits, punctuation and other characters are shown as
            // they come.
            if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
            base::text::append_utf8(shown.key, c);
            shown.labels = key.texts;
            shown.initial = key.code;
            switch (key.state) {
                case KeyHintKey::State::Normal: shown.state = KeyState{KeyState::Normal{}}; break;
                case KeyHintKey::State::Pressed: shown.state = KeyState{KeyState::Pressed{}}; break;
                case KeyHintKey::State::Next: shown.state = KeyState{KeyState::Next{key.next_text}}; break;
                case KeyHintKey::State::Dimmed: shown.state = KeyState{KeyState::Dimmed{}}; break;
            }
            keys.push_back(std::move(shown));
        }
    }
    return out;
}

base::Result<std::unique_ptr<KeyHintWindow>, std::string> KeyHintWindow::create(display::Display& display,
                                                                                painter::RendererCell* renderer) {
    auto window = display.create_window(display::WindowKind::KeyHint, "岚栖键位提示");
    if (!window) return base::err(window.error());
    return std::unique_ptr<KeyHintWindow>(new KeyHintWindow(display, *window, renderer));
}

// The display is held by reference and used here, so it must outlive this window.
KeyHintWindow::~KeyHintWindow() { display_.destroy_window(window_); }

void KeyHintWindow::hide() {
    display_.hide(window_);
    // Forgetting the side makes the next placement start again from the left.
    side_ = no_side;
}

void KeyHintWindow::show(const std::optional<KeyHint>& hint, const std::optional<ScreenRect>& content,
                         const ScreenRect& caret, std::uint32_t dpi, bool dark) {
    painter::SharedRenderer* shared = renderer_ != nullptr ? renderer_->get() : nullptr;
    if (!hint || hint->rows.empty() || shared == nullptr || !content) {
        hide();
        return;
    }
    std::string error;
    render::renderer::RenderedWindow* text = text_.get(*renderer_, *shared, true, &error);
    if (text == nullptr) {
        if (!error.empty()) {
            VLOG_WARN(LOG_TARGET, "键位提示的字体库加载失败，不显示键位提示", log::field("error", error));
        }
        hide();
        return;
    }
    // The setting is a percentage: 150 draws the hint at 1.5 times its size.
    const float size = static_cast<float>(hint->size) / 100.0f;
    auto frame = render::renderer::render_key_hint(*text, layout_rows(hint->rows), shared->renderer.with_dark(dark),
                                                   painter::window_scale(dpi), size);
    if (!frame) {
        VLOG_WARN(LOG_TARGET, "键位提示渲染失败", log::field("error", frame.error().describe()));
        hide();
        return;
    }
    std::optional<tessaline::Pixmap> pixmap = painter::frame_pixmap(*frame);
    if (!pixmap) {
        hide();
        return;
    }
    // 4 pixels at 96 DPI; 1 where that would come out below 2.
    const auto gap = dpi / 24 < 2 ? 1 : static_cast<std::int32_t>(dpi / 24);
    const ScreenRect work = display_.work_area({caret.left, caret.top});
    const KeyHintPlace place =
        place_key_hint(frame->content_width, frame->content_height, *content, caret, work, gap, side_);
    if (place.side == no_side) {
        VLOG_DEBUG(LOG_TARGET, "键位提示放不下，这次不显示");
        hide();
        return;
    }
    // Fading waits until a place is found, so a hint with no room costs no pass over the pixels.
    fade(*pixmap, key_hint_alpha(static_cast<float>(hint->opacity) / 100.0f));
    // The place is that of the content, which can sit inside a larger picture. For content at (12,
    // 12) in the picture and a place of (300, 200), the picture goes to (288, 188).
    const display::Point corner{place.at.x - frame->content_x, place.at.y - frame->content_y};
    if (!display_.present(window_, corner, *pixmap)) {
        hide();
        return;
    }
    side_ = place.side;
}

}  // namespace veltrana::server::ui::candidates
