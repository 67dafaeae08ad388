/*
 * Paints a subtree onto a canvas. Control starts in paint_node, which sets animated and
 * transformed nodes apart, passes through paint_with_opacity, which adds a layer for partly
 * transparent nodes, and reaches paint_subtree, which draws shadows, content and children and goes
 * back to paint_node for each child. Shadow masks, image boxes and the images of transformed
 * subtrees are kept in caches on the scene. In range mode a counter, also on the scene, numbers
 * the nodes met, so one walk can draw a slice of them and record the animated ones instead of
 * drawing them.
 */
#include "tessaline/scene/paint.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tessaline/scene/draw.hpp"

namespace tessaline::scene::paint {

using veltrana::base::err;

namespace {

Rect laid_out_rect(const Scene& scene, NodeId id, float ox, float oy) {
    const layout::Layout& l = scene.tree().layout(id);
    return {ox + l.location.x, oy + l.location.y, l.size.width, l.size.height};
}

Edges edges_of(Rect r) { return {r.x, r.y, r.right(), r.bottom()}; }

std::int32_t floor_i32(float v) { return saturate_i32(std::floor(double(v))); }
std::int32_t ceil_i32(float v) { return saturate_i32(std::ceil(double(v))); }
// The ends are 64 bits wide so that their difference cannot overflow: from -2147483648 to
// 2147483647 gives 4294967295, which still fits the result.
std::uint32_t span_u32(std::int64_t from, std::int64_t to) { return saturate_u32(double(to - from)); }

// The kind keeps the uses apart: 0 is a shadow mask, with the shadow's index as detail, 1 an image
// box and 2 a whole subtree image, whose keys are built by hand below.
ImageKey key_of(std::uint64_t kind, std::uint64_t detail, NodeId id, Rect r, const Canvas& canvas) {
    return {kind, detail, id.value, r.x, r.y, r.width, r.height, canvas.width(), canvas.height()};
}

// Range mode is paused while a cache image is painted: that painting is not
// part of the range being recorded, and must not advance its positions.
class PausedRange {
public:
    // The whole state is saved, counter included, and the destructor puts it back on an early
    // return too.
    explicit PausedRange(Scene& scene) : scene_(scene), saved_(scene.split) { scene.split.active = false; }
    ~PausedRange() { scene_.split = saved_; }
    PausedRange(const PausedRange&) = delete;
    PausedRange& operator=(const PausedRange&) = delete;

private:
    Scene& scene_;
    SplitState saved_;
};

// The comparisons are strict: rectangles that merely touch do not overlap, and a NaN coordinate
// gives false.
bool overlaps(Rect r, const IntRect& b) {
    return r.x < float(b.x1) && r.right() > float(b.x0) && r.y < float(b.y1) && r.bottom() > float(b.y0);
}

bool opaque(Color c) { return c.alpha() == 255; }
// The test for emptiness is needed because all_of is true for an empty list, and a gradient
// without stops covers nothing.
bool opaque(const std::vector<GradientStop>& stops) {
    return !stops.empty() && std::all_of(stops.begin(), stops.end(), [](const GradientStop& s) { return opaque(s.color); });
}

// The whole pixels that the content, drawn next, covers with opaque
// colour: an outer shadow there would be painted over at once, so it is
// not blended at all. Two bands of a rounded box (across and down between
// its corners), a pixel in from every edge for the anti-aliasing.
std::vector<IntRect> hidden_by(const Content& content, Rect rect) {
    const auto* box = std::get_if<BoxContent>(&content.value);
    if (!box || !rect.is_drawable()) return {};
    bool covers = false;
    if (const auto* f = std::get_if<Fill::Solid>(&box->fill.value)) covers = opaque(f->color);
    if (const auto* f = std::get_if<Fill::Linear>(&box->fill.value)) covers = opaque(f->stops);
    if (const auto* f = std::get_if<Fill::Radial>(&box->fill.value)) covers = opaque(f->stops);
    if (!covers) return {};
    // Half the shorter side is the most a corner can take: on a 100 by 40 box a radius of 30
    // counts as 20. The first band then has no height left, and visible_coverage skips it.
    const float r = std::fmin(std::fmax(box->radius, 0.0f), std::fmin(rect.width, rect.height) / 2);
    auto band = [&](float inset_x, float inset_y) {
        return IntRect{ceil_i32(rect.x + inset_x) + 1, ceil_i32(rect.y + inset_y) + 1,
                       floor_i32(rect.right() - inset_x) - 1, floor_i32(rect.bottom() - inset_y) - 1};
    };
    // A box at 10, 10 of 100 by 40 with radius 8 gives the bands 11, 19 to 109, 41 and 19, 11 to
    // 101, 49.
    return {band(0, r), band(r, 0)};
}

// The mask's coverage with the hidden rectangles cleared, when they meet it.
const std::vector<std::uint8_t>* visible_coverage(const shadow::ShadowMask& m, const std::vector<IntRect>& hidden,
                                                  std::vector<std::uint8_t>& scratch) {
    // The result points either at the mask or at the caller's scratch, so both must outlive its
    // use.
    const std::vector<std::uint8_t>* out = &m.coverage;
    for (IntRect h : hidden) {
        // The hidden rectangle is cut to the mask and moved into its coordinates: with a mask at x
        // 5 and 20 wide, a rectangle from 0 to 12 clears columns 0 up to, not including, 7.
        const std::int32_t x0 = std::max(h.x0, m.x) - m.x, x1 = std::min(h.x1, m.x + m.width) - m.x;
        const std::int32_t y0 = std::max(h.y0, m.y) - m.y, y1 = std::min(h.y1, m.y + m.height) - m.y;
        if (x0 >= x1 || y0 >= y1) continue;
        // The copy is made once, at the first rectangle that meets the mask. The cached mask
        // itself must stay whole, as what hides it can differ at the next paint.
        if (out != &scratch) scratch = m.coverage, out = &scratch;
        for (std::int32_t y = y0; y < y1; ++y)
            std::fill_n(scratch.begin() + std::ptrdiff_t(y) * m.width + x0, x1 - x0, std::uint8_t{0});
    }
    return out;
}

Result<void> draw_shadows(Scene& scene, NodeId id, Canvas& canvas, Fonts& fonts, Rect rect, bool inset,
                          const std::vector<IntRect>& hidden = {}) {
    const NodeVisual* v = scene.visual(id);
    const std::size_t count = v->shadows.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Shadow s = bounded_shadow(scene.visual(id)->shadows[i]);
        if (s.inset != inset) continue;
        // The index counts outer and inset shadows together, so the two calls made for one node
        // never share a key.
        const ImageKey key = key_of(0, i, id, rect, canvas);
        auto found = scene.shadow_cache.find(key);
        if (found == scene.shadow_cache.end()) {
            auto painter = [&](Canvas& c, Rect r, float outset) -> Result<void> {
                return paint_shadow_shape(scene, id, c, fonts, r, outset);
            };
            auto made = shadow::shadow_mask(std::int32_t(std::min<std::uint32_t>(canvas.width(), INT32_MAX)),
                                            std::int32_t(std::min<std::uint32_t>(canvas.height(), INT32_MAX)), rect,
                                            s, painter);
            if (!made) return err(made.error());
            // No mask came back, so there is nothing to draw. This is not cached, and the next
            // paint asks again.
            if (!*made) continue;
            // Making the mask may paint children, whose own shadows go into this same cache. The
            // iterator is therefore taken from the insertion and not from the search above.
            found = scene.shadow_cache.emplace(key, std::move(**made)).first;
        }
        const shadow::ShadowMask& m = found->second;
        std::vector<std::uint8_t> scratch;
        // The mask holds coverage alone. Colour and hidden rectangles are applied at each draw, so
        // neither has to be part of the key.
        canvas.fill_coverage(m.x, m.y, m.width, m.height, *visible_coverage(m, hidden, scratch), s.color);
    }
    return {};
}

bool has_image_fill(const Content& content) {
    const auto* box = std::get_if<BoxContent>(&content.value);
    return box && (std::holds_alternative<Fill::Image>(box->fill.value) ||
                   std::holds_alternative<Fill::Svg>(box->fill.value));
}

// Bitmap and SVG boxes are resampled once per rectangle and canvas size,
// then copied.
Result<void> draw_image_box(Scene& scene, NodeId id, Canvas& canvas, Fonts& fonts, const Content& content,
                            Rect rect) {
    const ImageKey key = key_of(1, 0, id, rect, canvas);
    auto found = scene.image_cache.find(key);
    if (found == scene.image_cache.end()) {
        // The image starts on a whole pixel and keeps the fraction inside: x 10.4 and width 9.8
        // end at 20.2, so it spans pixels 10 to 21, is 11 wide, and the content is drawn at 0.4.
        const std::int32_t x0 = floor_i32(rect.x), y0 = floor_i32(rect.y);
        // An empty rectangle still gets one pixel, so the pixmap never has a zero side.
        const std::uint32_t w = std::max<std::uint32_t>(span_u32(x0, ceil_i32(rect.right())), 1);
        const std::uint32_t h = std::max<std::uint32_t>(span_u32(y0, ceil_i32(rect.bottom())), 1);
        auto pixmap = Pixmap::make(w, h);
        if (!pixmap) return err(pixmap.error());
        Canvas image(std::move(*pixmap));
        scene::draw::draw_content(image, fonts, content,
                                  {rect.x - float(x0), rect.y - float(y0), rect.width, rect.height});
        found = scene.image_cache.emplace(key, CachedImage{std::move(image).into_pixmap(), x0, y0}).first;
    }
    canvas.draw_pixmap(found->second.x, found->second.y, found->second.pixmap);
    return {};
}

}  // namespace

