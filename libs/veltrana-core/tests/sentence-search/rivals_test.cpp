#include "fixtures.hpp"

#include "veltrana-core/sentence/rivals.hpp"

#include <string>
#include <vector>

namespace veltrana::core::sentence::testing {
namespace {

TEST(Rivals, TheWordAfterAHomophoneGainsByHowMuchBetterItFollowsItThanItsRival) {
    TableModel model;
    model.triples[{"我", "得", "去"}] = -4.0;
    model.triples[{"我", "的", "去"}] = -6.5;
    model.triples[{"我", "得", "书"}] = -7.0;
    model.triples[{"我", "的", "书"}] = -2.0;
    model.triples[{"", "得", "去"}] = -3.0;
    model.triples[{"", "的", "去"}] = -4.0;
    model.triples[{"我", "他", "去"}] = -1.0;
    model.triples[{"我", "它", "去"}] = -5.0;
    model.triples[{"", "又", "深"}] = -3.0;
    model.triples[{"", "有", "深"}] = -6.0;
    struct Case {
        std::optional<std::string_view> older;
        std::string_view previous;
        std::string_view word;
        double bonus;
    };
    const std::vector<Case> cases = {
        {"我", "得", "去", 0.45 * 2.5},
        {std::nullopt, "得", "去", 0.45 * 1.0},
        // A word that follows the common rival better gains nothing.
        {"我", "得", "书", 0.0},
        // 又 and 有 are each other's rivals; 的 has none, nor has 它.
        {std::nullopt, "又", "深", 0.45 * 3.0},
        {std::nullopt, "有", "深", 0.0},
        {"我", "的", "去", 0.0},
        {"我", "它", "去", 0.0},
        // Where the model knows either reading not, it says nothing.
        {"你", "得", "去", 0.0},
        {"我", "得", "走", 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(rivals::following_bonus(model, c.older, c.previous, c.word), c.bonus)
            << c.older.value_or("") << " " << c.previous << " " << c.word;
    }
    // The words after one context are weighed together, each gaining what
    // it gains alone on top of what it had; after a word without a rival
    // nothing is added.
    const std::vector<std::string_view> words = {"去", "书", "走"};
    std::vector<double> values = {1.0, 2.0, 3.0};
    rivals::add_following_bonuses(model, "我", "得", words, values);
    rivals::add_following_bonuses(model, "我", "的", words, values);
    EXPECT_DOUBLE_EQ(values[0], 1.0 + 0.45 * 2.5);
    EXPECT_EQ(values[1], 2.0);
    EXPECT_EQ(values[2], 3.0);
    EXPECT_EQ(rivals::rival_of("得"), std::optional<std::string_view>("的"));
    EXPECT_EQ(rivals::rival_of("有"), std::optional<std::string_view>("又"));
    EXPECT_EQ(rivals::rival_of("又"), std::optional<std::string_view>("有"));
    EXPECT_EQ(rivals::rival_of("的"), std::nullopt);
    EXPECT_EQ(rivals::rival_of("得到"), std::nullopt);
    EXPECT_EQ(rivals::rival_of(""), std::nullopt);
}

// The model prefers 我的 to 我得 by more than 去 follows 得 better than 的:
// the bonus for what follows turns the choice, and a noun after it (书)
// keeps the possessive.
TEST(Rivals, TheSearchChoosesTheRarerHomophoneTheNextWordCallsFor) {
    const auto dict = dictionary_of("我\two\t100\n得\tde\t100\n的\tde\t100\n去\tqu\t100\n书\tshu\t100\n");
    TableModel model;
    model.triples[{"", "", "我"}] = -1.0;
    model.triples[{"", "我", "的"}] = -1.0;
    model.triples[{"", "我", "得"}] = -4.0;
    model.triples[{"我", "得", "去"}] = -4.0;
    model.triples[{"我", "的", "去"}] = -6.5;
    model.triples[{"我", "得", "书"}] = -7.0;
    model.triples[{"我", "的", "书"}] = -2.0;
    viterbi::SearchContext context;
    context.dictionaries = {&dict};
    context.language_model = &model;
    span::SpanCache cache;
    auto first = [&](std::initializer_list<std::string_view> spellings) {
        const auto sentences = viterbi::search(context, rows_of(spellings), false, 1, cache);
        return sentences.empty() ? std::string() : sentences.front().text;
    };
    EXPECT_EQ(first({"wo", "de", "qu"}), "我得去");
    EXPECT_EQ(first({"wo", "de", "shu"}), "我的书");
    EXPECT_EQ(first({"wo", "de"}), "我的");
}

}  // namespace
}  // namespace veltrana::core::sentence::testing
