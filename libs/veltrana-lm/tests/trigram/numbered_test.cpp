// Scoring by word numbers: a caller that finds the numbers once and scores
// through after() and score_in() gets the text scores to the last bit, in
// every form of the file; only the trigram model (and what shares it) offers
// its numbers, and each mapping is told apart from every other.

#include <gtest/gtest.h>

#include "support.hpp"

#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace veltrana::lm {
namespace {

using namespace testing;
using trigram::NgramForm;
using trigram::TrigramModel;

// The number-based score of `word` after (older, previous), read as the text
// scores read their words: an unknown previous word drops both context
// words, an unknown older word only itself.
std::optional<double> score_by_numbers(const TrigramModel& model, std::optional<std::string_view> older,
                                       std::optional<std::string_view> previous, std::string_view word) {
    const auto w = model.find_word(word);
    if (!w) return std::nullopt;
    const auto p = previous ? model.find_word(*previous) : std::nullopt;
    const auto o = p && older ? model.find_word(*older) : std::nullopt;
    const auto pair = o ? model.find_bigram(*o, *p) : std::nullopt;
    return model.score_in(model.after(p, pair), *w) * std::numbers::ln10;
}

TEST(NumberedScores, AgreeWithTheTextScoresInEveryForm) {
    veltrana::testing::ScratchDir dir;
    // A hand-made model and a generated one with contexts of every kind.
    for (const NgramTables& tables : {small_builder().build(), generated_tables(40, 200, 3, true)}) {
        SCOPED_TRACE(tables.words.size());
        std::vector<std::string> texts(tables.words.begin(), tables.words.end());
        texts.push_back("none");
        texts.push_back("");
        for (NgramForm form : {NgramForm::Plain, NgramForm::Compact, NgramForm::Dense, NgramForm::Packed,
                               NgramForm::Narrow}) {
            SCOPED_TRACE(static_cast<int>(form));
            ASSERT_TRUE(trigram::write_ngram(dir / "model.ngram", tables, form).ok());
            const TrigramModel model = map_file(dir / "model.ngram");
            const LanguageModel& as_model = model;
            ASSERT_EQ(as_model.numbered(), &model);
            for (const std::string& w : texts) {
                ASSERT_EQ(score_by_numbers(model, std::nullopt, std::nullopt, w), model.pair_score(std::nullopt, w));
                for (const std::string& p : texts) {
                    ASSERT_EQ(score_by_numbers(model, std::nullopt, p, w), model.pair_score(p, w)) << p << " " << w;
                    for (const std::string& o : texts) {
                        ASSERT_EQ(score_by_numbers(model, o, p, w), model.triple_score(o, p, w))
                            << o << " " << p << " " << w;
                    }
                }
            }
        }
    }
}

// Runs of every shape: a word followed by every word, whose run spans
// several packed blocks and starts inside one, others followed by every
// other word, by a few or by none, and trigrams after some pairs.
NgramTables long_runs() {
    NgramBuilder b;
    std::vector<std::string> words;
    for (int i = 0; i < 60; ++i) words.push_back("w" + std::to_string(i));
    words.push_back("<unk>");
    for (std::size_t i = 0; i < words.size(); ++i) {
        b.add_unigram(words[i], -1.0 - static_cast<double>(i) / 64.0, i % 3 == 0 ? 0.0 : -0.25);
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        b.add_bigram("w1", words[i], -0.5 - static_cast<double>(i) / 128.0, i % 5 == 0 ? -0.125 : 0.0);
        if (i % 2 == 0) b.add_bigram("w2", words[i], -0.75, 0.0);
    }
    b.add_bigram("w3", "w4", -0.25, 0.0);
    b.add_bigram("w4", "w1", -0.25, -0.0625);
    for (std::size_t i = 0; i < words.size(); i += 7) {
        b.add_trigram("w4", "w1", words[i], -0.375);
        b.add_trigram("w1", "w5", words[i], -0.625);
    }
    return b.build();
}

TEST(NumberedScores, UnpackedBigramsScoreAsTheSearchesInEveryForm) {
    veltrana::testing::ScratchDir dir;
    for (const NgramTables& tables : {long_runs(), generated_tables(40, 200, 3, true)}) {
        SCOPED_TRACE(tables.words.size());
        for (NgramForm form : {NgramForm::Plain, NgramForm::Compact, NgramForm::Dense, NgramForm::Packed,
                               NgramForm::Narrow}) {
            SCOPED_TRACE(static_cast<int>(form));
            ASSERT_TRUE(trigram::write_ngram(dir / "model.ngram", tables, form).ok());
            const TrigramModel model = map_file(dir / "model.ngram");
            const std::uint32_t v = model.vocab_size();
            for (std::uint32_t p = 0; p < v; ++p) {
                const TrigramModel::After alone = model.after(p, std::nullopt);
                trigram::BigramTable table;
                ASSERT_TRUE(model.unpack_bigrams(alone.bigrams, model.bigram_count(), table)) << p;
                // The table's own mark of an empty slot is no word either.
                ASSERT_EQ(table.find(0xFFFFFFFF), std::nullopt);
                for (std::uint32_t w = 0; w < v; ++w) {
                    ASSERT_EQ(table.find(w), model.find_bigram(p, w)) << p << " " << w;
                    ASSERT_EQ(model.score_in(alone, table, w), model.score_in(alone, w)) << p << " " << w;
                    for (std::uint32_t o = 0; o < v; ++o) {
                        const TrigramModel::After pair = model.after(p, model.find_bigram(o, p));
                        ASSERT_EQ(model.score_in(pair, table, w), model.score_in(pair, w)) << o << " " << p << " " << w;
                    }
                }
            }
        }
    }
}

TEST(NumberedScores, RunsTooLongOrOutOfOrderAreLeftToTheSearches) {
    veltrana::testing::ScratchDir dir;
    const NgramTables tables = long_runs();
    std::string image = image_of(tables);
    veltrana::testing::write_text(dir / "sound.ngram", image);
    const TrigramModel sound = map_file(dir / "sound.ngram");
    const std::uint32_t w1 = *sound.find_word("w1");
    const auto run = sound.after(w1, std::nullopt).bigrams;
    ASSERT_EQ(run.second - run.first, tables.words.size());
    trigram::BigramTable table;
    EXPECT_TRUE(sound.unpack_bigrams(run, run.second - run.first, table));
    EXPECT_FALSE(sound.unpack_bigrams(run, run.second - run.first - 1, table));
    EXPECT_EQ(table.find(w1), std::nullopt);

    // The run's first two targets swapped: the file no longer sorts it.
    std::size_t text = 0;
    for (const std::string& w : tables.words) text += w.size();
    const auto layout = trigram::NgramLayout::of(sound.vocab_size(), sound.bigram_count(), sound.trigram_count(), text);
    const std::uint64_t at = layout.bigram_targets() + 4 * std::uint64_t{run.first};
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::memcpy(&first, image.data() + at, 4);
    std::memcpy(&second, image.data() + at + 4, 4);
    patch_u32(image, at, second);
    patch_u32(image, at + 4, first);
    veltrana::testing::write_text(dir / "swapped.ngram", image);
    const TrigramModel swapped = map_file(dir / "swapped.ngram");
    EXPECT_FALSE(swapped.unpack_bigrams(run, run.second - run.first, table));
    EXPECT_EQ(table.find(first), std::nullopt);
}

TEST(NumberedScores, OnlyTheTrigramModelNumbersItsWordsAndEachMappingIsItsOwn) {
    veltrana::testing::ScratchDir dir;
    ASSERT_TRUE(trigram::write_ngram(dir / "model.ngram", small_builder().build(), NgramForm::Packed).ok());
    TrigramModel first = map_file(dir / "model.ngram");
    const TrigramModel second = map_file(dir / "model.ngram");
    EXPECT_NE(first.identity(), 0u);
    EXPECT_NE(first.identity(), second.identity());
    const std::uint64_t before = first.identity();
    const TrigramModel moved = std::move(first);
    EXPECT_EQ(moved.identity(), before);

    EXPECT_EQ(NoLanguageModel().numbered(), nullptr);
    // A mixture's scores are not the trigram model's, whatever it mixes.
    auto a = std::make_unique<TrigramModel>(map_file(dir / "model.ngram"));
    auto b = std::make_unique<TrigramModel>(map_file(dir / "model.ngram"));
    const InterpolatedModel mixed(std::move(a), std::move(b), 0.5);
    EXPECT_EQ(mixed.numbered(), nullptr);
}

}  // namespace
}  // namespace veltrana::lm