Result<void> paint_node(Scene& scene, NodeId id, Canvas& canvas, Fonts& fonts, float ox, float oy) {
    const NodeVisual* v = scene.visual(id);
    if (!v) return {};
    // This comes before the transform test, so in range mode an animated node is recorded even if
    // it has a transform. Outside range mode it is painted in place.
    if (scene.split.active && v->animation) {
        // Partial redraw draws this node apart, over the static layers.
        scene.split_entries.push_back({id, scene.split.counter, ox, oy});
        // The node takes one position and its descendants none. It is recorded whether or not that
        // position lies in the range, so each range yields the same entries for an unchanged
        // scene.
        scene.split.counter += 1;
        return {};
    }
    // The subtree image is painted from paint_with_opacity on, which does not look at the node's
    // own transform. Starting it here instead would recurse without end.
    if (v->transform) {
        const NodeTransform t = *v->transform;
        return paint_transformed(scene, canvas, id, fonts, ox, oy, t, 0, 0);
    }
    return paint_with_opacity(scene, id, canvas, fonts, ox, oy);
}

Result<void> paint_with_opacity(Scene& scene, NodeId id, Canvas& canvas, Fonts& fonts, float ox, float oy) {
    const NodeVisual* v = scene.visual(id);
    if (!v) return {};
    // A running transition's opacity replaces the node's own; the two are not multiplied.
    const float w = v->transition_state ? v->transition_state->opacity : v->opacity;
    if (w >= 1) return paint_subtree(scene, id, canvas, fonts, ox, oy);
    // Written as a negation so that a NaN opacity ends here too.
    if (!(w > 0)) return {};
    if (scene.needs_full_layer(id)) {
        // Something below may move anywhere on the canvas.
        auto layer = Pixmap::make(canvas.width(), canvas.height());
        if (!layer) return err(layer.error());
        Canvas c(std::move(*layer));
        if (auto done = paint_subtree(scene, id, c, fonts, ox, oy); !done) return done;
        canvas.draw_image(0, 0, c.pixmap(), w);
        return {};
    }
    // The node's own rectangle is the starting value, which paint_bounds only ever widens.
    Edges b = edges_of(laid_out_rect(scene, id, ox, oy));
    scene.paint_bounds(id, ox, oy, b);
    // The layer is cut to the canvas, so parts outside cost no memory: bounds from -12.5 to 80.2
    // on a canvas 64 wide give a layer from 0 to 64.
    const std::int32_t n = std::max(floor_i32(b.left), 0), r = std::max(floor_i32(b.top), 0);
    const std::int32_t x = std::min(ceil_i32(b.right), std::int32_t(canvas.width()));
    const std::int32_t y = std::min(ceil_i32(b.bottom), std::int32_t(canvas.height()));
    if (n >= x || r >= y) {
        if (!scene.split.active) return {};
        // Invisible, but the paint positions must advance as if it were drawn.
        auto scratch = Pixmap::make(1, 1);
        Canvas c(std::move(*scratch));
        return paint_subtree(scene, id, c, fonts, ox, oy);
    }
    auto layer = Pixmap::make(span_u32(n, x), span_u32(r, y));
    if (!layer) return err(layer.error());
    Canvas c(std::move(*layer));
    // Shifting the start by the layer's corner puts the subtree at the right place in the smaller
    // pixmap, and drawing the layer at that corner undoes the shift. On failure nothing of the
    // layer reaches the canvas.
    if (auto done = paint_subtree(scene, id, c, fonts, ox - float(n), oy - float(r)); !done) return done;
    canvas.draw_image(n, r, c.pixmap(), w);
    return {};
}

