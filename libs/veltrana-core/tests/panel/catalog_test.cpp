/*
 * Checks the symbol panel's data: the shared catalog and keyword table, the parser that turns
 * tab-separated lines into categories, and the walks that find or count categories of one kind. A
 * global test environment points the resource folder at the test's install directory before the
 * first test runs, and the expected counts and names belong to that data. The parser tests pass
 * their text directly and do not depend on it.
 */
#include "veltrana-core/panel/catalog.hpp"

#include "veltrana-core/emoji/builtin.hpp"
#include "veltrana-platform/resources.hpp"

#include "veltrana-base/log/capture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace veltrana::core::panel {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Optional;

// GoogleTest calls SetUp of a registered environment before any test starts, so the folder is in
// place before a test first asks for the shared catalog.
class FixtureFolder : public ::testing::Environment {
public:
    void SetUp() override {
        platform::resources::set_resource_folder(std::filesystem::path(VELTRANA_TEST_DIR) / "install");
    }
};
// The initialiser does the registration before main runs. GoogleTest takes ownership of the
// environment, so nothing here deletes it.
const auto* const fixture_folder = ::testing::AddGlobalTestEnvironment(new FixtureFolder);

std::vector<std::string> names_of(std::span<const Category> categories) {
    std::vector<std::string> names;
    for (const auto& category : categories) names.push_back(category.name);
    return names;
}

TEST(Catalog, HasTheCategoriesOfBothGroupsInOrder) {
    const auto& catalog = catalog::symbols();
    // The 35 categories are 24 of symbols followed by 11 of emoji. The loop below relies on this
    // size being right, so a mismatch ends the test.
    ASSERT_EQ(catalog.categories.size(), 35u);
    for (std::size_t i = 0; i < catalog.categories.size(); ++i) {
        EXPECT_EQ(catalog.categories[i].kind, i < 24 ? symbols_kind : emoji_kind) << catalog.categories[i].name;
    }
    EXPECT_EQ(catalog.categories.front().name, "常用");
    EXPECT_EQ(catalog.categories.front().items.size(), 4u);
    // Index 24 is the first emoji category and has the same name as the very first category, so a
    // name identifies a category only together with its kind.
    EXPECT_EQ(catalog.categories[24].name, "常用");
    EXPECT_EQ(catalog.categories.back().name, "旗帜");
    EXPECT_EQ(catalog.categories.back().items.size(), 2u);
    // Equal addresses show that repeated calls return one shared object, not a fresh parse.
    EXPECT_EQ(&catalog, &catalog::symbols());
}

TEST(Catalog, ItemsCarryKindAndDescription) {
    struct Case {
        std::string_view symbol;
        CandidateKind kind;
        std::optional<std::string> reading;
    };
    // Kind and description are checked per item. Where a symbol is listed more than once, find
    // returns the first listing, so ， has no reading here although a later entry has one.
    const Case cases[] = {
        {"，", CandidateKind::Symbol, std::nullopt},  // first seen without description
        {"。", CandidateKind::Symbol, std::nullopt},  // empty fourth field
        {"!", CandidateKind::Symbol, "感叹号"},
        {"©", CandidateKind::Emoji, "版权"},
        {"™", CandidateKind::Emoji, "商标"},
        {"★", CandidateKind::Symbol, std::nullopt},
        {"😀", CandidateKind::Emoji, "嘿嘿"},
        {"(＾▽＾)", CandidateKind::Kaomoji, "开心"},
        {"(☀_☀)", CandidateKind::Kaomoji, "晒"},  // holds an emoji character, still a kaomoji
        {".com", CandidateKind::Symbol, std::nullopt},
    };
    const auto& catalog = catalog::symbols();
    for (const auto& c : cases) {
        const Candidate* item = catalog.find(c.symbol);
        // Must be an ASSERT, because the lines below dereference the pointer.
        ASSERT_NE(item, nullptr) << c.symbol;
        EXPECT_EQ(item->text, c.symbol);
        EXPECT_EQ(item->kind, c.kind) << c.symbol;
        EXPECT_EQ(item->reading, c.reading) << c.symbol;
        EXPECT_THAT(item->syllables, IsEmpty());
        EXPECT_FALSE(item->aux_code);
        EXPECT_FALSE(item->translation);
    }
    EXPECT_EQ(catalog.find("not there"), nullptr);
    // The later ， with a description stays in its category.
    EXPECT_EQ(catalog.categories.front().items[1].reading, "逗号");
}

