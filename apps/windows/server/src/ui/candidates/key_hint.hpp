#pragma once
// The key hint: a small keyboard beside the candidate window that shows what
// each key types under the scheme. It is drawn only by the theme renderer,
// placed on the first free side of the candidate window inside the work
// area (keeping the side it had while that still fits), and hidden for a
// frame when no side is free. The pointer passes through it.

#include "ui/display/display.hpp"
#include "ui/handles.hpp"
#include "ui/painter/renderer_cell.hpp"

#include "veltrana-render/renderer/key_hint.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace veltrana::server::ui::candidates {

// The sides around the candidate window's content A, from the caret C's
// point of view: left of A, beyond A away from the caret, right of A, and
// on the caret's other side.
inline constexpr std::uint8_t side_left = 0;
inline constexpr std::uint8_t side_beyond = 1;
inline constexpr std::uint8_t side_right = 2;
inline constexpr std::uint8_t side_opposite = 3;
inline constexpr std::uint8_t no_side = 4;

struct KeyHintPlace {
    display::Point at;
    std::uint8_t side = no_side;
    friend bool operator==(const KeyHintPlace&, const KeyHintPlace&) = default;
};

// The first position of the side where a w x h hint lies inside the work
// area and overlaps neither A nor C (shared edges do not count); none when
// no position of it fits. `gap` separates the hint from A.
std::optional<display::Point> try_side(std::uint8_t side, std::int32_t w, std::int32_t h, const ScreenRect& a,
                                       const ScreenRect& c, const ScreenRect& work, std::int32_t gap);

// The previous side first when it still fits, else the sides in the order
// left, right, beyond, opposite; side none when none fits.
KeyHintPlace place_key_hint(std::int32_t w, std::int32_t h, const ScreenRect& a, const ScreenRect& c,
                            const ScreenRect& work, std::int32_t gap, std::uint8_t previous);

// The opacity setting (a fraction) as an alpha: clamped to 0..1, rounded.
std::uint8_t key_hint_alpha(float opacity);

// The engine's keyboard as the renderer draws it: letters upper-cased.
std::vector<std::vector<render::renderer::KeyHintKey>> layout_rows(const std::vector<std::vector<KeyHintKey>>& rows);

class KeyHintWindow {
public:
    static base::Result<std::unique_ptr<KeyHintWindow>, std::string> create(display::Display& display,
                                                                            painter::RendererCell* renderer);
    ~KeyHintWindow();
    KeyHintWindow(const KeyHintWindow&) = delete;
    KeyHintWindow& operator=(const KeyHintWindow&) = delete;

    // After the candidate window was shown: `content` is its themed content
    // on the screen (none after a plain show, which hides the hint).
    void show(const std::optional<KeyHint>& hint, const std::optional<ScreenRect>& content, const ScreenRect& caret,
              std::uint32_t dpi, bool dark);
    void hide();

    bool shown() const { return side_ != no_side; }
    std::uint8_t side() const { return side_; }
    display::WindowId id() const { return window_; }

private:
    KeyHintWindow(display::Display& display, display::WindowId window, painter::RendererCell* renderer)
        : display_(display), window_(window), renderer_(renderer) {}

    display::Display& display_;
    display::WindowId window_;
    painter::RendererCell* renderer_;
    // The hint's own text context, made at its first show.
    painter::WindowTextContext text_;
    std::uint8_t side_ = no_side;
};

}  // namespace veltrana::server::ui::candidates
