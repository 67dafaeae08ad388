#pragma once
// The stage turns independently built scenes into moving pictures: it
// compares the keyed nodes of a new scene with the previous frame's and
// starts transitions for those that changed, collects keyframe animations,
// sizes the bitmap so that everything that may move stays inside it, paints
// the frame and keeps the scene for the frames that follow. Partial redraw
// (stage/partial.hpp) composes frames while only keyframe animations run.
//
// The bitmap is sized from theme numbers (shadows, keyframe offsets and
// scales); each side is capped at max_bitmap_side and non-finite values are
// left out before anything is allocated.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessaline/error.hpp"
#include "tessaline/geometry.hpp"
#include "tessaline/pixmap.hpp"
#include "tessaline/scene/keyed.hpp"
#include "tessaline/scene/paint.hpp"
#include "tessaline/scene/scene.hpp"
#include "tessaline/stage/damage.hpp"
#include "tessaline/stage/timing.hpp"
#include "tessaline/text/fonts.hpp"

namespace tessaline {

using Instant = std::chrono::steady_clock::time_point;

// The time from `from` to `to`; 0 when `to` is earlier.
Duration elapsed_between(Instant from, Instant to);

struct RunningTransition {
    std::string key;
    NodeId node;
    Instant start;
    Duration duration;
    Easing easing;
    // Rectangles relative to the root's origin.
    TransitionState from;
    TransitionState to;

    // The eased values at `now`, and whether the transition has ended.
    TransitionState values_at(Instant now) const;
    bool finished_at(Instant now) const;
};

// A node that carries a keyframe animation, with a copy of it.
struct Track {
    NodeId node;
    Animation animation;
};

// Partial redraw's cached layers of one frame.
struct LayerCache {
    // The nodes painted as layers of their own, in paint order.
    std::vector<SplitEntry> layered_nodes;
    // One more than there are layered nodes: layer i holds everything
    // painted between layered node i - 1 and layered node i.
    std::vector<Pixmap> static_layers;
    // The last composed picture.
    Pixmap composite;
    // What each layered node covered in `composite`.
    std::vector<std::optional<IntRect>> previous_rects;
};

struct StageFrame {
    Scene scene;
    std::vector<RunningTransition> transitions;
    std::vector<Track> tracks;
    std::optional<LayerCache> layer_cache;
    // Keyed nodes' values in this frame (rectangles relative to the root).
    std::unordered_map<std::string, TransitionState> keyed_states;
    std::unordered_map<std::string, Point> keyed_origins;
    NodeId root;
    // The caller's name for what the frame is painted for.
    std::uint64_t surface = 0;
    std::uint32_t bitmap_width = 0, bitmap_height = 0;
    // Where the root's origin lies in the bitmap (whole numbers).
    float origin_x = 0, origin_y = 0;
    // The root's laid-out size, rounded up.
    float content_width = 0, content_height = 0;
    float scale = 1;
    // The finished picture of a frame that has come to rest (no transition
    // or animation running) and the records of what it draws: the next
    // frame repaints only where its records differ. The picture went out
    // with the rendered image; the caller hands it back once it has shown it
    // (return_picture), which spares a copy of the whole bitmap per frame.
    std::optional<Pixmap> picture;
    std::optional<std::vector<stage::damage::PaintRecord>> records;
    bool awaits_picture = false;
    // The fonts' drawing generation the picture was painted with.
    std::uint64_t text_generation = 0;
};

class Stage {
public:
    std::optional<StageFrame> state;
    // The animation clock's start: the first frame after a reset.
    std::optional<Instant> clock_start;
    // The system's client-area animations are off.
    bool reduce_motion = false;
    // The window's own settings switch animations off.
    bool animations_off = false;
    // Every frame is painted whole, never only where it changed.
    bool full_repaint = false;
    // The largest frame bitmap worth painting (the screen's work area, say):
    // what lies beyond cannot be seen. None: max_bitmap_side.
    std::optional<Size> bitmap_limit;

    // Paints a laid-out scene, which becomes the retained state whatever the
    // outcome; width and height are compute_layout's. When the previous
    // frame had come to rest at the same size and scale, only the pixels
    // whose drawings changed are repainted (the image's `damage`).
    Result<RenderedImage> render_frame(Fonts& fonts, Scene scene, NodeId root, float width, float height,
                                       std::uint64_t surface, float scale, Instant now);
    // Repaints the retained scene at `now`: transitions and animations
    // applied, the layer cache dropped.
    Result<RenderedImage> paint_frame(StageFrame& frame, Fonts& fonts, Instant now);
    bool is_animating(const StageFrame& frame, Instant now) const;
    // Takes back the picture of the last frame painted, once the caller has
    // shown it unchanged: the next frame repaints it in part. A picture of
    // another size, or one given back late, is dropped. Only then are the
    // frame's drawings recorded, so a stage whose pictures never come back
    // (a renderer that paints each frame anew) pays nothing for it.
    void return_picture(Pixmap picture, Fonts& fonts);
    // Repaints only the damage of `frame` against the retained frame at rest
    // (whose picture it takes over); none when that cannot be done.
    std::optional<Result<RenderedImage>> repaint_damage(StageFrame& frame, Fonts& fonts);
    void reset_animation();

    bool motion_off() const { return reduce_motion || animations_off; }
    // Since the clock started; 0 without a clock.
    Duration elapsed(Instant now) const;

    // The frame's keyed states with running transitions at their values now.
    static std::unordered_map<std::string, TransitionState> transition_values(const StageFrame& frame, Instant now);
    static std::vector<Track> collect_animated(const Scene& scene, NodeId root);
};

// Whether a track still runs `elapsed` after the clock started.
bool track_runs(const Track& track, Duration elapsed);

// The bitmap of a frame that must hold `bounds` (relative to the root's
// origin): where the root's origin lies and how large it is, each side at
// most `limit` (and never past max_bitmap_side), the root's own box kept first.
struct FrameBitmap {
    float origin_x = 0, origin_y = 0;
    std::uint32_t width = 0, height = 0;
};
FrameBitmap size_frame_bitmap(Edges bounds, Size root, Size limit = {max_bitmap_side, max_bitmap_side});

}  // namespace tessaline
