#pragma once
// A small trigram model written by the builder and mapped again.

#include <gtest/gtest.h>

#include "veltrana-lm/trigram/model.hpp"
#include "veltrana-lm/trigram/writer.hpp"

#include "veltrana-testing/scratch.hpp"

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::lm::testing {

using trigram::NgramBuilder;
using trigram::NgramTables;

// Vocabulary (sorted): <s> <unk> 北京 天安门 我 爱. Scores are multiples of
// 2^-11 so that they survive quantising exactly.
inline NgramBuilder small_builder() {
    NgramBuilder b;
    b.add_trigram("我", "爱", "北京", -0.25);
    b.add_bigram("爱", "北京", -0.5, -0.125);
    b.add_unigram("我", -1.0, -0.5);
    b.add_unigram("爱", -2.0, -0.25);
    b.add_unigram("北京", -1.5, -0.375);
    b.add_unigram("天安门", -3.0, 0.0);
    b.add_unigram("<s>", -4.0, -0.75);
    b.add_unigram("<unk>", -6.0, 0.0);
    b.add_bigram("我", "爱", -0.75, -0.0625);
    b.add_bigram("<s>", "我", -0.875, -0.25);
    b.add_trigram("<s>", "我", "爱", -0.375);
    return b;
}

inline trigram::TrigramModel map_file(const std::filesystem::path& path) {
    auto model = trigram::TrigramModel::map(path);
    EXPECT_TRUE(model.ok()) << (model.ok() ? "" : model.error().to_string());
    return std::move(*model);
}

inline trigram::TrigramModel write_and_map(const std::filesystem::path& path, const NgramTables& tables) {
    auto written = trigram::write_ngram(path, tables);
    EXPECT_TRUE(written.ok()) << (written.ok() ? "" : written.error().to_string());
    return map_file(path);
}

// The plain form unless asked otherwise: the tests that patch bytes at
// known places were written against it.
inline std::string image_of(const NgramTables& tables, trigram::NgramForm form = trigram::NgramForm::Plain) {
    auto bytes = trigram::encode_ngram(tables, form);
    EXPECT_TRUE(bytes.ok());
    if (!bytes.ok()) return {};
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

// A model with some of everything: contexts with and without trigrams,
// bigrams whose back-off is 0, scores from a set of `levels` values;
// `skewed`: as in real text, a few words follow most others.
inline NgramTables generated_tables(std::size_t words, std::size_t levels, unsigned seed, bool skewed = false) {
    std::mt19937 random(seed);
    std::vector<double> values;
    for (std::size_t i = 0; i < levels; ++i) values.push_back(-static_cast<double>(i + 1) / 64.0);
    auto any_value = [&] { return values[random() % values.size()]; };
    NgramBuilder b;
    std::vector<std::string> vocabulary;
    for (std::size_t i = 0; i < words; ++i) vocabulary.push_back("w" + std::to_string(i * 7919 % 100003));
    vocabulary.push_back("<unk>");
    for (const std::string& w : vocabulary) b.add_unigram(w, any_value(), random() % 3 == 0 ? 0.0 : any_value());
    // As in the installed model, most bigrams back off with 0 and extend to
    // no trigram.
    for (std::size_t n = 0; n < words * 6; ++n) {
        const std::string& first = vocabulary[random() % vocabulary.size()];
        const std::string& second =
            vocabulary[skewed && random() % 3 == 0 ? random() % 5 : random() % vocabulary.size()];
        b.add_bigram(first, second, any_value(), random() % 12 == 0 ? any_value() : 0.0);
        for (int k = 0; k < 3 && random() % 10 == 0; ++k) {
            b.add_trigram(first, second, vocabulary[random() % vocabulary.size()], any_value());
        }
    }
    return b.build();
}

// The scores of `words` after many contexts in one call, as triple_scores
// gives them context by context: every pair of `words` (unknown ones
// among them), a previous word alone and none at all, neighbours equal and
// not.
inline void expect_batch_as_single(const LanguageModel& model, const std::vector<std::string>& words) {
    std::vector<std::string_view> views(words.begin(), words.end());
    std::vector<WordsBefore> contexts{{std::nullopt, std::nullopt}, {std::nullopt, std::nullopt}};
    for (std::string_view p : views) {
        contexts.push_back({std::nullopt, p});
        contexts.push_back({p, std::nullopt});
        for (std::string_view o : views) contexts.push_back({o, p});
        contexts.push_back({std::nullopt, p});
    }
    const std::size_t n = views.size();
    std::vector<std::optional<double>> batch(contexts.size() * n, 0.5), one(n);
    model.triple_scores_after_each(contexts, views, batch);
    for (std::size_t c = 0; c < contexts.size(); ++c) {
        model.triple_scores(contexts[c].older, contexts[c].previous, views, one);
        ASSERT_EQ(std::vector<std::optional<double>>(batch.begin() + c * n, batch.begin() + (c + 1) * n), one)
            << contexts[c].older.value_or("-") << " " << contexts[c].previous.value_or("-");
    }
}

// Every score the engine asks for by text, over `words` as words and
// contexts: the same in both models, whose files hold the same tables.
inline void expect_same_text_scores(const trigram::TrigramModel& a, const trigram::TrigramModel& b,
                                    const std::vector<std::string>& words) {
    ASSERT_EQ(a.vocab_size(), b.vocab_size());
    ASSERT_EQ(a.bigram_count(), b.bigram_count());
    ASSERT_EQ(a.trigram_count(), b.trigram_count());
    ASSERT_EQ(a.unknown_word().has_value(), b.unknown_word().has_value());
    std::vector<std::string_view> views(words.begin(), words.end());
    std::vector<std::optional<double>> batch_a(words.size()), batch_b(words.size());
    for (const std::string& w : words) {
        ASSERT_EQ(a.find_word(w).has_value(), b.find_word(w).has_value()) << w;
        ASSERT_EQ(a.pair_score(std::nullopt, w), b.pair_score(std::nullopt, w)) << w;
    }
    for (const std::string& p : words) {
        for (const std::string& w : words) ASSERT_EQ(a.pair_score(p, w), b.pair_score(p, w)) << p << " " << w;
        for (const std::string& o : words) {
            a.triple_scores(o, p, views, batch_a);
            b.triple_scores(o, p, views, batch_b);
            ASSERT_EQ(batch_a, batch_b) << o << " " << p;
        }
    }
    expect_batch_as_single(a, words);
    expect_batch_as_single(b, words);
}

inline void patch_u32(std::string& image, std::uint64_t at, std::uint32_t value) {
    std::memcpy(image.data() + at, &value, sizeof value);
}

}  // namespace veltrana::lm::testing
