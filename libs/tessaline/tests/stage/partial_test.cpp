// Partial redraw: frames composed from static layers while only keyframe
// animations run, the same pictures as a full paint, the dirty rectangles
// each node leaves behind, full paints while transitions run, and a tick
// that fails leaving the cache as it was.

#include <gtest/gtest.h>

#include <cstdlib>

#include "../scene/paint_support.hpp"
#include "tessaline/stage/partial.hpp"

namespace tessaline {
namespace {

using namespace tessaline::testing;
using namespace std::chrono_literals;
using stage::partial::render_partial;

const Instant t0{};
constexpr Duration ms16{0, 16'000'000};
constexpr Duration ms33{0, 33'000'000};

Keyframe x_at(float x, float at) { return Keyframe{x, std::nullopt, std::nullopt, std::nullopt, std::nullopt, at}; }

// Moves right by 100 px a second, from x = 20.
Animation slide(bool loop = true) {
    return Animation::make({x_at(0, 0), x_at(100, 1)}, Duration{1, 0}, loop, Easing::linear());
}

// A grey background, the animated box, and a static bar painted over it.
struct Row {
    Scene scene;
    NodeId root, background, mover, bar;
    explicit Row(Animation a = slide(), float root_opacity = 1) {
        background = add(scene, placed(0, 0, 200, 40), solid(Color::rgba(200, 200, 200)));
        mover = add(scene, placed(20, 10, 20, 20), solid(red, 4));
        bar = add(scene, placed(0, 18, 200, 4), solid(blue));
        NodeId frame = add(scene, sized(200, 40), Content::none(), {background, mover, bar});
        root = add(scene, sized(200, 40), Content::none(), {frame});
        scene.set_animation(mover, std::move(a));
        scene.set_opacity(frame, root_opacity);
        lay_out(scene, root);
    }
};

Stage staged(Row&& row, Instant now = t0) {
    Stage stage;
    NodeId root = row.root;
    auto frame = stage.render_frame(shared_fonts(), std::move(row.scene), root, 200, 40, 1, 1, now);
    EXPECT_TRUE(frame.ok()) << frame.error().describe();
    return stage;
}

// Per channel, the largest difference between two pictures.
int difference(const Pixmap& a, const Pixmap& b) {
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(a.height(), b.height());
    int worst = 0;
    for (std::uint32_t y = 0; y < std::min(a.height(), b.height()); ++y)
        for (std::uint32_t x = 0; x < std::min(a.width(), b.width()); ++x)
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int(a.pixel(x, y) >> shift & 0xFF) - int(b.pixel(x, y) >> shift & 0xFF)));
    return worst;
}

Pixmap full_paint(Instant now, Animation a = slide()) {
    Stage reference = staged(Row(std::move(a)));
    auto frame = reference.paint_frame(*reference.state, shared_fonts(), now);
    EXPECT_TRUE(frame.ok());
    return std::move(frame->pixmap);
}

TEST(PartialRedraw, ComposedFramesMatchFullPaints) {
    Stage stage = staged(Row());
    for (auto at : {100ms, 200ms, 233ms, 500ms, 990ms, 1100ms}) {
        SCOPED_TRACE(at.count());
        auto tick = render_partial(stage, shared_fonts(), t0 + at);
        ASSERT_TRUE(tick.ok()) << tick.error().describe();
        ASSERT_TRUE(*tick);
        EXPECT_EQ((*tick)->delay, ms33);
        EXPECT_LE(difference((*tick)->pixmap, full_paint(t0 + at)), 2);
        ASSERT_TRUE(stage.state->layer_cache);
        EXPECT_EQ(stage.state->layer_cache->layered_nodes.size(), 1u);
        EXPECT_EQ(stage.state->layer_cache->static_layers.size(), 2u);
    }
}

TEST(PartialRedraw, FirstTickRepaintsEverythingThenOnlyWhereTheNodeWas) {
    Stage stage = staged(Row());
    // The bitmap has room for the whole slide on both sides of the box.
    const auto ox = std::uint32_t(stage.state->origin_x), oy = std::uint32_t(stage.state->origin_y);
    const auto ix = std::int32_t(ox), iy = std::int32_t(oy);
    EXPECT_EQ(ox, 80u);
    const LayerCache* cache = nullptr;
    auto first = render_partial(stage, shared_fonts(), t0 + 100ms);
    ASSERT_TRUE(first.ok() && *first);
    cache = &*stage.state->layer_cache;
    ASSERT_EQ(cache->previous_rects.size(), 1u);
    // At x = 30: the 20 px box with one pixel of margin.
    EXPECT_EQ(cache->previous_rects[0], (IntRect{ix + 29, iy + 9, ix + 51, iy + 31}));

    // Marks painted into the cached picture show which pixels a tick
    // repaints: only the union of the old and the new rectangle.
    stage.state->layer_cache->composite.set_pixel(ox + 150, oy + 35, green.premultiplied());
    stage.state->layer_cache->composite.set_pixel(ox + 45, oy + 30, green.premultiplied());
    stage.state->layer_cache->composite.set_pixel(ox + 45, oy + 35, green.premultiplied());
    auto second = render_partial(stage, shared_fonts(), t0 + 200ms);
    ASSERT_TRUE(second.ok() && *second);
    cache = &*stage.state->layer_cache;
    const Pixmap& p = (*second)->pixmap;
    EXPECT_EQ(cache->previous_rects[0], (IntRect{ix + 39, iy + 9, ix + 61, iy + 31}));
    EXPECT_EQ(p.pixel(ox + 150, oy + 35), green.premultiplied());  // outside: kept
    EXPECT_NE(p.pixel(ox + 45, oy + 30), green.premultiplied());   // inside: repainted
    EXPECT_EQ(p.pixel(ox + 45, oy + 35), green.premultiplied());   // below both: kept
    EXPECT_EQ(p.pixel(ox + 30, oy + 20), blue.premultiplied());    // the bar stays over the box
    EXPECT_EQ(p.pixel(ox + 32, oy + 12), Color::rgba(200, 200, 200).premultiplied());  // no ghost
    EXPECT_EQ(p.pixel(ox + 50, oy + 12), red.premultiplied());
}

