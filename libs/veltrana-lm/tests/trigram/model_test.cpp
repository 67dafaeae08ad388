// The trigram model: scores at each back-off level, the builder's round trip
// and the refusals of damaged files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"

#include <cmath>
#include <functional>
#include <limits>

namespace veltrana::lm {
namespace {

using namespace testing;
using trigram::TrigramModel;
using ::testing::HasSubstr;

// The file holds base-10 logarithms, while the text methods answer in natural ones; this factor
// links the two.
constexpr double ln10 = 2.302585092994046;

class TrigramScores : public ::testing::Test {
protected:
    // Must stay above the model, whose initialiser writes into this folder. Members are built in
    // order of declaration and destroyed in reverse.
    veltrana::testing::ScratchDir dir;
    TrigramModel model = write_and_map(dir / "zh.ngram", small_builder().build());
};

TEST_F(TrigramScores, EachLevelBacksOffAsLaidDown) {
    struct Case {
        std::optional<std::string_view> older;
        std::optional<std::string_view> previous;
        std::string_view word;
        std::optional<double> log10;
    };
    // The log10 column adds up what each level contributes. For 我 爱 天安门 the trigram is missing, so
    // the weight of (我, 爱) counts, -0.0625; the bigram (爱, 天安门) is missing too, so the weight of 爱
    // follows, -0.25; then comes the unigram, -3.0. The sum is -3.3125, or about -7.627 as a
    // natural logarithm.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "我", -1.0},           // unigram; −2048 stored
        {std::nullopt, std::nullopt, "无", std::nullopt},   // unknown word
        {"我", "爱", "无", std::nullopt},
        {std::nullopt, "无", "北京", -1.5},                 // unknown previous: unigram
        {"我", "无", "北京", -1.5},                         // older counts for nothing then
        {"无", "爱", "北京", -0.5},                         // unknown older: bigram level
        {std::nullopt, "爱", "北京", -0.5},                 // bigram found
        {std::nullopt, "爱", "我", -0.25 + -1.0},           // bigram missing: back-off of 爱 + unigram
        {"我", "爱", "北京", -0.25},                        // trigram found
        {"<s>", "我", "爱", -0.375},
        {"我", "爱", "天安门", -0.0625 + -0.25 + -3.0},     // (我, 爱) known, trigram missing
        {"北京", "爱", "北京", -0.5},                       // (北京, 爱) unknown: no weight added
        {"北京", "爱", "我", -0.25 + -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.older.value_or("-")) + " " + std::string(c.previous.value_or("-")) + " " +
                     std::string(c.word));
        auto score = model.triple_score(c.older, c.previous, c.word);
        ASSERT_EQ(score.has_value(), c.log10.has_value());
        if (c.log10) {
            // Allows a few units in the last place, since a sum of levels can be rounded
            // differently depending on when it is multiplied by ln10.
            EXPECT_DOUBLE_EQ(*score, *c.log10 * ln10);
        }
        // With no older word the two entry points must agree exactly, on a missing answer as well.
        if (!c.older) {
            EXPECT_EQ(model.pair_score(c.previous, c.word), score);
        }
    }
    EXPECT_EQ(*model.pair_score(std::nullopt, "我"), -2.302585092994046);
    // 我 does begin a stored bigram, yet this model lists no successors; the mixture tests build on
    // that.
    EXPECT_TRUE(model.successors("我", 5).empty());
    EXPECT_FALSE(model.is_empty());
}

TEST_F(TrigramScores, IndicesAndVocabulary) {
    EXPECT_EQ(model.vocab_size(), 6u);
    EXPECT_EQ(model.bigram_count(), 3u);
    EXPECT_EQ(model.trigram_count(), 2u);
    // Words are numbered by byte order: "<" is 0x3C and comes before the lead bytes of the Chinese
    // words, and "s" before "u".
    EXPECT_EQ(model.word(0), "<s>");
    EXPECT_EQ(model.word(1), "<unk>");
    EXPECT_EQ(model.unknown_word(), 1u);
    EXPECT_EQ(model.unk_index(), 1u);
    auto me = *model.find_word("我");
    // The methods that take numbers answer in base 10, without the factor ln10, so the stored
    // -2048 reads as exactly -1.0.
    EXPECT_EQ(model.word_score(me), -1.0);
    EXPECT_EQ(model.score(std::nullopt, std::nullopt, me), -1.0);
    // Out of range reads are 0 or empty, never a fault.
    EXPECT_EQ(model.word_score(std::numeric_limits<std::uint32_t>::max()), 0.0);
    EXPECT_EQ(model.word(std::numeric_limits<std::uint32_t>::max()), "");
}