TEST(Catalog, BadLinesAreSkippedWithTheirMessages) {
    std::vector<CatalogLineError> skipped;
    Catalog catalog = parse_catalog(
        "符号\t常用\t，\r\n"
        "符号\t常用\r\n"
        "其他\t常用\t。\r\n"
        "符号\t\t。\r\n"
        "符号\t常用\t\t说明\r\n"
        "符号\t常用\t\x01\r\n"
        "符号\t常用\t！\t感叹号\t多余\r\n"
        "符号\t数学\t+\r\n"
        "符号\t常用\t？\r\n",
        &skipped);
    using Reason = CatalogLineError::Reason;
    EXPECT_THAT(skipped, ElementsAre(CatalogLineError{2, Reason::Malformed}, CatalogLineError{3, Reason::UnknownGroup},
                                     CatalogLineError{4, Reason::Malformed}, CatalogLineError{5, Reason::Malformed},
                                     CatalogLineError{6, Reason::Malformed}));
    EXPECT_EQ(skipped[0].message(), "built-in panel catalog line 2: malformed entry");
    EXPECT_EQ(skipped[1].message(), "built-in panel catalog line 3: unknown group");
    // A category name that comes back after another starts a second category.
    EXPECT_THAT(names_of(catalog.categories), ElementsAre("常用", "数学", "常用"));
    ASSERT_EQ(catalog.categories[0].items.size(), 2u);
    EXPECT_EQ(catalog.categories[0].items[1].reading, "感叹号");
}

TEST(Catalog, SameNameInTheOtherGroupIsAnotherCategory) {
    Catalog catalog = parse_catalog("符号\t常用\t，\r\n表情\t常用\t😀\r\n");
    ASSERT_EQ(catalog.categories.size(), 2u);
    EXPECT_EQ(catalog.categories[0].kind, symbols_kind);
    EXPECT_EQ(catalog.categories[1].kind, emoji_kind);
}

TEST(Keywords, MapWordsToSymbolsInLineOrder) {
    // Lookup is by the whole keyword: "0" does not bring in the results of "00" or "10:00". One
    // symbol may answer to several keywords, as 🕐 does for "00" and "1".
    const auto& keywords = catalog::keywords();
    EXPECT_THAT(keywords.texts("0"), ElementsAre("⭕", "0️⃣"));
    EXPECT_THAT(keywords.texts("00"), ElementsAre("🕐", "🕑"));
    EXPECT_THAT(keywords.texts("1"), ElementsAre("🕐", "¹"));
    EXPECT_THAT(keywords.texts("10:00"), ElementsAre("🕙"));
    EXPECT_THAT(keywords.texts("龙"), ElementsAre("🐲", "🐉"));
    EXPECT_THAT(keywords.texts("龟壳形括号"), ElementsAre("〔", "〕"));
    EXPECT_THAT(keywords.texts("！？"), ElementsAre("⁉️"));
    // The traditional form is not mapped to the simplified 龙, so it finds nothing.
    EXPECT_THAT(keywords.texts("龍"), IsEmpty());
    EXPECT_EQ(keywords_line_message(emoji::LineError{7}), "built-in panel keywords line 7: malformed entry");
}

TEST(CategoryWalks, FindAndCountByKind) {
    std::span<const Category> all = catalog::symbols().categories;
    // The last argument picks the nth category of the kind, counted from zero, and the result
    // holds its index in the span: emoji number 0 sits at 24.
    EXPECT_EQ(find_category(all, {}, emoji_kind, 0), (FoundCategory{true, 24}));
    EXPECT_EQ(find_category(all, {}, symbols_kind, 5), (FoundCategory{true, 5}));
    // The index is relative to the span passed in, so it is still 1 after the first category is
    // cut off.
    EXPECT_EQ(find_category(all.subspan(1), {}, symbols_kind, 1), (FoundCategory{true, 1}));
    // No category has kind 7, and the number returned is the 35 categories passed plus the 2 asked
    // for. The empty span below gives 0 + 3 in the same way.
    EXPECT_EQ(find_category(all, {}, 7, 2), (FoundCategory{false, 37}));
    EXPECT_EQ(find_category({}, {}, emoji_kind, 3), (FoundCategory{false, 3}));
    EXPECT_EQ(iter::count_category_kind(all, {}, symbols_kind, 0), 24u);
    // The last argument is a starting value that the count is added to: 2 + 11 = 13.
    EXPECT_EQ(iter::count_category_kind(all, {}, emoji_kind, 2), 13u);
    EXPECT_EQ(iter::count_category_kind(all.subspan(30), {}, symbols_kind, 0), 0u);
}

TEST(CategoryWalks, AUserCategoryReplacesOnlyTheSameNameAndKind) {
    std::span<const Category> all = catalog::symbols().categories;
    const std::vector<Category> same{{"数学", {}, symbols_kind}};
    const std::vector<Category> other_kind{{"数学", {}, emoji_kind}};
    // The braces copy both vectors into a temporary list that lives until the loop ends, so spans
    // made from user stay valid.
    for (const auto& user : {same, other_kind}) {
        EXPECT_EQ(find_category(all, user, emoji_kind, 0), (FoundCategory{true, 24}));
        // Neither user category may change the totals: they stay at 24 and 11, as without any user
        // category.
        EXPECT_EQ(iter::count_category_kind(all, user, symbols_kind, 0), 24u);
        EXPECT_EQ(iter::count_category_kind(all, user, emoji_kind, 0), 11u);
    }
}

}  // namespace
}  // namespace veltrana::core::panel