Result<void> paint_subtree(Scene& scene, NodeId id, Canvas& canvas, Fonts& fonts, float ox, float oy) {
    const NodeVisual* v = scene.visual(id);
    if (!v) return {};
    Rect rect = laid_out_rect(scene, id, ox, oy);
    // A transition's rectangle is given on the canvas and ignores ox and oy. This is why
    // paint_with_opacity uses an unshifted layer of full size when such a node lies in the
    // subtree.
    if (const auto& ts = v->transition_state) rect = {ts->x, ts->y, ts->width, ts->height};

    bool draw_own = true;
    if (scene.split.active) {
        // The counter advances for nodes outside the range as well, and their children are still
        // walked, so a node has the same position in every range. The range excludes its end: 2 to
        // 4 draws positions 2 and 3.
        const std::uint64_t position = scene.split.counter++;
        draw_own = position >= scene.split.first && position < scene.split.last;
    }
    if (draw_own) {
        const float reach = scene.shadow_reach(id);
        const Rect reached{rect.x - reach, rect.y - reach, rect.width + 2 * reach, rect.height + 2 * reach};
        const canvas::clip::ClipEntry* clip = canvas.top_clip();
        // Only the node's own drawing is skipped when it cannot show through the clip. Children
        // are visited regardless, since they may lie outside this rectangle and must take their
        // positions.
        if (!clip || overlaps(reached, clip->bounds)) {
            // A running transition's colour replaces the content's own.
            std::optional<Content> recolored;
            if (v->transition_state && v->transition_state->color)
                recolored = v->content.recolor(*v->transition_state->color);
            const Content& content = recolored ? *recolored : v->content;
            // Outer shadows go under the content and inset ones over it, so the two calls cannot
            // be merged. The recoloured content is passed here because a transparent colour would
            // hide nothing.
            if (auto done = draw_shadows(scene, id, canvas, fonts, rect, false, hidden_by(content, rect)); !done)
                return done;
            if (has_image_fill(content)) {
                if (auto done = draw_image_box(scene, id, canvas, fonts, content, rect); !done) return done;
            } else {
                scene::draw::draw_content(canvas, fonts, content, rect);
            }
            if (auto done = draw_shadows(scene, id, canvas, fonts, rect, true); !done) return done;
            v = scene.visual(id);
        }
    }

    const bool clips = v->clip.has_value();
    // Pushed after the node's own drawing, so the clip cuts the children but not the node's outer
    // shadows.
    if (clips) canvas.push_clip(rect.x, rect.y, rect.width, rect.height, *v->clip);
    Result<void> result;
    // The list is copied: painting a child may not reshape the tree, but the
    // walk should not depend on that.
    const std::vector<NodeId> children = scene.tree().children(id);
    for (NodeId child : children) {
        result = paint_node(scene, child, canvas, fonts, rect.x, rect.y);
        // Leaves the loop instead of returning, so that the clip is popped on failure too.
        if (!result) break;
    }
    if (clips) canvas.pop_clip();
    return result;
}

