// The stage: keyed nodes and their keys, transitions started between frames
// and run to their end, tracks and the animation clock, the bitmap sized for
// everything that may move (and capped when theme numbers are absurd), and
// the transitions a keyed node starts.

#include <gtest/gtest.h>

#include <cmath>

#include "../scene/paint_support.hpp"
#include "tessaline/stage/partial.hpp"
#include "tessaline/stage/stage.hpp"

namespace tessaline {
namespace {

using namespace tessaline::testing;
using namespace std::chrono_literals;

// Moments are counted from this fixed point, so no test depends on the real clock.
const Instant t0{};
// The two delays the tests expect before the next paint: 16 ms while a transition runs, 33 ms
// while a looping track runs.
constexpr Duration ms16{0, 16'000'000};
constexpr Duration ms33{0, 33'000'000};

// A 100 x 40 root holding one keyed box at (x, 10).
struct KeyedScene {
    Scene scene;
    NodeId root, box;
    // The box is added first because the root takes the ids of its children. The easing is linear
    // over 200 ms, so a value at 100 ms is exactly halfway. Layout comes last, once the tree is
    // complete.
    KeyedScene(float x, float opacity = 1, Color color = red) {
        box = add(scene, placed(x, 10, 20, 20), solid(color));
        root = add(scene, sized(100, 40), Content::none(), {box});
        scene.set_transition(box, "box", Duration::from_millis(200), Easing::linear());
        scene.set_opacity(box, opacity);
        lay_out(scene, root);
    }
};

// The scene is moved into the stage, so each frame needs a newly built one. The default surface
// and scale are the same for each call, which lets consecutive frames be compared.
Result<RenderedImage> render(Stage& stage, KeyedScene&& k, Instant now, std::uint64_t surface = 1, float scale = 1) {
    NodeId root = k.root;
    return stage.render_frame(shared_fonts(), std::move(k.scene), root, 100, 40, surface, scale, now);
}

TEST(Stage, KeysUsedTwiceAreNumberedInWalkOrder) {
    Scene scene;
    NodeId a = add(scene, sized(5, 5), Content::none());
    NodeId b = add(scene, sized(5, 5), Content::none());
    NodeId c = add(scene, sized(5, 5), Content::none());
    NodeId root = add(scene, sized(20, 5), Content::none(), {a, b, c});
    // A zero duration does not keep a node from being collected; it matters later, when a
    // transition would start.
    scene.set_transition(a, "cell", {}, Easing::linear());
    scene.set_transition(b, "x", {}, Easing::linear());
    scene.set_transition(c, "cell", {}, Easing::linear());
    lay_out(scene, root);
    auto keyed = scene::keyed::collect_keyed(scene, root);
    ASSERT_EQ(keyed.size(), 3u);
    // A key used more than once is numbered from its first use on, while a key used once stays
    // bare. The numbers follow the walk, so the two cells keep apart although another key stands
    // between them.
    EXPECT_EQ(keyed[0].key, "cell#0");
    EXPECT_EQ(keyed[1].key, "x");
    EXPECT_EQ(keyed[2].key, "cell#1");
    // Two siblings, each 5 wide, stand before the third node, hence 10.
    EXPECT_EQ(keyed[2].rect.x, 10);
}

TEST(Stage, MovedKeyedNodeRunsItsTransitionToTheEnd) {
    Stage stage;
    auto first = render(stage, KeyedScene(10), t0);
    ASSERT_TRUE(first.ok()) << first.error().describe();
    EXPECT_FALSE(first->delay);  // nothing to compare with
    EXPECT_TRUE(stage.state->transitions.empty());
    EXPECT_EQ(stage.clock_start, t0);

    const Instant moved = t0 + 1s;
    // The same key turns up at 40 instead of 10, so this frame starts a transition at the moment
    // it is rendered.
    auto second = render(stage, KeyedScene(40), moved);
    ASSERT_TRUE(second.ok());
    ASSERT_EQ(stage.state->transitions.size(), 1u);
    EXPECT_EQ(second->delay, ms16);
    EXPECT_EQ(stage.state->transitions[0].from.x, 10);
    EXPECT_EQ(stage.state->transitions[0].to.x, 40);
    // Progress is 0 here: the box covers 10 to 30, which holds pixel 15, and not its new place, 40
    // to 60.
    EXPECT_EQ(second->pixmap.pixel(15, 20), red.premultiplied());  // still where it was

    // Later moments are painted from the frame the stage keeps; no new scene is handed over.
    StageFrame& frame = *stage.state;
    auto half = stage.paint_frame(frame, shared_fonts(), moved + 100ms);
    ASSERT_TRUE(half.ok());
    const TransitionState* ts = &*frame.scene.visual(frame.transitions[0].node)->transition_state;
    // Half of the way from 10 to 40 is 25. The state painted from is in bitmap coordinates, so the
    // bitmap's origin is added.
    EXPECT_FLOAT_EQ(ts->x, 25 + frame.origin_x);
    EXPECT_EQ(half->delay, ms16);
    // The box now covers 25 to 45. Column 30 lies just past its old place, which ended at 30, and
    // before its new one at 40, so red here shows a box truly in between.
    EXPECT_EQ(half->pixmap.pixel(std::uint32_t(frame.origin_x) + 30, 20), red.premultiplied());

    // The id is copied now because the next paint empties the list it is read from.
    NodeId box = frame.transitions[0].node;
    auto done = stage.paint_frame(frame, shared_fonts(), moved + 200ms);
    ASSERT_TRUE(done.ok());
    // The end counts as finished: at exactly 200 ms the transition leaves the list, the node drops
    // its interpolated state and no further paint is asked for.
    EXPECT_TRUE(frame.transitions.empty());
    EXPECT_FALSE(frame.scene.visual(box)->transition_state);
    EXPECT_FALSE(done->delay);
    EXPECT_EQ(done->pixmap.pixel(std::uint32_t(frame.origin_x) + 45, 20), red.premultiplied());

    // A change in the middle of a transition continues from where it was.
    Stage again;
    ASSERT_TRUE(render(again, KeyedScene(10), t0).ok());
    ASSERT_TRUE(render(again, KeyedScene(40), t0 + 1s).ok());
    // This frame comes 100 ms into the 200 ms move from 10 to 40. The new transition must start at
    // 25, where the box was seen, since starting at 40 would make it jump.
    ASSERT_TRUE(render(again, KeyedScene(70), t0 + 1s + 100ms).ok());
    ASSERT_EQ(again.state->transitions.size(), 1u);
    EXPECT_FLOAT_EQ(again.state->transitions[0].from.x, 25);
}

// In each row the box moves from 10 to 40 under the same key, which would start a transition if
// surface, scale and motion settings allowed it.
TEST(Stage, NoTransitionAcrossSurfacesScalesOrWithMotionOff) {
    struct Row {
        const char* name;
        std::uint64_t surface;
        float first_scale, scale;
        bool animations_off;
        bool reduce_motion;
    };
    // The NaN row uses NaN for both frames: NaN is unequal even to itself, so the two scales do
    // not count as the same. The frames must still render.
    for (const Row& r : std::vector<Row>{{"other surface", 2, 1, 1, false, false},
                                         {"other scale", 1, 1, 1.5f, false, false},
                                         {"NaN scale", 1, NAN, NAN, false, false},
                                         {"animations off", 1, 1, 1, true, false},
                                         {"reduced motion", 1, 1, 1, false, true}}) {
        SCOPED_TRACE(r.name);
        Stage stage;
        ASSERT_TRUE(render(stage, KeyedScene(10), t0, 1, r.first_scale).ok());
        // The switches are set between the frames, so it is the second frame that has to heed
        // them.
        stage.animations_off = r.animations_off;
        stage.reduce_motion = r.reduce_motion;
        auto second = render(stage, KeyedScene(40), t0 + 1s, r.surface, r.scale);
        ASSERT_TRUE(second.ok());
        EXPECT_TRUE(stage.state->transitions.empty());
        EXPECT_FALSE(second->delay);
    }
}

TEST(Stage, OpacityAndColourChangesStartTransitions) {
    Stage stage;
    ASSERT_TRUE(render(stage, KeyedScene(10, 1, red), t0).ok());
    ASSERT_TRUE(render(stage, KeyedScene(10, 1, red), t0 + 1s).ok());
    EXPECT_TRUE(stage.state->transitions.empty());  // nothing changed
    // The place stays at 10 throughout, so the look alone differs here. Opacity and colour change
    // together and share one transition, as there is one per node and not one per property.
    ASSERT_TRUE(render(stage, KeyedScene(10, 0.5f, blue), t0 + 2s).ok());
    ASSERT_EQ(stage.state->transitions.size(), 1u);
    EXPECT_EQ(stage.state->transitions[0].from.color, red);
    EXPECT_EQ(stage.state->transitions[0].to.opacity, 0.5f);
}

// Linear easing keeps the values between keyframes easy to work out by hand.
Animation keyframes(std::vector<Keyframe> frames, std::uint64_t ms, bool loop) {
    return Animation::make(std::move(frames), Duration::from_millis(ms), loop, Easing::linear());
}

// Values are given by position: x comes first, scale fourth and the place in time last. Reordering
// the members of Keyframe would put these numbers into other fields.
Keyframe scale_at(float scale, float at) { return Keyframe{std::nullopt, std::nullopt, std::nullopt, scale, std::nullopt, at}; }
Keyframe x_at(float x, float at) { return Keyframe{x, std::nullopt, std::nullopt, std::nullopt, std::nullopt, at}; }

// A 100 x 40 root with one animated 20 x 20 box at (40, 10).
struct AnimatedScene {
    Scene scene;
    NodeId root, box;
    // The box gets an animation but no transition key, so whatever moves in these tests comes from
    // its track.
    explicit AnimatedScene(Animation animation) {
        box = add(scene, placed(40, 10, 20, 20), solid(red));
        root = add(scene, sized(100, 40), Content::none(), {box});
        scene.set_animation(box, std::move(animation));
        lay_out(scene, root);
    }
};

// Surface and scale are fixed at 1, as these tests vary the animation and the time.
Result<RenderedImage> render(Stage& stage, AnimatedScene&& a, Instant now) {
    NodeId root = a.root;
    return stage.render_frame(shared_fonts(), std::move(a.scene), root, 100, 40, 1, 1, now);
}

TEST(Stage, TracksRunOnTheClockUntilTheirEnd) {
    Stage looping;
    // A single keyframe at 0.5 takes the box 10 to the right by 150 ms and back to rest by 300 ms.
    auto frame = render(looping, AnimatedScene(keyframes({x_at(10, 0.5f)}, 300, true)), t0);
    ASSERT_TRUE(frame.ok());
    EXPECT_EQ(frame->delay, ms33);
    ASSERT_EQ(looping.state->tracks.size(), 1u);
    // A looping track has no end, so it still runs after 1000 seconds.
    EXPECT_TRUE(looping.is_animating(*looping.state, t0 + 1000s));

    Stage once;
    ASSERT_TRUE(render(once, AnimatedScene(keyframes({x_at(10, 0.5f)}, 300, false)), t0).ok());
    // The end is exclusive: a 300 ms track runs at 299 ms and is over at 300, where the paint
    // below asks for no further one.
    EXPECT_TRUE(once.is_animating(*once.state, t0 + 299ms));
    EXPECT_FALSE(once.is_animating(*once.state, t0 + 300ms));
    auto late = once.paint_frame(*once.state, shared_fonts(), t0 + 300ms);
    ASSERT_TRUE(late.ok());
    EXPECT_FALSE(late->delay);

    // The clock starts with the first frame after a reset.
    once.reset_animation();
    // A reset drops both the kept frame and the start of the clock.
    EXPECT_FALSE(once.state);
    EXPECT_FALSE(once.clock_start);
    // Measured from the old start, ten seconds would be far past the 300 ms track. It runs again
    // because the clock was started anew by this frame.
    ASSERT_TRUE(render(once, AnimatedScene(keyframes({x_at(10, 0.5f)}, 300, false)), t0 + 10s).ok());
    EXPECT_EQ(once.clock_start, t0 + 10s);
    EXPECT_TRUE(once.is_animating(*once.state, t0 + 10s + 100ms));
}

TEST(Stage, AnimationsOffPaintTracksAtTheirStart) {
    Stage stage;
    stage.animations_off = true;
    // Both keyframes hold 30, so the value at time 0 is 30 and not the resting 0 that a lone
    // keyframe in the middle would give.
    auto frame = render(stage, AnimatedScene(keyframes({x_at(30, 0), x_at(30, 1)}, 300, true)), t0);
    ASSERT_TRUE(frame.ok());
    EXPECT_FALSE(frame->delay);
    EXPECT_FALSE(stage.is_animating(*stage.state, t0));
    // The box rests at 40 to 60 and is painted at 70 to 90, so column 75 is red. Column 45 must
    // have no alpha, which is the top byte of a pixel, because the root has no content of its own.
    const std::uint32_t ox = frame->origin_x;
    EXPECT_EQ(frame->pixmap.pixel(ox + 75, 20), red.premultiplied());  // moved by its time-0 value, 30
    EXPECT_EQ(frame->pixmap.pixel(ox + 45, 20) >> 24, 0u);
}

TEST(Stage, BitmapHoldsTheLargestScale) {
    Stage stage;
    auto frame = render(stage, AnimatedScene(keyframes({scale_at(1, 0), scale_at(3, 0.5f)}, 1000, true)), t0);
    ASSERT_TRUE(frame.ok());
    // The box spans 40..60 by 10..30 about its centre (50, 20); at scale 3
    // it spans 20..80 by -10..50.
    EXPECT_EQ(frame->origin_y, 10u);
    // Ten rows above the root, its own 40 and ten below make 60. Sideways the scaled box stays
    // within 20 to 80, so the root's width of 100 is enough.
    EXPECT_EQ(frame->pixmap.height(), 60u);
    EXPECT_EQ(frame->pixmap.width(), 100u);
    EXPECT_EQ(frame->content_width, 100u);
    StageFrame& f = *stage.state;
    // Half of the 1000 ms is where the scale reaches 3. The bitmap was sized for it at the first
    // frame, so this later paint needs no larger one.
    auto big = stage.paint_frame(f, shared_fonts(), t0 + 500ms);
    ASSERT_TRUE(big.ok());
    EXPECT_EQ(big->pixmap.pixel(50, 1), red.premultiplied());  // the top of the scaled box is inside
    // With the origin at 10 the scaled box covers rows 0 to 60 and columns 20 to 80, so this pixel
    // lies just inside its lower left corner.
    EXPECT_EQ(big->pixmap.pixel(21, 58), red.premultiplied());
}

// Theme numbers size the bitmap: a keyframe scale of 1e6, infinite offsets
// or a NaN must not ask for a bitmap past the cap, nor lose the frame.
TEST(Stage, AbsurdKeyframesAndShadowsAreCappedBeforeTheBitmapIsMade) {
    struct Row {
        const char* name;
        Keyframe frame;
        std::vector<Shadow> shadows;
    };
    // Each keyframe sits at 0.5, so the box is still at rest in the first frame. An offset of 3e38
    // is close to the largest float, about 3.4e38, so merely doubling it overflows to infinity.
    const std::vector<Row> rows = {
        {"scale 1e6", scale_at(1e6f, 0.5f), {}},
        {"infinite scale", scale_at(INFINITY, 0.5f), {}},
        {"NaN scale", scale_at(NAN, 0.5f), {}},
        {"infinite offset", x_at(-INFINITY, 0.5f), {}},
        {"huge offset", Keyframe{3e38f, -3e38f, 1e30f, std::nullopt, std::nullopt, 0.5f}, {}},
        {"huge blur", x_at(1, 0.5f), {Shadow{0, 0, 1e6f, 1e6f, Color::rgba(0, 0, 0, 60), false}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The scene is held in a local so that the row's shadows can be set before it is moved
        // into the stage.
        AnimatedScene a(keyframes({r.frame}, 1000, true));
        a.scene.set_shadows(a.box, r.shadows);
        Stage stage;
        auto frame = render(stage, std::move(a), t0);
        // A size error, which the random scenes accept, is a failure here: the numbers must be
        // capped and the frame kept.
        ASSERT_TRUE(frame.ok()) << frame.error().describe();
        EXPECT_LE(frame->pixmap.width(), max_bitmap_side);
        EXPECT_LE(frame->pixmap.height(), max_bitmap_side);
        EXPECT_EQ(stage.state->bitmap_width, frame->pixmap.width());
        // The root's own box is inside the bitmap, the box drawn at rest.
        EXPECT_LE(frame->origin_x + 100, frame->pixmap.width());
        EXPECT_LE(frame->origin_y + 40, frame->pixmap.height());
        // The centre of the resting box is (50, 20) in the root. Adding the origin finds it in the
        // bitmap, however the room around the root was shared out.
        EXPECT_EQ(frame->pixmap.pixel(frame->origin_x + 50, frame->origin_y + 20), red.premultiplied());
        // Later frames paint without fault whatever the values.
        for (auto at : {250ms, 500ms, 750ms}) ASSERT_TRUE(stage.paint_frame(*stage.state, shared_fonts(), t0 + at).ok());
        // The partial path must cope with the same values after the full paints.
        auto partial = stage::partial::render_partial(stage, shared_fonts(), t0 + 900ms);
        ASSERT_TRUE(partial.ok()) << partial.error().describe();
    }
}

TEST(Stage, BitmapCapKeepsTheRootsBoxAndSharesTheRest) {
    struct Row {
        Edges bounds;
        float origin;
        std::uint32_t width;
    };
    // The cap is 8192 and the root takes 100, which leaves 8092 for what hangs out. If both sides
    // want more than that they get 4046 each; a side that needs 5 gets its 5 and the other the
    // rest; a side that needs none leaves all 8092 to the other. Infinite bounds are shared like
    // huge ones, while NaN gives a width of 0.
    for (const Row& r : std::vector<Row>{
             {{-10, 0, 110, 10}, 10, 120},
             {{-1e9f, 0, 1e9f, 10}, 4046, 8192},
             {{-5, 0, 1e9f, 10}, 5, 8192},
             {{-1e9f, 0, 100, 10}, 8092, 8192},
             {{NAN, 0, NAN, 10}, 0, 0},
             {{-INFINITY, 0, INFINITY, 10}, 4046, 8192},
             {{-3e38f, 0, 3e38f, 10}, 4046, 8192},
         }) {
        FrameBitmap b = size_frame_bitmap(r.bounds, Size{100, 10});
        EXPECT_EQ(b.origin_x, r.origin) << r.bounds.left << " " << r.bounds.right;
        EXPECT_EQ(b.width, r.width) << r.bounds.left << " " << r.bounds.right;
        // The axes are sized apart: even the NaN row keeps its height of 10.
        EXPECT_EQ(b.height, 10u);
    }
}

TEST(Stage, BitmapLimitBoundsAHugeRoot) {
    // A root of 1e30 (a theme's box size) and a 1920 x 1080 work area: the
    // bitmap is the work area's, the root's corner first; a limit that means
    // nothing leaves the toolkit's cap.
    struct Row {
        Size limit;
        std::uint32_t width, height;
    };
    // Fractions of a limit are cut off, not rounded: 1920.7 gives 1920. A limit above the cap does
    // not raise it, and neither zero nor NaN counts as a limit.
    for (const Row& r : std::vector<Row>{
             {{1920, 1080}, 1920, 1080},
             {{1920.7f, 1080}, 1920, 1080},
             {{20000, 20000}, 8192, 8192},
             {{0, NAN}, 8192, 8192},
         }) {
        FrameBitmap b = size_frame_bitmap(Edges{-12, -12, 1e30f, 1e30f}, Size{1e30f, 1e30f}, r.limit);
        EXPECT_EQ(b.width, r.width) << r.limit.width;
        EXPECT_EQ(b.height, r.height) << r.limit.width;
        // The bounds begin at -12, but the root alone fills the whole limit, so no room is left
        // for the overhang and the origin stays 0.
        EXPECT_EQ(b.origin_x, 0) << r.limit.width;
    }
}

// A nonzero duration is set here because an entry without one starts no transition. Origin, flag
// and enter offset keep their defaults until a case sets them.
KeyedEntry entry(const char* key, Rect rect, float opacity = 1, std::optional<Color> color = red) {
    KeyedEntry e;
    e.key = key;
    e.duration = Duration::from_millis(100);
    e.rect = rect;
    e.opacity = opacity;
    e.color = color;
    return e;
}

TEST(DetectTransition, Cases) {
    // The last frame knew one key, a 20 x 20 red box at (10, 10), fully opaque. Each case below
    // differs from it in what it tests.
    const std::unordered_map<std::string, TransitionState> previous = {
        {"a", TransitionState{10, 10, 20, 20, 1, red}}};
    const std::unordered_map<std::string, Point> origins = {{"a", Point{0, 0}}};

    KeyedEntry same = entry("a", {10, 10, 20, 20});
    EXPECT_FALSE(detect_transition(previous, origins, t0, same));

    // Its keyed origin moved by 30 and it moved with it: nothing to animate.
    KeyedEntry carried = entry("a", {40, 10, 20, 20});
    // Measured from its origin the box is at 10 both times: 10 - 0 before and 40 - 30 now.
    carried.origin = {30, 0};
    EXPECT_FALSE(detect_transition(previous, origins, t0, carried));

    KeyedEntry fixed = entry("a", {50, 50, 30, 30});
    // With this flag a changed place or size alone starts nothing, although the box moved by 40
    // and grew by 10.
    fixed.keyed_flag = true;
    EXPECT_FALSE(detect_transition(previous, origins, t0, fixed));
    fixed.opacity = 0.5f;
    auto fading = detect_transition(previous, origins, t0, fixed);
    ASSERT_TRUE(fading);
    // The opacity change does start a transition, yet place and size are already the new ones at
    // its start, so the node fades without sliding.
    EXPECT_EQ(fading->from.x, fading->to.x);
    EXPECT_EQ(fading->from.width, fading->to.width);
    EXPECT_EQ(fading->from.opacity, 1);

    KeyedEntry fresh = entry("b", {5, 5, 10, 10}, 0.8f);
    // A key not seen before has nothing to start from and appears at once, unless it has an enter
    // offset.
    EXPECT_FALSE(detect_transition(previous, origins, t0, fresh));
    // The offset is added to the final y, so the node starts at 5 + 8 = 13 with opacity 0 and ends
    // at its own place and opacity.
    fresh.keyed_value = 8;
    auto entering = detect_transition(previous, origins, t0, fresh);
    ASSERT_TRUE(entering);
    EXPECT_EQ(entering->from.y, 13);
    EXPECT_EQ(entering->from.opacity, 0);
    EXPECT_EQ(entering->to.y, 5);
    EXPECT_EQ(entering->to.opacity, 0.8f);
    EXPECT_EQ(entering->start, t0);

    // The enter offset is a theme number: kept within 512 px, NaN or
    // infinite as none (the node still fades in).
    for (auto [given, moved] : std::vector<std::pair<float, float>>{{1e6f, 512}, {-INFINITY, 0}, {NAN, 0}}) {
        fresh.keyed_value = given;
        auto bounded = detect_transition(previous, origins, t0, fresh);
        ASSERT_TRUE(bounded) << given;
        EXPECT_EQ(bounded->from.y, 5 + moved) << given;
        EXPECT_EQ(bounded->from.opacity, 0);
    }

    // It moved from 10 to 90, but with no duration there is nothing to run.
    KeyedEntry instant = entry("a", {90, 10, 20, 20});
    instant.duration = {};
    EXPECT_FALSE(detect_transition(previous, origins, t0, instant));
    KeyedEntry recoloured = entry("a", {10, 10, 20, 20}, 1, blue);
    EXPECT_TRUE(detect_transition(previous, origins, t0, recoloured));
    // Losing the colour altogether counts as a change too, even with the same place and opacity.
    KeyedEntry uncoloured = entry("a", {10, 10, 20, 20}, 1, std::nullopt);
    EXPECT_TRUE(detect_transition(previous, origins, t0, uncoloured));
}

}  // namespace
}  // namespace tessaline
