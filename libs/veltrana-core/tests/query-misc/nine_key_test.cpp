// The nine-key query on a small dictionary: words, the sentence, the
// interjections, pins, and the choice among converted paths.

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/nine_key.hpp"

#include "veltrana-base/clock/clock.hpp"

#include "support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace veltrana::core::engine::query::nine_key {
namespace {

using ::testing::ElementsAre;

// Each line is word, tab, reading, tab, frequency. On the keypad ni hao is 64 426 and mi gang is
// 64 4264, so 64426 spells the first out and only begins the second; wo ai is 96 24.
constexpr std::string_view words =
    "你好\tni hao\t500\n"
    "米缸\tmi gang\t900\n"
    "你\tni\t300\n"
    "好\thao\t300\n"
    "我\two\t400\n"
    "爱\tai\t300\n"
    "们\tmen\t200\n"
    "么\tme\t100\n";

class NineKeyQuery : public ::testing::Test {
protected:
    // Built anew for each test. The lambda returns an Engine, so it uses EXPECT_TRUE: a fatal
    // ASSERT would need a void function.
    Engine engine = [] {
        auto main = Dictionary::parse_text(words);
        EXPECT_TRUE(main.ok());
        return Engine(std::move(*main));
    }();

    // Appends to the composition without clearing it. A test that runs a second query must reset
    // the composition first, or it would hold both inputs while the query is given only the new
    // one.
    QueryResult run(std::string_view typed) {
        for (char c : typed) engine.composition.insert_char(static_cast<unsigned char>(c));
        return query(engine, typed, "", base::clock::steady_now());
    }
};

using test::texts;

TEST_F(NineKeyQuery, WordsOfTheWholeDigitsComeFirst) {
    QueryResult r = run("64426");
    // 426 spells hao out; gang is only begun by it, however frequent.
    test::expect_first(r.candidates, "你好", CandidateKind::Chinese, {"ni", "hao"});
    ASSERT_GE(r.candidates.size(), 2u);
    EXPECT_EQ(r.candidates[1].text, "米缸");
    // The one-word conversion is the word itself: no Sentence candidate.
    for (const auto& c : r.candidates) EXPECT_NE(c.kind, CandidateKind::Sentence);
    EXPECT_TRUE(r.block_cursor);
    // The display does not follow the top candidate: 你好 reads ni hao, while the segments' first
    // spellings are mi and gao.
    EXPECT_FALSE(r.paths.empty());
    // The display shows each segment's first spelling until one is pinned.
    EXPECT_EQ(r.reading_display, "mi'gao");
}

TEST_F(NineKeyQuery, TwoWordsMakeASentenceInFront) {
    // 9624 splits into 96 (wo) and 24 (ai). The dictionary has no entry 我爱, so only the conversion
    // can join the two words.
    QueryResult r = run("9624");
    test::expect_first(r.candidates, "我爱", CandidateKind::Sentence, {"wo", "ai"});
    EXPECT_THAT(texts(r.candidates), ::testing::Contains("我"));
}

TEST_F(NineKeyQuery, OneSegmentGivesNoSentence) {
    // 9 has no path of two segments; 96 has (w + n), and it converts.
    EXPECT_THAT(texts(run("9").candidates), ElementsAre("我"));
    engine.composition = {};
    EXPECT_THAT(texts(run("96").candidates), ElementsAre("我你", "我"));
}

TEST_F(NineKeyQuery, Interjections) {
    // These are typed as letters, which fix the spelling, unlike the digit at the end of this
    // test.
    test::expect_first(run("ng").candidates, "嗯", CandidateKind::Chinese, {"ng"});

    engine.composition = {};
    QueryResult m = run("m");
    ASSERT_GE(m.candidates.size(), 2u);
    EXPECT_NE(m.candidates[0].text, "呣");
    // The interjection gives way to one other candidate for a lone m, but comes no later than
    // second.
    EXPECT_EQ(m.candidates[1].text, "呣");
    // A digit is not a letter: 6 alone is no interjection.
    engine.composition = {};
    EXPECT_THAT(texts(run("6").candidates), ::testing::Not(::testing::Contains("呣")));
}

TEST(NineKeyConversion, EqualScoresLetTheLaterPathWin) {
    auto segment = [](std::string option) {
        core::nine_key::NineKeySegment s;
        s.options = {std::move(option)};
        s.length = 1;
        s.complete = true;
        return s;
    };
    std::vector<NineKeyPath> paths = {{segment("a")}, {segment("b"), segment("c")}, {segment("d"), segment("e")}};
    std::vector<std::string> searched;
    // Notes the first spelling of each path it is asked about and gives them all the score -1.0,
    // so that only the order of the paths can decide.
    auto search = [&](const NineKeyPath& path) -> std::optional<ConvertedSentence> {
        searched.push_back(path.front().options.front());
        ConvertedSentence s;
        s.text = path.front().options.front();
        s.score = -1.0;
        return s;
    };
    auto best = conversion::best_of(paths, search);
    ASSERT_TRUE(best.has_value());
    // The paths of b and d tie at -1.0, and the later one replaces the earlier.
    EXPECT_EQ(best->text, "d");
    // One-segment paths are never converted.
    EXPECT_THAT(searched, ElementsAre("b", "d"));
    // The span holds just the one-segment path, so there is nothing to convert and no result.
    EXPECT_FALSE(conversion::best_of(std::span<const NineKeyPath>(paths.data(), 1), search).has_value());
}

TEST(NineKeyPins, AgreeingCandidatesFirstAndShownInTheDisplay) {
    core::nine_key::NineKeySegment first;
    first.options = {"wo", "xo"};
    first.length = 2;
    first.complete = true;
    core::nine_key::NineKeySegment second;
    second.options = {"ai", "ci"};
    second.start = 2;
    second.length = 2;
    second.complete = true;
    NineKeyPath path = {first, second};
    // The pin starts at digit 2, where the second segment starts, and picks its second spelling.
    std::vector<NineKeyPin> pins = {{2, "ci"}};
    std::vector<Candidate> list(3);
    list[0].text = "我爱";
    list[0].syllables = {"wo", "ai"};
    list[1].text = "我";
    list[1].syllables = {"wo"};
    list[2].text = "我词";
    list[2].syllables = {"wo", "ci"};
    order_by_pins(list, path, pins);
    // Only 我词 has ci as its second syllable. 我爱 has ai there and 我 has no second syllable, so
    // neither agrees with the pin and they keep their order.
    EXPECT_THAT(texts(list), ElementsAre("我词", "我爱", "我"));
    // The unpinned segment shows its first spelling, wo, the pinned one shows ci instead of ai,
    // and the rest follows after an apostrophe.
    EXPECT_EQ(display_text(&path, pins, "1"), "wo'ci'1");
    // Without a path the rest stands alone, with no apostrophe before it.
    EXPECT_EQ(display_text(nullptr, {}, "1"), "1");
}

}  // namespace
}  // namespace veltrana::core::engine::query::nine_key
