// Scenes: nodes and their visual records, the setters' rules, text measured
// during layout (with a fake measurer that counts calls, and once with the
// real text system), baseline groups, and offsets between nodes.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tessaline/scene/scene.hpp"

namespace tessaline {
namespace {

using layout::Dimension;
using layout::GridLine;
using layout::Style;

// Texts measure 10 px per byte and one line_height per line; the baseline is
// the style's size rounded down; a wrap width breaks after as many bytes as
// fit (at least one).
struct FakeText {
    // One entry per measurement, with the wrap width offered. Tests pass the measurer through
    // std::ref so that the entries land in their own object and not in a copy.
    std::vector<std::pair<std::string, std::optional<float>>> calls;
    // Baselines by exact text, for tests that need a value other than the rounded size.
    std::map<std::string, float> baselines;
    TextSize operator()(std::string_view text, const TextStyle& style, std::optional<float> wrap) {
        calls.push_back({std::string(text), wrap});
        float w = 10.0f * static_cast<float>(text.size());
        float lines = 1;
        // A width offered to a text that does not wrap is recorded but has no effect on the
        // result.
        if (wrap && style.wrap) {
            // At a width of 35, floor(3.5) = 3 bytes fit, so 8 bytes take ceil(8 / 3) = 3 lines
            // and measure 30 wide. The lower bound of 1 avoids a division by zero for widths under
            // 10, and the one on the line count gives an empty text the height of one line.
            float per_line = std::max(1.0f, std::floor(*wrap / 10.0f));
            lines = std::max(1.0f, std::ceil(static_cast<float>(text.size()) / per_line));
            w = std::min(w, per_line * 10.0f);
        }
        auto b = baselines.find(std::string(text));
        return {w, style.line_height * lines, b != baselines.end() ? b->second : std::floor(style.size)};
    }
};

// Sets size and point_size to the same value and leaves wrapping as the style has it, so a test
// that wants wrapping must turn it on itself.
TextStyle text_style(float size = 16, float line_height = 20) {
    TextStyle s;
    s.size = size;
    s.point_size = size;
    s.line_height = line_height;
    return s;
}

// A style whose children sit at the start of the cross axis at their own height, so that any
// further offset in a row comes from padding, margins or a baseline group.
Style row_start() {
    Style s;
    s.align_items = layout::Align::Start;
    return s;
}

TEST(Scene, SettersClampAndIgnoreUnknownIds) {
    Scene scene;
    NodeId n = scene.add_node({}, Content::none(), {}).value();
    struct Row {
        float given, stored;
    };
    // NaN needs its own row because every comparison with it is false, so an ordinary clamp would
    // let it through. Here it must be stored as 0.
    for (Row r : std::vector<Row>{{-0.5f, 0}, {2, 1}, {0.4f, 0.4f}, {NAN, 0}}) {
        scene.set_opacity(n, r.given);
        EXPECT_EQ(scene.visual(n)->opacity, r.stored) << r.given;
    }
    // A negative radius is raised to 0 but the clip stays on: a radius of 0 means a square clip,
    // not no clip.
    scene.set_clip(n, -3);
    ASSERT_TRUE(scene.visual(n)->clip);
    EXPECT_EQ(*scene.visual(n)->clip, 0);
    scene.set_clip(n, 6);
    EXPECT_EQ(*scene.visual(n)->clip, 6);

    // A transform that changes nothing is stored as none. Opacity alone is enough to make it
    // count, as the next call shows.
    scene.set_transform(n, NodeTransform{0, 0, 0, 1, 1});
    EXPECT_FALSE(scene.visual(n)->transform);
    scene.set_transform(n, NodeTransform{0, 0, 0, 1, 0.5f});
    ASSERT_TRUE(scene.visual(n)->transform);
    EXPECT_EQ(scene.visual(n)->transform->opacity, 0.5f);
    scene.set_transform(n, std::nullopt);
    EXPECT_FALSE(scene.visual(n)->transform);

    scene.set_transition(n, "highlight", Duration::from_millis(100), Easing::named(Easing::Kind::EaseOut));
    ASSERT_TRUE(scene.visual(n)->transition);
    EXPECT_EQ(scene.visual(n)->transition->key, "highlight");
    // Durations hold seconds and nanoseconds, so 100 ms is 0 s and 100,000,000 ns.
    EXPECT_EQ(scene.visual(n)->transition->duration, (Duration{0, 100'000'000}));

    // Both nodes are the first in their scene. An id that were a bare index would match n here, so
    // the null result shows that ids of different scenes are told apart.
    Scene other;
    NodeId foreign = other.add_node({}, Content::none(), {}).value();
    EXPECT_EQ(scene.visual(foreign), nullptr);
    scene.set_opacity(foreign, 0.1f);
    scene.set_shadows(foreign, {Shadow{}});
    // The refused setters must not reach the scene that owns the id either.
    EXPECT_EQ(other.visual(foreign)->opacity, 1);
    EXPECT_TRUE(other.visual(foreign)->shadows.empty());
    // Calls that return a result report the unknown id as an error, where the plain setters above
    // ignore it silently.
    EXPECT_FALSE(scene.restyle_node(foreign, {}, {}, true).ok());
    EXPECT_FALSE(scene.offset_to_ancestor(foreign, n).ok());
}

TEST(Scene, RefusedNodesGiveTheLayoutError) {
    Scene scene;
    NodeId child = scene.add_node({}, Content::none(), {}).value();
    // This takes the child, since a node can have one parent at most.
    ASSERT_TRUE(scene.add_node({}, Content::none(), {child}).ok());
    auto again = scene.add_node({}, Content::text("x", text_style()), {child});
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().describe(), "layout failed: child already has a parent");
    // The refused node must leave nothing behind: the tree holds the child and its first parent.
    EXPECT_EQ(scene.tree().size(), 2u);
}

TEST(Scene, GroupsNeedTwoMembers) {
    Scene scene;
    NodeId a = scene.add_node({}, Content::none(), {}).value();
    NodeId b = scene.add_node({}, Content::none(), {}).value();
    // A single member has nothing to be aligned with, so the call is dropped without an error.
    scene.add_node_group({a});
    EXPECT_TRUE(scene.groups().empty());
    scene.add_node_group({a, b});
    ASSERT_EQ(scene.groups().size(), 1u);
}

TEST(Scene, StaticPositioningIsLaidOutAsRelative) {
    Scene scene;
    Style s;
    s.position = layout::Position::Static;
    s.size = {Dimension::length(5), Dimension::length(5)};
    s.inset.left = Dimension::length(3);
    NodeId n = scene.add_node(s, Content::none(), {}).value();
    NodeId root = scene.add_node({}, Content::none(), {n}).value();
    // The style is changed when the node is added. As a relative node it obeys its left inset,
    // which is why it ends up at x = 3.
    EXPECT_EQ(scene.tree().style(n).position, layout::Position::Relative);
    FakeText fake;
    ASSERT_TRUE(scene.compute_layout(root, std::ref(fake)).ok());
    EXPECT_EQ(scene.offset_to_ancestor(n, root)->x, 3);
}

TEST(Scene, UnwrappedTextIsMeasuredOncePerLayout) {
    Scene scene;
    NodeId a = scene.add_node({}, Content::text("hello", text_style()), {}).value();
    NodeId b = scene.add_node({}, Content::spans("中文", {TextSpan{0, 3, {}}}, text_style()), {}).value();
    // Growing makes the layout settle this item's size in more than one step, which would show up
    // as extra calls if measurements were not kept.
    Style grow;
    grow.flex_grow = 1;
    NodeId c = scene.add_node(grow, Content::text("x", text_style()), {}).value();
    Style root_style;
    // The root is narrower than its texts, 50 against 50 + 60 + 10 = 120, so shrinking is in play
    // too. Unwrapped text must hold its measured width all the same, as the 60 below shows.
    root_style.size.width = Dimension::length(50);
    NodeId root = scene.add_node(root_style, Content::none(), {a, b, c}).value();
    FakeText fake;
    auto size = scene.compute_layout(root, std::ref(fake));
    ASSERT_TRUE(size.ok());
    EXPECT_EQ(size->width, 50);
    EXPECT_EQ(size->height, 20);
    // One call for each of the three texts, spans included.
    EXPECT_EQ(fake.calls.size(), 3u);
    for (auto& [text, wrap] : fake.calls) EXPECT_FALSE(wrap) << text;
    EXPECT_EQ(scene.offset_to_ancestor(b, root)->width, 60);  // "中文" is six bytes
    // No baseline group is set, so nothing calls for a second pass.
    EXPECT_EQ(scene.layout_passes(), 1);
}

TEST(Scene, WrappingTextIsMeasuredAtTheWidthsOffered) {
    Scene scene;
    TextStyle wrap = text_style(16, 20);
    wrap.wrap = true;
    NodeId t = scene.add_node({}, Content::text("abcdefgh", wrap), {}).value();
    Style column;
    column.flex_direction = layout::FlexDirection::Column;
    column.size.width = Dimension::length(35);
    NodeId root = scene.add_node(column, Content::none(), {t}).value();
    FakeText fake;
    auto size = scene.compute_layout(root, std::ref(fake));
    ASSERT_TRUE(size.ok());
    EXPECT_EQ(size->height, 60);  // three bytes a line
    // The layout may try other widths as well, so the test asks just that the container's 35 is
    // among them.
    bool at_35 = false;
    for (auto& [text, w] : fake.calls) at_35 |= w && *w == 35;
    EXPECT_TRUE(at_35);
    Rect r = scene.offset_to_ancestor(t, root).value();
    // The text box is stretched to the column's 35 although its longest line measures 30, while
    // the height of 60 comes from the three lines.
    EXPECT_EQ(r.width, 35);
    EXPECT_EQ(r.height, 60);
}

// A text of `baseline` inside a box with a top margin, so that the positions
// to align differ by (margin + baseline).
NodeId cell(Scene& scene, std::string text, float margin_top) {
    Style s;
    s.margin.top = Dimension::length(margin_top);
    NodeId leaf = scene.add_node({}, Content::text(std::move(text), text_style()), {}).value();
    Style frame = row_start();
    frame.margin.top = Dimension::length(margin_top);
    return scene.add_node(frame, Content::none(), {leaf}).value();
}

TEST(Scene, BaselineGroupsMoveTheHigherMembersDown) {
    struct Row {
        std::string name;
        float first_baseline, second_baseline;
        float first_top_after, second_top_after;
        int passes;
    };
    // The member with the smaller baseline moves down by the rounded difference. 12.4 - 10 = 2.4
    // moves the first by 2, and 13 - 10 moves the second by 3. A difference of 0.4 rounds to 0, so
    // nothing moves and the second pass is saved.
    for (const Row& r : std::vector<Row>{{"rounds_up", 10, 12.4f, 2, 0, 2},
                                         {"below_a_half", 10, 10.4f, 0, 0, 1},
                                         {"second_higher", 13, 10, 0, 3, 2}}) {
        SCOPED_TRACE(r.name);
        Scene scene;
        // Both margins are 0, so the baselines given to the measurer are the whole difference
        // between the cells.
        NodeId a = cell(scene, "a", 0);
        NodeId b = cell(scene, "b", 0);
        NodeId root = scene.add_node(row_start(), Content::none(), {a, b}).value();
        scene.add_node_group({a, b});
        FakeText fake;
        // The texts "a" and "b" serve as keys, so the two cells need different texts to get
        // different baselines.
        fake.baselines = {{"a", r.first_baseline}, {"b", r.second_baseline}};
        ASSERT_TRUE(scene.compute_layout(root, std::ref(fake)).ok());
        EXPECT_EQ(scene.offset_to_ancestor(a, root)->y, r.first_top_after);
        EXPECT_EQ(scene.offset_to_ancestor(b, root)->y, r.second_top_after);
        EXPECT_EQ(scene.layout_passes(), r.passes);
    }
}

TEST(Scene, BaselinesComeFromTextInFlow) {
    Scene scene;
    FakeText fake;
    fake.baselines = {{"abs", 1}, {"fixed", 14}, {"plain", 9}};
    // A member with no text anywhere below it takes no part.
    Style empty_style;
    // The height of 30 is more than any baseline here. If the empty box counted with its bottom
    // edge, the other members would be pushed down.
    empty_style.size = {Dimension::length(5), Dimension::length(30)};
    NodeId empty = scene.add_node(empty_style, Content::none(), {}).value();
    // An absolute child lends no baseline; a fixed one does.
    Style abs;
    abs.position = layout::Position::Absolute;
    // Its baseline of 1 is a trap. If the holder used it, the holder would have to move down by 9
    // - 1 = 8 and the plain text would stay at 0.
    NodeId abs_text = scene.add_node(abs, Content::text("abs", text_style()), {}).value();
    Style fixed;
    fixed.position = layout::Position::Fixed;
    NodeId fixed_text = scene.add_node(fixed, Content::text("fixed", text_style()), {}).value();
    NodeId holder = scene.add_node(row_start(), Content::none(), {abs_text, fixed_text}).value();
    NodeId plain = scene.add_node({}, Content::text("plain", text_style()), {}).value();
    NodeId root = scene.add_node(row_start(), Content::none(), {empty, holder, plain}).value();
    // The holder contributes 14 through its fixed child, so the plain text, at 9, is the one that
    // has to move.
    scene.add_node_group({empty, holder, plain});
    ASSERT_TRUE(scene.compute_layout(root, std::ref(fake)).ok());
    EXPECT_EQ(scene.offset_to_ancestor(empty, root)->y, 0);
    EXPECT_EQ(scene.offset_to_ancestor(holder, root)->y, 0);
    EXPECT_EQ(scene.offset_to_ancestor(plain, root)->y, 5);  // 14 - 9
}

TEST(Scene, OffsetsSumTheAncestorsBelowTheOneAsked) {
    Scene scene;
    Style padded = row_start();
    // The order is left, right, top, bottom, so each padded level shifts its child by 3 across and
    // 4 down.
    padded.padding = {3, 0, 4, 0};
    Style sized;
    sized.size = {Dimension::length(10), Dimension::length(6)};
    NodeId leaf = scene.add_node(sized, Content::none(), {}).value();
    NodeId inner = scene.add_node(padded, Content::none(), {leaf}).value();
    NodeId outer = scene.add_node(padded, Content::none(), {inner}).value();
    NodeId root = scene.add_node(padded, Content::none(), {outer}).value();
    FakeText fake;
    ASSERT_TRUE(scene.compute_layout(root, std::ref(fake)).ok());
    // Three levels lie between the leaf and the root: 3 * 3 = 9 and 3 * 4 = 12. The width and
    // height are the leaf's own.
    Rect r = scene.offset_to_ancestor(leaf, root).value();
    EXPECT_EQ(r.x, 9);
    EXPECT_EQ(r.y, 12);
    EXPECT_EQ(r.width, 10);
    EXPECT_EQ(r.height, 6);
    EXPECT_EQ(scene.offset_to_ancestor(leaf, outer)->x, 6);
    EXPECT_EQ(scene.offset_to_ancestor(leaf, inner)->x, 3);
    // This measures from the leaf's parent, one level fewer: 2 * 3 = 6.
    EXPECT_EQ(scene.parent_offset_to_ancestor(leaf, root)->x, 6);
    // The parent is the ancestor asked about, which gives zero and not an error.
    EXPECT_EQ(scene.parent_offset_to_ancestor(leaf, inner)->x, 0);
}

TEST(Scene, RestylingPlacesAndStretchesGridCells) {
    Scene scene;
    NodeId highlight = scene.add_node({}, Content::none(), {}).value();
    NodeId label = scene.add_node({}, Content::text("1", text_style(11, 14)), {}).value();
    NodeId word = scene.add_node({}, Content::text("word", text_style()), {}).value();
    Style grid;
    grid.display = layout::Display::Grid;
    grid.grid_template_columns = {layout::Track::minmax_auto(), layout::Track::minmax_auto(),
                                  layout::Track::fr(1)};
    // Rows are at least 27 high and grow with taller content. The tallest text is 20, so the
    // minimum decides.
    grid.grid_auto_rows = {layout::Track::minmax(Dimension::length(27), layout::Track::Max::Auto, 0)};
    grid.align_items = grid.justify_items = layout::Align::Start;
    grid.align_content = grid.justify_content = layout::Distribute::Start;
    NodeId table = scene.add_node(grid, Content::none(), {highlight, label, word}).value();
    // The row placement comes first, then the column. The end line -1 is the last line of the
    // template, so the highlight runs under all three columns and shares its cells with the texts.
    // The final flag stretches it on both axes.
    ASSERT_TRUE(scene.restyle_node(highlight, {GridLine::at(1), GridLine::auto_()}, {GridLine::at(1), GridLine::at(-1)}, true).ok());
    ASSERT_TRUE(scene.restyle_node(label, {GridLine::at(1), GridLine::auto_()}, {GridLine::at(1), GridLine::auto_()}, false).ok());
    ASSERT_TRUE(scene.restyle_node(word, {GridLine::at(1), GridLine::auto_()}, {GridLine::at(2), GridLine::auto_()}, false).ok());
    EXPECT_EQ(scene.tree().style(highlight).align_self, layout::Align::Stretch);
    EXPECT_EQ(scene.tree().style(highlight).justify_self, layout::Align::Stretch);
    // Without the flag the cell keeps Auto and follows the table's start alignment.
    EXPECT_EQ(scene.tree().style(label).align_self, layout::Align::Auto);
    FakeText fake;
    auto size = scene.compute_layout(table, std::ref(fake));
    ASSERT_TRUE(size.ok());
    // The columns take 10 for "1" and 40 for "word", and the fractional one gets nothing because
    // the table has no width to share out.
    EXPECT_EQ(size->width, 50);
    EXPECT_EQ(size->height, 27);
    EXPECT_EQ(scene.offset_to_ancestor(highlight, table)->width, 50);
    EXPECT_EQ(scene.offset_to_ancestor(highlight, table)->height, 27);
    EXPECT_EQ(scene.offset_to_ancestor(word, table)->x, 10);
    // The label keeps its line height of 14 inside the 27 px row, while the stretched highlight
    // fills it.
    EXPECT_EQ(scene.offset_to_ancestor(label, table)->height, 14);
}

TEST(Scene, MovingNodeDropsShadowsCastByContentlessAncestors) {
    Scene scene;
    NodeId leaf = scene.add_node({}, Content::text("x", text_style()), {}).value();
    BoxContent box;
    box.fill.value = Fill::Solid{Color::rgba(1, 2, 3)};
    NodeId boxed = scene.add_node({}, Content::box(box), {leaf}).value();
    NodeId plain = scene.add_node({}, Content::none(), {boxed}).value();
    NodeId other = scene.add_node({}, Content::none(), {}).value();
    scene.add_node({}, Content::none(), {plain, other}).value();
    // Masks are put in by hand, keyed by node, so the test can see which ones are dropped without
    // painting anything.
    for (NodeId n : {boxed, plain, other}) scene.shadow_cache.emplace(ImageKey{0, 0, n.value}, shadow::ShadowMask{});
    // A node without content casts the shadow of its children, so the mask of plain is out of date
    // once the leaf moves. The mask of boxed follows its own rectangle and stays valid, and other
    // is not an ancestor of the leaf.
    scene.set_transition_state(leaf, TransitionState{});
    EXPECT_TRUE(scene.visual(leaf)->transition_state);
    EXPECT_EQ(scene.shadow_cache.size(), 2u);
    EXPECT_TRUE(scene.shadow_cache.count(ImageKey{0, 0, boxed.value}));
    EXPECT_TRUE(scene.shadow_cache.count(ImageKey{0, 0, other.value}));
    // Dropping masks must leave the content of the ancestors untouched.
    EXPECT_EQ(scene.visual(boxed)->content.color(), Color::rgba(1, 2, 3));
    EXPECT_FALSE(scene.visual(plain)->content.color());
}

}  // namespace
}  // namespace tessaline
