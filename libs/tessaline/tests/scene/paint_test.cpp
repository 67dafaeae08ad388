// Painting a laid-out scene: opacity layers, clips, painted bounds, shadow
// reach, range painting, subtree images and their transforms, the image
// caches, and content drawing with a transition's colour.

#include <gtest/gtest.h>

#include "paint_support.hpp"
#include "tessaline/scene/draw.hpp"

namespace tessaline {
namespace {

using namespace tessaline::testing;
using scene::paint::paint_node;

// Paints the tree under root onto a blank canvas, shifted by (ox, oy), and hands back the pixels
// by moving them out of the canvas. It does no layout, so lay_out must have run on the scene
// first. A paint error is reported as a non-fatal failure and the picture is still returned, so
// the pixel checks that follow run as well.
Pixmap paint(Scene& scene, NodeId root, std::uint32_t w, std::uint32_t h, float ox = 0, float oy = 0) {
    Canvas canvas = blank(w, h);
    auto done = paint_node(scene, root, canvas, shared_fonts(), ox, oy);
    EXPECT_TRUE(done.ok()) << done.error().describe();
    return std::move(canvas).into_pixmap();
}

// Pixel (2, 2) shows the box alone and (8, 8) the child on top of it. At 0.5 both must come out
// near 128. If opacity were applied to each node by itself, the overlap would reach 0.5 + 0.5 *
// 0.5 = 0.75, about 191, so equal values prove that the subtree is blended as one layer.
TEST(Painting, OpacityZeroDrawsNothingAndOneDrawsWithoutALayer) {
    for (float opacity : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(opacity);
        Scene scene;
        NodeId child = add(scene, placed(5, 5, 10, 10), solid(blue));
        NodeId box = add(scene, placed(0, 0, 30, 30), solid(red), {child});
        NodeId root = add(scene, sized(40, 40), Content::none(), {box});
        scene.set_opacity(box, opacity);
        lay_out(scene, root);
        Pixmap p = paint(scene, root, 40, 40);
        // Half of 255 is 127.5, so the tolerance of 1 below accepts either rounding.
        const std::uint32_t expected_alpha = opacity == 0 ? 0 : opacity == 1 ? 255 : 128;
        EXPECT_NEAR(alpha_at(p, 2, 2), expected_alpha, 1);
        EXPECT_NEAR(alpha_at(p, 8, 8), expected_alpha, 1);  // the child goes with its parent
        if (opacity == 1) {
            EXPECT_EQ(p.pixel(2, 2), red.premultiplied());
            EXPECT_EQ(p.pixel(8, 8), blue.premultiplied());
        }
        // The root has no content and the box ends at 30, so this pixel must stay transparent at
        // every opacity.
        EXPECT_EQ(alpha_at(p, 35, 35), 0);
    }
}

// Positions number the nodes in paint order. A subtree skipped because it lies off the canvas must
// still use up its two positions. Otherwise the green box would slide from 3 to 1 and a range
// chosen by position would draw the wrong nodes.
TEST(Painting, HalfOpaqueNodeOffTheCanvasStillAdvancesPaintPositions) {
    Scene scene;
    NodeId away_child = add(scene, placed(0, 0, 5, 5), solid(blue));
    NodeId away = add(scene, placed(500, 500, 10, 10), solid(red), {away_child});
    NodeId shown = add(scene, placed(0, 0, 10, 10), solid(green));
    NodeId root = add(scene, sized(20, 20), Content::none(), {away, shown});
    scene.set_opacity(away, 0.5f);
    lay_out(scene, root);
    // Positions: root 0, away 1, its child 2, shown 3.
    Canvas canvas = blank(20, 20);
    // The last two arguments are a half-open range, so 3 to 4 selects the green box alone.
    auto entries = scene::split::paint_recording(scene, canvas, root, shared_fonts(), 0, 0, 3, 4);
    ASSERT_TRUE(entries.ok());
    EXPECT_EQ(canvas.pixmap().pixel(5, 5), green.premultiplied());
    // The recording state is kept on the scene itself, so it has to be switched off again once the
    // call returns.
    EXPECT_FALSE(scene.split.active);

    Canvas before = blank(20, 20);
    ASSERT_TRUE(scene::split::paint_recording(scene, before, root, shared_fonts(), 0, 3, 0, 3).ok());
    EXPECT_EQ(alpha_at(before.pixmap(), 5, 5), 0);
}

TEST(Painting, RangePaintingDrawsItsPositionsAndListsAnimatedNodes) {
    Scene scene;
    std::vector<NodeId> cells;
    for (int i = 0; i < 4; ++i) cells.push_back(add(scene, placed(float(i) * 10, 0, 10, 10), solid(red)));
    NodeId root = add(scene, sized(40, 10), Content::none(), cells);
    lay_out(scene, root);
    // Five plain nodes: the root at 0 and its cells at 1 to 4.
    Canvas canvas = blank(40, 10);
    // Positions 2 and 3 are the cells at x = 10 and x = 20. The end, 4, is excluded, which is why
    // the last cell stays empty below.
    auto entries = scene::split::paint_recording(scene, canvas, root, shared_fonts(), 0, 0, 2, 4);
    ASSERT_TRUE(entries.ok());
    // Entries are made for animated nodes, and no node is animated yet.
    EXPECT_TRUE(entries->empty());
    const Pixmap& p = canvas.pixmap();
    EXPECT_EQ(alpha_at(p, 5, 5), 0);     // the root (position 0) and the first cell (1) are not drawn
    EXPECT_EQ(alpha_at(p, 15, 5), 255);  // the third node
    EXPECT_EQ(alpha_at(p, 25, 5), 255);  // the fourth
    EXPECT_EQ(alpha_at(p, 35, 5), 0);

    Animation spin = Animation::make({Keyframe{std::nullopt, std::nullopt, 90.0f, std::nullopt, std::nullopt, 1}},
                                     Duration{1, 0}, true, Easing::linear());
    // The animation is set after layout, and no second layout is needed for the recording to
    // notice it.
    scene.set_animation(cells[1], spin);
    Canvas all = blank(40, 10);
    // An end past the last position is allowed: 100 simply takes in all five nodes.
    entries = scene::split::paint_recording(scene, all, root, shared_fonts(), 0, 0, 0, 100);
    ASSERT_TRUE(entries.ok());
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].node, cells[1]);
    // An animated node keeps its place in the count: the root is 0, the first cell 1, this one 2.
    EXPECT_EQ((*entries)[0].position, 2u);
    EXPECT_EQ(alpha_at(all.pixmap(), 15, 5), 0);    // listed, not drawn
    EXPECT_EQ(alpha_at(all.pixmap(), 25, 5), 255);  // the next cell took position 3
    // The entries are handed over in the result and the scene's own list is left empty, so a later
    // recording does not start with old ones.
    EXPECT_TRUE(scene.split_entries.empty());
}

