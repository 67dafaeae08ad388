// Easing curves, keyframe sampling and transition interpolation.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tessaline/stage/timing.hpp"

namespace tessaline {
namespace {

Duration at_ms(std::uint64_t ms) { return Duration::from_millis(ms); }

TEST(Easing, EndsAndMiddle) {
    // The last curve has control heights outside 0 to 1, so it overshoots on its way, but it must
    // still begin at 0 and end at 1.
    std::vector<Easing> all = {Easing::linear(),
                               Easing::named(Easing::Kind::Ease),
                               Easing::named(Easing::Kind::EaseIn),
                               Easing::named(Easing::Kind::EaseOut),
                               Easing::named(Easing::Kind::EaseInOut),
                               Easing::cubic_bezier(0.3f, -0.5f, 0.7f, 1.5f)};
    for (const Easing& e : all) {
        SCOPED_TRACE(static_cast<int>(e.kind));
        EXPECT_NEAR(e.apply(0), 0, 1e-5);
        EXPECT_NEAR(e.apply(1), 1, 1e-5);
        // Input is held to 0 to 1 before the curve is used, and NaN counts as 0.
        EXPECT_EQ(e.apply(-0.2f), e.apply(0));
        EXPECT_EQ(e.apply(1.3f), e.apply(1));
        EXPECT_EQ(e.apply(NAN), e.apply(0));
    }
    // This curve is symmetric about its centre, so it passes through one half at one half.
    EXPECT_NEAR(Easing::named(Easing::Kind::EaseInOut).apply(0.5f), 0.5f, 1e-5);
    EXPECT_FLOAT_EQ(Easing::linear().apply(0.3f), 0.3f);
    // ease-in starts slowly, ease-out fast.
    EXPECT_LT(Easing::named(Easing::Kind::EaseIn).apply(0.25f), 0.25f);
    EXPECT_GT(Easing::named(Easing::Kind::EaseOut).apply(0.25f), 0.25f);
    // A curve flat at its start makes Newton's method give up; bisection
    // still finds the point.
    Easing flat = Easing::cubic_bezier(0, 0, 1, 1);
    // Along this curve x and y are both 3t² - 2t³, so the result equals the input although the
    // slope at the start is zero. The second check, at 0.001, lies close to that flat end.
    EXPECT_NEAR(flat.apply(0.5f), 0.5f, 1e-4);
    EXPECT_NEAR(flat.apply(0.001f), 0.001f, 1e-3);
}

TEST(Easing, ThemeNames) {
    struct Row {
        std::string name;
        std::optional<Easing::Kind> kind;
    };
    // Names must match exactly, capitals included. A bare cubic-bezier names no curve, as it lacks
    // its four numbers.
    for (const Row& r : std::vector<Row>{{"linear", Easing::Kind::Linear},
                                         {"ease", Easing::Kind::Ease},
                                         {"ease-in", Easing::Kind::EaseIn},
                                         {"ease-out", Easing::Kind::EaseOut},
                                         {"ease-in-out", Easing::Kind::EaseInOut},
                                         {"Ease", std::nullopt},
                                         {"cubic-bezier", std::nullopt}}) {
        auto e = Easing::from_name(r.name);
        ASSERT_EQ(e.has_value(), r.kind.has_value()) << r.name;
        if (e) {
            EXPECT_EQ(e->kind, *r.kind) << r.name;
        }
    }
}

// With one keyframe the animation runs from rest to it and back to rest, as if resting keyframes
// stood at 0 and 1.
TEST(Animation, OneKeyframeAtTheMiddle) {
    Keyframe k;
    k.x = 10;
    k.at = 0.5f;
    Animation once = Animation::make({k}, at_ms(1000), false, Easing::linear());
    Animation looping = Animation::make({k}, at_ms(1000), true, Easing::linear());
    struct Row {
        const Animation* animation;
        std::uint64_t ms;
        float x;
    };
    // At 250 ms the first half is half done, which gives 5. Past its end the single run stays at
    // rest, while the looping one wraps: 2250 ms counts as 250 and 1500 as 500.
    for (const Row& r : std::vector<Row>{{&once, 0, 0},
                                         {&once, 250, 5},
                                         {&once, 500, 10},
                                         {&once, 750, 5},
                                         {&once, 1000, 0},
                                         {&once, 3000, 0},
                                         {&looping, 2250, 5},
                                         {&looping, 1500, 10}}) {
        SCOPED_TRACE(r.ms);
        NodeTransform t = r.animation->sample(at_ms(r.ms));
        EXPECT_NEAR(t.dx, r.x, 1e-4);
        // Values the keyframe leaves out stay at rest, which is 0 for offsets and rotation but 1
        // for scale and opacity.
        EXPECT_EQ(t.dy, 0);
        EXPECT_EQ(t.rotate, 0);
        EXPECT_EQ(t.scale, 1);
        EXPECT_EQ(t.opacity, 1);
    }
}

TEST(Animation, EqualPlacesJumpAndValuesClamp) {
    Keyframe a, b, o;
    a.y = 4;
    a.at = 0.5f;
    b.y = 8;
    b.at = 0.5f;
    o.opacity = 1.5f;
    o.at = 0.2f;
    Animation anim = Animation::make({a, b, o}, at_ms(1000), false, Easing::linear());
    // At the shared place itself the first of the two keyframes counts, so y is 4 and jumps to 8
    // right after.
    EXPECT_FLOAT_EQ(anim.sample(at_ms(500)).dy, 4);
    // Just after, the next segment runs from the second keyframe back to rest.
    EXPECT_NEAR(anim.sample(at_ms(501)).dy, 8 * (1 - 0.002f), 1e-3);
    // The keyframe asks for 1.5 at this moment; opacity is held to at most 1.
    EXPECT_EQ(anim.sample(at_ms(200)).opacity, 1);
    EXPECT_EQ(anim.sample(at_ms(200)).scale, 1);
    // A zero duration shows the end.
    Animation zero = Animation::make({a}, {}, false, Easing::linear());
    // There is no time in which to reach the 4 in the middle, so the node is at rest.
    EXPECT_EQ(zero.sample(at_ms(0)).dy, 0);
}

TEST(Animation, PlacesAreClampedAndSortedStably) {
    Keyframe first, early, second;
    first.at = 0.8f;
    first.x = 1;
    early.at = -1;
    early.x = 2;
    second.at = 0.8f;
    second.x = 3;
    // The place -1 becomes 0 and sorts to the front. The two at 0.8 keep the order they were given
    // in, which decides the value before and after a jump.
    Animation anim = Animation::make({first, early, second}, at_ms(100), false, Easing::linear());
    ASSERT_EQ(anim.keyframes.size(), 3u);
    EXPECT_EQ(anim.keyframes[0].at, 0);
    EXPECT_EQ(anim.keyframes[0].x, 2);
    EXPECT_EQ(anim.keyframes[1].x, 1);
    EXPECT_EQ(anim.keyframes[2].x, 3);
}

// The curve is applied anew between each two keyframes, not once over the whole duration. Both 250
// and 750 ms are the middle of their segment, so both use the curve's value at 0.5, the second on
// the way back from 10.
TEST(Animation, EasingShapesEachSegment) {
    Keyframe k;
    k.x = 10;
    k.at = 0.5f;
    Animation anim = Animation::make({k}, at_ms(1000), false, Easing::named(Easing::Kind::EaseIn));
    float eased = Easing::named(Easing::Kind::EaseIn).apply(0.5f);
    EXPECT_NEAR(anim.sample(at_ms(250)).dx, 10 * eased, 1e-4);
    EXPECT_NEAR(anim.sample(at_ms(750)).dx, 10 - 10 * eased, 1e-4);
}

TEST(TransitionState, Lerp) {
    TransitionState from{0, 10, 10, 4, 1, Color::rgba(255, 0, 0)};
    TransitionState to{10, 20, -30, 8, 0, std::nullopt};
    TransitionState half = TransitionState::lerp(from, to, 0.5f);
    EXPECT_EQ(half.x, 5);
    EXPECT_EQ(half.y, 15);
    // Halfway between 10 and -30 is -10, and a size below zero is held at 0.
    EXPECT_EQ(half.width, 0);
    EXPECT_EQ(half.height, 6);
    EXPECT_EQ(half.opacity, 0.5f);
    TransitionState end = TransitionState::lerp(from, to, 1);
    ASSERT_TRUE(end.color);
    // A missing colour acts as a fully transparent one: the fade ends in a colour with alpha 0,
    // and the reverse below starts from one.
    EXPECT_EQ(end.color->alpha(), 0);
    TransitionState in = TransitionState::lerp(to, from, 0);
    ASSERT_TRUE(in.color);
    EXPECT_EQ(in.color->alpha(), 0);
    // With a colour on both sides the two are mixed. The opacity of 2 on both sides comes out as
    // 1.
    TransitionState both = TransitionState::lerp({0, 0, 0, 0, 2, Color::rgba(255, 0, 0)},
                                                 {0, 0, 0, 0, 2, Color::rgba(0, 0, 255)}, 0.5f);
    EXPECT_EQ(both.color, Color::mix(Color::rgba(255, 0, 0), Color::rgba(0, 0, 255), 0.5f));
    EXPECT_EQ(both.opacity, 1);
    // With no colour on either side none is made up.
    EXPECT_FALSE(TransitionState::lerp({}, {}, 0.3f).color);
    TransitionState nan_size = TransitionState::lerp({0, 0, NAN, 1, 1, {}}, {0, 0, 1, 1, 1, {}}, 0.5f);
    // A NaN size becomes 0 instead of reaching the painted state.
    EXPECT_EQ(nan_size.width, 0);
}

}  // namespace
}  // namespace tessaline
