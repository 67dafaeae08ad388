// The phrase rules as the engine meets them: the weights a stored entry
// gets, the validation messages of a list, pin and unpin, and how the
// matching phrases become the first candidates with their placeholders
// expanded.

#include "veltrana-core/custom_phrase/custom_phrase.hpp"
#include "veltrana-core/engine/query/steps.hpp"

#include "veltrana-platform/config/phrases.hpp"

#include "local_time.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace veltrana::core::custom_phrase {
namespace {

using platform::CustomPhrase;
using platform::config::StoredPhrase;
namespace rules = platform::custom_phrase;
using Phrases = std::vector<CustomPhrase>;

TEST(Weights, FromWeightPositionOrNeither) {
    struct Case {
        std::optional<std::uint32_t> weight;
        std::optional<std::uint32_t> position;
        std::optional<std::uint32_t> result;  // none: refused
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 10},
        {std::nullopt, 1, 10},
        {std::nullopt, 9, 2},
        {std::nullopt, 10, std::nullopt},
        {std::nullopt, 0, std::nullopt},
        {5, 10, 5},  // the weight wins and the position is not checked
        {0, std::nullopt, 0},  // validation, not the reader, refuses it
    };
    for (const Case& c : cases) {
        const StoredPhrase stored{"abc", "text", c.weight, c.position, false};
        auto phrase = rules::parse_position(stored);
        if (!c.result) {
            ASSERT_FALSE(phrase.ok());
            EXPECT_EQ(phrase.error(), "候选位置须为 1–9");
            continue;
        }
        ASSERT_TRUE(phrase.ok());
        EXPECT_EQ(*phrase, (CustomPhrase{"abc", "text", *c.result, false}));
    }
}

TEST(Validation, FirstProblemInListOrder) {
    const std::string code_message = "输入码须为 1–32 个小写英文字母，不能带数字（数字键用来选候选）";
    const std::string weight_message = "权重须为 1–999 的整数";
    struct Case {
        Phrases list;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{{std::string(32, 'a'), "x", 1, true}, {"b", "x", 999, false}}, std::nullopt},
        {{{std::string(33, 'a'), "x", 10, true}}, code_message},
        {{{"ab1", "x", 10, true}}, code_message},
        {{{"aB", "x", 10, true}}, code_message},
        {{{"", "x", 10, true}}, code_message},
        {{{"a", "x", 0, true}}, weight_message},
        {{{"a", "x", 1000, true}}, weight_message},
        {{{"a", "", 10, true}}, "自定义短语不能为空"},
        {{{"ab", "x", 10, true}, {"ab", "x", 20, false}}, "输入码 ab 下已经有这条短语"},
        {{{"ab", "x", 10, true}, {"cd", "x", 10, true}}, std::nullopt},
        // Checks run per phrase in order: the code before the weight before the text.
        {{{"A", "", 0, true}}, code_message},
        {{{"a", "", 0, true}}, weight_message},
        {{{"a", "x", 10, true}, {"a", "x", 10, true}, {"b1", "y", 10, true}}, "输入码 a 下已经有这条短语"},
    };
    for (const Case& c : cases) EXPECT_EQ(rules::validate(c.list), c.message) << testing::PrintToString(c.list);
}

