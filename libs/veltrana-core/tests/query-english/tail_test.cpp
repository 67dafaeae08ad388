// The English tail at the end of an all-letter input, and the search over
// tail lengths.

#include "veltrana-core/engine/query/english_tail.hpp"

#include "fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"

#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace veltrana::core::engine::query::english_tail {
namespace {

using english::WordList;

class Tail : public ::testing::Test {
protected:
    WordList builtin = test::english_list(test::builtin_words);
    WordList personal = test::english_list(test::personal_words);
    SplitSettings settings{true, false, nullptr, &builtin};
    std::vector<std::string> corrections;
    mutable std::vector<std::string> asked;

    std::optional<TailMatch> split_of(std::string_view input) {
        return split(input, settings, [&](std::string_view text) {
            asked.emplace_back(text);
            return std::find(corrections.begin(), corrections.end(), text) != corrections.end();
        });
    }
    TailContext context(bool with_personal, bool whole_parses = true) {
        const WordList* p = with_personal ? &personal : nullptr;
        return {query::present_sources(p, &builtin), p, &builtin, whole_parses};
    }
};

constexpr double ln10 = std::numbers::ln10;

TEST_F(Tail, LongestEnglishTailAfterAPinyinHead) {
    // Tails of 8, 7 and 6 letters are no words; hello is.
    auto match = split_of("nihaohello");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->word, "hello");
    EXPECT_EQ(match->head_length, 5u);
    EXPECT_DOUBLE_EQ(match->tail_log_prob, (5.0 - 9.0) * ln10);
}

TEST_F(Tail, TheTestOfOneTailLength) {
    struct Case {
        const char* typed;
        std::size_t tail;
        bool personal;
        std::optional<std::string> word;
    };
    const Case cases[] = {
        {"nihaohello", 5, false, "hello"},
        {"nihaohello", 6, false, std::nullopt},  // ohello is no word
        {"nihaohello", 4, false, std::nullopt},  // ello is no word
        // Two lowercase letters only from the personal list; an acronym as is.
        {"nihaoof", 2, false, std::nullopt},
        {"nihaotv", 2, false, "TV"},
        // A short tail that is pinyin is no English.
        {"nihaoman", 3, false, std::nullopt},
        // The head must be pinyin.
        {"xzhello", 5, false, std::nullopt},
        // Out of range: the head keeps two letters, the tail has two.
        {"nihello", 6, false, std::nullopt},
        {"nihaohello", 1, false, std::nullopt},
    };
    for (const Case& c : cases) {
        auto match = find_tail(c.typed, context(c.personal), c.tail);
        EXPECT_EQ(match ? std::optional<std::string>(match->word) : std::nullopt, c.word) << c.typed << " " << c.tail;
    }
}

TEST_F(Tail, TwoLowercaseLettersNeedThePersonalList) {
    WordList with_of = test::english_list("of\t\t3\n");
    TailContext ctx{query::present_sources(&with_of, &builtin), &with_of, &builtin, true};
    auto match = find_tail("nihaoof", ctx, 2);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->word, "of");
    EXPECT_EQ(match->head_length, 5u);
    // The weight still comes from the built-in list.
    EXPECT_DOUBLE_EQ(match->tail_log_prob, (7.0 - 9.0) * ln10);
}

TEST_F(Tail, LogProbabilityFromTheWeight) {
    // The personal list's form, weighed by the built-in list (1.5 is below
    // the floor).
    auto github = find_tail("nihaogithub", context(true), 6);
    ASSERT_TRUE(github);
    EXPECT_EQ(github->word, "GitHub");
    EXPECT_DOUBLE_EQ(github->tail_log_prob, (3.0 - 9.0) * ln10);
    // A word the built-in list does not weigh (personal only), or weighs 0.
    auto unknown = find_tail("nihaohelix", context(true), 5);
    ASSERT_TRUE(unknown);
    EXPECT_DOUBLE_EQ(unknown->tail_log_prob, unknown_log_prob);
    auto rare = find_tail("nihaorare", context(false), 4);
    ASSERT_TRUE(rare);
    EXPECT_DOUBLE_EQ(rare->tail_log_prob, unknown_log_prob);
    // Below the floor of 3 every weight counts as 3.
    WordList low = test::english_list("zebra\t\t1200\n");
    TailContext ctx{query::present_sources(nullptr, &low), nullptr, &low, false};
    auto floored = find_tail("nihaozebra", ctx, 5);
    ASSERT_TRUE(floored);
    EXPECT_DOUBLE_EQ(floored->tail_log_prob, (3.0 - 9.0) * ln10);
    EXPECT_FALSE(floored->whole_parses);
    // Without a built-in list nothing is weighed.
    TailContext no_builtin{query::present_sources(&personal, nullptr), &personal, nullptr, true};
    auto personal_only = find_tail("nihaohello", no_builtin, 5);
    ASSERT_TRUE(personal_only);
    EXPECT_DOUBLE_EQ(personal_only->tail_log_prob, unknown_log_prob);
}

