/*
 * Builds, keeps and repaints the current frame of a surface. render_frame compares the new scene
 * with the kept frame to find transitions, collects the animation tracks, sizes a bitmap that
 * holds all their movement, and then repaints either the damaged rectangles or everything. The
 * finished picture leaves with the caller. Only when it comes back through return_picture can the
 * next frame be painted over it, so without that call each frame is painted whole. The kept frame
 * also carries the keyed states and origins from which the next transitions start, while the
 * animation clock lives in the stage and outlasts single frames.
 */
#include "tessaline/stage/stage.hpp"

#include <algorithm>
#include <cmath>

#include "tessaline/stage/partial.hpp"

namespace tessaline {

using veltrana::base::err;

namespace {

constexpr Duration transition_tick{0, 16'000'000};
constexpr Duration animation_tick{0, 33'000'000};

// Runs from 0 to 1 and stays at 1 once the duration has passed. A zero or NaN duration counts as
// complete, which also avoids dividing by it.
float progress(Instant start, Duration duration, Instant now) {
    const float d = duration.as_secs_f32();
    if (!(d > 0)) return 1;
    return std::min(elapsed_between(start, now).as_secs_f32() / d, 1.0f);
}

// fmin and fmax ignore a NaN operand, so a broken coordinate leaves the bounds as they were.
void widen(Edges& b, float x0, float y0, float x1, float y1) {
    b.left = std::fmin(b.left, x0);
    b.top = std::fmin(b.top, y0);
    b.right = std::fmax(b.right, x1);
    b.bottom = std::fmax(b.bottom, y1);
}

// A keyframe value a broken theme made non-finite moves nothing.
float finite_or(std::optional<float> v, float rest) { return v && std::isfinite(*v) ? *v : rest; }

// The bitmap is made for the largest scale and offsets of every track, and
// partial redraw keeps several layers of its size: beyond these a theme's
// numbers only cost memory, the content being off any screen.
constexpr double max_keyframe_scale = 4;
constexpr double max_keyframe_offset = 512;

// Everything a track's node can reach over its animation: its painted
// bounds moved by the largest offsets and scaled by the largest scale about
// its centre (turned to its half diagonal when it rotates).
void widen_by_track(const Scene& scene, NodeId root, const Track& track, Edges& s) {
    auto rect = scene.offset_to_ancestor(track.node, root);
    auto parent = scene.parent_offset_to_ancestor(track.node, root);
    // A track whose node has no position relative to the root adds nothing to the bounds.
    if (!rect || !parent) return;
    Edges r{rect->x, rect->y, rect->right(), rect->bottom()};
    scene.paint_bounds(track.node, parent->x, parent->y, r);
    // Scaling turns about the centre of the layout rectangle, while the painted bounds, shadows
    // included, may be centred elsewhere. Both centres are therefore needed below.
    const double cx = double(rect->x) + rect->width / 2.0, cy = double(rect->y) + rect->height / 2.0;
    double hx = (double(r.right) - r.left) / 2, hy = (double(r.bottom) - r.top) / 2;
    double scale = 1, tx = 0, ty = 0;
    bool rotates = false;
    for (const Keyframe& k : track.animation.keyframes) {
        // The largest value so far serves as the lower bound of the clamp, which makes this a
        // running maximum with a cap: scales 0.5, 1.5 and 9 give 1, 1.5 and 4. The absolute value
        // lets a mirroring scale count by its size.
        scale = std::clamp(std::fabs(double(finite_or(k.scale, 1))), scale, max_keyframe_scale);
        tx = std::clamp(std::fabs(double(finite_or(k.x, 0))), tx, max_keyframe_offset);
        ty = std::clamp(std::fabs(double(finite_or(k.y, 0))), ty, max_keyframe_offset);
        rotates = rotates || finite_or(k.rotate, 0) != 0;
    }
    // A rotated box stays within its half diagonal in every direction: halves of 30 and 40 become
    // 50 and 50.
    if (rotates) hx = hy = std::hypot(hx, hy);
    const double rcx = (double(r.left) + r.right) / 2, rcy = (double(r.top) + r.bottom) / 2;
    // The reach is the largest offset plus the scaled distance from the layout centre to the far
    // painted edge. With centres at 50 and 54, a half width of 30, scale 2 and offset 10, it is 10
    // + 2 * (4 + 30) = 78, so the bounds run from -28 to 128.
    const double ex = tx + scale * (std::fabs(rcx - cx) + hx), ey = ty + scale * (std::fabs(rcy - cy) + hy);
    widen(s, float(cx - ex), float(cy - ey), float(cx + ex), float(cy + ey));
}

}  // namespace

// A clock reading at or before the start counts as no time passed. Without this check a negative
// difference would turn into a huge unsigned number of seconds. 1.5 seconds becomes 1 and
// 500,000,000.
Duration elapsed_between(Instant from, Instant to) {
    if (to <= from) return {};
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
    return {static_cast<std::uint64_t>(ns / 1'000'000'000), static_cast<std::uint32_t>(ns % 1'000'000'000)};
}

TransitionState RunningTransition::values_at(Instant now) const {
    return TransitionState::lerp(from, to, easing.apply(progress(start, duration, now)));
}

// Agrees with progress, so values_at gives the eased end of the movement from the moment this
// turns true.
bool RunningTransition::finished_at(Instant now) const {
    return !(duration.as_secs_f32() > 0) || progress(start, duration, now) >= 1;
}

// The comparison is strict: at exactly its duration a track no longer runs. A looping track runs
// at any time.
bool track_runs(const Track& track, Duration elapsed) {
    const Duration d = track.animation.duration;
    return track.animation.loop || d.secs > elapsed.secs || (d.secs == elapsed.secs && d.nanos > elapsed.nanos);
}

// Turns the bounds around the root into a bitmap size and the root's place inside it. Bounds from
// -3.2 to 100.5 need 4 whole pixels before the origin, and 100.5 + 4 rounds up to a size of 105.
FrameBitmap size_frame_bitmap(Edges s, Size root, Size limit) {
    // Whole pixels on each side of the root's origin, NaN as 0 and
    // infinities as huge, before any cap.
    static constexpr double huge = 1e12;
    auto whole = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(std::ceil(v), 0.0, huge); };
    auto axis = [&](double near, double far, double own, double limit, float& origin, std::uint32_t& size) {
        // A limit below one pixel (or NaN) leaves the toolkit's own cap.
        const double cap = limit >= 1 ? std::min(std::floor(limit), double(max_bitmap_side)) : max_bitmap_side;
        double before = whole(-near);
        double total = whole(far + before);
        if (before + whole(far) > cap) {
            // Past the cap the root's own box is kept first, then the room
            // around it is shared out, each side its half when both want more.
            own = std::min(whole(own), cap);
            // With a cap of 100, an own size of 60 and wishes of 50 before and 20 after, 40 pixels
            // are spare. Before gets max(20, 40 - 20) = 20 and after its 20, which makes 100. If
            // after wanted just 5, before would get 35, so room one side does not need goes to the
            // other.
            const double spare = cap - own;
            const double after = std::max(whole(far) - own, 0.0);
            before = std::min(before, std::max(std::floor(spare / 2), spare - after));
            total = before + own + std::min(after, spare - before);
        }
        origin = float(before);
        size = saturate_u32(total);
    };
    FrameBitmap b;
    axis(s.left, s.right, root.width, limit.width, b.origin_x, b.width);
    axis(s.top, s.bottom, root.height, limit.height, b.origin_y, b.height);
    return b;
}