Result<ImageOrigin> cached_subtree_image(Scene& scene, NodeId id, Fonts& fonts, float ox, float oy,
                                         std::uint32_t canvas_width, std::uint32_t canvas_height) {
    const Rect rect = laid_out_rect(scene, id, ox, oy);
    // The frame's size is passed in rather than read from the image being painted. This key must
    // be built just as in paint_transformed and transformed_bounds, or they will not find the
    // image.
    const ImageKey key{2, 0, id.value, rect.x, rect.y, rect.width, rect.height, canvas_width, canvas_height};
    if (auto found = scene.image_cache.find(key); found != scene.image_cache.end())
        return ImageOrigin{found->second.x, found->second.y};
    Edges b = edges_of(rect);
    scene.paint_bounds(id, ox, oy, b);
    // Unlike an opacity layer this image is not cut to the canvas: a transform may bring parts
    // into view that lie outside it before the move.
    const std::int32_t x0 = floor_i32(b.left), y0 = floor_i32(b.top);
    auto pixmap = Pixmap::make(span_u32(x0, ceil_i32(b.right)), span_u32(y0, ceil_i32(b.bottom)));
    if (!pixmap) return err(pixmap.error());
    Canvas image(std::move(*pixmap));
    {
        PausedRange paused(scene);
        if (auto done = paint_with_opacity(scene, id, image, fonts, ox - float(x0), oy - float(y0)); !done)
            return err(done.error());
    }
    scene.image_cache.emplace(key, CachedImage{std::move(image).into_pixmap(), x0, y0});
    return ImageOrigin{x0, y0};
}