TEST_F(Tail, TheSearchIsGated) {
    EXPECT_TRUE(split_of("nihaohello"));
    EXPECT_FALSE(split_of("hello"));         // a built-in word as a whole
    EXPECT_FALSE(split_of("nihaoHello"));    // letters a to z only
    EXPECT_FALSE(split_of("nih'hello"));
    EXPECT_FALSE(split_of("aof"));           // at least four letters
    EXPECT_FALSE(split_of("xzhello"));       // no pinyin head anywhere
    settings.shuangpin_layout = true;
    EXPECT_FALSE(split_of("nihaohello"));
    settings.shuangpin_layout = false;
    settings.english_in_chinese = false;
    EXPECT_FALSE(split_of("nihaohello"));
    settings.english_in_chinese = true;
    settings.builtin = nullptr;
    EXPECT_FALSE(split_of("nihaohello"));    // no source at all
    settings.personal = &personal;
    EXPECT_TRUE(split_of("nihaohello"));
    // Sound pinyin (ta hu man) that a head and a word end, and that is a
    // built-in word as a whole only in the second list.
    const WordList tail_only = test::english_list("human\t\t5000\n");
    const WordList with_whole = test::english_list("human\t\t5000\ntahuman\t\t100\n");
    settings.personal = nullptr;
    settings.builtin = &tail_only;
    EXPECT_TRUE(split_of("tahuman"));
    settings.builtin = &with_whole;
    EXPECT_FALSE(split_of("tahuman"));
}

TEST_F(Tail, TailsKeptFromKeyToKeyAgreeWithAFreshSearch) {
    // Each input as typed letter by letter, then edited: the tails the
    // keystrokes before found to begin no built-in code are not searched
    // again, and the word found is the one a search of every tail finds.
    settings.personal = &personal;
    const std::vector<std::string> typed = {
        "nihaoh", "nihaohe", "nihaohel", "nihaoheli", "nihaohelix",  // helix is personal only
        "nihaoheli", "nihaohel", "nihaohell", "nihaohello",           // a deletion, then hello
        "nihaohelm", "nihaohelmx", "nihaohelm", "nihaohelmhello",     // helm, edited, then hello
        "nihaohex", "nihaohexhello", "xinhello", "xinhelp", "xinhelper",
    };
    DeadTails dead;
    for (const std::string& input : typed) {
        settings.dead_tails = nullptr;
        const std::optional<TailMatch> fresh = split_of(input);
        settings.dead_tails = &dead;
        EXPECT_EQ(split_of(input), fresh) << input;
        EXPECT_EQ(dead.input, input);
    }
    // Where a searched tail starts: nhelper begins no code, helper does.
    EXPECT_TRUE(dead.dead[2]);
    EXPECT_FALSE(dead.dead[3]);
}

TEST_F(Tail, SoundPinyinSkipsTheCorrectionCheck) {
    // ni hao ba na na reads as sound pinyin: straight to the tail lengths.
    corrections = {"nihaobanana"};
    auto match = split_of("nihaobanana");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->word, "banana");
    EXPECT_EQ(match->head_length, 5u);
    EXPECT_TRUE(match->whole_parses);
    EXPECT_TRUE(asked.empty());
}

TEST_F(Tail, UnsoundPinyinThatIsMistypedOrAnEnglishPrefixGivesNone) {
    asked.clear();
    ASSERT_TRUE(split_of("nihaohello"));
    EXPECT_EQ(asked, std::vector<std::string>{"nihaohello"});
    corrections = {"nihaohello"};
    EXPECT_FALSE(split_of("nihaohello"));
    corrections.clear();
    // The personal list holds a word that begins with the whole input.
    WordList longer = test::english_list("nihaohellos\t\t1\n");
    settings.personal = &longer;
    EXPECT_FALSE(split_of("nihaohello"));
}

}  // namespace
}  // namespace veltrana::core::engine::query::english_tail

namespace veltrana::core::engine::query::english_tail {
namespace {

// Sentences by (text, keep_unfinished); texts not listed do not convert.
struct Conversions {
    std::map<std::pair<std::string, bool>, SentenceScore> sentences;
    std::vector<std::pair<std::string, bool>> asked;

