// The tree's own rules: which children it refuses, how deep it may nest, ids
// of other trees, dirty marks; and random trees that lay out without fault.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "support.hpp"

namespace tessaline::layout::testing {
namespace {

TEST(LayoutTree, RefusesChildrenItCannotTake) {
    Tree tree;
    NodeId a = tree.new_leaf({}).value();
    auto twice = tree.new_with_children({}, {a, a});
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error(), LayoutError::DuplicateChild);
    std::vector<NodeId> many;
    for (int i = 0; i < 40; ++i) many.push_back(tree.new_leaf({}).value());
    // The repeat sits far from its first occurrence, at index 40 against index 7, so comparing
    // neighbours would miss it. The pair above covers the shortest list that can hold a duplicate.
    many.push_back(many[7]);
    auto long_twice = tree.new_with_children({}, many);
    ASSERT_FALSE(long_twice.ok());
    EXPECT_EQ(long_twice.error(), LayoutError::DuplicateChild);
    // Succeeds only if the refused {a, a} call left a without a parent.
    NodeId p = tree.new_with_children({}, {a}).value();
    auto again = tree.new_with_children({}, {a});
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), LayoutError::ChildHasParent);
    // The refused second adoption must leave the first parent in place.
    EXPECT_EQ(tree.parent(a), p);
    EXPECT_EQ(describe(LayoutError::ChildHasParent), "child already has a parent");

    Tree other;
    // This is the first node of its tree, just as a was in the other one, so a bare position could
    // not tell the two ids apart.
    NodeId foreign = other.new_leaf({}).value();
    EXPECT_FALSE(tree.contains(foreign));
    auto stranger = tree.new_with_children({}, {foreign});
    ASSERT_FALSE(stranger.ok());
    EXPECT_EQ(stranger.error(), LayoutError::UnknownNode);
    EXPECT_FALSE(tree.compute_layout(foreign, max_content()).ok());
    // One leaf, the 40 of the loop and p make 42: none of the refused calls may leave a node
    // behind.
    EXPECT_EQ(tree.size(), 42u);
}

TEST(LayoutTree, NestingIsCapped) {
    Tree tree;
    NodeId at = tree.new_leaf({}).value();
    // The leaf is level 1, so the loop ends with a chain of exactly max_depth levels, each of them
    // accepted. One more parent has to fail.
    for (std::uint32_t level = 2; level <= max_depth; ++level) at = tree.new_with_children({}, {at}).value();
    auto deeper = tree.new_with_children({}, {at});
    ASSERT_FALSE(deeper.ok());
    EXPECT_EQ(deeper.error(), LayoutError::TooDeep);
    // The deepest tree that can be built must also be one that layout can walk.
    EXPECT_TRUE(tree.compute_layout(at, max_content()).ok());
}

TEST(LayoutTree, NodeCountIsCapped) {
    Tree tree;
    // Fills the tree to exactly max_nodes, so the limit itself is allowed and the next leaf is the
    // first refused. ASSERT stops at the first failure instead of reporting every later one.
    for (std::uint32_t i = 0; i < max_nodes; ++i) ASSERT_TRUE(tree.new_leaf({}).ok());
    auto more = tree.new_leaf({});
    ASSERT_FALSE(more.ok());
    EXPECT_EQ(more.error(), LayoutError::TooManyNodes);
}

TEST(LayoutTree, RestylingMarksAncestorsForLayout) {
    Tree tree;
    NodeId leaf_id = tree.new_leaf({}).value();
    NodeId mid = tree.new_with_children({}, {leaf_id}).value();
    NodeId root = tree.new_with_children({}, {mid}).value();
    // This layout clears the marks left by building the tree. Without it the dirty checks below
    // could pass even if set_style() marked nothing.
    ASSERT_TRUE(tree.compute_layout(root, max_content()).ok());
    EXPECT_FALSE(tree.dirty(root));
    Style s;
    s.size = {px(7), px(3)};
    tree.set_style(leaf_id, s);
    EXPECT_TRUE(tree.dirty(leaf_id));
    EXPECT_TRUE(tree.dirty(mid));
    EXPECT_TRUE(tree.dirty(root));
    ASSERT_TRUE(tree.compute_layout(root, max_content()).ok());
    // Neither mid nor root has a size of its own, so the leaf's 7 x 3 must travel up through both.
    // A stale result kept for either would show here.
    EXPECT_EQ(tree.layout(root).size, (Size<float>{7, 3}));
}

TEST(LayoutTree, NonFiniteLengthsAreHarmless) {
    Tree tree;
    Style s;
    s.size = {px(NAN), px(INFINITY)};
    s.margin = margins(NAN, -INFINITY, 1e30f, 0);
    s.padding = sides(-5, NAN, 3, 2);
    s.flex_grow = NAN;
    NodeId child = tree.new_leaf(s).value();
    Style p;
    p.size.width = px(100);
    NodeId root = tree.new_with_children(p, {child}).value();
    ASSERT_TRUE(tree.compute_layout(root, max_content()).ok());
    const Layout& l = tree.layout(child);
    for (float v : {l.location.x, l.location.y, l.size.width, l.size.height}) EXPECT_TRUE(std::isfinite(v)) << v;
    // The left padding of 2 is all that remains: the NaN on the right counts as 0, and the NaN
    // flex_grow takes no share of the parent's 100.
    EXPECT_EQ(l.size.width, 2);  // padding only: the width became auto
}