TEST(TrigramFile, VocabularyWithoutUnknownWordStoresZero) {
    veltrana::testing::ScratchDir dir;
    NgramBuilder b;
    b.add_unigram("b", -1.0);
    b.add_unigram("a", -2.0);
    auto model = write_and_map(dir / "x.ngram", b.build());
    // The stored number is 0 both when there is no unknown word and when word 0 could be meant;
    // here 0 is the word "a". The optional is what tells the cases apart, so callers should not go
    // by unk_index alone.
    EXPECT_FALSE(model.unknown_word().has_value());
    EXPECT_EQ(model.unk_index(), 0u);
    EXPECT_EQ(model.word(0), "a");
}

TEST(TrigramFile, BuilderRoundTripKeepsQuantisedScores) {
    veltrana::testing::ScratchDir dir;
    NgramBuilder b;
    const double scores[] = {-0.30103, -1.23456789, -7.5, -20.0};
    b.add_unigram("乙", scores[0], scores[1]);
    b.add_unigram("甲", scores[1], scores[2]);
    b.add_unigram("丙", scores[2]);
    // Only the score given first survives: 甲 keeps -1.23456789 and its weight, and 5.0 counts as a
    // duplicate in the report.
    b.add_unigram("甲", 5.0);                    // duplicate: the first stays
    b.add_bigram("甲", "乙", scores[3], scores[0]);
    b.add_bigram("甲", "丁", -1.0);              // unknown word
    b.add_trigram("甲", "乙", "丙", scores[1]);
    b.add_trigram("乙", "甲", "丙", -1.0);       // no bigram (乙, 甲)
    b.add_trigram("甲", "乙", "戊", -1.0);       // unknown word
    // An n-gram has one to three words; none and four are both turned down at once and counted
    // under bad_order.
    EXPECT_FALSE(b.add({}, -1.0));
    EXPECT_FALSE(b.add({"甲", "乙", "丙", "丁"}, -1.0));
    const NgramTables tables = b.build();
    // Read after build. The two n-grams with 丁 and 戊 are the unknown words, (乙, 甲, 丙) lacks its
    // bigram, and with one duplicate and two bad orders that makes the 6 dropped below.
    EXPECT_EQ(b.report(), (trigram::BuildReport{.unknown_word = 2, .missing_prefix = 1, .duplicate = 1, .bad_order = 2}));
    EXPECT_EQ(b.report().dropped(), 6u);
    // Sorted by bytes: 丙 E4B899, 乙 E4B999, 甲 E794B2.
    EXPECT_EQ(tables.words, (std::vector<std::string>{"丙", "乙", "甲"}));

    auto model = write_and_map(dir / "x.ngram", tables);
    // The value expected after a trip through the file. For -0.30103, times 2048 is -616.51, which
    // rounds to -617 and reads back as about -0.30127.
    auto q = [](double x) { return trigram::dequantise(trigram::quantise(x)) * ln10; };
    EXPECT_EQ(*model.pair_score(std::nullopt, "乙"), q(scores[0]));
    EXPECT_EQ(*model.pair_score(std::nullopt, "甲"), q(scores[1]));
    // -20.0 lies below the range and is clamped, so this score is -16 in base 10.
    EXPECT_EQ(*model.pair_score("甲", "乙"), q(scores[3]));
    EXPECT_EQ(*model.triple_score("甲", "乙", "丙"), q(scores[1]));
    // Back-offs: 乙's unigram weight, then the (甲, 乙) bigram weight.
    EXPECT_DOUBLE_EQ(*model.pair_score("乙", "丙"), q(scores[1]) + q(scores[2]));
    // No trigram (甲, 乙, 甲) and no bigram (乙, 甲): the weight of (甲, 乙), the weight of 乙 and the
    // unigram of 甲 are added up, each quantised on its own.
    EXPECT_DOUBLE_EQ(*model.triple_score("甲", "乙", "甲"), q(scores[0]) + q(scores[1]) + q(scores[1]));
}

