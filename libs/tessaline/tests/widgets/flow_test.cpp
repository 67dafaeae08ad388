// Text-field flow: the nodes and items made for texts, carets, selections,
// composition text, masking and placeholders, and where layout puts them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.hpp"
#include "tessaline/widgets/text_field/flow.hpp"

namespace tessaline::text_field::flow {
namespace {

using layout::Dimension;
using tessaline::testing::describe;

// The starting point for the tests here: an unfocused, wrapping field without caret position,
// selection range, composition or placeholder. Tests change the returned copy, so anything a test
// does not mention has the value given here.
FlowInput field(std::string text) {
    FlowInput in;
    in.text = std::move(text);
    in.selection = Content::box(BoxContent{Fill{Fill::Solid{Color::rgba(0, 120, 215, 255)}}, 0, std::nullopt});
    in.style.size = in.style.point_size = 16;
    in.style.line_height = 20;
    // Copied after the sizes are set and before the colour changes, so a placeholder is measured
    // like the text and differs only in being grey.
    in.placeholder_style = in.style;
    in.placeholder_style.color = Color::rgba(128, 128, 128, 255);
    in.caret_size = {2, 18};
    in.caret_color = Color::rgba(0, 0, 0, 255);
    in.wrap = true;
    return in;
}

// Turns an item into a short string the tables can compare. A run shows its text and its stops,
// the offsets in the field's text between its characters: 'ab' starting at byte 3 reads
// run'ab'@3,4,5. A line shows its start and end offsets.
std::string describe_item(const Scene& scene, const FlowItem& item) {
    if (const auto* run = std::get_if<FlowItem::Run>(&item.value)) {
        std::string out = "run" + describe(scene, run->node) + "@";
        for (std::size_t i = 0; i < run->stops.size(); ++i) out += (i ? "," : "") + std::to_string(run->stops[i]);
        return out;
    }
    if (const auto* caret = std::get_if<FlowItem::Caret>(&item.value)) return describe(scene, caret->node);
    // Reached only when the item is neither a run nor a caret; std::get throws if it is not a line
    // either.
    const auto& line = std::get<FlowItem::Line>(item.value);
    return "line" + std::to_string(line.start) + "-" + std::to_string(line.end);
}

// Holds strings and a flag but no node ids, so it stays usable after the scene it describes is
// gone.
struct Built {
    std::vector<std::string> lines;
    std::vector<std::string> items;
    bool has_caret = false;
};

// Builds the flow in a scene of its own and describes it while that scene is alive. A failed build
// is reported here and gives an empty result, so the caller's comparisons still run.
Built build_and_describe(const FlowInput& in) {
    Scene scene;
    auto flow = build(scene, in);
    EXPECT_TRUE(flow.ok());
    Built out;
    if (!flow) return out;
    for (NodeId line : flow->lines) {
        out.lines.push_back(describe(scene, line));
        EXPECT_FALSE(scene.tree().parent(line)) << "lines are the caller's to place";
    }
    for (const FlowItem& item : flow->items) out.items.push_back(describe_item(scene, item));
    out.has_caret = flow->caret.has_value();
    if (flow->caret) {
        // The flow names its caret twice, as a node id and as an item. Exactly one item must carry
        // that same node.
        const auto caret_items = std::count_if(flow->items.begin(), flow->items.end(), [&](const FlowItem& i) {
            const auto* c = std::get_if<FlowItem::Caret>(&i.value);
            return c && c->node == *flow->caret;
        });
        EXPECT_EQ(caret_items, 1);
    }
    return out;
}

// In the expected strings a line is node(...) with its children in order: quoted text is a run,
// _'...' a composition run, box(...) a highlight around its run. A bare node has no children at
// all, which differs from node(''), a line holding an empty run.
TEST(TextFieldFlow, NodesAndItemsForFieldStates) {
    struct Case {
        const char* name;
        FlowInput input;
        std::vector<std::string> lines;
        std::vector<std::string> items;
        bool caret;
    };
    // Takes the input by value and returns it, so a case can be altered inside the table's
    // initializer without touching another case.
    auto with = [](FlowInput in, auto change) {
        change(in);
        return in;
    };
    auto focused_at = [&](std::string text, std::uint64_t caret, bool wrap = true) {
        return with(field(std::move(text)), [&](FlowInput& in) {
            in.focused = true;
            in.caret = caret;
            in.wrap = wrap;
        });
    };
    // The caret offset 0 is only a filler: with a non-empty selection in a focused field, the
    // cases below expect no caret.
    auto selected = [&](std::string text, std::uint64_t a, std::uint64_t b, bool wrap = true) {
        return with(focused_at(std::move(text), 0, wrap), [&](FlowInput& in) {
            in.selection_start = a;
            in.selection_end = b;
        });
    };
    // Offsets count bytes of the field's text. In "ab\ncd" the feed is byte 2 and belongs to
    // neither line: the first is 0-2, the second 3-5, so caret 2 ends the first line and caret 3
    // starts the second. A run split by the caret repeats the offset on both sides, as 'he'@0,1,2
    // and 'llo'@2,3,4,5 do. Composition and placeholder texts get nodes but no run items, since
    // they have no place in the field's text.
    const std::vector<Case> cases = {
        {"two words", field("hello world"), {"node('hello ' 'world')"},
         {"run'hello '@0,1,2,3,4,5,6", "run'world'@6,7,8,9,10,11", "line0-11"}, false},
        {"a line feed ends a line, the last one empty", field("a\n"), {"node('a')", "node"},
         {"run'a'@0,1", "line0-1", "line2-2"}, false},
        {"an empty line without wrapping keeps an empty run",
         with(field("a\n"), [](FlowInput& in) { in.wrap = false; }), {"node('a')", "node('')"},
         {"run'a'@0,1", "line0-1", "line2-2"}, false},
        {"composition in an empty field, then the caret",
         with(focused_at("", 0), [](FlowInput& in) { in.preedit = "ni hao"; }), {"node(_'ni ' _'hao' caret)"},
         {"caret", "line0-0"}, true},
        {"composition without wrapping sits between empty runs",
         with(focused_at("", 0, false), [](FlowInput& in) { in.preedit = "ni hao"; }),
         {"node('' _'ni ' _'hao' caret '')"}, {"caret", "line0-0"}, true},
        {"caret at the end of the first line", focused_at("ab\ncd", 2), {"node('ab' caret)", "node('cd')"},
         {"run'ab'@0,1,2", "caret", "line0-2", "run'cd'@3,4,5", "line3-5"}, true},
        {"caret at the start of the second line", focused_at("ab\ncd", 3), {"node('ab')", "node(caret 'cd')"},
         {"run'ab'@0,1,2", "line0-2", "caret", "run'cd'@3,4,5", "line3-5"}, true},
        {"caret inside a word splits it", focused_at("hello", 2), {"node('he' caret 'llo')"},
         {"run'he'@0,1,2", "caret", "run'llo'@2,3,4,5", "line0-5"}, true},
        {"selection across a line feed", selected("ab\ncd", 1, 4), {"node('a' box('b'))", "node(box('c') 'd')"},
         {"run'a'@0,1", "run'b'@1,2", "line0-2", "run'c'@3,4", "run'd'@4,5", "line3-5"}, false},
        {"selection without wrapping wraps the empty run too", selected("ab\ncd", 1, 4, false),
         {"node('a' box('b') '')", "node('' box('c') 'd')"},
         {"run'a'@0,1", "run'b'@1,2", "line0-2", "run'c'@3,4", "run'd'@4,5", "line3-5"}, false},
        {"a line outside the selection gets an empty highlight without wrapping", selected("ab\ncd", 0, 1, false),
         {"node('' box('a') 'b')", "node('' box('') 'cd')"},
         {"run'a'@0,1", "run'b'@1,2", "line0-2", "run'cd'@3,4,5", "line3-5"}, false},
        {"selection past the end is clamped", selected("abc", 1, 99), {"node('a' box('bc'))"},
         {"run'a'@0,1", "run'bc'@1,2,3", "line0-3"}, false},
        {"selection shown only with the focus",
         with(field("abc"), [](FlowInput& in) {
             // The range is set but focused stays false, so the text must come out as one plain
             // run.
             in.selection_start = 0;
             in.selection_end = 2;
         }),
         {"node('abc')"}, {"run'abc'@0,1,2,3", "line0-3"}, false},
        {"masked text keeps its stops, the composition is not masked",
         with(focused_at("abc", 3), [](FlowInput& in) {
             // Stops stay offsets into the real text, not into the bullets. The Chinese case below
             // shows the difference: its first bullet has stops 0,3 because the character it hides
             // takes three bytes. The runs also break where the unmasked text would.
             in.masked = true;
             in.preedit = "x";
         }),
         {"node('•••' _'x' caret)"}, {"run'•••'@0,1,2,3", "caret", "line0-3"}, true},
        {"masked Chinese, one bullet a character",
         with(field("你好 ab"), [](FlowInput& in) { in.masked = true; }), {"node('•' '••' '••')"},
         {"run'•'@0,3", "run'••'@3,6,7", "run'••'@7,8,9", "line0-9"}, false},
        {"empty and unfocused", field(""), {"node"}, {}, false},
        {"empty and focused, the caret before the placeholder",
         with(focused_at("", 0), [](FlowInput& in) { in.placeholder = "Search"; }), {"node(caret 'Search')"},
         {"caret"}, true},
        {"placeholder without focus", with(field(""), [](FlowInput& in) { in.placeholder = "搜索"; }),
         {"node('搜索')"}, {}, false},
        {"a caret past the end shows none", focused_at("ab", 9), {"node('ab')"}, {"run'ab'@0,1,2", "line0-2"}, false},
        {"a caret inside a character moves to its start", focused_at("你好", 4), {"node('你' caret '好')"},
         {"run'你'@0,3", "caret", "run'好'@3,6", "line0-6"}, true},
    };
    // The expectations do not stop the loop, so one run reports every differing case by its name.
    for (const Case& c : cases) {
        Built got = build_and_describe(c.input);
        EXPECT_EQ(got.lines, c.lines) << c.name;
        EXPECT_EQ(got.items, c.items) << c.name;
        EXPECT_EQ(got.has_caret, c.caret) << c.name;
    }
}

// Checks the styles and contents behind the nodes, which the described strings leave out. The
// caret stands at the end of the text, so the line's children are the text, the composition and
// the caret, in that order.
TEST(TextFieldFlow, NodeStyles) {
    Scene scene;
    FlowInput in = field("ab");
    in.focused = true;
    in.caret = 2;
    in.preedit = "x";
    // Differs from the helper's black, so the check below proves that the colour comes from the
    // input.
    in.caret_color = Color::rgba(10, 20, 30, 255);
    Flow flow = build(scene, in).value();
    ASSERT_EQ(flow.lines.size(), 1u);
    const layout::Style& line = scene.tree().style(flow.lines[0]);
    EXPECT_EQ(line.flex_direction, layout::FlexDirection::Row);
    EXPECT_EQ(line.flex_wrap, layout::FlexWrap::Wrap);
    // The minimum height is the text's line height; it is what gives a line without children its
    // height.
    EXPECT_EQ(line.min_size.height, Dimension::length(20));
    EXPECT_TRUE(scene.visual(flow.lines[0])->content.is_none());

    const layout::Style& caret = scene.tree().style(*flow.caret);
    EXPECT_EQ(caret.size.width, Dimension::length(2));
    EXPECT_EQ(caret.size.height, Dimension::length(18));
    const auto& box = std::get<BoxContent>(scene.visual(*flow.caret)->content.value);
    EXPECT_EQ(std::get<Fill::Solid>(box.fill.value).color, Color::rgba(10, 20, 30, 255));
    EXPECT_EQ(box.radius, 0);
    EXPECT_FALSE(box.border);

    const auto& children = scene.tree().children(flow.lines[0]);
    ASSERT_EQ(children.size(), 3u);
    const auto& run = std::get<Content::Text>(scene.visual(children[0])->content.value);
    // The input sets no decoration, and the two kinds of run are told apart by it: 2 for the
    // field's text, 1 for the composition.
    EXPECT_EQ(run.style.decoration, 2);
    EXPECT_EQ(run.style.line_height, 20);
    const auto& composition = std::get<Content::Text>(scene.visual(children[1])->content.value);
    EXPECT_EQ(composition.style.decoration, 1);
    // Runs keep the default layout style (stored relative, as every node).
    layout::Style plain;
    plain.position = layout::Position::Relative;
    EXPECT_EQ(scene.tree().style(children[0]), plain);

    in.wrap = false;
    // A second scene keeps the new nodes apart from those already checked.
    Scene unwrapped;
    Flow one_row = build(unwrapped, in).value();
    EXPECT_EQ(unwrapped.tree().style(one_row.lines[0]).flex_wrap, layout::FlexWrap::NoWrap);
}

// The field's flow laid out in its view, a column of the given width
// holding the lines, with texts 10 px a byte.
struct LaidOut {
    // The flow's ids and the root refer to nodes of this scene, so the three have to stay
    // together.
    Scene scene;
    Flow flow;
    NodeId root;
    // Positions are relative to the view's root and not to the node's parent, so a run inside a
    // highlight can be compared directly with the highlight.
    Rect rect(NodeId id) const { return scene.offset_to_ancestor(id, root).value(); }
    const std::vector<NodeId>& children(NodeId id) const { return scene.tree().children(id); }
};

// The order matters: build leaves the lines without a parent, the root then takes them as
// children, and only after that can layout place them. The result goes out through a reference
// because gtest's ASSERT macros need a function returning void.
void lay_out(LaidOut& out, const FlowInput& in, float width) {
    out.flow = build(out.scene, in).value();
    layout::Style s;
    s.flex_direction = layout::FlexDirection::Column;
    s.size.width = Dimension::length(width);
    out.root = out.scene.add_node(s, Content::none(), out.flow.lines).value();
    tessaline::testing::TenPerByte measure;
    ASSERT_TRUE(out.scene.compute_layout(out.root, measure).ok());
}

// At 10 px a byte "hello " is 60 wide and just fits, trailing space included. "world " and "foo"
// then take rows of their own, so the first line is three rows, 60 high.
TEST(TextFieldFlowLayout, LinesWrapBetweenUnits) {
    LaidOut v;
    lay_out(v, field("hello world foo\n"), 60);
    const auto& runs = v.children(v.flow.lines[0]);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(v.rect(runs[0]), (Rect{0, 0, 60, 20}));
    EXPECT_EQ(v.rect(runs[1]), (Rect{0, 20, 60, 20}));
    EXPECT_EQ(v.rect(runs[2]), (Rect{0, 40, 30, 20}));
    EXPECT_EQ(v.rect(v.flow.lines[0]), (Rect{0, 0, 60, 60}));
    // The empty last line keeps the height of one line.
    EXPECT_EQ(v.rect(v.flow.lines[1]), (Rect{0, 60, 60, 20}));
}

// A multi-line field's placeholder longer than the field wraps inside it
// (texts 10 px a byte, wrapped at the width they are given); a one-line
// field keeps it on one line.
TEST(TextFieldFlowLayout, APlaceholderWrapsInAMultiLineField) {
    const auto wrapping = [](std::string_view text, const TextStyle& style, std::optional<float> width) {
        const float whole = 10.0f * static_cast<float>(text.size());
        // One row is enough when the style does not wrap, no usable width is given or the text
        // fits. This also keeps a zero width out of the division below.
        if (!style.wrap || !width || *width <= 0 || whole <= *width) return TextSize{whole, style.line_height, 0};
        // "a placeholder" has 13 bytes, so 130 px in a width of 60 gives 2.17, rounded up to 3
        // rows.
        const float lines = std::ceil(whole / *width);
        return TextSize{*width, lines * style.line_height, 0};
    };
    for (bool wrap : {true, false}) {
        FlowInput in = field("");
        in.focused = true;
        in.caret = 0;
        in.placeholder = "a placeholder";
        // The only input that changes between the two passes; the placeholder's style is the same
        // in both.
        in.wrap = wrap;
        Scene scene;
        Flow flow = build(scene, in).value();
        layout::Style s;
        s.flex_direction = layout::FlexDirection::Column;
        s.size.width = Dimension::length(60);
        const NodeId root = scene.add_node(s, Content::none(), flow.lines).value();
        ASSERT_TRUE(scene.compute_layout(root, MeasureText(wrapping)).ok());
        const Rect line = scene.offset_to_ancestor(flow.lines[0], root).value();
        // The focused empty field puts its caret before the placeholder, so the placeholder is the
        // last child.
        const NodeId text = scene.tree().children(flow.lines[0]).back();
        const Rect shown = scene.offset_to_ancestor(text, root).value();
        if (wrap) {
            // The width is only bounded, because the caret may share the row. Three rows result
            // either way: 130 px needs them at 60 and also at 58.
            EXPECT_LE(shown.width, 60);
            EXPECT_EQ(shown.height, 60);
            EXPECT_EQ(line.width, 60);
        } else {
            // The full 130 px, past the view's 60: the text is neither shrunk nor broken.
            EXPECT_EQ(shown.width, 130);
            EXPECT_EQ(shown.height, 20);
        }
    }
}

// Six bytes of text and two of composition put the caret at 80, far outside the 30 px view. Its
// width must still be 2, so the overflowing row may not squeeze it.
TEST(TextFieldFlowLayout, CaretFollowsCompositionAndKeepsItsSizeInAnOverflowingLine) {
    FlowInput in = field("abcdef");
    in.wrap = false;
    in.focused = true;
    in.caret = 6;
    in.preedit = "xy";
    LaidOut v;
    lay_out(v, in, 30);
    Rect caret = v.rect(*v.flow.caret);
    EXPECT_EQ(caret.width, 2);
    EXPECT_EQ(caret.height, 18);
    EXPECT_EQ(caret.x, 80);
    EXPECT_EQ(caret.y, 0);
}

// The line's children are the run "ab " and the highlight holding "cd". The highlight starts at
// 30, after three bytes, and is 20 wide like its run; it must not spread into the free space of
// the 200 px view.
TEST(TextFieldFlowLayout, SelectionHighlightCoversItsRun) {
    FlowInput in = field("ab cd");
    in.focused = true;
    in.selection_start = 3;
    in.selection_end = 5;
    LaidOut v;
    lay_out(v, in, 200);
    const auto& children = v.children(v.flow.lines[0]);
    ASSERT_EQ(children.size(), 2u);
    NodeId run = v.children(children[1]).at(0);
    EXPECT_EQ(v.rect(children[1]), (Rect{30, 0, 20, 20}));
    EXPECT_EQ(v.rect(run), (Rect{30, 0, 20, 20}));
}

// The scene is filled until only the given number of nodes still fits, then a flow needing three
// is built.
TEST(TextFieldFlow, AScenesErrorEndsTheFlowAndLeavesItsNodes) {
    // "hello world" needs two runs and a line.
    for (std::size_t room : {3u, 2u, 0u}) {
        Scene scene;
        tessaline::testing::fill_scene(scene, room);
        auto flow = build(scene, field("hello world"));
        EXPECT_EQ(flow.ok(), room >= 3) << room;
        // Full in each case: with room for three the build uses it up, and with room for two the
        // nodes added before the error stay in the scene.
        EXPECT_EQ(scene.tree().size(), layout::max_nodes) << room;
        if (!flow) {
            ASSERT_TRUE(flow.error().is<Error::Layout>());
            // Searching backwards from position 0 can match only there, so this tests the start of
            // the message.
            EXPECT_EQ(flow.error().describe().rfind("layout failed: ", 0), 0u) << flow.error().describe();
        }
    }
    // A pasted text of more characters than a tree holds nodes.
    std::string huge;
    // Each of these characters is a unit and needs a run of its own, so this scene overflows
    // without being filled first.
    for (int i = 0; i < 70000; ++i) huge += "你";
    Scene pasted;
    auto too_many = build(pasted, field(huge));
    ASSERT_FALSE(too_many.ok());
    EXPECT_TRUE(too_many.error().is<Error::Layout>());

    // The empty field's caret, placeholder and line.
    Scene scene;
    // Two free places for three nodes, so the build has to fail on this path too, where the field
    // has no text.
    tessaline::testing::fill_scene(scene, 2);
    FlowInput empty = field("");
    empty.focused = true;
    empty.placeholder = "Search";
    EXPECT_FALSE(build(scene, empty).ok());
}

}  // namespace
}  // namespace tessaline::text_field::flow