// Before the first frame has started the clock, every animation stands at its beginning.
Duration Stage::elapsed(Instant now) const { return clock_start ? elapsed_between(*clock_start, now) : Duration{}; }

std::unordered_map<std::string, TransitionState> Stage::transition_values(const StageFrame& frame, Instant now) {
    auto values = frame.keyed_states;
    // keyed_states holds where each node is heading. Nodes still in transition are overwritten
    // with where they are at `now`.
    for (const RunningTransition& t : frame.transitions) values[t.key] = t.values_at(now);
    return values;
}

std::vector<Track> Stage::collect_animated(const Scene& scene, NodeId root) {
    std::vector<Track> tracks;
    std::vector<NodeId> pending{root};
    // Depth first, a node before its children, children in order.
    while (!pending.empty()) {
        NodeId id = pending.back();
        pending.pop_back();
        const NodeVisual* v = scene.visual(id);
        if (!v) continue;
        if (v->animation) tracks.push_back({id, *v->animation});
        const auto& children = scene.tree().children(id);
        // Children are pushed last to first because the stack hands back the latest entry first.
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    }
    return tracks;
}

bool Stage::is_animating(const StageFrame& frame, Instant now) const {
    if (motion_off()) return false;
    const Duration e = elapsed(now);
    return std::any_of(frame.tracks.begin(), frame.tracks.end(), [&](const Track& t) { return track_runs(t, e); });
}

