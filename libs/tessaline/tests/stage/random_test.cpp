// Random scenes with random visual attributes (shadows, opacity, clips,
// transitions, keyframe animations, broken theme numbers among them) are
// painted by the stage, again with their keyed nodes changed, at later
// moments and by partial redraw: nothing faults, every failure is a bitmap
// size, and no bitmap passes the side cap.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "../scene/paint_support.hpp"
#include "tessaline/stage/partial.hpp"

namespace tessaline {
namespace {

using namespace tessaline::testing;
using namespace std::chrono_literals;

// One seed gives the same run of raw numbers on each run. Draws are reduced by hand rather than by
// the standard distributions, whose results may differ between libraries.
struct Dice {
    std::mt19937 rng;
    explicit Dice(unsigned seed) : rng(seed) {}
    // Gives 0 to n - 1, so n must be above zero. The remainder is taken unsigned and cannot come
    // out negative.
    int pick(int n) { return int(rng() % unsigned(n)); }
    // Thousandths of the scale, from 0 to just below it: a draw of 250 at scale 40 gives 10.
    float modest(float scale) { return float(pick(1000)) / 1000.0f * scale; }
    // Mostly ordinary numbers, now and then one a broken theme could give.
    float theme_number(float scale) {
        // Four faces of twelve are odd (NaN, infinite, huge, negative) and the other eight
        // ordinary. NaN uses up one draw and the rest two, so the length of the stream depends on
        // the values drawn.
        switch (pick(12)) {
            case 0: return NAN;
            case 1: return pick(2) ? INFINITY : -INFINITY;
            case 2: return pick(2) ? 1e6f : -1e6f;
            case 3: return -modest(scale);
            default: return modest(scale);
        }
    }
    Color colour() { return Color(std::uint32_t(rng())); }
};

// Faces 3 and 4 both fall to the default, which makes a solid box twice as likely as each other
// kind.
Content random_content(Dice& d) {
    switch (d.pick(5)) {
        case 0: return Content::none();
        case 1: {
            BoxContent b;
            if (d.pick(2))
                b.fill.value.emplace<Fill::Solid>(Fill::Solid{d.colour()});
            else
                b.fill.value.emplace<Fill::Linear>(Fill::Linear{d.theme_number(360), {{d.colour(), 0}, {d.colour(), 1}}});
            b.radius = d.theme_number(20);
            if (d.pick(2)) b.border = Border{d.theme_number(4), d.colour()};
            return Content::box(std::move(b));
        }
        case 2: {
            TextStyle s;
            // Sizes run from 8 to just under 28 and stay ordinary; in text, the outline alone may
            // get a broken number.
            s.size = s.point_size = 8 + d.modest(20);
            s.line_height = s.size * 1.3f;
            s.color = d.colour();
            s.wrap = d.pick(3) == 0;
            s.ellipsize = d.pick(3) == 0;
            if (d.pick(4) == 0) s.outline = {true, d.theme_number(3), d.colour()};
            // The strings mix scripts, an emoji with a skin tone, a line break and right-to-left
            // text. The pick below must match their count.
            static const char* texts[] = {"候选", "hello 世界", "😀👍🏽", "", "a\nb", "مرحبا"};
            return Content::text(texts[d.pick(6)], s);
        }
        default: return solid(d.colour(), d.modest(8));
    }
}

// Each value is set or left out on its own, so a keyframe may hold nothing but its place.
Keyframe random_keyframe(Dice& d) {
    Keyframe k;
    if (d.pick(2)) k.x = d.theme_number(40);
    if (d.pick(2)) k.y = d.theme_number(40);
    if (d.pick(3) == 0) k.rotate = d.theme_number(360);
    // One set scale in eight may be broken or reach a million; the others lie between 0.5 and 2.
    if (d.pick(2)) k.scale = d.pick(8) == 0 ? d.theme_number(1e6f) : 0.5f + d.modest(1.5f);
    if (d.pick(3) == 0) k.opacity = d.theme_number(1);
    k.at = d.modest(1);
    return k;
}

struct RandomFrame {
    Scene scene;
    NodeId root;
};

// The same seed with another variant gives the same tree, contents and keys. Placed nodes shift
// sideways and opacities change, which gives the stage something to animate between two frames.
RandomFrame random_frame(unsigned seed, int variant) {
    Dice d(seed);
    // The changing values need a stream of their own: theme_number takes one draw or two, and
    // taking them from d would put the rest of the scene out of step between variants.
    Dice v(seed * 7919u + unsigned(variant));
    RandomFrame f;
    Scene& scene = f.scene;
    std::vector<NodeId> pending;
    const int count = 2 + d.pick(24);
    for (int i = 0; i < count; ++i) {
        std::vector<NodeId> children;
        // Each new node takes a few of the earlier ones as its children.
        while (!pending.empty() && d.pick(3) == 0) {
            // A node leaves the list once it has a parent, so no node gets two.
            children.push_back(pending.back());
            pending.pop_back();
        }
        // The left edge may be as low as -20, so some nodes hang out of the root.
        layout::Style style = d.pick(2) ? placed(d.modest(200) - 20 + v.modest(30), d.modest(100) - 10, d.modest(150),
                                                 d.modest(60))
                                        : sized(d.modest(120), d.modest(40));
        style.flex_direction = layout::FlexDirection(d.pick(2));
        NodeId n = add(scene, style, random_content(d), children);
        if (d.pick(3) == 0)
            scene.set_shadows(n, {Shadow{d.theme_number(10), d.theme_number(10), d.theme_number(12),
                                         d.theme_number(6), d.colour(), d.pick(3) == 0}});
        if (d.pick(4) == 0) scene.set_opacity(n, v.theme_number(1));
        if (d.pick(5) == 0) scene.set_clip(n, d.theme_number(10));
        // Four keys are shared by up to 25 nodes, so repeated keys are common.
        if (d.pick(3) == 0) scene.set_transition(n, "k" + std::to_string(d.pick(4)), Duration::from_millis(200),
                                                 Easing::named(Easing::Kind::Ease));
        if (d.pick(4) == 0) scene.visual(n)->keyed_value = d.theme_number(10);
        if (d.pick(6) == 0) scene.visual(n)->keyed_origin = true;
        if (d.pick(6) == 0) scene.visual(n)->keyed_flag = true;
        if (d.pick(4) == 0) {
            std::vector<Keyframe> frames;
            // Counts down to zero inclusive, which gives one to three keyframes and never an empty
            // list.
            for (int k = d.pick(3); k >= 0; --k) frames.push_back(random_keyframe(d));
            scene.set_animation(n, Animation::make(std::move(frames), Duration::from_millis(100 + std::uint64_t(d.pick(900))),
                                                   d.pick(2) == 0, Easing::linear()));
        }
        pending.push_back(n);
    }
    // The root adopts each node still without a parent, so the whole scene hangs from it before
    // layout.
    f.root = add(scene, sized(320, 160), solid(Color::rgba(250, 250, 250)), pending);
    lay_out(scene, f.root);
    return f;
}

// A failure may be a bitmap size error and nothing else. It returns early because there is then no
// image to measure.
void expect_sound(const Result<RenderedImage>& r) {
    if (!r) {
        EXPECT_TRUE(r.error().is<Error::InvalidBitmapSize>()) << r.error().describe();
        return;
    }
    EXPECT_LE(r->pixmap.width(), max_bitmap_side);
    EXPECT_LE(r->pixmap.height(), max_bitmap_side);
}

TEST(RandomScenes, PaintWithoutFaultWithinTheCaps) {
    const Instant t0{};
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        Stage stage;
        RandomFrame a = random_frame(seed, 0);
        NodeId root = a.root;
        expect_sound(stage.render_frame(shared_fonts(), std::move(a.scene), root, 320, 160, 1, 1.25f, t0));
        // Same surface and scale as the first frame, one second later, so nodes with the same key
        // can be compared and start transitions.
        RandomFrame b = random_frame(seed, 1);
        root = b.root;

        expect_sound(stage.render_frame(shared_fonts(), std::move(b.scene), root, 320, 160, 1, 1.25f, t0 + 1s));
        // The later paints work on the kept frame, so it must exist even if the render above
        // reported a size error.
        ASSERT_TRUE(stage.state);
        EXPECT_LE(stage.state->bitmap_width, max_bitmap_side);
        EXPECT_LE(stage.state->bitmap_height, max_bitmap_side);
        // Transitions began at 1000 ms and last 200, so two of these moments fall inside them and
        // 1300 ms after their end.
        for (auto at : {1050ms, 1100ms, 1300ms}) expect_sound(stage.paint_frame(*stage.state, shared_fonts(), t0 + at));
        for (auto at : {1400ms, 1433ms, 1466ms, 2500ms}) {
            // A tick has three outcomes: an error, no image, or an image. The last is wrapped in a
            // Result so that the same check serves.
            auto tick = stage::partial::render_partial(stage, shared_fonts(), t0 + at);
            if (!tick) {
                EXPECT_TRUE(tick.error().is<Error::InvalidBitmapSize>()) << tick.error().describe();
                continue;
            }
            if (*tick) expect_sound(Result<RenderedImage>(std::move(**tick)));
        }
        RandomFrame c = random_frame(seed, 2);
        // The third variant is painted without a stage, at the size its layout gave. The scene is
        // not moved here, so the reference stays good.
        const layout::Layout& l = c.scene.tree().layout(c.root);
        expect_sound(Scene::render_node_image(shared_fonts(), c.scene, c.root, l.size.width, l.size.height, 1));
    }
}

}  // namespace
}  // namespace tessaline