TEST(TrigramFile, QuantisingRoundsAndClamps) {
    struct Case {
        double in;
        std::int16_t out;
    };
    // One step is 1/2048. 0.0004 is 0.82 of a step and rounds to 1, -0.0002 is -0.41 and rounds to
    // 0, -0.00025 is -0.51 and rounds to -1. 15.99951171875 is exactly 32767 steps, the top of the
    // range. NaN goes to the lowest value, as a conversion to an integer would be undefined.
    const Case cases[] = {{-1.0, -2048},     {0.0004, 1},      {-0.0002, 0},   {-0.00025, -1},
                          {15.99951171875, 32767}, {100.0, 32767}, {-16.0, -32768}, {-1e9, -32768},
                          {std::numeric_limits<double>::quiet_NaN(), -32768},
                          {-std::numeric_limits<double>::infinity(), -32768}};
    for (const Case& c : cases) EXPECT_EQ(trigram::quantise(c.in), c.out) << c.in;
    EXPECT_EQ(trigram::dequantise(-2048), -1.0);
}

TEST(TrigramFile, DamagedFilesAreRefused) {
    const std::string good = image_of(small_builder().build());
    // The plain layout needs no context count: 6 words, 3 bigrams, 2 trigrams and 29 bytes of text
    // are enough.
    const auto layout = trigram::NgramLayout::of(6, 3, 2, 29);
    ASSERT_EQ(layout.end, good.size());
    struct Case {
        std::string name;
        std::function<std::string()> image;
        std::string message;
    };
    const std::string not_ngram = "corrupt language model file: not a .ngram file";
    const std::string too_short = "corrupt language model file: n-gram file is shorter than its counts";
    const std::string inconsistent = "corrupt language model file: n-gram sections are inconsistent";
    // A full 24-byte header with a word count of 0. That is reported ahead of the missing
    // sections, which is why it gets its own message and not the one about length.
    std::string empty_header = good.substr(0, 24);
    patch_u32(empty_header, 8, 0);
    // The huge counts check the arithmetic as well: 4 * 0xFFFFFFFF does not fit in 32 bits, and a
    // wrapped size could seem to fit the file. The text length sits in the last word offset, at 24
    // + 4 * 6 = 48. The plain form has a trigram offset for each bigram, so the closing one is at
    // index 3.
    const Case cases[] = {
        {"empty", [] { return std::string(); }, not_ngram},
        {"23 bytes", [&] { return good.substr(0, 23); }, not_ngram},
        {"other magic", [&] { return "TVNGRAM2" + good.substr(8, 16); }, not_ngram},
        {"V = 0", [&] { return empty_header; }, "corrupt language model file: empty n-gram vocabulary"},
        {"header only", [&] { return good.substr(0, 24); }, too_short},
        {"one byte short", [&] { return good.substr(0, good.size() - 1); }, too_short},
        {"huge V", [&] { std::string s = good; patch_u32(s, 8, 0xFFFFFFFF); return s; }, too_short},
        {"huge text", [&] { std::string s = good; patch_u32(s, 24 + 4 * 6, 0x7FFFFFFF); return s; }, too_short},
        {"bigram end", [&] { std::string s = good; patch_u32(s, layout.bigram_offsets() + 4 * 6, 2); return s; },
         inconsistent},
        {"trigram end", [&] { std::string s = good; patch_u32(s, layout.trigram_offsets() + 4 * 3, 1); return s; },
         inconsistent},
    };
    veltrana::testing::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        veltrana::testing::write_text(dir / "x.ngram", c.image());
        auto model = TrigramModel::map(dir / "x.ngram");
        ASSERT_FALSE(model.ok());
        EXPECT_EQ(model.error().to_string(), c.message);
    }

    // Bytes after the last section are ignored.
    veltrana::testing::write_text(dir / "x.ngram", good + "trailing");
    EXPECT_TRUE(TrigramModel::map(dir / "x.ngram").ok());

    auto missing = TrigramModel::map(dir / "none.ngram");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().to_string(), "io error: No such file or directory (os error 2)");
    // A folder can be opened on some systems but not mapped; it must count as an Io error and not
    // as a corrupt file.
    auto folder = TrigramModel::map(dir.path());
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().kind(), LmLoadError::Kind::Io);
}