// Without a kept frame the next render finds no earlier states to move from and no picture to
// reuse, and its animations start from zero.
void Stage::reset_animation() {
    state.reset();
    clock_start.reset();
}

Result<RenderedImage> Stage::render_frame(Fonts& fonts, Scene scene, NodeId root, float width, float height,
                                          std::uint64_t surface, float scale, Instant now) {
    // The entries are collected while the scene is still here, since it is moved into the frame
    // further down.
    const std::vector<KeyedEntry> keyed = scene::keyed::collect_keyed(scene, root);

    std::vector<RunningTransition> transitions;
    // Earlier positions are comparable only on the same surface at the same scale. Otherwise every
    // node takes its new place at once.
    if (state && !motion_off() && state->surface == surface && state->scale == scale) {
        const auto previous = transition_values(*state, now);
        for (const KeyedEntry& entry : keyed)
            if (auto t = detect_transition(previous, state->keyed_origins, now, entry)) transitions.push_back(*t);
    }
    std::vector<Track> tracks = collect_animated(scene, root);

    // Bounds are relative to the root's own corner and start as its layout box, so the bitmap
    // covers that box even when nothing is painted outside it.
    Edges s{0, 0, 0, 0};
    Size root_size;
    if (scene.tree().contains(root)) {
        const layout::Layout& l = scene.tree().layout(root);
        root_size = {l.size.width, l.size.height};
        s = {0, 0, l.size.width, l.size.height};
        scene.paint_bounds(root, 0, 0, s);
    }
    // The places the transitions start from are added here, widened by the node's overflow margin,
    // because the new layout does not contain them.
    for (const RunningTransition& t : transitions) {
        const float m = scene.overflow_margin(t.node).value_or(0);
        widen(s, t.from.x - m, t.from.y - m, t.from.x + t.from.width + m, t.from.y + t.from.height + m);
    }
    for (const Track& t : tracks) widen_by_track(scene, root, t, s);
    const FrameBitmap bitmap =
        size_frame_bitmap(s, root_size, bitmap_limit.value_or(Size{max_bitmap_side, max_bitmap_side}));

    StageFrame frame{std::move(scene), std::move(transitions), std::move(tracks), std::nullopt, {}, {}, root,
                     surface, bitmap.width, bitmap.height, bitmap.origin_x, bitmap.origin_y,
                     std::ceil(width), std::ceil(height), scale, std::nullopt, std::nullopt, false,
                     fonts.drawing_generation()};
    for (const KeyedEntry& e : keyed) {
        // Stores the goals and origins of this frame, which detect_transition will get as the
        // starting point for the next one.
        frame.keyed_states[e.key] =
            TransitionState{e.rect.x, e.rect.y, e.rect.width, e.rect.height, e.opacity, e.color};
        frame.keyed_origins[e.key] = e.origin;
    }
    // The clock starts with the first frame and is kept by later ones, so a new scene does not
    // restart its animations.
    if (!clock_start) clock_start = now;
    // This has to come before `state` is replaced, because the old frame supplies the records and
    // the picture. The new frame is kept even when the repaint or the paint below failed.
    if (auto repainted = repaint_damage(frame, fonts)) {
        state = std::move(frame);
        return std::move(*repainted);
    }
    auto painted = paint_frame(frame, fonts, now);
    state = std::move(frame);
    return painted;
}