TEST(Painting, ClippingNodeCutsItsChildrenAtItsRoundedRectangle) {
    Scene scene;
    // Relative to the frame at 10, this child runs from 10 - 10 = 0 to 60 and covers the entire
    // canvas. Any empty pixel below is therefore the work of the clip.
    NodeId overhang = add(scene, placed(-10, -10, 60, 60), solid(blue));
    NodeId frame = add(scene, placed(10, 10, 40, 40), Content::none(), {overhang});
    NodeId root = add(scene, sized(60, 60), Content::none(), {frame});
    scene.set_clip(frame, 6);
    lay_out(scene, root);
    Pixmap p = paint(scene, root, 60, 60);
    EXPECT_EQ(alpha_at(p, 30, 30), 255);
    EXPECT_EQ(alpha_at(p, 5, 30), 0);    // outside the clip
    EXPECT_EQ(alpha_at(p, 10, 10), 0);   // the rounded corner
    EXPECT_EQ(alpha_at(p, 30, 10), 255);  // the straight top edge

    // The starting edges are a single point inside the frame, so they add nothing to the union.
    // Without the clip the child would widen the result to 0..60.
    Edges b{30, 30, 30, 30};
    scene.paint_bounds(frame, 0, 0, b);
    EXPECT_EQ(b, (Edges{10, 10, 50, 50}));  // the overhang does not count
}

