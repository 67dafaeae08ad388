// Conditions, bindings and contexts of theme nodes against a frame.

#include <gtest/gtest.h>

#include "veltrana-render/renderer/context.hpp"

namespace veltrana::render::renderer {
namespace {

using theme::ToneFilter;

// Builds a candidate whose code is absent and whose annotation pieces are empty unless given, so a
// test names just the parts it is about. The label is not set here; a test that binds "index"
// fills it in afterwards.
RenderItem item(std::string text, bool cloud = false, std::optional<std::string> code = std::nullopt,
                std::vector<AnnotationPiece> pieces = {}) {
    RenderItem i;
    i.text = std::move(text);
    i.cloud = cloud;
    i.code = std::move(code);
    i.pieces = std::move(pieces);
    return i;
}

// Runs one table of condition texts through matches(), each against either the frame's root
// context or the context of one candidate. The root has no candidate of its own, so "cloud" fails
// there even though the second item is a cloud one, and "!cloud" holds.
TEST(NodeContext, WhenTexts) {
    RenderData d;
    // With a preedit but neither a sentence nor a notice, "preedit" holds and "trailing" does not.
    // The "|" cases in both orders thus show that one true alternative is enough, wherever it
    // stands.
    d.preedit = PreeditData{{{"ni", PreeditKind::Typed}}, 2};
    d.items = {item("你"), item("泥", true)};
    const auto root = NodeContext::root(d);
    const auto cloud_item = root.for_item(1, 2);
    struct Case {
        const char* when;
        const NodeContext* ctx;
        bool expect;
    };
    // White space around a name is trimmed, U+3000 included, but not between "!" and the name. An
    // empty or unknown name is false, so "" and "|" fail while "!" and "!nonsense" pass. Names are
    // matched with their case, which is why "Cloud" fails.
    const Case cases[] = {
        {"preedit|trailing", &root, true},
        {"trailing|preedit", &root, true},
        {"trailing", &root, false},
        {"!cloud", &root, true},
        {"cloud", &root, false},
        {"cloud", &cloud_item, true},
        {"  cloud\u3000", &cloud_item, true},
        {"", &root, false},
        {"|", &root, false},
        {"! cloud", &cloud_item, true},  // tests " cloud", which is no name
        {"!", &root, true},
        {"!nonsense", &root, true},
        {"Cloud", &cloud_item, false},
        {"nonsense|cloud", &cloud_item, true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.ctx->matches(c.when), c.expect) << '"' << c.when << '"';
}

// Checks where a slot counts as first or last. The answer depends on the slot and count given to
// for_item, on the grid flag with the column count, or on the cell's place in the status bar.
TEST(NodeContext, FirstAndLastInListsGridsAndCells) {
    RenderData d;
    for (int i = 0; i < 6; ++i) d.items.push_back(item("x"));
    const auto root = NodeContext::root(d);
    // A list of three: only slot 2 is last.
    for (std::size_t i = 0; i < 3; ++i) {
        // The count passed in decides, not the number of items: d holds six here, yet slot 2 of 3
        // is last.
        EXPECT_EQ(root.for_item(i, 3).test("last"), i == 2) << i;
        EXPECT_EQ(root.for_item(i, 3).test("first"), i == 0) << i;
    }
    // The grid with three columns: last of each row, first of each row.
    d.columns = 3;
    auto grid = root;
    // The flag is set on a copy of the root and carries over into each for_item context. With
    // three columns, slots 2 and 5 end a row and slots 0 and 3 begin one, so several slots are
    // first or last at once.
    grid.in_grid = true;
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(grid.for_item(i, 6).test("last"), i == 2 || i == 5) << i;
        EXPECT_EQ(grid.for_item(i, 6).test("first"), i == 0 || i == 3) << i;
    }
    // A cell without text is the gear cell; the flag beside the text marks emphasis.
    const std::vector<StatusCell> cells = {{std::string("中"), true}, {std::string("，"), false}, {std::nullopt, false}};
    const auto bar = NodeContext::root(d, cells);
    EXPECT_TRUE(bar.for_cell(0).test("first"));
    EXPECT_TRUE(bar.for_cell(0).test("emphasized"));
    EXPECT_FALSE(bar.for_cell(1).test("emphasized"));
    EXPECT_TRUE(bar.for_cell(2).test("last"));
    EXPECT_TRUE(bar.for_cell(2).test("gear"));
    EXPECT_FALSE(bar.for_cell(0).test("gear"));
    // The bar's own context stands for no cell, so cell conditions are false on it although one of
    // its cells is the gear.
    EXPECT_FALSE(bar.test("gear"));
    EXPECT_FALSE(bar.test("first"));
}

TEST(NodeContext, CandidateConditions) {
    RenderData d;
    // The first item has a code and a gloss, the second has neither and is the highlighted one.
    // That is why "annotations" holds on the root below while "highlighted.annotation" does not.
    d.items = {item("a", false, "[ab]", {{"gloss", ToneFilter::Gloss}}), item("b")};
    d.highlight = 1;
    const auto root = NodeContext::root(d);
    EXPECT_TRUE(root.for_item(0, 2).test("code"));
    EXPECT_FALSE(root.for_item(1, 2).test("code"));
    EXPECT_TRUE(root.for_item(0, 2).test("annotation"));
    auto grid = root.for_item(0, 2);
    // In a grid a candidate's annotation does not count as present, even though item 0 still has
    // its piece.
    grid.in_grid = true;
    EXPECT_FALSE(grid.test("annotation"));
    EXPECT_FALSE(root.for_item(0, 2).test("highlighted"));
    EXPECT_TRUE(root.for_item(1, 2).test("highlighted"));
    EXPECT_TRUE(root.test("highlighted"));
    EXPECT_TRUE(root.test("annotations"));
    EXPECT_FALSE(root.test("highlighted.annotation"));
    EXPECT_TRUE(root.test("candidates"));
    // A highlight past the items is no highlight outside an instance.
    d.highlight = 5;
    d.items.resize(1);
    EXPECT_FALSE(root.test("highlighted"));
    EXPECT_FALSE(root.test("highlighted.annotation"));
    d.highlight = 0;
    EXPECT_TRUE(root.test("highlighted.annotation"));
}

TEST(NodeContext, FrameConditions) {
    RenderData d;
    // One root serves every case: it refers to d, so assigning to d in the loop is enough, and d
    // has to outlive it.
    const auto root = NodeContext::root(d);
    struct Case {
        void (*set)(RenderData&);
        const char* name;
    };
    const Case cases[] = {
        {[](RenderData& r) { r.page_text = "1/3"; }, "page"},
        {[](RenderData& r) { r.has_previous_page = true; }, "page.previous"},
        {[](RenderData& r) { r.has_next_page = true; }, "page.next"},
        {[](RenderData& r) { r.sentence = "s"; }, "trailing.cloud"},
        {[](RenderData& r) { r.notice = "n"; }, "trailing"},
        {[](RenderData& r) { r.scheme = "全拼"; }, "mode.scheme"},
        {[](RenderData& r) { r.english = true; }, "mode.english"},
        {[](RenderData& r) { r.traditional = true; }, "mode.traditional"},
        {[](RenderData& r) { r.full_width = true; }, "mode.full_width"},
    };
    for (const Case& c : cases) {
        // Starting from an empty frame keeps a field set by an earlier case from making a later
        // condition true. The check before set() proves that the condition is false by default.
        d = RenderData{};
        EXPECT_FALSE(root.test(c.name)) << c.name;
        c.set(d);
        EXPECT_TRUE(root.test(c.name)) << c.name;
    }
}

TEST(NodeContext, Bindings) {
    RenderData d;
    d.items = {item("你好", false, "[nh]")};
    d.items[0].label = "1";
    d.page_text = "1/6";
    const auto root = NodeContext::root(d);
    const auto one = root.for_item(0, 1);
    EXPECT_EQ(one.text_of("text"), "你好");
    EXPECT_EQ(one.text_of("index"), "1");
    EXPECT_EQ(one.text_of("code"), "[nh]");
    // Without a candidate, the candidate's names bind to nothing. "candidates" gives no text
    // either, although d has an item, while "page" belongs to the frame and binds on the root.
    EXPECT_EQ(root.text_of("text"), std::nullopt);
    EXPECT_EQ(root.text_of("index"), std::nullopt);
    EXPECT_EQ(root.text_of("page"), "1/6");
    EXPECT_EQ(root.text_of("candidates"), std::nullopt);
    EXPECT_EQ(root.text_of("annotation"), std::nullopt);
    // An empty scheme binds to nothing, so its node is not built.
    EXPECT_EQ(root.text_of("mode.scheme"), std::nullopt);
    d.scheme = "五笔";
    EXPECT_EQ(root.text_of("mode.scheme"), "五笔");

    // The notice wins over the sentence.
    d.sentence = "句子";
    EXPECT_EQ(root.text_of("trailing.text"), "句子");
    EXPECT_TRUE(root.test("trailing.cloud"));
    d.notice = "提示";
    EXPECT_EQ(root.text_of("trailing.text"), "提示");
    // The sentence is still set at this point; the notice hides it from the condition as well as
    // from the text.
    EXPECT_FALSE(root.test("trailing.cloud"));

    // A cell's text comes before the candidate's; the gear cell has none.
    const std::vector<StatusCell> cells = {{std::string("中"), false}, {std::nullopt, false}};
    const auto bar = NodeContext::root(d, cells);
    EXPECT_EQ(bar.for_cell(0).text_of("text"), "中");
    EXPECT_EQ(bar.for_cell(1).text_of("text"), std::nullopt);
}

}  // namespace
}  // namespace veltrana::render::renderer