    std::optional<SentenceScore> operator()(std::string_view text, bool keep) {
        asked.emplace_back(text, keep);
        auto it = sentences.find({std::string(text), keep});
        if (it == sentences.end()) return std::nullopt;
        return it->second;
    }
};

TailMatch hello_match(bool whole_parses, double log_prob = -9.0) { return {"hello", 5, log_prob, whole_parses}; }

TEST(MixedReading, WithoutAWholeParseTheTailWinsUnconverted) {
    Conversions conv;
    EXPECT_TRUE(mixed_reading_wins("nihaohello", hello_match(false), std::ref(conv)));
    EXPECT_TRUE(conv.asked.empty());
}

TEST(MixedReading, HeadPlusWordAgainstTheWholeAsPinyin) {
    struct Case {
        double head_lm, head_cost, whole_lm, whole_cost, log_prob;
        bool wins;
    };
    // mixed = head − cost + log p − 3; plain = whole − cost; strictly more wins.
    const Case cases[] = {
        {-10.0, 0.0, -30.0, 0.0, -9.0, true},     // −22 against −30
        {-10.0, 0.0, -22.0, 0.0, -9.0, false},    // equal keeps pinyin
        {-10.0, 0.0, -21.9, 0.0, -9.0, false},
        {-10.0, 5.0, -30.0, 0.0, -9.0, true},     // −27 against −30
        {-10.0, 0.0, -30.0, 8.5, -13.815510557964275, true},
        {-10.0, 0.0, -25.0, 0.0, -13.815510557964275, false},  // an unweighted word needs a poor whole reading
    };
    for (const Case& c : cases) {
        Conversions conv;
        conv.sentences[{"nihao", false}] = {"你好", c.head_lm, c.head_cost, false};
        conv.sentences[{"nihaohello", true}] = {"你好和了咯", c.whole_lm, c.whole_cost, false};
        EXPECT_EQ(mixed_reading_wins("nihaohello", hello_match(true, c.log_prob), std::ref(conv)), c.wins)
            << c.head_lm << " " << c.whole_lm;
        EXPECT_EQ(conv.asked, (std::vector<std::pair<std::string, bool>>{{"nihao", false}, {"nihaohello", true}}));
    }
}

TEST(MixedReading, AHeadThatDoesNotConvertCleanlyLoses) {
    Conversions conv;
    conv.sentences[{"nihaohello", true}] = {"你好和了咯", -100.0, 0.0, false};
    EXPECT_FALSE(mixed_reading_wins("nihaohello", hello_match(true), std::ref(conv)));
    conv.sentences[{"nihao", false}] = {"ni好", -1.0, 0.0, true};
    EXPECT_FALSE(mixed_reading_wins("nihaohello", hello_match(true), std::ref(conv)));
    conv.sentences[{"nihao", false}].marked = false;
    EXPECT_TRUE(mixed_reading_wins("nihaohello", hello_match(true), std::ref(conv)));
    conv.sentences.erase({"nihaohello", true});
    EXPECT_FALSE(mixed_reading_wins("nihaohello", hello_match(true), std::ref(conv)));
}

TEST(MixedReading, TheComparisonIsLoggedAtDebugLevel) {
    const base::log::Filter before = *base::log::current_filter();
    base::log::set_filter("engine::query::english_tail=debug");
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Conversions conv;
    conv.sentences[{"nihao", false}] = {"你好", -10.0, 0.0, false};
    conv.sentences[{"nihaohello", true}] = {"你好和了咯", -30.0, 0.0, false};
    EXPECT_TRUE(mixed_reading_wins("nihaohello", hello_match(true), std::ref(conv)));
    base::log::set_filter(before);
    EXPECT_THAT(capture.text(), ::testing::HasSubstr("engine::query::english_tail: 混输比分 word=hello head=你好 head=-10"));
    EXPECT_THAT(capture.text(), ::testing::HasSubstr("wins=true"));
}

}  // namespace
}  // namespace veltrana::core::engine::query::english_tail

namespace veltrana::core::engine::query::english_tail {
namespace {

TEST(UnmarkedSentence, ASentenceWithALetterPlaceholderIsNone) {
    sentence::viterbi::Sentence clean;
    clean.text = "你好";
    clean.segments = {{"你好", {"ni", "hao"}, false}};
    EXPECT_EQ(unmarked_sentence(clean)->text, "你好");
    sentence::viterbi::Sentence marked = clean;
    marked.text = "你好x";
    marked.segments.push_back({"x", {"x"}, true});
    EXPECT_FALSE(unmarked_sentence(marked));
    EXPECT_FALSE(unmarked_sentence(std::nullopt));
}

}  // namespace
}  // namespace veltrana::core::engine::query::english_tail
