/*
 * Tests the settings search, first the matching on small hand-made indexes and then the index
 * built from the real pages. search::find_hits takes a list of SearchEntry and a query and returns
 * ranked hits. view::build_search_index produces that list from an App and its Pages, with texts
 * in the current locale, so the locale is set before each build. An entry with a target points at
 * a row or heading; one without stands for a page itself.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "settings/search.hpp"
#include "settings/text.hpp"
#include "view/search_index.hpp"

namespace veltrana::settings {
namespace {

// The key is just the title's length, so entries with titles of equal length share one. That is
// enough for the tests using it, which compare titles, pages and ranks but not targets.
SearchEntry entry(Page page, std::string title, std::vector<std::string> words = {},
                  std::optional<std::string> info = std::nullopt) {
    // Braced initializers are evaluated from left to right, so the size is read before the title
    // is moved away. Putting the key after the title would read a moved-from string.
    return SearchEntry{tessaline::ui::WidgetKey{title.size()}, std::move(title), std::move(words), std::move(info), page};
}

std::vector<std::string> titles(const std::vector<SearchHit>& hits) {
    std::vector<std::string> out;
    for (const SearchHit& h : hits) out.push_back(h.title);
    return out;
}

// Rank 0 is a match in the title, 1 in the extra words, 2 in the info text, and equal ranks keep
// index order. For "input" the two titles come first, then "Font" through its word "Input font",
// then "Page size" through its info, although that entry stands first in the index.
TEST(Search, TitlesRankBeforeWordsBeforeInfo) {
    const std::vector<SearchEntry> index{
        entry(Page::Candidates, "Page size", {}, "How many candidates an input shows"),
        entry(Page::Input, "Input"),
        entry(Page::Appearance, "Font", {"Input font"}),
        entry(Page::Input, "Input scheme"),
        entry(Page::Language, "Shift", {}, "Nothing here"),
    };
    struct Case {
        std::string_view query;
        std::vector<std::string> want;
    };
    // Queries match without regard to case or surrounding blanks. A blank query finds nothing
    // rather than everything.
    const Case cases[] = {
        {"input", {"Input", "Input scheme", "Font", "Page size"}},
        {"  INPUT ", {"Input", "Input scheme", "Font", "Page size"}},
        {"font", {"Font"}},
        {"absent", {}},
        {"   ", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(titles(search::find_hits(index, c.query)), c.want) << c.query;
    EXPECT_EQ(search::rank_entry("input", index[0]), 2);
    EXPECT_EQ(search::rank_entry("input", index[2]), 1);
    EXPECT_EQ(search::rank_entry("input", index[1]), 0);
    // No match is an empty optional, kept apart from rank 0, which is the best match.
    EXPECT_EQ(search::rank_entry("zzz", index[1]), std::nullopt);
}

// Hits are merged when both title and page agree, so "Same" is listed once for Input and once for
// Cloud.
TEST(Search, OneHitPerTitleAndPageAndAtMostThirty) {
    std::vector<SearchEntry> index{entry(Page::Input, "Same"), entry(Page::Input, "Same"),
                                   entry(Page::Cloud, "Same")};
    auto hits = search::find_hits(index, "same");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].page, Page::Input);
    EXPECT_EQ(hits[1].page, Page::Cloud);
    index.clear();
    for (int i = 0; i < 40; ++i) index.push_back(entry(Page::Input, "Row " + std::to_string(i)));
    hits = search::find_hits(index, "row");
    ASSERT_EQ(hits.size(), search::max_hits);
    // The cut keeps the first hits in index order: of rows 0 to 39, row 29 is the thirtieth and
    // last.
    EXPECT_EQ(hits.back().title, "Row 29");
}

// A match may start anywhere in the text, since Chinese has no spaces to split words at. The
// second query sits at the end of an extra word, yet the hit carries the entry's title, not the
// word that matched.
TEST(Search, ChineseTitlesMatchByContainment) {
    const std::vector<SearchEntry> index{entry(Page::Input, "模糊音"), entry(Page::Appearance, "候选字号", {"字体大小"})};
    EXPECT_EQ(titles(search::find_hits(index, "模糊")), std::vector<std::string>{"模糊音"});
    EXPECT_EQ(titles(search::find_hits(index, "大小")), std::vector<std::string>{"候选字号"});
}

// The index has every page's own entry in page order, and the rows of the
// pages this module builds, each with the key the hit marks.
TEST(SearchIndex, EveryPageAndTheRowsOfTheBuiltPages) {
    tessaline::i18n::catalog::set_locale("zh-Hans");
    App app;
    view::Pages pages{std::optional<view::previews::Previewer>{}};
    const std::vector<SearchEntry> index = view::build_search_index(app, pages);
    std::vector<Page> page_entries;
    for (const SearchEntry& e : index) {
        if (!e.target) page_entries.push_back(e.page);
    }
    // Has to stop the test when it fails, because the loop below indexes page_entries up to
    // page_count.
    ASSERT_GE(page_entries.size(), page_count);
    for (std::uint8_t p = 0; p < page_count; ++p) EXPECT_EQ(page_entries[p], static_cast<Page>(p));
    EXPECT_EQ(index.front().title, text("page.input"));
    const auto rows_of = [&](Page page) {
        return std::count_if(index.begin(), index.end(), [&](const SearchEntry& e) { return e.target && e.page == page; });
    };
    // Lower bounds rather than exact counts, so adding a row to a page does not break the test.
    EXPECT_GT(rows_of(Page::Appearance), 3);
    EXPECT_GT(rows_of(Page::Shortcuts), 3);
    EXPECT_GE(rows_of(Page::About), 1);
    // Entries stay in page order.
    EXPECT_TRUE(std::is_sorted(index.begin(), index.end(), [](const SearchEntry& a, const SearchEntry& b) {
        return static_cast<int>(a.page) < static_cast<int>(b.page);
    }));
    // A shortcut row is found by its title and opens with its key.
    const auto hits = search::find_hits(index, text("shortcut.predict"));
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().page, Page::Shortcuts);
    EXPECT_TRUE(hits.front().target);
}

// The cloud and advanced pages register their rows like every built page:
// a title finds the row and opens it on its own page.
TEST(SearchIndex, CloudAndAdvancedRowsAreFound) {
    tessaline::i18n::catalog::set_locale("zh-Hans");
    App app;
    view::Pages pages{std::optional<view::previews::Previewer>{}};
    const std::vector<SearchEntry> index = view::build_search_index(app, pages);
    // Rows are named by catalog key and the query is the looked-up title, so rewording a text in
    // the catalog needs no change here.
    const struct {
        const char* key;
        Page page;
    } cases[] = {
        {"cloud.debounce", Page::Cloud},       {"cloud.api_key", Page::Cloud},
        {"cloud.connection", Page::Cloud},     {"advanced.verbose_log", Page::Advanced},
        {"advanced.transfer", Page::Advanced}, {"advanced.clear_input_log", Page::Advanced},
    };
    for (const auto& c : cases) {
        const auto hits = search::find_hits(index, text(c.key));
        ASSERT_FALSE(hits.empty()) << c.key;
        EXPECT_EQ(hits.front().page, c.page) << c.key;
        EXPECT_EQ(hits.front().title, text(c.key)) << c.key;
    }
}

// The input side's pages are found by their headings, rows and info texts,
// and a heading's hit marks the heading itself.
TEST(SearchIndex, FindsTheInputCandidatesAndLanguageRows) {
    // The queries below are literal Chinese text, so they match only when the index is built in
    // this locale.
    tessaline::i18n::catalog::set_locale("zh-Hans");
    App app;
    view::Pages pages{std::optional<view::previews::Previewer>{}};
    const std::vector<SearchEntry> index = view::build_search_index(app, pages);
    // Several queries are only part of the title, and some match a different text of the row: 约等于
    // has to lead to the row titled 符号, and 书名号 to the one about paired punctuation.
    const struct {
        const char* query;
        Page page;
        const char* title;
    } cases[] = {
        {"模糊", Page::Input, "模糊音"},
        {"z = zh", Page::Input, "z = zh"},
        {"辅助码方案", Page::Input, "辅助码方案"},
        {"每页候选", Page::Candidates, "每页候选数"},
        {"颜文字", Page::Candidates, "颜文字"},
        {"约等于", Page::Candidates, "符号"},
        {"切换键", Page::Language, "切换键"},
        {"书名号", Page::Language, "成对标点自动补全"},
        {"状态栏大小", Page::Language, "状态栏大小"},
    };
    for (const auto& c : cases) {
        const auto hits = search::find_hits(index, c.query);
        ASSERT_FALSE(hits.empty()) << c.query;
        EXPECT_EQ(hits.front().page, c.page) << c.query;
        EXPECT_EQ(hits.front().title, c.title) << c.query;
        // A hit without a target would open the page but mark no row.
        EXPECT_TRUE(hits.front().target) << c.query;
    }
    const auto heading = search::find_hits(index, "模糊音");
    ASSERT_FALSE(heading.empty());
    // The key must be derived exactly as the page derives it for its section heading, from 0,
    // "section" and the heading's text. If either side changes, the hit no longer marks the
    // heading.
    EXPECT_EQ(heading.front().target, tessaline::ui::key::derive(0, "section", "模糊音"));
}

}  // namespace
}  // namespace veltrana::settings