TEST(Painting, PaintedBoundsAndShadowReach) {
    Scene scene;
    NodeId plain = add(scene, placed(5, 5, 10, 10), Content::none());
    NodeId box = add(scene, placed(20, 0, 10, 10), solid(red));
    NodeId root = add(scene, sized(40, 40), Content::none(), {plain, box});
    lay_out(scene, root);
    // Inverted infinities stand for empty bounds: the first rectangle merged in replaces them
    // completely, whereas zeros would drag the origin into the result.
    Edges b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    scene.paint_bounds(plain, 0, 0, b);
    EXPECT_EQ(b.left, INFINITY);  // a plain container adds nothing of itself
    scene.paint_bounds(box, 0, 0, b);
    EXPECT_EQ(b, (Edges{20, 0, 30, 10}));
    // With no shadow there is no margin at all, an empty optional and not a 0.
    EXPECT_FALSE(scene.overflow_margin(plain));

    // The reach is the larger offset plus twice the blur plus the spread: 5 + 2 * 4 + 2 = 15. The
    // sign of the offset does not matter, and the smaller offset of 3 would give just 13.
    scene.set_shadows(box, {Shadow{3, -5, 4, 2, red, false}});
    EXPECT_EQ(scene.shadow_reach(box), 15);
    // An inset shadow is drawn inside the node, so it needs no room outside.
    scene.set_shadows(box, {Shadow{3, -5, 4, 2, red, true}});
    EXPECT_EQ(scene.shadow_reach(box), 0);
    scene.set_shadows(plain, {Shadow{0, 0, 2, 0, red, false}});
    EXPECT_EQ(scene.overflow_margin(plain), 4);
    Edges c{INFINITY, INFINITY, -INFINITY, -INFINITY};
    scene.paint_bounds(plain, 0, 0, c);
    // The container spans 5..15, and a blur of 2 reaches 4 px, which gives 1..19 on both axes. A
    // shadow thus gives bounds even to a node without content.
    EXPECT_EQ(c, (Edges{1, 1, 19, 19}));
}

TEST(Painting, NodeImageMakesRoomForShadows) {
    Scene scene;
    NodeId root = add(scene, sized(100, 40), solid(red, 4));
    scene.set_shadows(root, {Shadow{0, 0, 5, 0, Color::rgba(0, 0, 0, 128), false}});
    lay_out(scene, root);
    // A blur of 5 reaches 10 px on each side, so 100 by 40 becomes 120 by 60 with the content
    // starting at (10, 10). The scale is carried along in the result and does not enlarge the
    // bitmap, which would otherwise be 180 wide.
    auto image = Scene::render_node_image(shared_fonts(), scene, root, 100.7f, 40, 1.5f);
    ASSERT_TRUE(image.ok()) << image.error().describe();
    EXPECT_EQ(image->pixmap.width(), 120u);
    EXPECT_EQ(image->pixmap.height(), 60u);
    EXPECT_EQ(image->origin_x, 10u);
    EXPECT_EQ(image->origin_y, 10u);
    EXPECT_EQ(image->content_width, 100u);  // truncated, not rounded up
    EXPECT_EQ(image->scale, 1.5f);
    EXPECT_FALSE(image->delay);
    EXPECT_EQ(image->pixmap.pixel(60, 30), red.premultiplied());
    // The content ends at row 10 + 40 = 50, so row 52 lies in the margin made for the shadow.
    EXPECT_GT(alpha_at(image->pixmap, 60, 52), 0);  // the shadow below
    EXPECT_EQ(alpha_at(image->pixmap, 0, 0), 0);
}

