// Scoring with the mapped language models as the sentence search does: one
// pair_score or triple_score per lattice edge, or a batch of them after one
// history, over a synthetic vocabulary of 50,000 words with a few successors
// each; and the context search that scores whole candidate texts. The
// trigram model in the compact form, and its lookups again in the dense form.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-lm/bigram_model.hpp"
#include "veltrana-lm/trigram/model.hpp"
#include "veltrana-lm/trigram/search.hpp"
#include "veltrana-lm/trigram/writer.hpp"

namespace fs = std::filesystem;
namespace lm = veltrana::lm;

namespace {

constexpr std::uint32_t vocabulary = 50000;
constexpr std::uint32_t successors_per_word = 4;

// Two CJK characters per word, every word different.
std::string word_text(std::uint32_t i) {
    // The remainder picks the first character and the quotient the second, so no two numbers share
    // a pair: 12345 gives U+4E00 + 2345 and U+4E00 + 2. With 50,000 words the quotient stays below
    // 10.
    std::string out;
    veltrana::base::text::append_utf8(out, U'\u4E00' + i % 5000);
    veltrana::base::text::append_utf8(out, U'\u4E00' + i / 5000);
    return out;
}

// Three words in text order: older comes before previous, and word is the one being scored after
// them.
struct Query {
    std::string older;
    std::string previous;
    std::string word;
};

// Both models built once in a folder of their own, written, and mapped.
class Models {
public:
    Models() {
        // mkdtemp replaces the six X characters in place, so this must be a writable string and
        // not a literal.
        std::string pattern = (fs::temp_directory_path() / "veltrana-bench-lm-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir_ = pattern;

        std::vector<std::string> words;
        for (std::uint32_t i = 0; i < vocabulary; ++i) words.push_back(word_text(i));
        // A fixed seed keeps the random half of the queries the same from run to run.
        std::mt19937 random(7);
        std::uniform_int_distribution<std::uint32_t> pick(0, vocabulary - 1);
        // The products stay within 32 bits, at most about 396 million. For one word the four
        // values of k land 4729 apart, modulo the vocabulary, so its successors all differ. Word 1
        // with k = 1 gives 112648 % 50000 = 12648.
        auto next_of = [&](std::uint32_t w, std::uint32_t k) { return (w * 7919u + k * 104729u) % vocabulary; };

        std::string unigrams = "<s>\t100000\n";
        std::string pairs;
        lm::trigram::NgramBuilder builder;
        builder.add_unigram("<s>", -1.0, -0.5);
        // Integer division plus one keeps every count above zero: word 0 gets 1000001 and word
        // 49999 gets 21.
        for (std::uint32_t w = 0; w < vocabulary; ++w) {
            // Zipf-like counts, so common words have long runs of successors.
            unigrams += words[w] + "\t" + std::to_string(1000000 / (w + 1) + 1) + "\n";
            builder.add_unigram(words[w], -2.0 - w * 1e-4, -0.3);
            for (std::uint32_t k = 0; k < successors_per_word; ++k) {
                // The same successor goes into the pair text and the n-gram builder, so the bigram
                // and trigram models store the same word pairs.
                const std::uint32_t n = next_of(w, k);
                pairs += words[w] + "\t" + words[n] + "\t" + std::to_string(k + 1) + "\n";
                builder.add_bigram(words[w], words[n], -1.0 - k * 0.1, -0.2);
                // The third word uses the same k as the second. Word 1 with k = 1 is followed by
                // 12648 and then 14241. The query loop below has to use this rule too, or its even
                // queries would miss the stored trigrams.
                builder.add_trigram(words[w], words[n], words[next_of(n, k)], -0.5);
            }
        }

        // The model built in memory serves just to write the file; the benchmarks use the one
        // mapped from it. If building, writing or mapping fails, the pointer stays null and the
        // benchmarks of that model report an error instead of running.
        auto built = lm::BigramModel::from_tsv(unigrams, pairs);
        veltrana::format::file::Metadata meta;
        meta.name = "bench";
        if (built && built->write_container(dir_ / "lm.vt", meta)) {
            if (auto mapped = lm::BigramModel::map(dir_ / "lm.vt")) bigram = std::make_unique<lm::BigramModel>(std::move(*mapped));
        }
        if (lm::trigram::write_ngram(dir_ / "zh.ngram", builder.build())) {
            if (auto mapped = lm::TrigramModel::map(dir_ / "zh.ngram")) trigram = std::make_unique<lm::TrigramModel>(std::move(*mapped));
        }
        // Holds the same n-grams as zh.ngram, so timing differences between the two come from the
        // form and not from the data.
        if (lm::trigram::write_ngram(dir_ / "dense.ngram", builder.build(), lm::trigram::NgramForm::Dense)) {
            if (auto mapped = lm::TrigramModel::map(dir_ / "dense.ngram")) dense = std::make_unique<lm::TrigramModel>(std::move(*mapped));
        }

        // Half the queries follow stored n-grams, half back off.
        for (std::uint32_t q = 0; q < 4096; ++q) {
            // The oldest word is random in every query. Even queries then follow next_of twice
            // with one k, which is 0 or 2 because q is even; odd queries draw the other two words
            // at random as well.
            const std::uint32_t o = pick(random);
            const std::uint32_t k = q % successors_per_word;
            const std::uint32_t p = q % 2 == 0 ? next_of(o, k) : pick(random);
            const std::uint32_t w = q % 2 == 0 ? next_of(p, k) : pick(random);
            queries.push_back({words[o], words[p], words[w]});
        }
    }
    // The models are released before their files are deleted, since members would otherwise live
    // until after this body. The error_code overload reports a failed removal without throwing
    // from the destructor.
    ~Models() {
        bigram.reset();
        trigram.reset();
        dense.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::unique_ptr<lm::BigramModel> bigram;
    std::unique_ptr<lm::TrigramModel> trigram;
    std::unique_ptr<lm::TrigramModel> dense;
    std::vector<Query> queries;

private:
    fs::path dir_;
};

// Builds everything on the first call and shares it among the benchmarks. They call it before
// their timed loops, so the build isn't measured; the folder goes when the static object is
// destroyed at exit.
Models& models() {
    static Models m;
    return m;
}

// Runs `call` once per iteration over the queries in turn.
template <class Model, class Call>
void over_queries(benchmark::State& state, const std::unique_ptr<Model>& model, Call&& call) {
    // Null means the constructor couldn't build, write or map this model.
    if (!model) return state.SkipWithError("model not built");
    const auto& queries = models().queries;
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(call(*model, queries[i++ % queries.size()]));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_BigramPairScore(benchmark::State& state) {
    over_queries(state, models().bigram,
                 [](const lm::BigramModel& m, const Query& q) { return m.pair_score(q.previous, q.word); });
}
BENCHMARK(BM_BigramPairScore);

void BM_BigramSuccessors(benchmark::State& state) {
    over_queries(state, models().bigram, [](const lm::BigramModel& m, const Query& q) { return m.successors(q.previous, 3); });
}
BENCHMARK(BM_BigramSuccessors);

// Shared by the compact and dense benchmarks so that both score the same queries in the same
// order.
void triple_score(benchmark::State& state, const std::unique_ptr<lm::TrigramModel>& model) {
    over_queries(state, model, [](const lm::TrigramModel& m, const Query& q) {
        return m.triple_score(q.older, q.previous, q.word);
    });
}

void BM_TrigramTripleScore(benchmark::State& state) { triple_score(state, models().trigram); }
BENCHMARK(BM_TrigramTripleScore);

void BM_TrigramTripleScoreDense(benchmark::State& state) { triple_score(state, models().dense); }
BENCHMARK(BM_TrigramTripleScoreDense);

// A lattice position: 32 words after one history, one by one and as a batch.
std::vector<std::string_view> batch_words() {
    std::vector<std::string_view> out;
    const auto& queries = models().queries;
    // The largest index is 31 * 97 = 3007, so the 32 picks are different queries. The first is
    // query 0, whose history the callers use, so the batch contains at least one stored trigram.
    for (std::size_t i = 0; i < 32; ++i) out.push_back(queries[i * 97 % queries.size()].word);
    return out;
}

// Scores the same words after the same history as the batch version, so the gap between them shows
// what batching saves.
void BM_TrigramTripleScoresOneByOne(benchmark::State& state) {
    const auto& model = models().trigram;
    if (!model) return state.SkipWithError("model not built");
    const auto words = batch_words();
    const Query& q = models().queries[0];
    for (auto _ : state) {
        for (std::string_view w : words) benchmark::DoNotOptimize(model->triple_score(q.older, q.previous, w));
    }
    // Counts words and not iterations, 32 for each pass, which makes the rate comparable with the
    // batch benchmarks.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
}
BENCHMARK(BM_TrigramTripleScoresOneByOne);

void triple_scores_batch(benchmark::State& state, const std::unique_ptr<lm::TrigramModel>& model) {
    if (!model) return state.SkipWithError("model not built");
    const auto words = batch_words();
    // Has one slot per word and is allocated once, outside the timed loop. A slot can be empty
    // because the element type is optional.
    std::vector<std::optional<double>> out(words.size());
    const Query& q = models().queries[0];
    for (auto _ : state) {
        model->triple_scores(q.older, q.previous, words, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
}

void BM_TrigramTripleScoresBatch(benchmark::State& state) { triple_scores_batch(state, models().trigram); }
BENCHMARK(BM_TrigramTripleScoresBatch);

void BM_TrigramTripleScoresBatchDense(benchmark::State& state) { triple_scores_batch(state, models().dense); }
BENCHMARK(BM_TrigramTripleScoresBatchDense);

// The choice ranking's question: eight candidates of one to three words
// after a context of six words (twelve characters).
void BM_TrigramContinuations(benchmark::State& state) {
    const auto& model = models().trigram;
    if (!model) return state.SkipWithError("model not built");
    const auto& queries = models().queries;
    std::vector<std::string> contexts;
    std::vector<std::vector<std::string>> candidates;
    for (std::size_t i = 0; i < 64; ++i) {
        const Query& q = queries[i];
        // Contexts use queries 0 to 127 and candidates start at 128, ending at 63 * 8 + 7 + 128 =
        // 639, so no query serves both.
        const Query& r = queries[i + 64];
        contexts.push_back(r.older + r.previous + r.word + q.older + q.previous + q.word);
        std::vector<std::string> texts;
        for (std::size_t k = 0; k < 8; ++k) {
            const Query& c = queries[(i * 8 + k + 128) % queries.size()];
            // Over the eight values of k this gives three texts of one word, three of two words
            // and two of three words.
            texts.push_back(k % 3 == 0 ? c.word : k % 3 == 1 ? c.previous + c.word : c.older + c.previous + c.word);
        }
        candidates.push_back(std::move(texts));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model->score_continuations(contexts[i % 64], candidates[i % 64]));
        ++i;
    }
    // One item is a whole ranking of eight candidates, not a single text.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_TrigramContinuations);

}  // namespace