TEST(Pin, WeightsAndPlaces) {
    struct Case {
        Phrases list;
        std::string text;
        bool changed;
        Phrases after;
    };
    const Case cases[] = {
        // The only phrase of its code: nothing to do.
        {{{"a", "x", 10, true}}, "x", false, {{"a", "x", 10, true}}},
        // Already above the others.
        {{{"a", "y", 5, true}, {"a", "x", 6, true}}, "x", false, {{"a", "y", 5, true}, {"a", "x", 6, true}}},
        // Under 10 and 20: weight 21, before the first phrase of the code.
        {{{"b", "z", 1, true}, {"a", "y", 10, true}, {"a", "w", 20, true}, {"a", "x", 3, true}},
         "x",
         true,
         {{"b", "z", 1, true}, {"a", "x", 21, true}, {"a", "y", 10, true}, {"a", "w", 20, true}}},
        // Capped at 999.
        {{{"a", "y", 999, true}, {"a", "x", 5, true}}, "x", true, {{"a", "x", 999, true}, {"a", "y", 999, true}}},
        // Disabled ones count for nothing.
        {{{"a", "y", 50, false}, {"a", "x", 5, true}}, "x", false, {{"a", "y", 50, false}, {"a", "x", 5, true}}},
        // A disabled phrase comes back: alone it keeps its weight.
        {{{"a", "x", 7, false}}, "x", true, {{"a", "x", 7, true}}},
        {{{"a", "y", 30, true}, {"a", "x", 7, false}}, "x", true, {{"a", "x", 31, true}, {"a", "y", 30, true}}},
        // A text not in the list is added, enabled.
        {{{"b", "z", 1, true}}, "x", true, {{"b", "z", 1, true}, {"a", "x", 10, true}}},
        {{{"a", "y", 40, true}}, "x", true, {{"a", "x", 41, true}, {"a", "y", 40, true}}},
    };
    for (const Case& c : cases) {
        Phrases list = c.list;
        EXPECT_EQ(rules::pin(list, "a", c.text), c.changed) << testing::PrintToString(c.list);
        EXPECT_EQ(list, c.after) << testing::PrintToString(c.list);
    }
}

TEST(Unpin, RemovesEveryCopyOfThePair) {
    Phrases list = {{"a", "x", 10, true}, {"a", "y", 10, true}, {"a", "x", 20, false}, {"b", "x", 10, true}};
    EXPECT_TRUE(rules::remove(list, "a", "x"));
    EXPECT_EQ(list, (Phrases{{"a", "y", 10, true}, {"b", "x", 10, true}}));
    EXPECT_FALSE(rules::remove(list, "a", "x"));
}

Candidate plain(std::string text) {
    Candidate c;
    c.text = std::move(text);
    c.kind = CandidateKind::Chinese;
    c.syllables = {"x"};
    return c;
}

TEST(Candidates, ByWeightNumberedExpandedAndUnique) {
    const Phrases phrases = {
        {"rq", "five", 5, true},
        {"rq", "{year}-{month:02}-{day:02}", 20, true},
        {"rq", "今天星期{weekday}", 20, true},
        {"rq", "off", 999, false},
        {"rqx", "longer code", 999, true},
    };
    std::vector<Candidate> list = {plain("日期"), plain("2024-05-05"), plain("five"), plain("入球")};
    engine::query::insert_custom_phrases(list, phrases, "rq", false, test::sunday, templates());

    std::vector<std::string> texts;
    for (const Candidate& c : list) texts.push_back(c.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"2024-05-05", "今天星期日", "five", "日期", "入球"}));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].kind, CandidateKind::Custom);
        EXPECT_EQ(list[i].custom_position, i + 1);
        EXPECT_TRUE(list[i].syllables.empty());
        EXPECT_FALSE(list[i].reading || list[i].aux_code || list[i].translation);
    }
    EXPECT_EQ(list[3].kind, CandidateKind::Chinese);
}

TEST(Candidates, EnglishTypingKeepsOnlyTextsWithoutIdeographs) {
    const Phrases phrases = {
        {"hi", "你好", 30, true},
        {"hi", "hello {hour}", 20, true},
        {"hi", "かな", 10, true},  // kana are no ideographs
    };
    std::vector<Candidate> list;
    engine::query::insert_custom_phrases(list, phrases, "hi", true, test::sunday, templates());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text, "hello 9");
    EXPECT_EQ(list[1].text, "かな");
    EXPECT_EQ(list[1].custom_position, 2u);
}

}  // namespace
}  // namespace veltrana::core::custom_phrase