TEST(Painting, TransformScalesAndTurnsTheLayerImageAboutTheCentre) {
    Scene scene;
    NodeId box = add(scene, placed(40, 40, 20, 20), solid(red));
    NodeId root = add(scene, sized(100, 100), Content::none(), {box});
    lay_out(scene, root);
    // Transforms act when painting, so the layout made above stays valid and is not repeated.
    scene.set_transform(box, NodeTransform{0, 0, 0, 2, 1});
    Pixmap p = paint(scene, root, 100, 100);
    EXPECT_EQ(p.pixel(50, 50), red.premultiplied());
    EXPECT_EQ(alpha_at(p, 32, 50), 255);  // the doubled box spans 30..70
    EXPECT_EQ(alpha_at(p, 68, 68), 255);
    EXPECT_EQ(alpha_at(p, 28, 50), 0);
    EXPECT_EQ(alpha_at(p, 72, 50), 0);
    auto r = scene::paint::transformed_bounds(scene, box, 0, 0, 100, 100, NodeTransform{0, 0, 0, 2, 1});
    ASSERT_TRUE(r);
    // The doubled box spans 30..70, and the bounds add one pixel on each side.
    EXPECT_EQ(*r, (IntRect{29, 29, 71, 71}));

    // The centre moves to (55, 50) and the box becomes a diamond whose corners lie 10 * sqrt(2) =
    // 14.1 px from it. Pixel (55, 39) is above the unturned top edge at 40 yet inside the diamond.
    // Pixel (46, 41) is inside the unturned box but outside the diamond.
    scene.set_transform(box, NodeTransform{5, 0, 45, 1, 1});
    Pixmap turned = paint(scene, root, 100, 100);
    EXPECT_EQ(alpha_at(turned, 55, 50), 255);
    EXPECT_EQ(alpha_at(turned, 55, 39), 255);  // a corner turned up to 50 - 14.1
    EXPECT_EQ(alpha_at(turned, 46, 41), 0);    // the old corner is empty now
    // A scale of 0 or NaN shows nothing and breaks nothing after it.
    for (float s : {0.0f, NAN, INFINITY}) {
        scene.set_transform(box, NodeTransform{0, 0, 0, s, 1});
        Pixmap none = paint(scene, root, 100, 100);
        EXPECT_EQ(alpha_at(none, 50, 50), 0) << s;
    }
    EXPECT_FALSE(scene::paint::transformed_bounds(scene, root, 0, 0, 100, 100, NodeTransform{}));
}

TEST(Painting, TransitionStateMovesAndRecolorsTheNode) {
    Scene scene;
    NodeId box = add(scene, placed(0, 0, 10, 10), solid(red));
    NodeId root = add(scene, sized(50, 20), Content::none(), {box});
    lay_out(scene, root);
    // The state replaces the laid-out rectangle and the colour while painting. The box now covers
    // 20..30 by 5..15, so (25, 10) is its middle and its old place at (5, 5) must be empty.
    scene.set_transition_state(box, TransitionState{20, 5, 10, 10, 1, blue});
    Pixmap p = paint(scene, root, 50, 20);
    EXPECT_EQ(alpha_at(p, 5, 5), 0);
    EXPECT_EQ(p.pixel(25, 10), blue.premultiplied());
}

