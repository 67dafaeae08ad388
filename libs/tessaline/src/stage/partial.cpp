/*
 * Advances an animated frame without painting the whole scene again, and decides which keyed nodes
 * start a transition when a new frame arrives. render_partial takes the frame out of the stage,
 * picks between no picture, a whole repaint and a composed one, and puts the frame back on every
 * way out. For composing, the unanimated content is painted once into layers that lie between the
 * animated nodes. Each tick then rebuilds only the rectangles those nodes left or entered, on top
 * of the last composite. detect_transition stands apart from this: it compares a node's earlier
 * state with its new one and returns the movement between them, if there is one.
 */
#include "tessaline/stage/partial.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaline {

using veltrana::base::err;

namespace {

// Stage::paint_frame asks for the same 33 ms through a constant of its own, so changing just one
// makes whole and partial repaints tick at different rates.
constexpr Duration animation_tick{0, 33'000'000};
constexpr float max_enter_offset = 512;

// The frame goes back into the stage however the tick ends.
class TakenFrame {
public:
    // Moving from an optional leaves it engaged with a moved-from frame, hence the explicit reset.
    // Until the destructor runs stage.state is empty, so stage methods called meanwhile must work
    // on the frame they are handed.
    explicit TakenFrame(Stage& stage) : stage_(stage), frame_(std::move(stage.state)) { stage.state.reset(); }
    ~TakenFrame() { stage_.state = std::move(frame_); }
    TakenFrame(const TakenFrame&) = delete;
    TakenFrame& operator=(const TakenFrame&) = delete;
    std::optional<StageFrame>& get() { return frame_; }

private:
    Stage& stage_;
    std::optional<StageFrame> frame_;
};

// The layer cache keeps a bitmap-sized layer per animated node and one
// more, and the composite: a large frame with many animated nodes would
// hold gigabytes. Past this many pixels in all, frames are painted whole.
constexpr std::uint64_t max_layer_pixels = std::uint64_t{32} << 20;

// With k animated nodes there are k + 1 static layers and the composite, hence the + 2. A 1920 by
// 1080 bitmap has 2,073,600 pixels, so 16 layers fit into the limit and 14 tracks are the most
// that can be cached.
bool layers_fit(const StageFrame& frame) {
    const std::uint64_t layers = frame.tracks.size() + 2;
    return std::uint64_t{frame.bitmap_width} * frame.bitmap_height * layers <= max_layer_pixels;
}

Result<LayerCache> build_layer_cache(StageFrame& frame, Fonts& fonts) {
    // The first pass is run for its entries, the animated nodes with their paint positions, and
    // not for its pixels, so a canvas of one pixel is enough.
    auto probe = Pixmap::make(1, 1);
    if (!probe) return err(probe.error());
    Canvas discovery(std::move(*probe));
    auto entries = scene::split::paint_recording(frame.scene, discovery, frame.root, fonts, frame.origin_x,
                                                 frame.origin_y, 0, 0);
    if (!entries) return err(entries.error());
    const std::size_t k = entries->size();
    std::vector<Pixmap> layers;
    layers.reserve(k + 1);
    for (std::size_t i = 0; i <= k; ++i) {
        auto pixmap = Pixmap::make(frame.bitmap_width, frame.bitmap_height);
        if (!pixmap) return err(pixmap.error());
        Canvas canvas(std::move(*pixmap));
        // Layer i holds what is painted between entry i - 1 and entry i. With entries at positions
        // 3 and 7 the ranges passed are 0 to 3, 4 to 7 and 8 to the end. The entries' own nodes
        // are drawn by compose.
        const std::uint64_t first = i == 0 ? 0 : (*entries)[i - 1].position + 1;
        const std::uint64_t last = i < k ? (*entries)[i].position : std::numeric_limits<std::uint64_t>::max();
        auto painted = scene::split::paint_recording(frame.scene, canvas, frame.root, fonts, frame.origin_x,
                                                     frame.origin_y, first, last);
        if (!painted) return err(painted.error());
        layers.push_back(std::move(canvas).into_pixmap());
    }
    auto composite = Pixmap::make(frame.bitmap_width, frame.bitmap_height);
    if (!composite) return err(composite.error());
    // The first composed picture repaints the whole bitmap.
    const IntRect whole{0, 0, saturate_i32(frame.bitmap_width), saturate_i32(frame.bitmap_height)};
    std::vector<std::optional<IntRect>> previous(k, whole);
    return LayerCache{std::move(*entries), std::move(layers), std::move(*composite), std::move(previous)};
}

// A missing rectangle adds nothing: the other one is returned, or nullopt when both are missing,
// and compose then has nothing to repaint for that node.
std::optional<IntRect> unite(const std::optional<IntRect>& a, const std::optional<IntRect>& b) {
    if (a && b)
        return IntRect{std::min(a->x0, b->x0), std::min(a->y0, b->y0), std::max(a->x1, b->x1), std::max(a->y1, b->y1)};
    return a ? a : b;
}

// Composes the picture at `elapsed` from the cache. The cache changes only
// when the whole picture was made: a tick that fails leaves the composite
// and the rectangles it shows as they were, so the next tick still repaints
// what the old picture showed.
Result<Pixmap> compose(StageFrame& frame, Fonts& fonts, Duration elapsed) {
    LayerCache& cache = *frame.layer_cache;
    const std::size_t k = cache.layered_nodes.size();
    std::vector<NodeTransform> values(k);
    std::vector<std::optional<IntRect>> now_rects(k);
    std::vector<IntRect> dirty;
    for (std::size_t n = 0; n < k; ++n) {
        const SplitEntry& e = cache.layered_nodes[n];
        // The first track of the node decides its transform. A node without a track keeps the
        // default one.
        for (const Track& t : frame.tracks) {
            if (t.node != e.node) continue;
            values[n] = t.animation.sample(elapsed);
            break;
        }
        // The layer image is made before its rectangle is asked for, so a
        // node's first rectangle is known on the first tick.
        auto made = scene::paint::cached_subtree_image(frame.scene, e.node, fonts, e.offset_x, e.offset_y,
                                                       frame.bitmap_width, frame.bitmap_height);
        if (!made) return err(made.error());
        now_rects[n] = scene::paint::transformed_bounds(frame.scene, e.node, e.offset_x, e.offset_y,
                                                        frame.bitmap_width, frame.bitmap_height, values[n]);
        // The previous rectangle is included so that the node is erased from where the last
        // picture showed it, not just drawn where it is now.
        if (auto d = unite(cache.previous_rects[n], now_rects[n])) dirty.push_back(*d);
    }

    Canvas picture(cache.composite);
    const std::int32_t bw = saturate_i32(frame.bitmap_width), bh = saturate_i32(frame.bitmap_height);
    for (IntRect d : dirty) {
        // Cuts the rectangle to the bitmap. A node that has moved fully outside it leaves nothing
        // to compose and is skipped.
        const std::int32_t x0 = std::max(d.x0, 0), x1 = std::min(d.x1, bw);
        const std::int32_t y0 = std::max(d.y0, 0), y1 = std::min(d.y1, bh);
        if (x0 >= x1 || y0 >= y1) continue;
        auto piece_pixmap = Pixmap::make(std::uint32_t(x1 - x0), std::uint32_t(y1 - y0));
        if (!piece_pixmap) return err(piece_pixmap.error());
        Canvas piece(std::move(*piece_pixmap));
        // Static layers and animated nodes alternate in paint order, so content above an animated
        // node still covers it. There is one layer more than there are nodes, and the loop stops
        // after that last layer. Since every piece is composed completely, dirty rectangles that
        // overlap simply produce the same pixels twice.
        for (std::size_t i = 0; i <= k; ++i) {
            piece.draw_pixmap(-x0, -y0, cache.static_layers[i]);
            if (i == k) break;
            const SplitEntry& e = cache.layered_nodes[i];
            auto drawn = scene::paint::paint_transformed(frame.scene, piece, e.node, fonts, e.offset_x, e.offset_y,
                                                         values[i], float(x0), float(y0), frame.bitmap_width,
                                                         frame.bitmap_height);
            if (!drawn) return err(drawn.error());
        }
        picture.copy_pixmap(x0, y0, std::move(piece).into_pixmap());
    }
    Pixmap result = std::move(picture).into_pixmap();
    // Nothing after this point can return an error, so the composite and the rectangles that
    // describe it change together.
    cache.composite = result;
    cache.previous_rects = std::move(now_rects);
    return result;
}

}  // namespace

