#pragma once
// The candidate window drawn without a theme: one fixed style of fonts,
// colours and metrics for light and dark, on a rounded panel with a soft
// shadow. It is what the window shows when no theme renderer is there (the
// system renderer is chosen, or the theme's fonts cannot be loaded), and it
// reports the same kind of click regions a themed picture does, so clicks
// and the wheel work alike on both.

#include "ui/candidates/view.hpp"
#include "ui/events.hpp"

#include "tessaline/canvas/canvas.hpp"
#include "tessaline/color.hpp"
#include "tessaline/pixmap.hpp"
#include "tessaline/text/fonts.hpp"
#include "veltrana-render/renderer/hit.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace veltrana::server::ui::painter {

using candidates::CandidateView;

struct PlainStyle {
    float main_size = 16;
    float small_size = 12;
    float tiny_size = 11;
    float symbol_size = 15;
    tessaline::Color text, secondary, faint, fresh, label, accent, background, highlight;
    std::int32_t pad = 8;
    std::int32_t small = 4;
    std::int32_t gap = 8;
    std::int32_t radius = 8;

    static PlainStyle create(std::uint32_t dpi, bool dark);
    friend bool operator==(const PlainStyle&, const PlainStyle&) = default;
};

// A clickable rectangle of a painted window, relative to the panel's
// top-left corner: the same kind of region a themed picture reports, so
// that the windows hit-test both alike.
using HitRegion = render::renderer::HitRegion;
using HitTarget = render::renderer::HitTarget;

struct PlainPicture {
    tessaline::Pixmap pixmap;
    // The panel's corner inside the pixmap (the shadow's margin on each side).
    std::int32_t margin = 0;
    std::int32_t panel_width = 0;
    std::int32_t panel_height = 0;
    std::vector<HitRegion> regions;
};

// The text style of the plain drawing at a pixel size.
tessaline::TextStyle text_style(float size, tessaline::Color color);

// The rounded panel with a soft shadow that the plain windows draw on: the
// panel of w x h fills the canvas's middle, `margin` pixels from each edge.
void paint_panel(tessaline::Canvas& canvas, std::int32_t margin, std::int32_t w, std::int32_t h, float radius,
                 tessaline::Color fill);

// The scale a window draws at: size percent x max(DPI, 96) / 96.
float window_scale(std::uint32_t dpi, std::uint32_t size_percent = 100);

// The shadow's margin around the panel: DPI / 6, at least 2.
std::int32_t plain_margin(std::uint32_t dpi);

class PlainPainter {
public:
    explicit PlainPainter(tessaline::Fonts fonts) : fonts_(std::move(fonts)) {}

    // The panel's size for the view; 0 x 0 draws nothing.
    std::pair<std::int32_t, std::int32_t> measure(const CandidateView& view, const PlainStyle& style);
    // The panel with its shadow; none when the panel is empty or too big.
    std::optional<PlainPicture> paint(const CandidateView& view, const PlainStyle& style, std::int32_t margin);

    tessaline::Fonts& fonts() { return fonts_; }

private:
    struct Layout;
    Layout lay_out(const CandidateView& view, const PlainStyle& style);

    tessaline::Fonts fonts_;
};

}  // namespace veltrana::server::ui::painter