// Random trees of every style the engine knows: layout finishes, every
// rectangle is finite, and widths and heights are never negative.
TEST(LayoutFuzz, RandomTreesLayOutWithoutFault) {
    // The fixed seed lets a failing round be run again. All draws share this generator, so adding
    // or removing one changes every tree after it.
    std::mt19937 rng(20251228);
    // Gives 0 to n - 1; n must be positive, as it is the divisor.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto length = [&]() -> float {
        switch (pick(6)) {
            case 0: return 0;
            case 1: return -static_cast<float>(pick(50));
            case 2: return 1e9f;
            case 3: return NAN;
            // Cases 4 and 5 land here: 0 to 99.5 in steps of a half, so fractions reach the layout
            // too.
            default: return static_cast<float>(pick(200)) / 2;
        }
    };
    auto dim = [&] { return pick(3) == 0 ? Dimension::auto_() : px(length()); };
    auto random_style = [&] {
        Style s;
        // None takes 1 in 8, Grid a third of the rest (7 in 24) and Flex the remaining 14 in 24.
        s.display = pick(8) == 0 ? Display::None : pick(3) == 0 ? Display::Grid : Display::Flex;
        // A cast from pick(n) reaches the values 0 to n - 1 and no others. An enumerator added
        // beyond them stays untested until its n is raised; the same goes for the casts below.
        s.position = static_cast<Position>(pick(4));
        s.flex_direction = static_cast<FlexDirection>(pick(2));
        s.flex_wrap = static_cast<FlexWrap>(pick(2));
        s.flex_grow = pick(2) ? 0 : length();
        s.flex_shrink = pick(2) ? 1 : length();
        if (pick(3) == 0) s.flex_basis = dim();
        if (pick(2)) s.size = {dim(), dim()};
        if (pick(3) == 0) s.min_size = {dim(), dim()};
        if (pick(3) == 0) s.max_size = {dim(), dim()};
        if (pick(2)) s.margin = {dim(), dim(), dim(), dim()};
        if (pick(2)) s.padding = sides(length(), length(), length(), length());
        if (pick(3) == 0) s.border = sides(length(), length(), length(), length());
        if (pick(2)) s.inset = {dim(), dim(), dim(), dim()};
        s.gap = {pick(2) ? 0 : length(), pick(2) ? 0 : length()};
        s.align_items = static_cast<Align>(pick(5));
        s.align_self = static_cast<Align>(pick(5));
        s.justify_items = static_cast<Align>(pick(5));
        s.justify_self = static_cast<Align>(pick(5));
        s.justify_content = static_cast<Distribute>(pick(8));
        s.align_content = static_cast<Distribute>(pick(8));
        auto track = [&] {
            switch (pick(4)) {
                case 0: return Track::minmax_auto();
                case 1: return Track::length(length());
                case 2: return Track::fr(static_cast<float>(pick(3)));
                default: return Track::minmax(dim(), static_cast<Track::Max>(pick(3)), length());
            }
        };
        // The count is drawn once, in the loop's initialiser, giving 0 to 3 tracks; an empty
        // template is a case worth covering.
        for (int i = pick(4); i > 0; --i) s.grid_template_columns.push_back(track());
        for (int i = pick(3); i > 0; --i) s.grid_template_rows.push_back(track());
        for (int i = pick(2); i > 0; --i) s.grid_auto_rows.push_back(track());
        auto line = [&] {
            switch (pick(4)) {
                case 0: return GridLine::auto_();
                case 1: return GridLine::at(-1 - pick(3));
                // Both values fit in 32 signed bits, but the distance between them, 4000000000,
                // does not, so line arithmetic and track counts meet their extremes.
                case 2: return GridLine::at(pick(2) ? 2000000000 : -2000000000);
                default: return GridLine::at(1 + pick(4));
            }
        };
        s.grid_row = {line(), line()};
        s.grid_column = {line(), line()};
        return s;
    };
    // A std::function, because the lambda has to call itself by name. Depth drops by one per level
    // and no children are made at 0, which ends the recursion.
    std::function<Shape(int)> random_shape = [&](int depth) {
        Shape s;
        s.style = random_style();
        int kids = depth <= 0 ? 0 : pick(5);
        for (int i = 0; i < kids; ++i) s.children.push_back(random_shape(depth - 1));
        if (kids == 0) {
            // pick(12) may give 0, which makes a leaf with neither content nor words; build_into()
            // does not flag such a node as having context.
            if (pick(2)) s.content = Size<float>{length(), length()};
            else s.words = pick(12);
        }
        return s;
    };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Declared before b and alive for the whole round, since b keeps pointers into it. A depth
        // of 1 to 6 allows at most 7 levels, counting the root.
        Shape root = random_shape(1 + pick(6));
        Built b;
        // Half the rounds leave both axes unbounded; the others give a width that may be negative,
        // huge or NaN, with a min-content height.
        Size<AvailableSpace> room = pick(2) ? max_content()
                                            : Size<AvailableSpace>{AvailableSpace::definite(length()), AvailableSpace::min_content()};
        std::vector<Rect> got = run(b, root, room);
        // Also catches a failed layout, for which run() returns no rectangles.
        ASSERT_EQ(got.size(), b.order.size());
        for (const Rect& r : got) {
            // Tested apart from the sign because infinity would pass the >= 0 checks. Positions
            // may be negative, so x and y have no lower bound.
            ASSERT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h));
            ASSERT_GE(r.w, 0);
            ASSERT_GE(r.h, 0);
        }
    }
}

}  // namespace
}  // namespace tessaline::layout::testing
