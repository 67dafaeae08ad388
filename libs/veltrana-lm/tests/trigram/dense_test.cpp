// The dense form of the trigram file against the compact one: the same
// tables give the same scores, bit for bit, though the dense form numbers
// its words otherwise; both read back to the same tables; damaged dense
// files are refused or, where opening cannot tell, read safely.

#include <gtest/gtest.h>

#include "support.hpp"

#include "veltrana-lm/trigram/dense_layout.hpp"

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

namespace veltrana::lm {
namespace {

using namespace testing;
using trigram::DenseLayout;
using trigram::NgramForm;
using trigram::TrigramModel;

// The limit for read_tables here, 1,073,741,824 bytes; the files written by these tests must stay
// within it.
constexpr std::uint64_t max_model_bytes = std::uint64_t{1} << 30;

// Every score of `words` by text, and each word found by its text in the
// dense form, which numbers the words otherwise.
void expect_same_scores(const TrigramModel& compact, const TrigramModel& dense, const std::vector<std::string>& words) {
    // The compact model has to be the first argument. The third check shows that a dense model
    // does not also report itself as compact.
    ASSERT_TRUE(compact.is_compact());
    ASSERT_TRUE(dense.is_dense());
    ASSERT_FALSE(dense.is_compact());
    ASSERT_EQ(compact.context_count(), dense.context_count());
    // The dense form numbers the words otherwise, and finds each by text.
    for (const std::string& w : words) {
        // Words the model lacks, such as "none", are passed over here. For a word that is found,
        // going from text to number and back must end at the same text.
        if (const auto d = dense.find_word(w)) {
            EXPECT_EQ(dense.word(*d), w);
        }
    }
    // Texts are the one key both models share, since the same number can stand for different words
    // in the two.
    expect_same_text_scores(compact, dense, words);
}

// A model whose runs cross blocks: one word followed by every word, one by
// a stretch of consecutive words, one by words far apart, and a context
// with many trigrams; the rest as generated.
NgramTables long_run_tables() {
    NgramBuilder b;
    std::vector<std::string> vocabulary;
    // Starting at 100 keeps three digits in each name, v100 to v169, so byte order and index order
    // agree. With plain numbers v10 would sort before v9.
    for (int i = 0; i < 70; ++i) vocabulary.push_back("v" + std::to_string(100 + i));
    // Multiples of 1/64 are 32 quantising steps of 1/2048, so these scores are stored without
    // rounding. The 70 distinct values also stay within the 256 codes of 8 bits.
    for (std::size_t i = 0; i < vocabulary.size(); ++i) b.add_unigram(vocabulary[i], -1.0 - i / 64.0, -0.25);
    for (std::size_t i = 0; i < vocabulary.size(); ++i) {
        // One context with 70 followers, of which 24 (i = 0, 3, ... 69) carry a back-off weight,
        // so bigrams that are contexts for their weight are mixed with others that are not.
        b.add_bigram(vocabulary[0], vocabulary[i], -0.5 - (i % 7) / 64.0, i % 3 == 0 ? -0.125 : 0.0);
        // The trigrams hang on the pair of v100 and v101. That bigram has i = 1 and therefore a
        // weight of 0, so its trigrams alone make it a context.
        b.add_trigram(vocabulary[0], vocabulary[1], vocabulary[i], -0.25 - (i % 5) / 64.0);
    }
    // The 30 neighbours v110 to v139: small, even gaps between followers.
    for (std::size_t i = 10; i < 40; ++i) b.add_bigram(vocabulary[1], vocabulary[i], -0.75, 0.0);
    // The eight words at 2, 11, 20 and so on up to 65: a short run with wide gaps.
    for (std::size_t i = 2; i < vocabulary.size(); i += 9) b.add_bigram(vocabulary[2], vocabulary[i], -0.875, 0.0);
    // A word that follows nothing, and one that nothing follows.
    b.add_bigram(vocabulary[3], vocabulary[69], -0.5, 0.0);
    return b.build();
}

TEST(DenseNgram, ScoresAsTheCompactFormAndReadsBack) {
    veltrana::testing::ScratchDir dir;
    struct Case {
        std::string name;
        NgramTables tables;
    };
    // The one-word case leaves the bigram and trigram sections without entries, the smallest input
    // the dense writer and reader have to handle.
    const Case cases[] = {
        {"small", small_builder().build()},
        {"long runs", long_run_tables()},
        {"generated", generated_tables(60, 200, 7, true)},
        {"one word", [] {
             NgramBuilder b;
             b.add_unigram("a", -1.0);
             return b.build();
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both forms are named, because a write without a form picks one by itself and the
        // comparison needs exactly these two.
        ASSERT_TRUE(trigram::write_ngram(dir / "compact.ngram", c.tables, NgramForm::Compact).ok());
        ASSERT_TRUE(trigram::write_ngram(dir / "dense.ngram", c.tables, NgramForm::Dense).ok());
        const TrigramModel compact = map_file(dir / "compact.ngram");
        const TrigramModel dense = map_file(dir / "dense.ngram");
        std::vector<std::string> words = c.tables.words;
        words.push_back("none");
        words.push_back("");
        expect_same_scores(compact, dense, words);
        // Index arguments, each form with its own numbers for the words.
        const std::uint32_t v = compact.vocab_size();
        std::vector<std::uint32_t> dense_of(v);
        // Maps each compact number to the dense number of the same word. The dereference needs
        // each compact word to be present in the dense model, and the score comparisons below rest
        // on this table.
        for (std::uint32_t i = 0; i < v; ++i) dense_of[i] = *dense.find_word(compact.word(i));
        for (std::uint32_t o = 0; o < v; ++o) {
            for (std::uint32_t p = 0; p < v; ++p) {
                // All triples and no sampling: for the 70 words of the long-run tables that is
                // 343,000 comparisons, so each position within a run is reached, block borders
                // included.
                for (std::uint32_t w = 0; w < v; ++w) {
                    ASSERT_EQ(compact.score(o, p, w), dense.score(dense_of[o], dense_of[p], dense_of[w]))
                        << o << " " << p << " " << w;
                }
                // With no older word, o serves as the previous word and p as the word scored, so
                // the two outer loops cover all pairs.
                ASSERT_EQ(compact.score(std::nullopt, o, p), dense.score(std::nullopt, dense_of[o], dense_of[p]));
            }
            ASSERT_EQ(compact.word_score(o), dense.word_score(dense_of[o]));
        }
        const std::vector<std::string> texts = {"w0w7919", "v100v101", "北京", ""};
        // The texts go in unsplit: v100v101 is two words of the long-run vocabulary run together,
        // and the last text is empty.
        EXPECT_EQ(compact.score_continuations("我爱", texts), dense.score_continuations("我爱", texts));
        auto back = trigram::read_tables(dir / "dense.ngram", max_model_bytes);
        ASSERT_TRUE(back.ok()) << back.error().to_string();
        // The tables are sorted by bytes while the dense file numbers words in its own order, so
        // reading back has to undo the renumbering in words, targets and offsets for this to hold.
        EXPECT_EQ(*back, c.tables);
    }
}

TEST(DenseNgram, IsSmallerThanTheCompactFormAndRefusesWhatItCannotHold) {
    const NgramTables tables = generated_tables(3000, 250, 11, true);
    const std::string compact = image_of(tables, NgramForm::Compact);
    const std::string dense = image_of(tables, NgramForm::Dense);
    // In whole numbers, the dense image must take less than four fifths of the compact one: under
    // 800 bytes for each 1,000.
    EXPECT_LT(dense.size() * 5, compact.size() * 4) << dense.size() << " against " << compact.size();

    // 300 distinct bigram scores cannot take 8-bit codes.
    NgramBuilder b;
    b.add_unigram("a", -1.0);
    for (int i = 0; i < 300; ++i) {
        b.add_unigram("b" + std::to_string(i), -1.0);
        // Quantised, these are -1, -2, ... -300, one step of 1/2048 apart, so no two of them round
        // to the same value and share a code.
        b.add_bigram("a", "b" + std::to_string(i), -static_cast<double>(i + 1) / 2048.0);
    }
    auto refused = trigram::encode_ngram(b.build(), NgramForm::Dense);
    ASSERT_FALSE(refused.ok());
    // The dense form refuses with the same words as the compact one, as it has the same limit on
    // distinct scores.
    EXPECT_EQ(refused.error().to_string(), "invalid n-gram tables: the scores do not fit the compact form");
}

// The installed model in whichever form the data build left it: its tables
// written in both forms score every sampled n-gram (stored, backed off,
// unknown) the same.
TEST(DenseNgram, TheInstalledModelScoresTheSameInBothForms) {
    const auto installed = std::filesystem::path(VELTRANA_SOURCE_DIR) / "data/generated/tavun-ngram/zh.ngram";
    // Skipped just when the file is absent. The form of an existing file does not matter, since
    // both files compared are written anew from its tables.
    if (!std::filesystem::exists(installed)) GTEST_SKIP() << "no model at " << installed;
    auto tables = trigram::read_tables(installed, max_model_bytes);
    ASSERT_TRUE(tables.ok()) << tables.error().to_string();
    veltrana::testing::ScratchDir dir;
    ASSERT_TRUE(trigram::write_ngram(dir / "compact.ngram", *tables, NgramForm::Compact).ok());
    ASSERT_TRUE(trigram::write_ngram(dir / "dense.ngram", *tables, NgramForm::Dense).ok());
    const TrigramModel compact = map_file(dir / "compact.ngram");
    const TrigramModel dense = map_file(dir / "dense.ngram");
    // Under three quarters of the compact file, a stricter bound than the four fifths asked of the
    // generated tables.
    EXPECT_LT(std::filesystem::file_size(dir / "dense.ngram") * 4, std::filesystem::file_size(dir / "compact.ngram") * 3);
    auto back = trigram::read_tables(dir / "dense.ngram", max_model_bytes);
    ASSERT_TRUE(back.ok());
    // Wrapped in EXPECT_TRUE, so a mismatch reports false and does not print the tables of a whole
    // model.
    EXPECT_TRUE(*back == *tables);

    const auto& t = *tables;
    const auto v = static_cast<std::uint32_t>(t.words.size());
    // Turns a number of the tables into the dense number of the same word by looking its text up.
    // The compact model takes table numbers as they are.
    auto d = [&](std::uint32_t i) { return *dense.find_word(t.words[i]); };
    // The seed is fixed, so the same model gives the same sample in each run.
    std::mt19937 random(23);
    std::size_t compared = 0;
    // The same kind of walk as for the plain form: strides of up to 40 words and 20 bigrams, but
    // no stride over the trigrams of a chosen bigram.
    for (std::uint32_t first = 0; first < v; first += 1 + random() % 40) {
        for (std::uint32_t j = t.bigram_offsets[first]; j < t.bigram_offsets[first + 1]; j += 1 + random() % 20) {
            const std::uint32_t second = t.bigram_targets[j];
            for (std::uint32_t k = t.trigram_offsets[j]; k < t.trigram_offsets[j + 1]; ++k) {
                const std::uint32_t third = t.trigram_targets[k];
                ASSERT_EQ(compact.score(first, second, third), dense.score(d(first), d(second), d(third)));
                ++compared;
            }
            // A last word drawn at random, which will mostly have no trigram here and so falls
            // back to the lower levels.
            const std::uint32_t other = random() % v;
            ASSERT_EQ(compact.score(first, second, other), dense.score(d(first), d(second), d(other)));
            // The pair is turned round for the context, so the bigram (first, second) is found
            // although its older word may add nothing.
            ASSERT_EQ(compact.score(second, first, second), dense.score(d(second), d(first), d(second)));
            compared += 2;
        }
    }
    for (int n = 0; n < 20000; ++n) {
        const std::uint32_t o = random() % v, p = random() % v, w = random() % v;
        ASSERT_EQ(compact.score(o, p, w), dense.score(d(o), d(p), d(w)));
        // Goes through the text lookup of both models, where the line above hands numbers over
        // directly.
        ASSERT_EQ(compact.pair_score(t.words[p], t.words[w]), dense.pair_score(t.words[p], t.words[w]));
    }
    // Makes sure the walk met enough stored n-grams; the 20,000 random triples are not counted.
    EXPECT_GT(compared, 10000u);
    // A text that is no word must come back as not found and not as whatever entry the search ends
    // on.
    EXPECT_FALSE(dense.find_word("不是一个词的文字"));
}

TEST(DenseNgram, DamagedFilesAreRefused) {
    const NgramTables tables = long_run_tables();
    const std::string good = image_of(tables, NgramForm::Dense);
    veltrana::testing::ScratchDir dir;
    veltrana::testing::write_text(dir / "x.ngram", good);
    const TrigramModel model = map_file(dir / "x.ngram");
    const std::uint32_t v = model.vocab_size(), b = model.bigram_count(), t = model.trigram_count();
    const std::uint32_t c = model.context_count();
    // Three sizes taken from the image itself: the two stream lengths from the header at bytes 24
    // and 28, and the length of the word text from entry v of the word offsets, the last one. With
    // 70 words that entry lies 280 bytes after the header.
    std::uint32_t sb = 0, st = 0, l = 0;
    std::memcpy(&sb, good.data() + 24, 4);
    std::memcpy(&st, good.data() + 28, 4);
    std::memcpy(&l, good.data() + trigram::dense_header_size + 4 * v, 4);
    const DenseLayout layout = DenseLayout::of(v, b, t, c, l, sb, st);
    // Ties the computed layout to the real file; the section patches below are aimed with it.
    ASSERT_EQ(layout.end, good.size());
    const std::string too_short = "corrupt language model file: n-gram file is shorter than its counts";
    const std::string inconsistent = "corrupt language model file: n-gram sections are inconsistent";
    const std::string not_ngram = "corrupt language model file: not a .ngram file";
    // Works on a copy, so each case differs from the intact image in one 4-byte value.
    auto patched = [&](std::uint64_t at, std::uint32_t value) {
        std::string s = good;
        patch_u32(s, at, value);
        return s;
    };
    struct Case {
        std::string name;
        std::function<std::string()> image;
        std::string message;
    };
    // A larger count or stream moves the computed end past the file, by 8 bytes for the streams,
    // and gives the size message. Smaller values still fit, so they have to be caught by comparing
    // the closing offsets with the counts. A file cut inside its header fails before any count is
    // looked at, hence the same message as for another magic.
    const Case cases[] = {
        {"one byte short", [&] { return good.substr(0, good.size() - 1); }, too_short},
        {"header only", [&] { return good.substr(0, 32); }, too_short},
        {"shorter than a header", [&] { return good.substr(0, 20); }, not_ngram},
        {"another magic", [&] { std::string s = good; s[7] = 'X'; return s; }, not_ngram},
        {"longer bigram stream", [&] { return patched(24, sb + 8); }, too_short},
        {"longer trigram stream", [&] { return patched(28, st + 8); }, too_short},
        {"more contexts", [&] { return patched(20, c + 1); }, too_short},
        {"fewer contexts", [&] { return patched(20, c - 1); }, inconsistent},
        {"bigram end", [&] { return patched(layout.bigram_offsets() + 4 * v, b - 1); }, inconsistent},
        {"trigram end", [&] { return patched(layout.trigram_offsets() + 4 * c, t - 1); }, inconsistent},
        {"last rank",
         [&] { return patched(layout.context_ranks() + 4 * (trigram::CompactLayout::mark_words(b) - 1), 0); },
         inconsistent},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        veltrana::testing::write_text(dir / "x.ngram", k.image());
        auto mapped = TrigramModel::map(dir / "x.ngram");
        ASSERT_FALSE(mapped.ok());
        EXPECT_EQ(mapped.error().to_string(), k.message);
        // The ranks only speed up the model's lookups; the tools rebuild them.
        if (k.name != "last rank") {
            EXPECT_FALSE(trigram::read_tables(dir / "x.ngram", max_model_bytes).ok());
        }
    }

    // Damaged blocks and index slots pass the checks at opening; reading
    // them stays inside the file (the sanitisers watch), and the tools
    // refuse such a file.
    std::string damaged = good;
    // Two patterns in turn: all 64 bits set, and just bits 24 to 28 set. The blocks are
    // overwritten in place, so the file keeps its length and its counts.
    for (std::uint64_t k = 0; k < DenseLayout::block_count(b); ++k) {
        const std::uint64_t wild = k % 2 == 0 ? ~std::uint64_t{0} : std::uint64_t{0x1F} << 24;
        std::memcpy(damaged.data() + layout.bigram_blocks() + 8 * k, &wild, 8);
    }
    // Damages slots 0, 3, 6 and so on, leaving two intact ones between them, so lookups run into
    // good and bad slots alike.
    for (std::uint64_t k = 0; k < DenseLayout::index_slots(v); k += 3) {
        patch_u32(damaged, layout.word_index() + 4 * k, 0x00FFFFFE);
    }
    veltrana::testing::write_text(dir / "x.ngram", damaged);
    const TrigramModel odd = map_file(dir / "x.ngram");
    // Covers all 70 * 70 = 4,900 pairs of previous word and word. The scores are dropped, because
    // no right answer exists for a damaged file; what counts is that each call returns.
    for (std::uint32_t p = 0; p < v; ++p) {
        for (std::uint32_t w = 0; w < v; ++w) (void)odd.score(0, p, w);
    }
    for (const std::string& w : tables.words) (void)odd.find_word(w);
    // Reading the tables walks the data in full, so it finds the damage that mapping the file let
    // through.
    EXPECT_FALSE(trigram::read_tables(dir / "x.ngram", max_model_bytes).ok());
}

}  // namespace
}  // namespace veltrana::lm