namespace stage::partial {

// An empty optional means there is no new picture to show: no frame is held, motion is off, or
// every track has run out. An error still leaves the frame in the stage.
Result<std::optional<RenderedImage>> render_partial(Stage& stage, Fonts& fonts, Instant now) {
    TakenFrame taken(stage);
    if (!taken.get()) return std::optional<RenderedImage>();
    StageFrame& frame = *taken.get();
    // A running transition changes the node states in the scene itself, which paint_frame does, so
    // such a frame is painted whole.
    if (!frame.transitions.empty()) {
        auto painted = stage.paint_frame(frame, fonts, now);
        if (!painted) return err(painted.error());
        return std::optional<RenderedImage>(std::move(*painted));
    }
    if (stage.motion_off()) return std::optional<RenderedImage>();
    const Duration elapsed = stage.elapsed(now);
    if (std::none_of(frame.tracks.begin(), frame.tracks.end(), [&](const Track& t) { return track_runs(t, elapsed); }))
        return std::optional<RenderedImage>();
    // One node that cannot be repainted on its own rules out the layers for the whole frame, so
    // any cache built earlier is dropped.
    for (const Track& t : frame.tracks) {
        if (frame.scene.can_repaint_alone(t.node)) continue;
        frame.layer_cache.reset();
        auto painted = stage.paint_frame(frame, fonts, now);
        if (!painted) return err(painted.error());
        return std::optional<RenderedImage>(std::move(*painted));
    }
    // The size is checked only before a cache is built. Once one exists, its layers are reused on
    // every later tick.
    if (!frame.layer_cache && !layers_fit(frame)) {
        auto painted = stage.paint_frame(frame, fonts, now);
        if (!painted) return err(painted.error());
        return std::optional<RenderedImage>(std::move(*painted));
    }
    if (!frame.layer_cache) {
        auto built = build_layer_cache(frame, fonts);
        if (!built) return err(built.error());
        frame.layer_cache = std::move(*built);
    }
    auto picture = compose(frame, fonts, elapsed);
    if (!picture) return err(picture.error());
    std::optional<Duration> delay;
    // is_animating reads the frame it is given and the stage's clock, not stage.state, so it works
    // while the frame is taken out.
    if (stage.is_animating(frame, now)) delay = animation_tick;
    return std::optional<RenderedImage>(RenderedImage{
        std::move(*picture), delay, saturate_u32(frame.origin_x), saturate_u32(frame.origin_y),
        saturate_u32(frame.content_width), saturate_u32(frame.content_height), frame.scale, {}});
}

}  // namespace stage::partial