// A new file each time: ext4 flushes a file truncated and written again
// when it is closed, which would make thousands of rewrites slow.
void rewrite(const std::filesystem::path& path, std::string_view bytes) {
    // Removing a file that is not there is no error, so the first call for a path works like the
    // later ones.
    std::filesystem::remove(path);
    veltrana::testing::write_text(path, bytes);
}

TEST(TrigramFile, TruncatedOrDamagedFilesNeverFault) {
    for (const auto form : {trigram::NgramForm::Plain, trigram::NgramForm::Compact, trigram::NgramForm::Narrow}) {
        SCOPED_TRACE(form == trigram::NgramForm::Plain ? "plain" : form == trigram::NgramForm::Compact ? "compact" : "narrow");
        const std::string good = image_of(small_builder().build(), form);
        veltrana::testing::ScratchDir dir;
        const auto path = dir / "x.ngram";
        // Every cut of the file is refused with a corruption error.
        for (std::size_t size = 0; size < good.size(); ++size) {
            rewrite(path, good.substr(0, size));
            auto model = TrigramModel::map(path);
            ASSERT_FALSE(model.ok()) << size;
            EXPECT_EQ(model.error().kind(), LmLoadError::Kind::Corrupt) << size;
        }
        // A damaged byte anywhere is refused, or gives a model whose every read
        // stays inside the file.
        const std::vector<std::string> words = {"<s>", "<unk>", "北京", "天安门", "我", "爱", "无", ""};
        const std::vector<std::string> texts = {"我爱北京", "天安门", "x", ""};
        for (std::size_t at = 0; at < good.size(); ++at) {
            // The lowest and highest byte and the two values around the sign bit. Where the byte
            // already has that value the image stays intact and simply has to work.
            for (const unsigned char value : {0x00, 0x7F, 0x80, 0xFF}) {
                std::string image = good;
                image[at] = static_cast<char>(value);
                rewrite(path, image);
                auto model = TrigramModel::map(path);
                // Either outcome is allowed, but a refusal must be of the Corrupt kind, as the
                // file itself can be opened.
                if (!model.ok()) {
                    EXPECT_EQ(model.error().kind(), LmLoadError::Kind::Corrupt) << at;
                    continue;
                }
                // The results are thrown away: a damaged score or offset may give any number, and
                // the test is that no read leaves the mapping.
                for (const std::string& w : words) {
                    for (const std::string& p : words) {
                        (void)model->pair_score(p, w);
                        for (const std::string& o : words) (void)model->triple_score(o, p, w);
                    }
                }
                // Goes two numbers past the vocabulary, so the range checks of the index methods
                // are run on damaged files as well.
                for (std::uint32_t i = 0; i < model->vocab_size() + 2; ++i) {
                    (void)model->word(i);
                    (void)model->word_score(i);
                    for (std::uint32_t j = 0; j < model->vocab_size() + 2; ++j) (void)model->score(i, j, i);
                }
                // One score for each text is owed even when the scores themselves are nonsense.
                EXPECT_EQ(model->score_continuations("我", texts).size(), texts.size());
            }
        }
    }
}

