/*
 * Tests the panel's state without an engine: which view and tab are shown, how stepping moves
 * between them, what the header says and which items the frequently used groups hold. A state is
 * created from the typed text, its candidates, optional replacement categories and a catalog;
 * language tabs are added on top. Categories of one kind form a group, and the state remembers the
 * position within each group. The header text depends on the draft's progress and its target
 * language.
 */
#include "veltrana-core/engine/panel/state.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrana::core::engine::panel {
namespace {

using ::testing::ElementsAre;

// Lines hold the category, the group and the item, separated by tabs. The static keeps the one
// parsed catalog alive for the whole run, as states are handed a pointer to it. The literal is
// split before "ab" because a hex escape takes in all hex digits that follow, and a and b are hex
// digits.
const Catalog& test_catalog() {
    static const Catalog catalog = ::veltrana::core::panel::parse_catalog(
        "符号\t常用\t，\r\n符号\t常用\t。\r\n符号\t标点\t、\r\n符号\t数学\t±\r\n符号\t数学\t±ab\r\n"
        "符号\t数学\t±±a\r\n符号\t数学\tabcd\r\n符号\t数学\te\xcc\x81" "ab\r\n"
        "表情\t常用\t😀\r\n表情\t颜文字\t(^_^)\r\n表情\t笑脸\t😊\r\n");
    return catalog;
}

std::vector<Candidate> one_candidate() {
    Candidate c;
    c.text = "开心";
    return {c};
}

// Nothing typed and no replacements, so the views come from the catalog alone, without a query.
State plain() { return State::create("", {}, {}, &test_catalog()); }

TEST(PanelState, TabGroupsCycleAndRememberTheirPosition) {
    State s = plain();
    EXPECT_THAT(s.visible_kinds(), ElementsAre(symbols_kind, emoji_kind));
    // The argument is a step within the group, not an index: from 常用 one step on is 标点.
    EXPECT_TRUE(s.select_category(1));
    EXPECT_EQ(s.current().name, "标点");
    // Moves to the next group, which opens at its first tab because it has not been visited yet.
    EXPECT_TRUE(s.cycle_category(1));
    EXPECT_EQ(s.current_kind(), emoji_kind);
    EXPECT_EQ(s.current().name, "常用");
    // Unlike the two calls above, this takes an absolute position within the current group.
    EXPECT_TRUE(s.select_tab(2));
    EXPECT_EQ(s.current().name, "笑脸");
    // Back to the symbols where they were left, then to the emoji again.
    EXPECT_TRUE(s.cycle_category(-1));
    EXPECT_EQ(s.current().name, "标点");
    EXPECT_TRUE(s.cycle_category(-1));
    EXPECT_EQ(s.current().name, "笑脸");
    auto [names, position] = s.tabs();
    EXPECT_THAT(names, ElementsAre("常用", "颜文字", "笑脸"));
    EXPECT_EQ(position, 2u);
    // Choosing the tab already shown changes nothing and returns false, and so does a position
    // past the last tab, as 3 is with three tabs.
    EXPECT_FALSE(s.select_tab(2));
    EXPECT_FALSE(s.select_tab(3));
    // Stepping on from the last tab wraps round to the first of the group.
    EXPECT_TRUE(s.select_category(1));
    EXPECT_EQ(s.current().name, "常用");
}

// A missing, emptied or wholly broken catalog file leaves no category, and
// nothing is typed: every operation stays inside the (empty) panel.
TEST(PanelState, NoCategoryAtAllReadsNothingPastTheEnd) {
    // The second text has an invalid byte, lines with empty fields and a category name that is not
    // known. None of its lines may be kept, so it must act just like the empty text.
    for (const std::string_view text : {std::string_view(""), std::string_view("\xff\t\t\n\t\n未知\t组\t☃\n")}) {
        const Catalog empty = ::veltrana::core::panel::parse_catalog(text);
        State s = State::create("", {}, {}, &empty);
        EXPECT_EQ(s.category_count(), 0u);
        EXPECT_TRUE(s.current().items.empty());
        EXPECT_TRUE(s.visible_kinds().empty());
        EXPECT_FALSE(s.cycle_category(1));
        EXPECT_FALSE(s.select_category(-1));
        EXPECT_FALSE(s.select_visible_index(0));
        EXPECT_FALSE(s.select_kind(emoji_kind));
        EXPECT_FALSE(s.select_tab(0));
        EXPECT_EQ(s.tabs().second, 0u);
        EXPECT_EQ(s.status_text(), "");
    }
}

TEST(PanelState, OneGroupOrOneCategoryCannotStep) {
    static const Catalog symbols_only = ::veltrana::core::panel::parse_catalog("符号\t常用\t，\r\n符号\t标点\t、\r\n");
    State s = State::create("", {}, {}, &symbols_only);
    EXPECT_FALSE(s.cycle_category(1));
    EXPECT_EQ(s.current_index(), 0u);

    State q = State::create("kaixin", one_candidate(), {}, &test_catalog());
    EXPECT_EQ(q.current_kind(), query_kind);
    EXPECT_EQ(q.current().name, "kaixin");
    // The query group holds a single category, so there is nowhere to step, although symbols and
    // emoji exist as other groups.
    EXPECT_FALSE(q.select_category(1));
    // There is no translation view until the language categories are added.
    EXPECT_FALSE(q.select_kind(translation_kind));
    EXPECT_TRUE(q.select_kind(emoji_kind));
}

TEST(PanelState, ReplacementsTakeTheCatalogsPlace) {
    Candidate star;
    star.text = "★";
    // The replacement has the same name and kind as the catalog's first group, so its one item
    // stands in for the two, ， and 。, listed there.
    State s = State::create("", {}, {Category{"常用", {star}, symbols_kind}}, &test_catalog());
    ASSERT_EQ(s.current().items.size(), 1u);
    EXPECT_EQ(s.current().items[0].text, "★");
}

TEST(PanelState, TheTranslationGroupStartsAtTheLastLanguage) {
    State s = State::create("kaixin", one_candidate(), {}, &test_catalog())
                  .with_language_categories(static_cast<std::uint8_t>(Language::Japanese));
    // The language tabs go in front of the query, yet the view stays on the query rather than on
    // whatever now sits at its old index.
    EXPECT_EQ(s.current_kind(), query_kind);
    EXPECT_THAT(s.visible_kinds(), ElementsAre(translation_kind, query_kind, symbols_kind, emoji_kind));
    EXPECT_TRUE(s.select_kind(translation_kind));
    // Japanese is the second of the five languages, and that group comes first, so its index in
    // the whole list is 1.
    EXPECT_EQ(s.current_index(), 1u);
    EXPECT_EQ(s.target_language(), Language::Japanese);
    EXPECT_EQ(s.tabs().first.size(), 5u);
}

TEST(PanelState, TheHeaderTellsTheRequestsState) {
    State s = plain().with_language_categories(static_cast<std::uint8_t>(Language::Vietnamese));
    ASSERT_TRUE(s.select_kind(translation_kind));
    ASSERT_EQ(s.target_language(), Language::Vietnamese);
    const std::string vi = language_label(Language::Vietnamese);
    EXPECT_EQ(s.status_text(), "译成" + vi + " · 打完停一下就翻译");
    s.draft().insert_text("你好世界", Instant{});
    s.draft().record_sent(1, *s.draft().request_text(Language::Vietnamese));
    EXPECT_EQ(s.status_text(), "译成" + vi + " · 翻译中…");
    s.draft().take_result(1, std::string("xin chào"), Instant{});
    EXPECT_EQ(s.status_text(), "译成" + vi + " · 回车上屏");
    EXPECT_EQ(s.shown_translation(), "xin chào");
    // A foreign draft is translated into Chinese.
    s.draft().insert_text(" hello", Instant{});
    s.draft().select_all();
    s.draft().insert_text("hello", Instant{});
    // The header names the real target, Chinese, and not the Vietnamese tab. It already says that
    // translation is running although the new text has not been sent: the pause after an edit
    // counts as waiting.
    EXPECT_EQ(s.status_text(), "译成中文 · 翻译中…");

    EXPECT_EQ(plain().status_text(), "");
    // Eight lies past the five languages; neither a target nor a header text comes out of it.
    State far = plain().with_language_categories(8);
    EXPECT_FALSE(far.target_language());
    EXPECT_EQ(far.status_text(), "");
}

// ---- Frequently used groups ----

PanelUsageEntry used(std::string text, std::uint32_t count, std::int64_t last) { return {std::move(text), count, last}; }

TEST(PanelFrequent, UsedSymbolsComeFirstMostUsedThenLatest) {
    // 。 leads with 6 uses. 、 and ± tie at 5, so the later last use, 20 against 10, puts 、 first. ，
    // was not used and follows from the catalog; 。 is not repeated.
    const std::vector<PanelUsageEntry> entries = {used("±", 5, 10), used("、", 5, 20), used("。", 6, 1)};
    EXPECT_THAT(frequent_texts(symbols_kind, entries, test_catalog()), ElementsAre("。", "、", "±", "，"));
}

TEST(PanelFrequent, WithoutUseEachGroupHoldsTheCatalogsItems) {
    auto groups = frequent_groups({}, test_catalog());
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].kind, symbols_kind);
    EXPECT_EQ(groups[0].name, "常用");
    ASSERT_EQ(groups[0].candidates.size(), 2u);
    EXPECT_EQ(groups[0].candidates[0].text, "，");
    EXPECT_EQ(groups[1].kind, emoji_kind);
    ASSERT_EQ(groups[1].candidates.size(), 1u);
    EXPECT_EQ(groups[1].candidates[0].text, "😀");
}

