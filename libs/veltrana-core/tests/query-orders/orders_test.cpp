// The fixed orders and filters of the query and the parsing: demotions,
// extras behind the words, nine-key pins and spelling choices, path ranking,
// English words, and long Chinese numerals in the shortcuts.

#include "veltrana-core/engine/query/routing.hpp"
#include "veltrana-core/engine/query/steps.hpp"
#include "veltrana-core/english/words.hpp"
#include "veltrana-core/nine_key/pins.hpp"
#include "veltrana-core/nine_key/shape.hpp"
#include "veltrana-core/parser/parser.hpp"
#include "veltrana-core/shortcut/evaluate.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core {
namespace {

using ::testing::ElementsAre;
using Texts = std::vector<std::string>;

// Builds a candidate with only what the orders look at. Tests that compare texts alone can leave
// out the syllables and the kind.
Candidate word(std::string text, std::vector<std::string> syllables = {}, CandidateKind kind = CandidateKind::Chinese) {
    Candidate c;
    c.text = std::move(text);
    c.kind = kind;
    c.syllables = SyllableList(syllables);
    return c;
}

Texts texts(const std::vector<Candidate>& list) {
    Texts out;
    for (const Candidate& c : list) out.push_back(c.text);
    return out;
}

// A word's key is its place in the list plus its demotion count, and the list is sorted by that
// key. With C demoted once and B twice, B gets 1 + 2 = 3 and C gets 2 + 1 = 3, level with D at 3.
TEST(DemotionOrder, DemotedWordsSinkByTheirCount) {
    struct Case {
        std::map<std::string, std::uint32_t> demotions;
        Texts order;
    };
    const Case cases[] = {
        {{}, {"A", "B", "C", "D"}},
        // Keys 2, 1, 2, 3: at the shared key 2 the word never demoted stays ahead.
        {{{"A", 2}}, {"B", "C", "A", "D"}},
        {{{"A", 1}}, {"B", "A", "C", "D"}},
        {{{"A", 9}}, {"B", "C", "D", "A"}},
        // Keys 1, 2, 2, 3: at 2 the demoted B goes behind C.
        {{{"A", 1}, {"B", 1}}, {"A", "C", "B", "D"}},
        // Keys 0, 3, 3, 3: D first at 3, then the demoted two in their order.
        {{{"C", 1}, {"B", 2}}, {"A", "D", "B", "C"}},
    };
    for (const Case& c : cases) {
        std::vector<Candidate> list = {word("A"), word("B"), word("C"), word("D")};
        engine::query::demotion_order(list, [&](std::string_view text) {
            auto it = c.demotions.find(std::string(text));
            return it == c.demotions.end() ? 0u : it->second;
        });
        // The expected order is printed on failure, which tells the cases apart.
        EXPECT_EQ(texts(list), c.order) << ::testing::PrintToString(c.order);
    }
}

TEST(ExtrasLast, WordsBeforeEmojiKaomojiAndSymbols) {
    std::vector<Candidate> list = {word("😀", {}, CandidateKind::Emoji), word("hello", {}, CandidateKind::English),
                                   word("★", {}, CandidateKind::Symbol), word("help", {}, CandidateKind::English),
                                   word("(^_^)", {}, CandidateKind::Kaomoji), word("你好")};
    engine::query::extras_last(list);
    // Both groups keep their own order: English words count as words and stay ahead of 你好 as
    // listed, and the emoji, symbol and kaomoji follow as they came.
    EXPECT_THAT(texts(list), ElementsAre("hello", "help", "你好", "😀", "★", "(^_^)"));
}

// Start and length count typed digits, not letters of the spelling. The default spelling "x"
// serves tests that look only at positions.
nine_key::NineKeySegment segment(std::size_t start, std::size_t length, std::vector<std::string> options = {"x"},
                                 bool complete = true) {
    nine_key::NineKeySegment s;
    s.options = std::move(options);
    s.start = start;
    s.length = length;
    s.complete = complete;
    return s;
}

TEST(NineKeyPins, SlicesOfThePinsOverThePath) {
    using Slices = std::vector<nine_key::PinSlice>;
    const nine_key::NineKeyPath two = {segment(0, 2), segment(2, 3)};
    const std::vector<nine_key::NineKeyPin> ni = {{0, "ni"}};
    // A slice names the segment by its index in the path, not by its digit position. The pin ends
    // at digit 2, so the second segment gets none.
    EXPECT_EQ(nine_key::pin_slices(two, ni), (Slices{{0, "ni"}}));

    // A pin runs on for as many digits as it has letters, cut per segment.
    const nine_key::NineKeyPath long_path = {segment(0, 4), segment(4, 2)};
    const std::vector<nine_key::NineKeyPin> zhong = {{0, "zhong"}};
    // The five letters cover digits 0 to 4. The first segment takes four of them; the second
    // starts at digit 4 and gets the one letter left, though it is two digits long.
    EXPECT_EQ(nine_key::pin_slices(long_path, zhong), (Slices{{0, "zhon"}, {1, "g"}}));

    // The first pin that covers a segment's start wins; uncovered segments get nothing.
    const std::vector<nine_key::NineKeyPin> two_pins = {{2, "hao"}, {2, "ha"}};
    // Both pins start at digit 2, so the earlier in the list gives the slice. Nothing covers the
    // segment at 0.
    EXPECT_EQ(nine_key::pin_slices(two, two_pins), (Slices{{1, "hao"}}));
    EXPECT_TRUE(nine_key::pin_slices(two, {}).empty());
    const std::vector<nine_key::NineKeyPin> beyond = {{5, "a"}};
    // The last segment covers digits 2 to 4, so a pin at 5 meets no segment.
    EXPECT_TRUE(nine_key::pin_slices(two, beyond).empty());
}

TEST(NineKeyPins, MoreMatchingPiecesFirst) {
    std::vector<Candidate> list = {word("米", {"mi"}), word("你", {"ni"}), word("尼好", {"ni", "hao"}),
                                   word("泥", {"ni"}), word("米好", {"mi", "hao"}), word("空", {})};
    const std::vector<nine_key::PinSlice> slices = {{0, "ni"}, {1, "ha"}};
    // A piece matches the beginning of a syllable: "ha" agrees with hao, and with ni that makes
    // two.
    EXPECT_EQ(nine_key::pin_match_count(list[2].syllables.to_vector(), slices), 2u);
    EXPECT_EQ(nine_key::pin_match_count(list[5].syllables.to_vector(), slices), 0u);
    nine_key::pin_match_order(list, slices);
    // The counts in list order are 0, 1, 2, 1, 1, 0. 米好 scores through its second syllable alone,
    // and candidates with equal counts keep their order.
    EXPECT_THAT(texts(list), ElementsAre("尼好", "你", "泥", "米好", "米", "空"));

    // Without pieces nothing moves.
    std::vector<Candidate> same = {word("米", {"mi"}), word("你", {"ni"})};
    nine_key::pin_match_order(same, {});
    EXPECT_THAT(texts(same), ElementsAre("米", "你"));
}

TEST(NineKeyPins, ASliceThatSplitsACharacterStopsTheProcess) {
    const nine_key::NineKeyPath path = {segment(0, 1), segment(1, 1)};
    const std::vector<nine_key::NineKeyPin> pins = {{0, "ü"}};
    // In UTF-8 ü takes two bytes, and a one-digit segment would cut between them. The call ends
    // the process instead of returning half a character; the death test runs it in a child
    // process, so the other tests go on.
    EXPECT_DEATH((void)nine_key::pin_slices(path, pins), "splits a character");
}

TEST(NineKeySpellings, ChoicesFollowTheCandidates) {
    const nine_key::NineKeyPath path = {segment(0, 2, {"ni", "mi", "mo"}, true)};
    const std::vector<std::vector<std::string>> syllables = {{"mi"}, {"ni", "hao"}};
    const Texts choices = nine_key::syllable_choices("64", &path, syllables);
    // More choices may follow the segment's own spellings, so only the first three are compared,
    // and this check keeps the iterator below in range.
    ASSERT_GE(choices.size(), 3u);
    // mi begins the first candidate, ni the second, mo none.
    EXPECT_THAT(Texts(choices.begin(), choices.begin() + 3), ElementsAre("mi", "ni", "mo"));
    // No segment with several spellings: no choices.
    const nine_key::NineKeyPath single = {segment(0, 2, {"ni"}, true)};
    EXPECT_TRUE(nine_key::syllable_choices("64", &single, syllables).empty());
}

TEST(NineKeySpellings, TypedLettersMustAgreeDigitsMatchAny) {
    const std::vector<std::string_view> spellings = {"mo", "no", "ne"};
    // 6 stands for m, n or o, so the digit accepts the o of mo, while the typed m rules out no and
    // ne.
    EXPECT_THAT(nine_key::matching_spellings(spellings, "m6"), ElementsAre("mo"));
    EXPECT_THAT(nine_key::matching_spellings(spellings, "66"), ElementsAre("mo", "no", "ne"));
    // Input shorter than the spelling is compared only as far as it goes.
    EXPECT_THAT(nine_key::matching_spellings(spellings, "6"), ElementsAre("mo", "no", "ne"));
    EXPECT_THAT(nine_key::matching_spellings(spellings, "n"), ElementsAre("no", "ne"));
    // The typed e leaves only ne. The 3 lies past the end of that spelling and does not rule it
    // out.
    EXPECT_THAT(nine_key::matching_spellings(spellings, "6e3"), ElementsAre("ne"));
    EXPECT_TRUE(nine_key::matching_spellings(spellings, "x").empty());
}

TEST(PathOrders, FewerSyllablesFirstAndLongerNineKeySegmentsFirst) {
    auto paths = parser::parse_pinyin("xian");
    ASSERT_TRUE(paths.ok());
    ASSERT_FALSE(paths->empty());
    // xian can also be read xi an; the path of one syllable leads.
    EXPECT_EQ(paths->front(), (parser::SyllablePath{{"xian", true}}));

    std::vector<nine_key::NineKeyPath> at;
    nine_key::merge_paths(at, {{segment(0, 2, {"b"}), segment(2, 3, {"c"})}, {segment(0, 3, {"a"}), segment(3, 2, {"d"})}});
    ASSERT_EQ(at.size(), 2u);
    // Both paths have two segments and five digits, so the length of the first segment decides: 3
    // before 2, although that path was given second.
    EXPECT_EQ(at[0][0].length, 3u);
    // Fewer segments first, then fewer incomplete ones.
    nine_key::merge_paths(at, {{segment(0, 5, {"e"}, false)}, {segment(0, 5, {"f"}, true)}});
    // Merging adds to the paths already there, 2 + 2, and orders them all together: the two new
    // one-segment paths go in front, the complete f before the incomplete e.
    ASSERT_EQ(at.size(), 4u);
    EXPECT_EQ(at[0][0].options.front(), "f");
    EXPECT_EQ(at[1][0].options.front(), "e");
}

TEST(EnglishWordOrder, UsesThenFrequencyThenText) {
    const std::map<std::string_view, std::uint32_t> uses = {{"helm", 3}};
    auto use_count = [&](std::string_view w) {
        auto it = uses.find(w);
        return it == uses.end() ? 0u : it->second;
    };
    std::vector<english::EnglishMatch> matches = {{"help", 10}, {"hello", 50}, {"helix", 10}, {"helm", 1},
                                                  {"hell", 50}};
    Texts results = {"hello"};
    english::append_ranked(use_count, 18, "hel", matches, results);
    // hello is already in the results, so it keeps its place and is not added again. helm leads
    // the rest by its 3 uses despite frequency 1, hell follows with 50, and helix and help tie at
    // 10 and go by text.
    EXPECT_THAT(results, ElementsAre("hello", "helm", "hell", "helix", "help"));
    Texts capped;
    english::append_ranked(use_count, 2, "hel", matches, capped);
    // With a limit of two, hell takes the second place: it ties with hello at 50 and comes first
    // by text.
    EXPECT_THAT(capped, ElementsAre("helm", "hell"));
}

TEST(LongNumerals, TheShortcutWritesYiGroups) {
    const shortcut::calendar::LocalDateTime now{};
    const Texts one = shortcut::evaluate_texts("v100000001", U'v', now, false);
    ASSERT_GE(one.size(), 2u);
    // The run of zeros between the yi and the final 1 is written as a single 零. The second text is
    // the same number in the formal characters.
    EXPECT_EQ(one[0], "一亿零一");
    EXPECT_EQ(one[1], "壹亿零壹");
    // A round yi has no 零 after it, since no lower digit follows.
    EXPECT_EQ(shortcut::evaluate_texts("v100000000", U'v', now, false).front(), "一亿");
    // The digits fall into groups of four from the right: 1234 yi, 1234 wan and 5678.
    EXPECT_EQ(shortcut::evaluate_texts("v123412345678", U'v', now, false).front(),
              "一千二百三十四亿一千二百三十四万五千六百七十八");
}

}  // namespace
}  // namespace veltrana::core