TEST(TrigramFile, UnreadableWordsAreEmpty) {
    // Words: 0 <s>, 1 <unk>, 2 北京, 3 天安门, 4 我, 5 爱. Word 2 ends before it
    // starts; word 4 ends, and word 5 starts, beyond the file.
    std::string image = image_of(small_builder().build());
    // Entry 3 of the word offsets is the end of word 2 and the start of word 3. Word 2 now runs
    // from 8 to 0 and reads as empty, while word 3 runs from 0 to 23 and takes in all the text
    // before it.
    patch_u32(image, 24 + 4 * 3, 0);
    // Entry 5 closes word 4 and opens word 5, so both become unreadable. The last entry, the text
    // length, is left alone, so the file still opens.
    patch_u32(image, 24 + 4 * 5, 0x7FFFFFF0);
    veltrana::testing::ScratchDir dir;
    veltrana::testing::write_text(dir / "x.ngram", image);
    auto model = map_file(dir / "x.ngram");
    EXPECT_EQ(model.word(1), "<unk>");
    EXPECT_EQ(model.word(2), "");
    EXPECT_EQ(model.word(3), "<s><unk>北京天安门");
    EXPECT_EQ(model.word(4), "");
    EXPECT_EQ(model.word(5), "");
    // A lookup over the damaged vocabulary still ends.
    EXPECT_FALSE(model.triple_score(std::nullopt, std::nullopt, "爱").has_value());
}

TEST(TrigramFile, OpeningIsLogged) {
    veltrana::testing::ScratchDir dir;
    ASSERT_TRUE(trigram::write_ngram(dir / "x.ngram", small_builder().build()).ok());
    // The message is logged at debug level, which the plain "info" filter would drop. The filter
    // is shared by the whole process, so it is set back before the result is checked.
    base::log::set_filter("info,veltrana_lm=debug");
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    (void)map_file(dir / "x.ngram");
    base::log::set_filter("info");
    EXPECT_THAT(capture.text(),
                HasSubstr("DEBUG veltrana_lm::trigram::model: 三元模型已映射 unigrams=6 bigrams=3 trigrams=2"));
}

TEST(TrigramWriter, RefusesTablesTheReaderCannotUse) {
    const NgramTables good = small_builder().build();
    struct Case {
        std::string name;
        std::function<void(NgramTables&)> damage;
        std::string message;
    };
    // Each damage breaks one rule and keeps those checked before it. The byte 0xFF is added to the
    // last word, so the order still holds and the UTF-8 check is what answers. Target 6 is the
    // first number past the six words, 0 to 5.
    const Case cases[] = {
        {"empty vocabulary", [](NgramTables& t) { t = NgramTables{}; }, "the vocabulary is empty"},
        {"unsorted words", [](NgramTables& t) { std::swap(t.words[2], t.words[3]); },
         "words are not sorted by bytes and unique"},
        {"repeated word", [](NgramTables& t) { t.words[3] = t.words[2]; }, "words are not sorted by bytes and unique"},
        {"not UTF-8", [](NgramTables& t) { t.words[5] += '\xFF'; }, "a word is not valid UTF-8"},
        {"short unigrams", [](NgramTables& t) { t.unigram_backoffs.pop_back(); },
         "unigram tables do not match the vocabulary"},
        {"bigram end", [](NgramTables& t) { t.bigram_offsets.back() = 2; }, "bigram tables are inconsistent"},
        {"bigram target", [](NgramTables& t) { t.bigram_targets[0] = 6; }, "bigram tables are inconsistent"},
        {"trigram scores", [](NgramTables& t) { t.trigram_scores.pop_back(); }, "trigram tables are inconsistent"},
    };
    veltrana::testing::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so the damage of one does not reach the next.
        NgramTables t = good;
        c.damage(t);
        auto written = trigram::write_ngram(dir / "x.ngram", t);
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error().to_string(), "invalid n-gram tables: " + c.message);
        // The tables are checked before the target appears, so a refused write leaves no file that
        // a reader might pick up.
        EXPECT_FALSE(std::filesystem::exists(dir / "x.ngram"));
    }
    // Valid tables but a folder that does not exist: the failure belongs to the file system, which
    // the error kind has to show.
    auto no_folder = trigram::write_ngram(dir / "none" / "x.ngram", good);
    ASSERT_FALSE(no_folder.ok());
    EXPECT_EQ(no_folder.error().kind(), trigram::NgramWriteError::Kind::Io);
    // Nothing is left beside the target.
    ASSERT_TRUE(trigram::write_ngram(dir / "x.ngram", good).ok());
    // Counts the folder's entries after the refused writes and the good one. Exactly one, the
    // target, means that no temporary file is left over.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace veltrana::lm