Affine layer_transform(const Scene& scene, NodeId id, float ox, float oy, ImageOrigin origin,
                       const NodeTransform& v, float shift_x, float shift_y) {
    const Rect rect = laid_out_rect(scene, id, ox, oy);
    // Rotation and scale turn about the centre of the laid out rectangle, not of the image, which
    // shadows or children may widen on one side.
    const double cx = double(rect.x) + rect.width / 2.0, cy = double(rect.y) + rect.height / 2.0;
    const double theta = double(v.rotate) * std::numbers::pi / 180.0;
    const double s = v.scale;
    const double a = s * std::cos(theta), b = s * std::sin(theta);
    // p -> M (p + origin - c) + c + d - shift, with M = scale then rotate.
    const double px = origin.x - cx, py = origin.y - cy;
    // A 40 by 20 rectangle at 100, 100 has its centre at 120, 110. With the image starting at 90,
    // 95, px is -30 and py -15; a quarter turn at scale 1 has a = 0 and b = 1, so the image's
    // corner lands at 135, 80.
    return {a, b, -b, a, a * px - b * py + cx + v.dx - shift_x, b * px + a * py + cy + v.dy - shift_y};
}

Result<void> paint_transformed(Scene& scene, Canvas& canvas, NodeId id, Fonts& fonts, float ox, float oy,
                               const NodeTransform& v, float shift_x, float shift_y, std::uint32_t frame_width,
                               std::uint32_t frame_height) {
    // A zero in either size means that the canvas is the frame. A caller drawing to a smaller
    // canvas passes the full frame's size, so that the key stays the same, and moves the result
    // with the shift.
    if (frame_width == 0 || frame_height == 0) frame_width = canvas.width(), frame_height = canvas.height();
    auto origin = cached_subtree_image(scene, id, fonts, ox, oy, frame_width, frame_height);
    if (!origin) return err(origin.error());
    const Rect rect = laid_out_rect(scene, id, ox, oy);
    const ImageKey key{2, 0, id.value, rect.x, rect.y, rect.width, rect.height, frame_width, frame_height};
    auto found = scene.image_cache.find(key);
    if (found == scene.image_cache.end()) return {};
    canvas.draw_image_transformed(found->second.pixmap, layer_transform(scene, id, ox, oy, *origin, v, shift_x, shift_y),
                                  v.opacity);
    return {};
}