TEST(Painting, ShadowsAndImageBoxesAreMadeOncePerRectangle) {
    auto bitmap = std::make_shared<Pixmap>(*Pixmap::create(4, 4));
    std::const_pointer_cast<Pixmap>(bitmap)->fill(green.premultiplied());
    Scene scene;
    // The half pixel is deliberate for the cache checks: 10.5..30.5 touches columns 10 to 30, so
    // the cached picture starts at 10 and is 21 wide, not 20.
    NodeId image = add(scene, placed(10.5f, 10, 20, 20),
                       Content::box(BoxContent{Fill{Fill::Image{bitmap, false, 1, {}}}, 0, std::nullopt}));
    NodeId root = add(scene, sized(60, 60), Content::none(), {image});
    scene.set_shadows(image, {Shadow{0, 2, 3, 0, Color::rgba(0, 0, 0, 100), false},
                              Shadow{0, 0, 2, 1, Color::rgba(0, 0, 0, 100), true}});
    lay_out(scene, root);
    Pixmap first = paint(scene, root, 60, 60);
    EXPECT_EQ(scene.image_cache.size(), 1u);
    // The drop shadow and the inset one each get their own mask, though they belong to the same
    // node.
    EXPECT_EQ(scene.shadow_cache.size(), 2u);
    EXPECT_EQ(scene.image_cache.begin()->second.x, 10);
    EXPECT_EQ(scene.image_cache.begin()->second.pixmap.width(), 21u);
    // The second paint finds everything in the caches. It must give identical pixels and add no
    // further image entry.
    Pixmap second = paint(scene, root, 60, 60);
    EXPECT_EQ(first, second);
    EXPECT_EQ(scene.image_cache.size(), 1u);
    // The box ends at row 30, and the drop shadow reaches 2 + 2 * 3 = 8 px beyond it, so row 33 is
    // shaded.
    EXPECT_GT(alpha_at(first, 20, 33), 0);                 // the drop shadow
    EXPECT_EQ((first.pixel(20, 20) >> 8) & 0xFF, 255u);    // the image's green
    EXPECT_LT((first.pixel(20, 11) >> 8) & 0xFF, 255u);    // darkened by the inset shadow
}

TEST(Painting, PlainContainerCastsTheShadowOfItsChildren) {
    Scene scene;
    // The dot lands at 20..30 on the canvas, so its shadow falls at 40..50. The container's own
    // rectangle, shifted by 20, would span 30..70 across and 10..50 down and would cover (45, 45),
    // which is how the last check tells the two apart.
    NodeId dot = add(scene, placed(10, 10, 10, 10), solid(red));
    NodeId group = add(scene, placed(10, 10, 40, 40), Content::none(), {dot});
    NodeId root = add(scene, sized(80, 80), Content::none(), {group});
    scene.set_shadows(group, {Shadow{20, 0, 0, 0, blue, false}});
    lay_out(scene, root);
    Pixmap p = paint(scene, root, 80, 80);
    EXPECT_EQ(p.pixel(25, 25), red.premultiplied());
    EXPECT_EQ(p.pixel(45, 25), blue.premultiplied());  // the dot's shadow, 20 px right
    EXPECT_EQ(alpha_at(p, 45, 45), 0);                  // not the container's rectangle
}

TEST(Content, RecolorReplacesTextAndIconColours) {
    TextStyle style;
    Content text = Content::text("x", style).recolor(blue);
    EXPECT_EQ(text.text_style()->color, blue);
    Content spans = Content::spans("x", {}, style).recolor(blue);
    EXPECT_EQ(spans.text_style()->color, blue);
    Content icon = Content::icon(nullptr, 12, red).recolor(blue);
    EXPECT_EQ(std::get<Content::IconContent>(icon.value).color, blue);
    // Recolouring must not turn an empty node into one that paints.
    Content none = Content::none().recolor(blue);
    EXPECT_TRUE(none.is_none());
    Content box = Content::box(BoxContent{Fill{Fill::None{}}, 0, std::nullopt}).recolor(blue);
    // A box without a fill does take the colour, unlike empty content.
    EXPECT_EQ(box.color(), blue);
    Content gradient =
        Content::box(BoxContent{Fill{Fill::Linear{90, {{red, 0}, {blue, 1}}}}, 0, std::nullopt}).recolor(green);
    // A gradient has no single colour to report, and recolouring does not flatten it into a solid
    // fill.
    EXPECT_FALSE(gradient.color());
}

