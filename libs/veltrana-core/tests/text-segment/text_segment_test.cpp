/*
 * Checks how text is cut into words by a language model's scores. Characters that are not Han
 * split the text into runs, and each run is cut into the words with the best total score. A
 * table-driven model supplies the scores, so the expected cuts can be worked out by hand. The last
 * test uses the same cutting to score candidate texts and to find the last word of a context.
 */
#include "veltrana-core/sentence/text_segment.hpp"
#include "veltrana-core/sentence/model_segmenter.hpp"

#include "veltrana-lm/language_model.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace veltrana::core::sentence::text_segment {
namespace {

// Pair scores from a table keyed "previous|word" ("|word" at a run start),
// falling back to a score per word without context; every question is kept.
class TableModel final : public lm::LanguageModel {
public:
    // The transparent comparator lets find take a string_view without building a string first.
    std::map<std::string, double, std::less<>> pairs;
    std::map<std::string, double, std::less<>> words;
    // Mutable because pair_score is const but has to count its calls.
    mutable std::size_t asked = 0;

    std::optional<double> pair_score(std::optional<std::string_view> previous, std::string_view word) const override {
        ++asked;
        const std::string key = std::string(previous.value_or("")) + "|" + std::string(word);
        // The pair entry wins over the word entry. No previous word gives a key starting with "|",
        // so "|天气" applies just at the start of a run.
        if (auto it = pairs.find(key); it != pairs.end()) return it->second;
        if (auto it = words.find(word); it != words.end()) return it->second;
        return std::nullopt;
    }
    std::optional<double> triple_score(std::optional<std::string_view>, std::optional<std::string_view>,
                                       std::string_view) const override {
        // No triple is known, so the results rest on pair and word scores alone.
        return std::nullopt;
    }
    std::vector<std::string> successors(std::string_view, std::size_t) const override { return {}; }
    bool is_empty() const override { return false; }
};

struct Case {
    const char* name;
    std::string text;
    std::map<std::string, double, std::less<>> words;
    std::map<std::string, double, std::less<>> pairs;
    // Empty when no word of the text is known or it has no Han characters, which differs from an
    // empty list of runs.
    std::optional<Runs> expected;
};

TEST(TextSegment, Golden) {
    // In the first case 天气 follows 今天, so it scores -2 and not the -50 kept for a run start: -2 -
    // 2 = -4 beats 今, 天, 天气 at -12. In the context case the pair makes 我, 喜欢 worth -2 - 1 = -3
    // against -8 for single characters; without it both would come to -8.
    const std::vector<Case> cases = {
        {"comma and space separate runs, each from the start",
         "今天天气，很好 我们",
         {{"今天", -2.0}, {"天气", -2.0}, {"很好", -3.0}, {"我们", -1.0}, {"今", -5}, {"天", -5}},
         {{"|天气", -50.0}},
         Runs{{"今天", "天气"}, {"很好"}, {"我们"}}},
        {"no word is longer than six characters",
         "一二三四五六七",
         {{"一二三四五六七", -1.0}, {"一二三四五六", -2.0}},
         {},
         Runs{{"一二三四五六", "七"}}},
        {"unknown characters one by one when another run is known",
         "甲乙,好",
         {{"好", -1.0}},
         {},
         Runs{{"甲", "乙"}, {"好"}}},
        {"nothing known anywhere", "甲乙，丙", {}, {}, std::nullopt},
        {"no Han character", "abc, 123！", {{"a", -1.0}}, {}, std::nullopt},
        {"empty text", "", {}, {}, std::nullopt},
        {"equal totals: the shorter last word wins",
         "甲乙丙",
         {{"甲乙", -4.0}, {"丙", -2.0}, {"甲", -3.0}, {"乙丙", -3.0}},
         {},
         Runs{{"甲乙", "丙"}}},
        {"equal predecessors: the earlier-starting word is kept",
         "甲乙丙丁",
         // Paths into 丁: 甲乙丙 (-6) and 甲|乙丙 (-2 -4 = -6); 丁 after
         // either scores -1; 甲乙丙 was made first (start 0).
         {{"甲乙丙", -6.0}, {"甲", -2.0}, {"乙丙", -4.0}, {"丁", -1.0}},
         {},
         Runs{{"甲乙丙", "丁"}}},
        {"context steers the choice",
         "我喜欢",
         {{"我", -2.0}, {"喜欢", -6.0}, {"喜", -3.0}, {"欢", -3.0}},
         {{"我|喜欢", -1.0}},
         Runs{{"我", "喜欢"}}},
        {"kana, the iteration mark and full-width letters separate",
         "山あ川々海Ａ空",
         {{"山", -1.0}},
         {},
         Runs{{"山"}, {"川"}, {"海"}, {"空"}}},
        {"supplementary ideographs belong to runs",
         "𠀀𠀁中",
         {{"𠀀𠀁", -1.0}, {"中", -1.0}},
         {},
         Runs{{"𠀀𠀁", "中"}}},
        {"invalid bytes separate", std::string("好\xE4坏"), {{"好", -1.0}}, {}, Runs{{"好"}, {"坏"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that no scores carry over.
        TableModel model;
        model.words = c.words;
        model.pairs = c.pairs;
        EXPECT_EQ(segment(c.text, model), c.expected);
    }
}

TEST(TextSegment, LookupsStayBounded) {
    TableModel model;
    model.words = {{"中", -1.0}};
    std::string text;
    for (int i = 0; i < 200; ++i) text += "中";
    const auto runs = segment(text, model);
    ASSERT_TRUE(runs.has_value());
    ASSERT_EQ(runs->size(), 1u);
    EXPECT_EQ(runs->front().size(), 200u);
    // At most six words end at a character, and each has at most six possible words before it: 6 x
    // 6 = 36 questions per character.
    EXPECT_LE(model.asked, 36u * 200u);
}

// The choice ranking scores a text by its words, and the last word before the
// caret comes from the segmentation of the context.
TEST(TextSegment, ServesTheChoiceRanking) {
    TableModel model;
    model.words = {{"我们", -1.0}, {"好", -2.0}};
    model.pairs = {{"我们|好", -0.5}};
    const ModelSegmenter segmenter(model);
    auto pair = [&model](std::optional<std::string_view> prev, std::string_view word) {
        return model.pair_score(prev, word);
    };
    // 我们 scores -1 and 好 after it -0.5 from the pair, giving -1.5; the plain word score of 好 would
    // have made it -3.
    EXPECT_DOUBLE_EQ(engine::choice::segment_score(std::nullopt, "我们好", segmenter, pair), -1.5);
    // Neither character is known, so segmentation has no answer, yet the score is still a finite,
    // very low number.
    EXPECT_DOUBLE_EQ(engine::choice::segment_score(std::nullopt, "甲乙", segmenter, pair), -37.0);
    EXPECT_EQ(engine::choice::context_last_word("今天我们", segmenter), "我们");
}

}  // namespace
}  // namespace veltrana::core::sentence::text_segment