TEST(PartialRedraw, NodeLeavingTheBitmapRepaintsWhereItWas) {
    // Jumps from x = 20 to far outside the bitmap at half time.
    Animation jump = Animation::make({x_at(0, 0), x_at(0, 0.5f), x_at(1000, 0.5f)}, Duration{1, 0}, true,
                                     Easing::linear());
    Stage stage = staged(Row(jump));
    const auto ox = std::uint32_t(stage.state->origin_x), oy = std::uint32_t(stage.state->origin_y);
    auto before = render_partial(stage, shared_fonts(), t0 + 100ms);
    ASSERT_TRUE(before.ok() && *before);
    EXPECT_EQ((*before)->pixmap.pixel(ox + 30, oy + 12), red.premultiplied());
    auto away = render_partial(stage, shared_fonts(), t0 + 600ms);
    ASSERT_TRUE(away.ok() && *away);
    EXPECT_EQ((*away)->pixmap.pixel(ox + 30, oy + 12), Color::rgba(200, 200, 200).premultiplied());
    EXPECT_LE(difference((*away)->pixmap, full_paint(t0 + 600ms, jump)), 2);
}

TEST(PartialRedraw, NothingWhenMotionIsOffOrTheAnimationEnded) {
    Stage reduced = staged(Row());
    reduced.reduce_motion = true;
    auto none = render_partial(reduced, shared_fonts(), t0 + 100ms);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(*none);
    EXPECT_TRUE(reduced.state);

    Stage once = staged(Row(slide(false)));
    auto late = render_partial(once, shared_fonts(), t0 + 1s);
    ASSERT_TRUE(late.ok());
    EXPECT_FALSE(*late);
    EXPECT_TRUE(once.state);  // the frame stays kept
    auto last = render_partial(once, shared_fonts(), t0 + 900ms);
    ASSERT_TRUE(last.ok() && *last);

    Stage empty;
    auto nothing = render_partial(empty, shared_fonts(), t0);
    ASSERT_TRUE(nothing.ok());
    EXPECT_FALSE(*nothing);
}

TEST(PartialRedraw, TransitionsAndBlendedAncestorsGetFullPaints) {
    Stage stage;
    Row first;
    first.scene.set_transition(first.bar, "bar", Duration::from_millis(200), Easing::linear());
    NodeId root = first.root;
    ASSERT_TRUE(stage.render_frame(shared_fonts(), std::move(first.scene), root, 200, 40, 1, 1, t0).ok());
    // The same scene with the bar's colour changed starts a transition.
    Row second;
    second.scene.set_transition(second.bar, "bar", Duration::from_millis(200), Easing::linear());
    second.scene.visual(second.bar)->content = solid(green);
    root = second.root;
    ASSERT_TRUE(stage.render_frame(shared_fonts(), std::move(second.scene), root, 200, 40, 1, 1, t0 + 1s).ok());
    ASSERT_EQ(stage.state->transitions.size(), 1u);
    auto tick = render_partial(stage, shared_fonts(), t0 + 1s + 50ms);
    ASSERT_TRUE(tick.ok() && *tick);
    EXPECT_EQ((*tick)->delay, ms16);
    EXPECT_FALSE(stage.state->layer_cache);

    Stage blended = staged(Row(slide(), 0.5f));
    auto full = render_partial(blended, shared_fonts(), t0 + 100ms);
    ASSERT_TRUE(full.ok() && *full);
    EXPECT_EQ((*full)->delay, ms33);
    EXPECT_FALSE(blended.state->layer_cache);
}

// A tick that fails while composing leaves the rectangles of the picture
// still shown, so that the next tick repaints what that picture shows.
TEST(PartialRedraw, FailedTickKeepsTheRectanglesOfThePictureShown) {
    Row row;
    // An animated node with nothing to paint has no layer image to make.
    NodeId empty = add(row.scene, placed(60, 0, 0, 0), Content::none());
    Scene& scene = row.scene;
    NodeId root = add(scene, sized(200, 40), Content::none(), {row.root, empty});
    scene.set_animation(empty, slide());
    lay_out(scene, root);
    Stage stage;
    ASSERT_TRUE(stage.render_frame(shared_fonts(), std::move(row.scene), root, 200, 40, 1, 1, t0).ok());

    auto tick = render_partial(stage, shared_fonts(), t0 + 100ms);
    ASSERT_FALSE(tick.ok());
    EXPECT_TRUE(tick.error().is<Error::InvalidBitmapSize>());
    ASSERT_TRUE(stage.state);
    ASSERT_TRUE(stage.state->layer_cache);
    const LayerCache& cache = *stage.state->layer_cache;
    ASSERT_EQ(cache.previous_rects.size(), 2u);
    const IntRect whole{0, 0, std::int32_t(stage.state->bitmap_width), std::int32_t(stage.state->bitmap_height)};
    EXPECT_EQ(cache.previous_rects[0], whole);
    EXPECT_EQ(cache.previous_rects[1], whole);
    EXPECT_EQ(cache.composite, *Pixmap::create(cache.composite.width(), cache.composite.height()));
}

}  // namespace
}  // namespace tessaline
