// The bigram model built from its two text files: scores, successors and the
// line rules of both files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "veltrana-lm/bigram_model.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"

#include "veltrana-testing/scratch.hpp"

#include <cmath>
#include <string>

namespace veltrana::lm {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds models from short word and pair texts and checks scores, successor order and the rules
// for reading lines. This helper serves the tests that expect a good build: it reports the parse
// error if there is one and hands the model over by move. Tests that expect an error call from_tsv
// or load themselves and compare the message. Scores are worked out by hand from the counts in the
// texts, so a change to the smoothing shows up as a number.
BigramModel build(std::string_view unigrams, std::string_view pairs) {
    auto model = BigramModel::from_tsv(unigrams, pairs);
    EXPECT_TRUE(model.ok()) << (model.ok() ? "" : model.error().to_string());
    return std::move(*model);
}

// N = 6 + 4 + 0 + 10 = 20; "<s>" is left out of the total.
constexpr std::string_view counted = "<s>\t10\n我\t6\n们\t4\n零\t0\n好\t10\n";
// 零 has a pair of count 9 but a word count of 0. Its pair cannot be divided by that count, so the
// score must fall back to the unigram.
constexpr std::string_view counted_pairs = "<s>\t我\t5\n我\t们\t3\n零\t们\t9\n";

TEST(BigramScores, FollowTheSmoothingAndItsFallbacks) {
    const BigramModel model = build(counted, counted_pairs);
    // This is 1 - 0.8 in double arithmetic, a little under 0.2. It weighs the unigram share, and
    // 0.8 weighs the pair share.
    constexpr double u = 0.19999999999999996;
    struct Case {
        std::optional<std::string_view> previous;
        std::string_view word;
        std::optional<double> expected;
    };
    // For 我 then 们 the unigram share is 4/20 * 0.2 = 0.04 and the pair share 3 * 0.8 / 6 = 0.4, so
    // the score is log(0.44). For 我 then 好 only 10/20 * 0.2 = 0.1 is left. Where the previous word
    // is unknown or has count 0, the unigram counts in full, without the 0.2. A probability of 0
    // is raised to the smallest normal double, which keeps the logarithm finite.
    const Case cases[] = {
        {std::nullopt, "他", std::nullopt},                       // unknown word
        {"我", "他", std::nullopt},                               // unknown word, whatever the context
        {"他", "们", std::log(4.0 / 20)},                         // unknown previous word
        {"零", "们", std::log(4.0 / 20)},                         // context of count 0
        {"我", "们", std::log(4.0 / 20 * u + (3 * 0.8) / 6)},     // a seen pair
        {"我", "好", std::log(u * 10.0 / 20)},                    // a pair never seen
        {std::nullopt, "我", std::log(6.0 / 20 * u + (5 * 0.8) / 10)},  // sentence start is "<s>"
        {"我", "零", std::log(2.2250738585072014e-308)},          // count 0, no pair
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.previous.value_or("(none)")) + " → " + std::string(c.word));
        auto score = model.pair_score(c.previous, c.word);
        // Must stop the test on a mismatch, since the score is dereferenced below whenever a value
        // is expected.
        ASSERT_EQ(score.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_DOUBLE_EQ(*score, *c.expected);
        }
    }
    EXPECT_DOUBLE_EQ(*model.pair_score("我", "零"), -708.3964185322641);
    // The older word plays no part, and the model is no placeholder.
    EXPECT_EQ(model.triple_score("好", "我", "们"), model.pair_score("我", "们"));
    EXPECT_EQ(model.triple_score("他", std::nullopt, "我"), model.pair_score(std::nullopt, "我"));
    EXPECT_FALSE(model.is_empty());
    EXPECT_EQ(model.word_table(), 5u);
    EXPECT_EQ(model.successor_table(), 3u);
    // Metadata comes with a container; a model built from text has none.
    EXPECT_FALSE(model.metadata().has_value());
}