// Takes back a picture that was handed out, to serve as the base of the next frame. It is ignored
// unless the kept frame waits for one, the sizes match, and the text drawing generation is still
// the one it was painted with.
void Stage::return_picture(Pixmap picture, Fonts& fonts) {
    if (!state || !state->awaits_picture || picture.width() != state->bitmap_width ||
        picture.height() != state->bitmap_height || state->text_generation != fonts.drawing_generation())
        return;
    StageFrame& f = *state;
    // One picture is accepted per painted frame. A second one is ignored.
    f.awaits_picture = false;
    // After a partial repaint the records are already there. After a whole paint they are made
    // only now, so their cost arises only if the caller returns pictures.
    if (!f.records)
        f.records = stage::damage::paint_records(f.scene, f.root, f.origin_x, f.origin_y, f.bitmap_width,
                                                 f.bitmap_height, fonts);
    if (f.records) f.picture = std::move(picture);
}

// Gives nullopt when the frame has to be painted whole, and otherwise the outcome of the partial
// repaint, which may be an error that render_frame passes on.
std::optional<Result<RenderedImage>> Stage::repaint_damage(StageFrame& frame, Fonts& fonts) {
    // Past this share of the bitmap a whole repaint costs no more.
    constexpr double max_damaged_share = 0.6;
    if (full_repaint || !state || !state->picture || !state->records) return std::nullopt;
    const StageFrame& before = *state;
    // The old pixels can be reused only if both frames map the scene to the same bitmap in the
    // same way and nothing moves. A different origin, for example, would shift every pixel
    // although no record's content changed.
    if (!frame.transitions.empty() || !frame.tracks.empty() || before.surface != frame.surface ||
        before.scale != frame.scale || before.bitmap_width != frame.bitmap_width ||
        before.bitmap_height != frame.bitmap_height || before.origin_x != frame.origin_x ||
        before.origin_y != frame.origin_y || before.text_generation != frame.text_generation ||
        before.picture->width() != frame.bitmap_width ||
        before.picture->height() != frame.bitmap_height)
        return std::nullopt;
    auto records = stage::damage::paint_records(frame.scene, frame.root, frame.origin_x, frame.origin_y,
                                                frame.bitmap_width, frame.bitmap_height, fonts);
    if (!records) return std::nullopt;
    auto rects = stage::damage::damaged_rects(*before.records, *records);
    if (!rects) return std::nullopt;
    // On a bitmap of 1000 by 500, damage above 300,000 pixels leads to a whole paint. Overlapping
    // rectangles count twice here, as each of them would be painted.
    if (double(stage::damage::area_of(*rects)) >
        max_damaged_share * double(frame.bitmap_width) * double(frame.bitmap_height))
        return std::nullopt;

    // Nothing changed: the same picture, and nothing to present again.
    if (rects->empty()) rects->push_back(IntRect{});
    // The old picture is taken over: whatever happens next, the old frame is
    // replaced and its picture would no longer match.
    Canvas canvas(std::move(*state->picture));
    // The moved-from optional would still count as holding a picture, so it is emptied explicitly.
    state->picture.reset();
    frame.records = std::move(*records);
    for (const IntRect& r : *rects) {
        if (r.empty()) continue;
        const std::uint32_t w = std::uint32_t(r.x1 - r.x0), h = std::uint32_t(r.y1 - r.y0);
        auto clear = Pixmap::make(w, h);
        if (!clear) return Result<RenderedImage>(err(clear.error()));
        // The clip limits the walk of the whole scene to this rectangle. The old pixels are
        // replaced by a blank piece first, because translucent content painted over its earlier
        // self would come out too dense.
        canvas.push_clip(float(r.x0), float(r.y0), float(w), float(h), 0);
        canvas.copy_pixmap(r.x0, r.y0, *clear);
        auto done = scene::paint::paint_node(frame.scene, frame.root, canvas, fonts, frame.origin_x, frame.origin_y);
        canvas.pop_clip();
        if (!done) {
            frame.records.reset();
            return Result<RenderedImage>(err(done.error()));
        }
    }
    Pixmap picture = std::move(canvas).into_pixmap();
    // Set only once every rectangle is painted. After an error the frame awaits nothing, so the
    // next one is painted whole.
    frame.awaits_picture = true;
    return Result<RenderedImage>(RenderedImage{std::move(picture), std::nullopt, saturate_u32(frame.origin_x),
                                               saturate_u32(frame.origin_y), saturate_u32(frame.content_width),
                                               saturate_u32(frame.content_height), frame.scale, std::move(*rects)});
}

