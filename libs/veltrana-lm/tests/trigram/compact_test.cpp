// The compact form of the trigram file against the plain one: the same
// tables give the same scores in both, bit for bit, on small models, on a
// committed plain file and on a sample of the installed model; and the
// refusals of damaged compact files.

#include <gtest/gtest.h>

#include "support.hpp"

#include "veltrana-lm/trigram/compact_layout.hpp"

#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>

namespace veltrana::lm {
namespace {

using namespace testing;
using trigram::NgramForm;
using trigram::TrigramModel;

// The size limit passed to each read_tables call in these tests: 1 << 30 is 1,073,741,824 bytes.
constexpr std::uint64_t max_model_bytes = std::uint64_t{1} << 30;

// Reads in binary mode, so no byte is translated. A path that cannot be opened gives an empty
// string instead of an error, which the installed-model test relies on to skip.
std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every score the engine asks for, over `words` as words and contexts.
void expect_same_scores(const TrigramModel& plain, const TrigramModel& compact, const std::vector<std::string>& words) {
    // The order of the arguments matters: the plain model comes first. A failed ASSERT here leaves
    // this helper but not the test that called it.
    ASSERT_FALSE(plain.is_compact());
    ASSERT_TRUE(compact.is_compact());
    EXPECT_EQ(plain.unknown_word(), compact.unknown_word());
    // Both forms number the words alike.
    for (const std::string& w : words) ASSERT_EQ(plain.find_word(w), compact.find_word(w)) << w;
    // Comparing by text comes last, since a mismatch there is easier to place once the word
    // numbers are known to agree.
    expect_same_text_scores(plain, compact, words);
}

TEST(CompactNgram, SmallModelsScoreAsInThePlainForm) {
    veltrana::testing::ScratchDir dir;
    struct Case {
        std::string name;
        NgramTables tables;
    };
    // The last case has no unknown word, no bigrams and no trigrams, so lookups with a context
    // meet empty sections.
    const Case cases[] = {
        {"small", small_builder().build()},
        {"generated", generated_tables(60, 200, 7)},
        {"one word", [] {
             NgramBuilder b;
             b.add_unigram("a", -1.0);
             return b.build();
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The write of compact.ngram below names no form and ends up compact just when the tables
        // fit, so this has to hold first.
        ASSERT_TRUE(trigram::fits_compact(c.tables));
        ASSERT_TRUE(trigram::write_ngram(dir / "plain.ngram", c.tables, NgramForm::Plain).ok());
        ASSERT_TRUE(trigram::write_ngram(dir / "compact.ngram", c.tables).ok());
        const TrigramModel plain = map_file(dir / "plain.ngram");
        const TrigramModel compact = map_file(dir / "compact.ngram");
        std::vector<std::string> words = c.tables.words;
        // Neither text is in the small or the one-word vocabulary, so both take the path of a word
        // that is not found, also when they stand as contexts.
        words.push_back("none");
        words.push_back("");
        expect_same_scores(plain, compact, words);
        // Index arguments too. (Beyond the vocabulary each form reads
        // whatever lies there, safely; nothing asks for such an index.)
        for (std::uint32_t o = 0; o < plain.vocab_size(); ++o) {
            for (std::uint32_t p = 0; p < plain.vocab_size(); ++p) {
                // Each third word is enough here: the small model's 6 words give w = 0 and 3, so 6
                // * 6 * 2 = 72 comparisons.
                for (std::uint32_t w = 0; w < plain.vocab_size(); w += 3) {
                    ASSERT_EQ(plain.score(o, p, w), compact.score(o, p, w)) << o << " " << p << " " << w;
                }
            }
        }
        // The context and the texts are raw strings and not vocabulary words: 我爱 is two words of
        // the small model run together, and the last text is empty.
        const std::vector<std::string> texts = {"w0w7919", "北京", ""};
        EXPECT_EQ(plain.score_continuations("我爱", texts), compact.score_continuations("我爱", texts));
        // Both forms read back to the tables they were written from.
        for (const char* name : {"plain.ngram", "compact.ngram"}) {
            auto back = trigram::read_tables(dir / name, max_model_bytes);
            ASSERT_TRUE(back.ok()) << name;
            // Scores are held quantised in the tables, so exact equality is the right check:
            // neither form may lose a step, a word or an offset.
            EXPECT_EQ(*back, c.tables) << name;
        }
    }
}

TEST(CompactNgram, IsAboutHalfThePlainSizeAndCountsItsContexts) {
    // Tables large enough that the sections, and not the header, decide the sizes compared below.
    const NgramTables tables = generated_tables(2000, 250, 11);
    const std::string plain = image_of(tables, NgramForm::Plain);
    const std::string compact = image_of(tables, NgramForm::Compact);
    // Cross-multiplied to stay in whole numbers: the compact image must take less than three
    // quarters of the plain one. Against a plain image of 1,000 bytes, 749 would pass and 750
    // would fail.
    EXPECT_LT(compact.size() * 4, plain.size() * 3) << compact.size() << " against " << plain.size();
    std::size_t contexts = 0;
    for (std::size_t j = 0; j < tables.bigram_targets.size(); ++j) {
        // A bigram counts as a context when it has a back-off weight or at least one trigram.
        // Equal neighbouring offsets mean an empty run of trigrams, and the offsets have one entry
        // more than the bigrams, so j + 1 can be read for the last one.
        if (tables.bigram_backoffs[j] != 0 || tables.trigram_offsets[j] != tables.trigram_offsets[j + 1]) ++contexts;
    }
    veltrana::testing::ScratchDir dir;
    veltrana::testing::write_text(dir / "x.ngram", compact);
    EXPECT_EQ(map_file(dir / "x.ngram").context_count(), contexts);
    // These two bounds give the equality above its meaning: the sample must hold bigrams that are
    // contexts and bigrams that are not, or a count of none or of all would pass too.
    EXPECT_GT(contexts, 0u);
    EXPECT_LT(contexts, tables.bigram_targets.size());
}

TEST(CompactNgram, ScoresBeyondTheCodeTablesStayPlain) {
    // 300 distinct bigram scores cannot take 8-bit codes.
    const NgramTables tables = generated_tables(200, 300, 3);
    ASSERT_FALSE(trigram::fits_compact(tables));
    // Asking for the compact form by name is an error when the scores do not fit. The write
    // further down names no form and falls back to the plain one instead.
    auto refused = trigram::encode_ngram(tables, NgramForm::Compact);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().to_string(), "invalid n-gram tables: the scores do not fit the compact form");
    veltrana::testing::ScratchDir dir;
    ASSERT_TRUE(trigram::write_ngram(dir / "x.ngram", tables).ok());
    EXPECT_FALSE(map_file(dir / "x.ngram").is_compact());
}

// A plain file as the data build wrote it before the compact form existed:
// it still opens, and its compact form scores the same.
TEST(CompactNgram, ACommittedPlainFileKeepsItsScores) {
    auto tables = trigram::read_tables(std::filesystem::path(VELTRANA_TEST_DIR) / "plain-fixture.ngram", max_model_bytes);
    ASSERT_TRUE(tables.ok());
    // Pins the fixture: with another file in its place the comparison below would say nothing
    // about the older bytes.
    ASSERT_EQ(tables->words.size(), 41u);
    veltrana::testing::ScratchDir dir;
    // No form is named, so this also checks that the fixture's tables fit the compact form;
    // expect_same_scores stops if the result is not compact.
    ASSERT_TRUE(trigram::write_ngram(dir / "compact.ngram", *tables).ok());
    // Mapped from the committed bytes themselves. Writing the tables out again as plain would test
    // today's writer and not the older file.
    const TrigramModel plain = map_file(std::filesystem::path(VELTRANA_TEST_DIR) / "plain-fixture.ngram");
    const TrigramModel compact = map_file(dir / "compact.ngram");
    std::vector<std::string> words = tables->words;
    words.push_back("none");
    expect_same_scores(plain, compact, words);
}

TEST(CompactNgram, ReadingTablesRefusesOtherFiles) {
    veltrana::testing::ScratchDir dir;
    // The 8 bytes of magic and 16 zeros make 24 bytes, the length of a whole header. A shorter
    // file gives the same message, so this length leaves the magic as the cause.
    veltrana::testing::write_text(dir / "x.ngram", "TVNGRAMX" + std::string(16, '\0'));
    auto other = trigram::read_tables(dir / "x.ngram", max_model_bytes);
    ASSERT_FALSE(other.ok());
    EXPECT_EQ(other.error().to_string(), "corrupt language model file: not a .ngram file");
    const std::string good = image_of(small_builder().build(), NgramForm::Compact);
    // Losing a single byte at the end is enough, because the size the counts call for is compared
    // with the size of the file.
    veltrana::testing::write_text(dir / "x.ngram", good.substr(0, good.size() - 1));
    auto cut = trigram::read_tables(dir / "x.ngram", max_model_bytes);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().to_string(), "corrupt language model file: n-gram file is shorter than its counts");
    // A missing file is an Io error and not a Corrupt one, so a caller can tell an absent model
    // from a damaged one.
    EXPECT_EQ(trigram::read_tables(dir / "none.ngram", max_model_bytes).error().kind(), LmLoadError::Kind::Io);
}

// The installed model, when it is still in the plain form: its compact form
// gives every sampled n-gram (found, backed off and unknown) the same score.
TEST(CompactNgram, TheInstalledModelScoresTheSameInBothForms) {
    const auto installed = std::filesystem::path(VELTRANA_SOURCE_DIR) / "data/generated/tavun-ngram/zh.ngram";
    const std::string image = file_bytes(installed);
    // Compares the first eight bytes with the plain form's magic. A missing file was read as an
    // empty string, which differs too, so the test is skipped in both cases.
    if (image.compare(0, 8, trigram::ngram_magic) != 0) GTEST_SKIP() << "no plain model at " << installed;
    auto tables = trigram::read_tables(installed, max_model_bytes);
    ASSERT_TRUE(tables.ok());
    // Without this, the write below could pick the plain form and the two files would be compared
    // with no compact one among them.
    ASSERT_TRUE(trigram::fits_compact(*tables));
    veltrana::testing::ScratchDir dir;
    ASSERT_TRUE(trigram::write_ngram(dir / "compact.ngram", *tables).ok());
    const TrigramModel plain = map_file(installed);
    const TrigramModel compact = map_file(dir / "compact.ngram");
    // The compact file must stay under 60 percent of the plain one, a tighter bound than for the
    // generated tables.
    EXPECT_LT(std::filesystem::file_size(dir / "compact.ngram") * 10, image.size() * 6);

    const auto& t = *tables;
    // A fixed seed, and mt19937 gives the same sequence on each platform, so a failure comes back
    // on the next run with the same model. Adding or moving a draw changes all the samples after
    // it.
    std::mt19937 random(23);
    const auto v = static_cast<std::uint32_t>(t.words.size());
    std::size_t compared = 0;
    // Stored trigrams, their contexts with other last words, and stored
    // bigrams with their first word as the older one.
    for (std::uint32_t first = 0; first < v; first += 1 + random() % 40) {
        for (std::uint32_t j = t.bigram_offsets[first]; j < t.bigram_offsets[first + 1]; j += 1 + random() % 20) {
            const std::uint32_t second = t.bigram_targets[j];
            for (std::uint32_t k = t.trigram_offsets[j]; k < t.trigram_offsets[j + 1]; ++k) {
                // No step here: once a bigram is sampled, all its trigrams are compared, including
                // the first and last of the run, where an offset that is off by one would show.
                ASSERT_EQ(plain.score(first, second, t.trigram_targets[k]),
                          compact.score(first, second, t.trigram_targets[k]));
                ++compared;
            }
            // Drawn without regard to what follows the pair, so it mostly exercises the back-off
            // path.
            const std::uint32_t other = random() % v;
            ASSERT_EQ(plain.score(first, second, other), compact.score(first, second, other));
            // The bigram (first, second) is stored, so the last two words are found, while the
            // pair (second, first) may well be no context at all.
            ASSERT_EQ(plain.score(second, first, second), compact.score(second, first, second));
            compared += 2;
        }
    }
    for (int n = 0; n < 20000; ++n) {
        // The three declarators are evaluated from left to right, so the draws have a fixed order.
        // As arguments of one call they would not.
        const std::uint32_t o = random() % v, p = random() % v, w = random() % v;
        ASSERT_EQ(plain.score(o, p, w), compact.score(o, p, w));
        ASSERT_EQ(plain.find_word(t.words[w]), compact.find_word(t.words[w]));
    }
    // Counts the walk over stored n-grams and not the 20,000 random triples, so a model whose runs
    // are nearly empty cannot pass unnoticed.
    EXPECT_GT(compared, 10000u);
    EXPECT_EQ(plain.unknown_word(), compact.unknown_word());
}

TEST(CompactNgram, DamagedCountsAreRefused) {
    const NgramTables tables = small_builder().build();
    const std::string good = image_of(tables, NgramForm::Compact);
    veltrana::testing::ScratchDir dir;
    veltrana::testing::write_text(dir / "x.ngram", good);
    // Read back from an intact image, since the tables do not hold this count themselves; the
    // layout and several patches below depend on it.
    const std::uint32_t contexts = map_file(dir / "x.ngram").context_count();
    // 6 words, 3 bigrams, 2 trigrams and 29 bytes of word text: 3 + 5 + 6 + 9 + 3 + 3 for the six
    // words in UTF-8.
    const auto layout = trigram::CompactLayout::of(6, 3, 2, contexts, 29);
    // Proves that the numbers passed to the layout describe this image. If they did not, the
    // patches below would hit other sections than their names say.
    ASSERT_EQ(layout.end, good.size());
    const std::string too_short = "corrupt language model file: n-gram file is shorter than its counts";
    const std::string inconsistent = "corrupt language model file: n-gram sections are inconsistent";
    struct Case {
        std::string name;
        std::function<std::string()> image;
        std::string message;
    };
    // The message depends on which check trips. One context more asks for a larger file than there
    // is, so it is too short. One fewer asks for less, passes the size check and is caught by
    // comparing sections. The offset cases change the closing entry of a run, which must equal its
    // count: 3 bigrams become 2, and 2 trigrams become 1.
    const Case cases[] = {
        {"one byte short", [&] { return good.substr(0, good.size() - 1); }, too_short},
        {"header only", [&] { return good.substr(0, 24); }, too_short},
        {"more contexts", [&] { std::string s = good; patch_u32(s, 20, contexts + 1); return s; }, too_short},
        {"fewer contexts", [&] { std::string s = good; patch_u32(s, 20, contexts - 1); return s; }, inconsistent},
        {"contexts beyond the bigrams", [&] { std::string s = good; patch_u32(s, 12, contexts - 1); return s; },
         inconsistent},
        {"bigram end", [&] { std::string s = good; patch_u32(s, layout.bigram_offsets() + 4 * 6, 2); return s; },
         inconsistent},
        {"trigram end", [&] { std::string s = good; patch_u32(s, layout.trigram_offsets() + 4 * contexts, 1); return s; },
         inconsistent},
        {"rank", [&] { std::string s = good; patch_u32(s, layout.context_ranks(), 1); return s; }, inconsistent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each lambda starts from the intact image, so damage does not add up from case to case.
        veltrana::testing::write_text(dir / "x.ngram", c.image());
        auto model = TrigramModel::map(dir / "x.ngram");
        ASSERT_FALSE(model.ok());
        EXPECT_EQ(model.error().to_string(), c.message);
    }
}

}  // namespace
}  // namespace veltrana::lm