std::optional<RunningTransition> detect_transition(const std::unordered_map<std::string, TransitionState>& previous,
                                                   const std::unordered_map<std::string, Point>& origins,
                                                   Instant now, const KeyedEntry& entry) {
    const TransitionState to{entry.rect.x, entry.rect.y, entry.rect.width, entry.rect.height, entry.opacity,
                             entry.color};
    TransitionState from;
    // `previous` holds what was on screen at `now`, so a transition interrupted halfway continues
    // from its current place and does not jump.
    if (auto found = previous.find(entry.key); found != previous.end()) {
        from = found->second;
    } else {
        // A node not seen before and without an entry offset simply appears in place.
        if (!entry.keyed_value) return std::nullopt;
        // A new node enters from below, fading in. The offset is a theme
        // number and sizes the bitmap: it is kept within the bounds of a
        // keyframe offset, a non-finite one taken as 0.
        from = to;
        const float v = *entry.keyed_value;
        from.y += std::isfinite(v) ? std::clamp(v, -max_enter_offset, max_enter_offset) : 0.0f;
        from.opacity = 0;
    }
    // With the flag set, position and size take their new values at once, and only opacity and
    // colour can still animate.
    if (entry.keyed_flag) {
        from.x = to.x, from.y = to.y, from.width = to.width, from.height = to.height;
    } else {
        // A keyed origin that moved carries its nodes along without animating them.
        Point was{};
        if (auto o = origins.find(entry.key); o != origins.end()) was = o->second;
        // If the origin moves from x 10 to 30 and a known node moves along from 15 to 35, its
        // start becomes 15 + 20 = 35. That equals its goal, so no transition starts.
        from.x += entry.origin.x - was.x;
        from.y += entry.origin.y - was.y;
    }
    // The comparison comes after the adjustments above, so a difference they cancelled does not
    // start a transition.
    if (from == to) return std::nullopt;
    if (entry.duration.secs == 0 && entry.duration.nanos == 0) return std::nullopt;
    return RunningTransition{entry.key, entry.node, now, entry.duration, entry.easing, from, to};
}

}  // namespace tessaline