// Paints the whole frame as it looks at `now` and advances its state: finished transitions are
// removed, and the remaining ones and the tracks write their current values into the scene.
Result<RenderedImage> Stage::paint_frame(StageFrame& frame, Fonts& fonts, Instant now) {
    // Taken again at each paint, since return_picture and repaint_damage compare it to tell
    // whether text would still be drawn the same way.
    frame.text_generation = fonts.drawing_generation();
    frame.layer_cache.reset();
    for (const RunningTransition& t : frame.transitions) {
        if (t.finished_at(now)) {
            // Clearing the state lets the node be painted from its own layout again. It also
            // matters later, because paint_records refuses a scene in which any visited node still
            // has a transition state.
            frame.scene.set_transition_state(t.node, std::nullopt);
            continue;
        }
        TransitionState v = t.values_at(now);
        // Transition values are relative to the root's corner, and the bitmap's origin shifts them
        // to pixels.
        v.x += frame.origin_x;
        v.y += frame.origin_y;
        frame.scene.set_transition_state(t.node, v);
    }
    // Removal waits until the loop above has cleared the nodes' states. Removed earlier, a
    // finished transition would leave its last state in the scene.
    std::erase_if(frame.transitions, [&](const RunningTransition& t) { return t.finished_at(now); });

    const Duration e = elapsed(now);
    // With motion off, every track shows its first moment whatever the clock says.
    for (const Track& t : frame.tracks)
        frame.scene.set_transform(t.node, t.animation.sample(motion_off() ? Duration{} : e));

    auto pixmap = Pixmap::make(frame.bitmap_width, frame.bitmap_height);
    if (!pixmap) return err(pixmap.error());
    Canvas canvas(std::move(*pixmap));
    if (auto done = scene::paint::paint_node(frame.scene, frame.root, canvas, fonts, frame.origin_x, frame.origin_y);
        !done)
        return err(done.error());

    std::optional<Duration> delay;
    // Transitions ask for the shorter delay of 16 ms, so a frame that has both transitions and
    // tracks follows the faster one. Without either the delay stays empty and no further tick is
    // requested.
    if (!frame.transitions.empty())
        delay = transition_tick;
    else if (is_animating(frame, now))
        delay = animation_tick;
    Pixmap picture = std::move(canvas).into_pixmap();
    // A frame at rest is the base the next one repaints only in part.
    frame.picture.reset();
    frame.awaits_picture = frame.transitions.empty() && frame.tracks.empty() && !full_repaint;
    return RenderedImage{std::move(picture), delay, saturate_u32(frame.origin_x), saturate_u32(frame.origin_y),
                         saturate_u32(frame.content_width), saturate_u32(frame.content_height), frame.scale, {}};
}

}  // namespace tessaline
