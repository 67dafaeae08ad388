/*
 * Draws the candidate menu as a popup list and records where its rows can be clicked. The list is
 * laid out first, the row rectangles are read from that layout, and only then is the scene moved
 * into the window's stage for drawing. The same regions go to the window and into the returned
 * frame.
 */
#include "veltrana-render/renderer/menu.hpp"

#include <chrono>

#include "tessaline/widgets/popup_list.hpp"

namespace veltrana::render::renderer {
namespace {

// Splits 0xRRGGBBAA into bytes; each cast keeps the low 8 bits, so 0x2a2a2dff gives 42, 42, 45,
// 255.
constexpr tessaline::Color hex(std::uint32_t rrggbbaa) {
    return tessaline::Color::rgba(static_cast<std::uint8_t>(rrggbbaa >> 24), static_cast<std::uint8_t>(rrggbbaa >> 16),
                                  static_cast<std::uint8_t>(rrggbbaa >> 8), static_cast<std::uint8_t>(rrggbbaa));
}

tessaline::PopupListStyle menu_style(bool dark, float scale) {
    tessaline::PopupListStyle s;
    // Lengths are left unscaled here, as the scale is passed on beside them.
    s.size = 13;
    s.line_height = 18;
    s.gamma = 1;
    s.radius = 7;
    s.scale = scale;
    s.text_color = hex(dark ? 0xffffffde : 0x000000de);
    s.background = hex(dark ? 0x2a2a2dff : 0xffffffff);
    s.border_color = hex(dark ? 0xffffff14 : 0x00000016);
    s.highlight_color = hex(dark ? 0xffffff0e : 0x0000000c);
    s.shadow_color = hex(dark ? 0x0000005a : 0x00000038);
    return s;
}

}  // namespace

tessaline::Result<RenderedFrame> render_candidate_menu(RenderedWindow& window, const std::vector<std::string>& entries,
                                                       std::optional<std::size_t> hovered, bool dark, float scale) {
    scale = bounded_scale(scale);
    tessaline::Scene scene;
    tessaline::PopupListRequest request;
    request.items = entries;
    request.highlight = hovered.has_value();
    // With nothing hovered the index 0 is only a filler, since highlight is then false.
    request.selected = hovered.value_or(0);
    auto popup = scene.add_popup_list(request, menu_style(dark, scale));
    if (!popup) return base::err(popup.error());
    auto size = scene.compute_layout(popup->container, window.fonts);
    if (!size) return base::err(size.error());
    std::vector<HitRegion> regions;
    // Collected in a local vector, so a failed lookup returns with the window's earlier regions
    // still in place.
    for (std::size_t i = 0; i < popup->rows.size(); ++i) {
        auto rect = scene.offset_to_ancestor(popup->rows[i], popup->container);
        if (!rect) return base::err(rect.error());
        regions.push_back({HitTarget{HitTarget::MenuItem{i}}, rect->x, rect->y, rect->width, rect->height});
    }
    window.regions = std::move(regions);
    window.caret_stops.reset();
    window.material.reset();
    auto image = window.stage.render_frame(window.fonts, std::move(scene), popup->container, size->width, size->height,
                                           3, scale, std::chrono::steady_clock::now());
    if (!image) return base::err(image.error());
    RenderedFrame frame = frame_of_image(*image);
    frame.regions = window.regions;
    return frame;
}

}  // namespace veltrana::render::renderer