TEST(BigramScores, WithoutStartWordTheSentenceStartIsTheUnigram) {
    const BigramModel model = build("我\t6\n们\t4\n", "我\t们\t3\n");
    EXPECT_FALSE(model.start_word().has_value());
    // The total is 6 + 4 = 10, and the unigram is not scaled by 0.2, as there is no context to mix
    // in.
    EXPECT_DOUBLE_EQ(*model.pair_score(std::nullopt, "们"), std::log(4.0 / 10));
}

TEST(BigramScores, TotalIsAtLeastOne) {
    // The 50 of "<s>" is left out, so the sum is 0 and is raised to 1; the total is a divisor in
    // the scores.
    EXPECT_EQ(build("<s>\t50\n", "").total(), 1.0);
    EXPECT_EQ(build("a\t0\nb\t0\n", "").total(), 1.0);
    EXPECT_EQ(build(counted, "").total(), 20.0);
}

TEST(BigramSuccessors, MostFrequentFirstThenByIndex) {
    // The pairs of a are listed out of order on purpose: b leads with 5, then c, d and e share
    // count 2 and must come in index order, not in the order e, d, c of the text.
    const BigramModel model = build("a\t1\nb\t1\nc\t1\nd\t1\ne\t1\n",
                                    "a\te\t2\na\tb\t5\na\td\t2\na\tc\t2\nb\ta\t1\n");
    EXPECT_THAT(model.successors("a", 10), ElementsAre("b", "c", "d", "e"));
    // The limit falls inside the group of equal counts, so the index decides that c stays.
    EXPECT_THAT(model.successors("a", 2), ElementsAre("b", "c"));
    EXPECT_THAT(model.successors("a", 4), ElementsAre("b", "c", "d", "e"));
    EXPECT_TRUE(model.successors("a", 0).empty());
    // An unknown word and a known word without pairs both give an empty list, not an error.
    EXPECT_TRUE(model.successors("zz", 5).empty());
    EXPECT_TRUE(model.successors("e", 5).empty());
}

TEST(BigramText, LinesAreReadAsWritten) {
    // CRLF ends, "+12", a pair's fourth field, comment and blank lines, a
    // repeated unigram (first count stays) and pairs naming unknown words.
    const BigramModel model = build("# words\r\n\r\na\t+12\r\nb \t 3 \r\na\t99\r\n",
                                    "a\tb \t4\textra\n"
                                    "a\tzz\t1\n"
                                    " a\tb \t7\n");
    EXPECT_EQ(model.word_table(), 2u);
    EXPECT_EQ(model.entries()[*model.find_word("a")].count, 12u);
    // Spaces before the TAB belong to the word.
    ASSERT_TRUE(model.find_word("b ").has_value());
    // The word keeps its trailing space, though the spaces around its count 3 are accepted.
    EXPECT_FALSE(model.find_word("b").has_value());
    // Of the three pair lines one is kept: zz is unknown, and " a" with its leading space is
    // another word than "a".
    EXPECT_EQ(model.successor_table(), 1u);
    EXPECT_EQ(model.successor_entries()[0].count, 4u);
}