std::optional<IntRect> transformed_bounds(const Scene& scene, NodeId id, float ox, float oy,
                                          std::uint32_t canvas_width, std::uint32_t canvas_height,
                                          const NodeTransform& v) {
    const Rect rect = laid_out_rect(scene, id, ox, oy);
    const ImageKey key{2, 0, id.value, rect.x, rect.y, rect.width, rect.height, canvas_width, canvas_height};
    auto found = scene.image_cache.find(key);
    // Nothing is painted here: without an image cached for this rectangle and canvas size there
    // are no bounds to give.
    if (found == scene.image_cache.end()) return std::nullopt;
    const CachedImage& image = found->second;
    const Affine m = layer_transform(scene, id, ox, oy, {image.x, image.y}, v, 0, 0);
    const double w = image.pixmap.width(), h = image.pixmap.height();
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    // All four corners are needed, since a rotation can make any of them the outermost. The
    // infinite starting values give way to the first real number, and fmin and fmax pass over a
    // NaN.
    for (Point p : {m.apply(0, 0), m.apply(w, 0), m.apply(0, h), m.apply(w, h)}) {
        x0 = std::fmin(x0, p.x), y0 = std::fmin(y0, p.y);
        x1 = std::fmax(x1, p.x), y1 = std::fmax(y1, p.y);
    }
    // One pixel of margin for the anti-aliased edges; saturating first, so
    // a NaN corner gives -1 and 1.
    auto near = [](float f) { return saturate_i32(double(floor_i32(f)) - 1); };
    // Corners from 10.3 to 49.6 become 9 to 51.
    auto far = [](float f) { return saturate_i32(double(ceil_i32(f)) + 1); };
    return IntRect{near(x0), near(y0), far(x1), far(y1)};
}

Result<void> paint_shadow_shape(Scene& scene, NodeId id, Canvas& canvas, Fonts& fonts, Rect rect, float outset) {
    const NodeVisual* v = scene.visual(id);
    if (!v) return {};
    if (!v->content.is_none()) {
        const Content content = v->content;
        // Shadow masks are painted through here, so the outset reaches the content's own shape.
        scene::draw::draw_content_outset(canvas, fonts, content, rect, outset);
        return {};
    }
    // A plain container casts the shadow of what its children draw.
    PausedRange paused(scene);
    // The children are drawn by the normal path from the given rectangle's corner; the outset
    // plays no part for them.
    const std::vector<NodeId> children = scene.tree().children(id);
    for (NodeId child : children)
        if (auto done = paint_node(scene, child, canvas, fonts, rect.x, rect.y); !done) return done;
    return {};
}

}  // namespace tessaline::scene::paint

namespace tessaline::scene::split {

Result<std::vector<SplitEntry>> paint_recording(Scene& scene, Canvas& canvas, NodeId id, Fonts& fonts, float ox,
                                                float oy, std::uint64_t first, std::uint64_t last) {
    scene.split = SplitState{true, first, last, 0};
    scene.split_entries.clear();
    auto done = paint::paint_node(scene, id, canvas, fonts, ox, oy);
    // Range mode is left before the result is looked at, so a failed paint does not leave the
    // scene counting.
    scene.split.active = false;
    std::vector<SplitEntry> entries = std::move(scene.split_entries);
    scene.split_entries.clear();
    if (!done) return veltrana::base::err(done.error());
    return entries;
}

}  // namespace tessaline::scene::split

namespace tessaline {

Result<RenderedImage> Scene::render_node_image(Fonts& fonts, Scene& scene, NodeId id, float content_width,
                                               float content_height, float scale) {
    if (!scene.tree().contains(id)) return veltrana::base::err(Error::invalid_bitmap_size(0, 0));
    const layout::Layout& l = scene.tree().layout(id);
    // Started at the node's own rectangle at the origin: its location within
    // a parent does not count.
    Edges b{0, 0, l.size.width, l.size.height};
    // The negative location cancels the one paint_bounds adds, which puts the node's corner at 0,
    // 0.
    scene.paint_bounds(id, -l.location.x, -l.location.y, b);
    // The bounds start at 0, so neither value is negative. A left edge of -12.5 gives 13, and with
    // a right edge of 100 the image is 113 wide; the node then sits at x 13, which is also
    // reported to the caller.
    const float g = std::ceil(-b.left), h = std::ceil(-b.top);
    auto pixmap = Pixmap::make(saturate_u32(std::ceil(double(b.right) + g)), saturate_u32(std::ceil(double(b.bottom) + h)));
    if (!pixmap) return veltrana::base::err(pixmap.error());
    Canvas canvas(std::move(*pixmap));
    if (auto done = scene::paint::paint_node(scene, id, canvas, fonts, g - l.location.x, h - l.location.y); !done)
        return veltrana::base::err(done.error());
    return RenderedImage{std::move(canvas).into_pixmap(), std::nullopt, saturate_u32(g), saturate_u32(h),
                         saturate_u32(std::trunc(content_width)), saturate_u32(std::trunc(content_height)), scale, {}};
}

}  // namespace tessaline