// An icon that records where it was asked to draw.
struct Probe : Icon {
    // These are mutable because paint is const. The -1 values mark a probe that was never drawn,
    // since no position expected below is negative.
    mutable float x = -1, y = -1, size = -1;
    std::string_view name() const override { return "probe"; }
    void paint(Canvas& canvas, float px, float py, float s, Color c) const override {
        x = px, y = py, size = s;
        canvas.fill_rect(px, py, s, s, c);
    }
};

TEST(Content, IconsAreCentredVerticallyAndBoxesGrowByTheOutset) {
    auto probe = std::make_shared<Probe>();
    Canvas canvas = blank(40, 40);
    // The icon keeps the left edge, x = 5, and is centred in the height: 5 + (20 - 10) / 2 = 10.
    scene::draw::draw_content(canvas, shared_fonts(), Content::icon(probe, 10, red), {5, 5, 30, 20});
    EXPECT_EQ(probe->x, 5);
    EXPECT_EQ(probe->y, 10);
    EXPECT_EQ(probe->size, 10);

    Canvas grown = blank(40, 40);
    // An outset of 3 turns 10..30 into 7..33, so pixels 7 and 32 are filled and 6 is not.
    scene::draw::draw_content_outset(grown, shared_fonts(), solid(red), {10, 10, 20, 20}, 3);
    EXPECT_EQ(alpha_at(grown.pixmap(), 7, 7), 255);
    EXPECT_EQ(alpha_at(grown.pixmap(), 32, 32), 255);
    EXPECT_EQ(alpha_at(grown.pixmap(), 6, 6), 0);
    Canvas rounded = blank(40, 40);
    // The radius grows along with the box, 4 + 3 = 7, which keeps the outline parallel to the
    // original and leaves the corner pixel empty.
    scene::draw::draw_content_outset(rounded, shared_fonts(), solid(red, 4), {10, 10, 20, 20}, 3);
    EXPECT_EQ(alpha_at(rounded.pixmap(), 7, 7), 0);  // radius 7 now
}

TEST(Content, TextsAreDrawnShortenedOrWrappedToTheirRectangle) {
    Fonts& fonts = shared_fonts();
    TextStyle style;
    style.size = style.point_size = 14;
    style.line_height = 18;
    const std::string text = "a rather long line of text";
    const float full = fonts.measure(text, style).width;
    // Draws the content on a canvas wider than the rectangle, so that overflow is visible, and
    // returns the rightmost column and the lowest row holding any ink. The two may come from
    // different pixels.
    auto right_edge = [&](const Content& c, Rect r) {
        Canvas canvas = blank(400, 100);
        scene::draw::draw_content(canvas, fonts, c, r);
        std::uint32_t last = 0, bottom = 0;
        for (std::uint32_t y = 0; y < 100; ++y)
            for (std::uint32_t x = 0; x < 400; ++x)
                if (alpha_at(canvas.pixmap(), x, y)) last = std::max(last, x), bottom = std::max(bottom, y);
        return std::pair{last, bottom};
    };
    const Rect narrow{0, 0, full / 2, 100};
    auto [plain_x, plain_y] = right_edge(Content::text(text, style), narrow);
    EXPECT_GT(float(plain_x), full / 2);  // drawn whole
    style.ellipsize = true;
    auto [short_x, short_y] = right_edge(Content::text(text, style), narrow);
    // The extra pixel allows for a soft glyph edge at the limit.
    EXPECT_LE(float(short_x), full / 2 + 1);
    style.ellipsize = false;
    style.wrap = true;
    auto [wrap_x, wrap_y] = right_edge(Content::text(text, style), narrow);
    EXPECT_LE(float(wrap_x), full / 2 + 1);
    // A line is 18 px high, so ink below row 20 has to come from a second line.
    EXPECT_GT(wrap_y, 20u);  // more than one line
}

}  // namespace
}  // namespace tessaline