TEST(BigramText, TheFirstBadLineIsTheError) {
    struct Case {
        std::string unigrams;
        std::string pairs;
        std::string message;
    };
    // One byte more than the longest word allowed; the last check of this test shows that 65535
    // bytes still pass.
    const std::string long_word(65536, 'x');
    const Case cases[] = {
        {"# c\n\na\t1\nb\t2\n#x\n\nnotab\n", "", "bad line 7 in lm-unigram.tsv: expected word<TAB>count"},
        {"a\t-1\n", "", "bad line 1 in lm-unigram.tsv: count is not a number"},
        {"a\t1.5\n", "", "bad line 1 in lm-unigram.tsv: count is not a number"},
        {"a\t+\n", "", "bad line 1 in lm-unigram.tsv: count is not a number"},
        {"a\t\n", "", "bad line 1 in lm-unigram.tsv: count is not a number"},
        {"a\t4294967296\n", "", "bad line 1 in lm-unigram.tsv: count is not a number"},
        {"a\t1\tb\n", "", "bad line 1 in lm-unigram.tsv: count is not a number"},
        {long_word + "\t1\n", "", "bad line 1 in lm-unigram.tsv: word too long"},
        {"a\t1\n", "\na\ta\n", "bad line 2 in lm-bigram.tsv: expected word<TAB>word<TAB>count"},
        {"a\t1\n", "a\ta\t\n", "bad line 1 in lm-bigram.tsv: count is not a number"},
        {"a\t1\n", "a\ta\tx\t1\n", "bad line 1 in lm-bigram.tsv: count is not a number"},
        // Pair lines are checked even when their words are unknown.
        {"a\t1\n", "b\tc\t-3\n", "bad line 1 in lm-bigram.tsv: count is not a number"},
    };
    for (const Case& c : cases) {
        auto model = BigramModel::from_tsv(c.unigrams, c.pairs);
        ASSERT_FALSE(model.ok()) << c.message;
        EXPECT_EQ(model.error().kind(), LmLoadError::Kind::BadLine);
        EXPECT_EQ(model.error().to_string(), c.message);
    }
    EXPECT_TRUE(BigramModel::from_tsv(std::string(65535, 'x') + "\t1\n", "").ok());
}

TEST(BigramText, LoadReadsBothFiles) {
    veltrana::testing::ScratchDir dir;
    veltrana::testing::write_text(dir / "u.tsv", "a\t2\nb\t2\n");
    veltrana::testing::write_text(dir / "p.tsv", "a\tb\t1\n");
    // The byte 0xFF occurs nowhere in valid UTF-8.
    veltrana::testing::write_text(dir / "bad.tsv", "a\t\xFF\n");

    auto model = BigramModel::load(dir / "u.tsv", dir / "p.tsv");
    ASSERT_TRUE(model.ok());
    EXPECT_EQ(model->successor_table(), 1u);

    auto missing = BigramModel::load(dir / "u.tsv", dir / "none.tsv");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().to_string(), "io error: No such file or directory (os error 2)");
    // The unigram file is read first, so its fault wins.
    auto not_text = BigramModel::load(dir / "bad.tsv", dir / "none.tsv");
    ASSERT_FALSE(not_text.ok());
    // The pair file is missing here as well, so this text shows which of the two faults was
    // reported.
    EXPECT_EQ(not_text.error().to_string(), "io error: stream did not contain valid UTF-8");

    // Empty files make an empty model; a folder is no file.
    veltrana::testing::write_text(dir / "empty.tsv", "");
    auto empty = BigramModel::load(dir / "empty.tsv", dir / "empty.tsv");
    ASSERT_TRUE(empty.ok()) << empty.error().to_string();
    EXPECT_EQ(empty->word_table(), 0u);
    EXPECT_FALSE(empty->pair_score(std::nullopt, "a").has_value());
    EXPECT_TRUE(empty->successors("a", 3).empty());
    auto folder = BigramModel::load(dir.path(), dir / "p.tsv");
    ASSERT_FALSE(folder.ok());
    // Checks the kind alone, as no system text is fixed for reading a folder.
    EXPECT_EQ(folder.error().kind(), LmLoadError::Kind::Io);
}

TEST(BigramText, BuildIsLogged) {
    base::log::set_filter("info,veltrana_lm=debug");
    {
        base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
        // Called only for the line it logs; the model itself is dropped.
        build("a\t1\nb\t1\n", "a\tb\t1\n");
        EXPECT_THAT(capture.text(), HasSubstr("DEBUG veltrana_lm::bigram_model: 语言模型加载完成 words=2 bigrams=1"));
    }
    // Puts the filter back for later tests, after the block above has ended the capture.
    base::log::set_filter("info");
}

}  // namespace
}  // namespace veltrana::lm
