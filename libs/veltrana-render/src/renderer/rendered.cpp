/*
 * Turns candidate data into a drawn frame plus the geometry needed to handle clicks and the caret.
 * render_window builds a scene from the theme, lays it out, reads the hit regions and caret stops
 * from it, and then hands the scene to the window's stage for drawing. The regions, stops and
 * material stay in the RenderedWindow, so advance_animation can attach them to later frames
 * without a new layout. That makes a window's last successful render_window call the source of the
 * geometry its animation frames carry.
 */
#include "veltrana-render/renderer/rendered.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tessaline/image/png.hpp"
#include "tessaline/stage/partial.hpp"
#include "veltrana-render/renderer/text.hpp"

namespace veltrana::render::renderer {

RenderedWindow::RenderedWindow(tessaline::FontLibrary library) : fonts(std::move(library)) {
    fonts.set_optical_size(17.0f);
}

void RenderedWindow::stop_animations() { stage.reset_animation(); }

RenderedWindow new_text_context(tessaline::FontLibrary library) { return RenderedWindow(std::move(library)); }

// Maps any input to a usable factor: NaN, infinity, zero and negatives become 1, and large values
// are capped, so 12 gives 8 while 1.5 stays 1.5.
float bounded_scale(float scale) {
    if (!std::isfinite(scale) || !(scale > 0)) return 1;
    return std::min(scale, 8.0f);
}

tessaline::Result<void> check_window_size(float width, float height, tessaline::Size limit) {
    // A NaN or infinite size counts as not fitting, so a broken layout result ends in the error
    // below instead of reaching a bitmap allocation.
    auto fits = [](float v, float max) { return std::isfinite(v) && v <= max; };
    if (fits(width, limit.width) && fits(height, limit.height)) return {};
    char message[200];
    std::snprintf(message, sizeof message,
                  "the window would be %g x %g px, larger than the %g x %g px it may take; the theme's sizes are "
                  "out of range",
                  double(width), double(height), double(limit.width), double(limit.height));
    return base::err(tessaline::Error::layout(message));
}

// Shortens item texts to one line and copies the data only if some item needs it. The result
// refers either to data or to storage, so both must outlive it. If only the third of five items is
// too long, the whole data is copied once and just that item is replaced.
const RenderData& clip(const RenderData& data, std::optional<RenderData>& storage) {
    for (std::size_t i = 0; i < data.items.size(); ++i) {
        auto shorter = single_line_text(data.items[i].text);
        if (!shorter) continue;
        if (!storage) storage = data;
        replace_text(storage->items[i], std::move(*shorter));
    }
    return storage ? *storage : data;
}

tessaline::Result<void> add_hit_region(const tessaline::Scene& scene, tessaline::NodeId root,
                                       std::vector<HitRegion>& regions, const HitTarget& target,
                                       tessaline::NodeId node) {
    auto rect = scene.offset_to_ancestor(node, root);
    if (!rect) return base::err(rect.error());
    // A target may be drawn by several nodes, so a second node widens the existing region to the
    // box around both. A region at x 10, width 20 joined with a node at x 40, width 10 becomes x
    // 10, width 40, gap included. The linear search keeps one region per target.
    for (HitRegion& r : regions) {
        if (!(r.target == target)) continue;
        // fmin and fmax keep the other operand when one is NaN.
        const float left = std::fmin(r.x, rect->x), top = std::fmin(r.y, rect->y);
        const float right = std::fmax(r.x + r.width, rect->x + rect->width);
        const float bottom = std::fmax(r.y + r.height, rect->y + rect->height);
        // The four edges are computed before any field is written, because the right and bottom
        // edges need the old x, y, width and height.
        r.x = left, r.y = top, r.width = right - left, r.height = bottom - top;
        return {};
    }
    regions.push_back({target, rect->x, rect->y, rect->width, rect->height});
    return {};
}

namespace {

void widen_candidate_rows(std::vector<HitRegion>& regions) {
    const auto is_candidate = [](const HitRegion& r) {
        return std::holds_alternative<HitTarget::Candidate>(r.target.value);
    };
    // Starting from an empty, inverted range makes the first candidate set both edges. Without any
    // candidate, left stays above right and the check below leaves the regions alone.
    float left = INFINITY, right = -INFINITY;
    for (const HitRegion& r : regions) {
        if (!is_candidate(r)) continue;
        left = std::fmin(left, r.x);
        right = std::fmax(right, r.x + r.width);
    }
    if (!(left < right)) return;
    // Only x and width change, so each row keeps its own height. Rows spanning 10 to 60 and 12 to
    // 90 both become x 10, width 80.
    for (HitRegion& r : regions) {
        if (!is_candidate(r)) continue;
        r.x = left;
        r.width = right - left;
    }
}

}  // namespace

std::string encode_frame_png(const RenderedFrame& frame) {
    auto pixmap = tessaline::Pixmap::create(frame.width, frame.height);
    // The byte count must be exactly four per pixel, since the loop below indexes without further
    // checks. An empty string stands for failure here.
    if (!pixmap || frame.pixels.size() != std::size_t{frame.width} * frame.height * 4) return {};
    for (std::uint32_t y = 0; y < frame.height; ++y)
        for (std::uint32_t x = 0; x < frame.width; ++x) {
            const std::uint8_t* p = &frame.pixels[(std::size_t{y} * frame.width + x) * 4];
            // Packs the bytes with red lowest and alpha highest, so the bytes 1, 2, 3, 4 become
            // 0x04030201.
            pixmap->set_pixel(x, y, std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                        std::uint32_t{p[3]} << 24);
        }
    return tessaline::image::encode_png(*pixmap);
}

// Carries over only what the image itself knows. The status bar uses this directly, while
// candidate windows go through frame_from_image to add the window's geometry.
RenderedFrame frame_of_image(const tessaline::RenderedImage& image) {
    RenderedFrame f;
    f.pixels = image.pixmap.to_rgba_bytes();
    f.width = image.pixmap.width();
    f.height = image.pixmap.height();
    f.next_frame = image.delay;
    f.content_x = static_cast<std::int32_t>(image.origin_x);
    f.content_y = static_cast<std::int32_t>(image.origin_y);
    f.content_width = static_cast<std::int32_t>(image.content_width);
    f.content_height = static_cast<std::int32_t>(image.content_height);
    f.scale = image.scale;
    return f;
}

RenderedFrame frame_from_image(const tessaline::RenderedImage& image, const RenderedWindow& window) {
    RenderedFrame f = frame_of_image(image);
    f.regions = window.regions;
    f.caret_stops = window.caret_stops;
    f.caret_row = window.caret_row;
    f.material = window.material;
    return f;
}

tessaline::Result<RenderedFrame> render_window(RenderedWindow& window, const RenderData& data, std::uint32_t layout,
                                               const Renderer& renderer, float scale, tessaline::Instant now) {
    scale = bounded_scale(scale);
    window.use_families(renderer);
    window.stage.animations_off = !renderer.animations();
    const theme::ThemeFile& theme = renderer.theme();
    const bool material = theme.material && window.material_allowed;

    tessaline::Scene scene;
    BuildState state(scene, renderer, window.fonts, scale);
    // Has to be in the state before build_tree runs, and it is set only when the theme defines a
    // material and the window allows one.
    if (material) state.pending_root_fill = PendingRootFill{theme.material->tint, window.radius_override};

    // Layout 0 is vertical and 1 is horizontal; any other number selects the strip, so an unknown
    // value still draws something.
    const theme::NodeSpec& root_spec = layout == 0   ? theme.windows.vertical
                                       : layout == 1 ? theme.windows.horizontal
                                                     : theme.windows.strip;
    // Declared in this scope because shown may refer to it, and the tree is built from shown.
    std::optional<RenderData> clipped;
    const RenderData& shown = clip(data, clipped);
    auto root = build_tree(state, root_spec, NodeContext::root(shown));
    if (!root) return base::err(root.error());

    // Done after build_tree, because the corner radius is read from the state that the build
    // worked on. Without a material the old request is cleared, so a theme change does not leave
    // it behind.
    if (material) {
        window.material = MaterialRequest{state.root_radius, theme.meta.appearance, theme.material->kind,
                                          theme::material_follows_backdrop(theme)};
    } else {
        window.material.reset();
    }

    auto size = scene.compute_layout(*root, window.fonts);
    if (!size) return base::err(size.error());
    // Candidates may make a window wider than the screen, which is cut to
    // the work area; only a size no bitmap could hold is refused.
    constexpr auto most = static_cast<float>(tessaline::max_bitmap_side);
    if (auto fits = check_window_size(size->width, size->height, {most, most}); !fits) return base::err(fits.error());
    // The layout itself is not shrunk: the stage gets the limit separately, so the regions below
    // are measured on the full layout.
    window.stage.bitmap_limit = window.work_area_or_default();

    std::vector<HitRegion> regions;
    // Regions are added from the most specific to the least: a translation lies inside its
    // candidate's row, and a lookup that takes the first match finds it before the row.
    for (const auto& [slot, sense, node] : state.sense_nodes) {
        auto r = add_hit_region(scene, *root, regions, HitTarget{HitTarget::Translation{slot, sense}}, node);
        if (!r) return base::err(r.error());
    }
    for (const auto& [slot, node] : state.candidate_nodes) {
        auto r = add_hit_region(scene, *root, regions, HitTarget{HitTarget::Candidate{slot}}, node);
        if (!r) return base::err(r.error());
    }
    for (const auto& [target, node] : state.hit_nodes) {
        auto r = add_hit_region(scene, *root, regions, target, node);
        if (!r) return base::err(r.error());
    }
    // A vertical list's rows are clicked anywhere across the list, not only
    // on their label and text: each candidate's region spans the widest row.
    // (Translations come first in the list, so they keep their clicks.)
    if (layout == 0 && shown.columns == 0) widen_candidate_rows(regions);
    // Action targets get a margin of 4 units on each side to make them easier to hit. At scale 2,
    // a region 20 wide at x 50 becomes 36 wide at x 42.
    const float grow = 4 * scale;
    for (HitRegion& region : regions) {
        const bool action = std::any_of(state.hit_nodes.begin(), state.hit_nodes.end(),
                                        [&](const auto& h) { return h.first == region.target; });
        if (!action) continue;
        region.x -= grow, region.y -= grow, region.width += 2 * grow, region.height += 2 * grow;
    }
    // Replaced in one step after every region was measured, so an error above leaves the previous
    // list whole.
    window.regions = std::move(regions);

    // Cleared first so that data without a caret does not keep the stops of the previous frame.
    window.caret_stops.reset();
    if (state.caret) {
        auto rect = scene.offset_to_ancestor(state.caret->first, *root);
        if (!rect) return base::err(rect.error());
        std::vector<float> stops = state.caret->second;
        // The stops are measured from the start of the preedit text; adding the node's offset puts
        // them in the same root coordinates as the hit regions.
        for (float& s : stops) s += rect->x;
        window.caret_stops = std::move(stops);
        window.caret_row = {rect->y, rect->height};
    }

    // The scene is moved away here, so anything that asks it for node positions has to come before
    // this call.
    auto image = window.stage.render_frame(window.fonts, std::move(scene), *root, size->width, size->height, layout,
                                           scale, now);
    if (!image) return base::err(image.error());
    return frame_from_image(*image, window);
}

tessaline::Result<RenderedFrame> render_candidates(RenderedWindow& window, const RenderData& data,
                                                   std::uint32_t layout, const Renderer& renderer, float scale) {
    return render_window(window, data, layout, renderer, scale, std::chrono::steady_clock::now());
}

tessaline::Result<std::optional<RenderedFrame>> advance_animation(RenderedWindow& window, tessaline::Instant now) {
    auto image = tessaline::stage::partial::render_partial(window.stage, window.fonts, now);
    if (!image) return base::err(image.error());
    // An empty optional means there is no new frame to show, which is distinct from an error.
    if (!*image) return std::optional<RenderedFrame>{};
    return std::optional<RenderedFrame>(frame_from_image(**image, window));
}

tessaline::Result<std::optional<RenderedFrame>> render_animation_frame(RenderedWindow& window) {
    return advance_animation(window, std::chrono::steady_clock::now());
}

// Measures how far visible pixels reach above and below the content box, in rows. With the content
// starting at row 20 and the first visible row being 5, top is 15. With the content ending at 120
// and the last visible row being 139, bottom is 20. Either is 0 when no row on that side
// qualifies.
std::pair<std::uint32_t, std::uint32_t> visible_shadow_extents(const RenderedFrame& frame) {
    auto visible = [&](std::uint32_t row) {
        const std::size_t start = std::size_t{row} * frame.width * 4;
        for (std::size_t x = 0; x < frame.width; ++x)
            if (start + x * 4 + 3 < frame.pixels.size() && frame.pixels[start + x * 4 + 3] > 11) return true;
        return false;
    };
    const auto content_y = static_cast<std::uint32_t>(std::max(frame.content_y, 0));
    const std::uint32_t t = std::min(frame.height, content_y);
    std::uint32_t top = 0;
    for (std::uint32_t r = 0; r < t; ++r)
        if (visible(r)) {
            top = t - r;
            break;
        }
    std::uint32_t bottom = 0;
    // Summed in 64 bits so that two large values cannot wrap round to a row inside the frame.
    const std::uint64_t b = std::uint64_t{content_y} + static_cast<std::uint32_t>(std::max(frame.content_height, 0));
    if (b < frame.height) {
        // Walks from the last row up to and including b. The comparison sees r before the
        // decrement, so the body starts at height - 1 and r never wraps below zero.
        for (std::uint32_t r = frame.height; r-- > b;)
            if (visible(r)) {
                bottom = r + 1 - static_cast<std::uint32_t>(b);
                break;
            }
    }
    return {top, bottom};
}

}  // namespace veltrana::render::renderer
