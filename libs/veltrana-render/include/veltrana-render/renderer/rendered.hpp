#pragma once
// The candidate window's door to the renderer: per-window state kept
// between renders, a full render of a frame into a premultiplied pixmap with
// hit regions, caret stops and the material request, and the animation
// frames that repaint only what moved.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tessaline/stage/stage.hpp"
#include "tessaline/text/fonts.hpp"
#include "veltrana-render/renderer/build.hpp"
#include "veltrana-render/renderer/context.hpp"
#include "veltrana-render/renderer/hit.hpp"
#include "veltrana-render/renderer/renderer.hpp"

namespace veltrana::render::renderer {

struct MaterialRequest {
    float radius = 0;
    std::optional<theme::LockedAppearance> appearance;
    theme::Material kind = theme::Material::Glass;
    bool follow_backdrop = false;
    bool operator==(const MaterialRequest&) const = default;
};

struct RenderedFrame {
    // Premultiplied RGBA, rows top to bottom.
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<HitRegion> regions;
    std::optional<std::vector<float>> caret_stops;
    std::pair<float, float> caret_row{0, 0};
    std::optional<tessaline::Duration> next_frame;
    std::optional<MaterialRequest> material;
    // The root node's rectangle inside the pixmap.
    std::int32_t content_x = 0, content_y = 0, content_width = 0, content_height = 0;
    float scale = 1;
};

// Where a window may appear, in physical pixels, until the window tells the
// work area of its screen: a 4K screen's.
inline constexpr tessaline::Size default_work_area{3840, 2160};

// One per window, on the window's thread.
class RenderedWindow {
public:
    explicit RenderedWindow(tessaline::FontLibrary library);

    // The work area of the window's screen, in physical pixels. A frame's
    // bitmap never grows past it (what lies beyond cannot be seen), and a
    // window whose size the theme alone decides is refused when larger.
    std::optional<tessaline::Size> work_area;
    tessaline::Size work_area_or_default() const { return work_area.value_or(default_work_area); }

    tessaline::Fonts fonts;
    tessaline::Stage stage;
    std::vector<HitRegion> regions;
    std::optional<std::vector<float>> caret_stops;
    std::pair<float, float> caret_row{0, 0};
    std::optional<float> radius_override;
    std::optional<MaterialRequest> material;
    bool material_allowed = false;

    // Set by the window from the system's animation setting.
    void set_system_animations_off(bool off) { stage.reduce_motion = off; }
    // The next render is a full one whose animations start from time zero.
    void stop_animations();
    // Makes the theme's family lists current for the text system.
    void use_families(const Renderer& renderer) { fonts.set_family_chain(renderer.family_table()); }
};

enum class WindowLayout : std::uint8_t { Vertical = 0, Horizontal = 1, Strip = 2 };

RenderedWindow new_text_context(tessaline::FontLibrary library);

// Layout 0 vertical, 1 horizontal, anything else the strip.
tessaline::Result<RenderedFrame> render_candidates(RenderedWindow& window, const RenderData& data,
                                                   std::uint32_t layout, const Renderer& renderer, float scale);
tessaline::Result<RenderedFrame> render_window(RenderedWindow& window, const RenderData& data, std::uint32_t layout,
                                               const Renderer& renderer, float scale, tessaline::Instant now);
// None when nothing moves.
tessaline::Result<std::optional<RenderedFrame>> render_animation_frame(RenderedWindow& window);
tessaline::Result<std::optional<RenderedFrame>> advance_animation(RenderedWindow& window, tessaline::Instant now);

// Candidate texts on one line and within 30 ems: the data itself when
// nothing changes, else a changed copy.
const RenderData& clip(const RenderData& data, std::optional<RenderData>& storage);

// The node's rectangle merged into the region of an equal target, or added.
tessaline::Result<void> add_hit_region(const tessaline::Scene& scene, tessaline::NodeId root,
                                       std::vector<HitRegion>& regions, const HitTarget& target, tessaline::NodeId node);

// Rows of the pixmap's shadow that are visible above and below the content.
std::pair<std::uint32_t, std::uint32_t> visible_shadow_extents(const RenderedFrame& frame);

// A laid-out window of width x height can be painted: a side that is not
// finite or is beyond the limit is refused with a message naming the size
// (a theme's box of 1e30 would otherwise ask for the largest bitmap there is
// on every frame).
tessaline::Result<void> check_window_size(float width, float height, tessaline::Size limit);

// A UI scale a window can paint at: non-finite or non-positive is 1, and it
// stays within 8 so that theme lengths cannot size bitmaps past reason.
float bounded_scale(float scale);

// The frame's pixmap as an 8-bit RGBA PNG (straight alpha); empty when the
// encoder fails.
std::string encode_frame_png(const RenderedFrame& frame);

// A painted image as a frame without regions, caret or material.
RenderedFrame frame_of_image(const tessaline::RenderedImage& image);
// The frame of a painted image with the window state's copies.
RenderedFrame frame_from_image(const tessaline::RenderedImage& image, const RenderedWindow& window);

}  // namespace veltrana::render::renderer