TEST(PanelFrequent, WhichEntriesFitWhichGroup) {
    struct Case {
        PanelUsageEntry entry;
        bool symbols;
        bool emoji;
    };
    // By the widths noted below, ± counts 1 and a letter 0.6, so "±ab" is 1 + 0.6 + 0.6 = 2.2 and
    // fits, while "abcd" at 2.4 does not. The limit lies between these two. Being narrow is not
    // enough: an entry with a count of 0 is left out as well.
    const Case cases[] = {
        {used("±ab", 1, 0), true, false},           // width 2.2
        {used("±±a", 1, 0), false, false},          // 2.6
        {used("abcd", 1, 0), false, false},         // 2.4
        {used("e\xcc\x81" "ab", 1, 0), true, false},  // the accent has no width
        {used("🇨🇳", 1, 0), false, true},           // not in the catalog, but an emoji
        {used("😊", 1, 0), false, true},
        {used("(^_^)", 1, 0), false, false},        // a kaomoji of the catalog
        {used("hello", 1, 0), false, false},
        {used("±", 0, 0), false, false},            // never used
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frequent_entry_fits(symbols_kind, c.entry, test_catalog()), c.symbols) << c.entry.text;
        EXPECT_EQ(frequent_entry_fits(emoji_kind, c.entry, test_catalog()), c.emoji) << c.entry.text;
        // The query has no frequently used group, so no entry fits it.
        EXPECT_FALSE(frequent_entry_fits(query_kind, c.entry, test_catalog())) << c.entry.text;
    }
    const auto flag = frequent_groups(std::vector{used("🇨🇳", 2, 0)}, test_catalog());
    // The used flag goes ahead of the catalog's 😀, which makes two items.
    ASSERT_EQ(flag[1].candidates.size(), 2u);
    EXPECT_EQ(flag[1].candidates[0].text, "🇨🇳");
    EXPECT_EQ(flag[1].candidates[0].kind, CandidateKind::Emoji);
}

TEST(PanelFrequent, AUsedCatalogItemIsListedOnce) {
    const std::vector<PanelUsageEntry> entries = {used("。", 1, 0)};
    EXPECT_THAT(frequent_texts(symbols_kind, entries, test_catalog()), ElementsAre("。", "，"));
}

}  // namespace
}  // namespace veltrana::core::engine::panel
