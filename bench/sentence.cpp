// Whole-sentence conversion over the committed fallback dictionary (12k
// words) with a small bigram model made here: the search for 10 to 40
// syllables with a cold and a warm span cache, and one span list from the
// cache (hit) against computing it (miss).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "veltrana-core/sentence/viterbi.hpp"
#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-lm/bigram_model.hpp"

namespace dictionary = veltrana::dictionary;
namespace lm = veltrana::lm;
namespace viterbi = veltrana::core::sentence::viterbi;
namespace span = veltrana::core::sentence::span;

namespace {

struct Row {
    std::string word;
    std::vector<std::string> syllables;
    std::uint64_t count = 0;
};

std::vector<Row> read_sample() {
    std::ifstream in(std::string(VELTRANA_SOURCE_DIR) + "/assets/sample/dict.tsv");
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Row row;
        std::string pinyin;
        std::string count;
        if (!std::getline(fields, row.word, '\t') || !std::getline(fields, pinyin, '\t')) continue;
        std::getline(fields, count, '\t');
        row.count = count.empty() ? 1 : std::stoull(count);
        std::istringstream syllables(pinyin);
        for (std::string s; syllables >> s;) {
            while (!s.empty() && s.back() >= '0' && s.back() <= '9') s.pop_back();
            row.syllables.push_back(s);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

struct Fixture {
    dictionary::Dictionary dict;
    std::unique_ptr<lm::BigramModel> model;
    std::vector<Row> words;
    bool ok = false;

    Fixture() {
        auto loaded = dictionary::Dictionary::load(std::string(VELTRANA_SOURCE_DIR) + "/assets/sample/dict.tsv");
        if (!loaded.ok()) return;
        dict = std::move(*loaded);
        words = read_sample();
        // Unigrams from the dictionary's counts, pairs between random words of
        // the 3,000 most frequent (the file lists the frequent ones first):
        // enough to give transitions real lookups.
        std::map<std::string, std::uint64_t> counts;
        std::vector<std::string> common;
        for (const auto& row : words) {
            if (counts[row.word] == 0 && common.size() < 3000) common.push_back(row.word);
            counts[row.word] += std::max<std::uint64_t>(row.count, 1);
        }
        std::string unigrams = "<s>\t100000\n";
        for (const auto& [w, c] : counts) unigrams += w + "\t" + std::to_string(c) + "\n";
        std::mt19937 random(7);
        std::uniform_int_distribution<std::size_t> pick(0, common.size() - 1);
        std::string pairs;
        for (int i = 0; i < 30000; ++i) {
            pairs += common[pick(random)] + "\t" + common[pick(random)] + "\t" + std::to_string(1 + i % 17) + "\n";
        }
        auto built = lm::BigramModel::from_tsv(unigrams, pairs);
        if (!built.ok()) return;
        model = std::make_unique<lm::BigramModel>(std::move(*built));
        ok = true;
    }

    viterbi::SearchContext context() const {
        viterbi::SearchContext c;
        c.dictionaries = {&dict};
        c.language_model = model.get();
        return c;
    }

    // Syllables of random dictionary words, n in all.
    std::vector<viterbi::SyllableRow> input(std::size_t n) const {
        std::mt19937 random(static_cast<unsigned>(n));
        std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
        std::vector<viterbi::SyllableRow> rows;
        while (rows.size() < n) {
            for (const auto& s : words[pick(random)].syllables) {
                if (rows.size() < n) rows.push_back({{s, true}});
            }
        }
        return rows;
    }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

// The search of state.range(0) syllables for `max_results` sentences; a warm
// run keeps the span cache of a first search, a cold one starts empty.
void run_search(benchmark::State& state, std::size_t max_results, bool warm) {
    const auto& f = fixture();
    if (!f.ok) return state.SkipWithError("fixture failed");
    const auto context = f.context();
    const auto rows = f.input(static_cast<std::size_t>(state.range(0)));
    span::SpanCache cache;
    if (warm) viterbi::search(context, rows, false, max_results, cache);
    for (auto _ : state) {
        if (!warm) cache.clear();
        auto sentences = viterbi::search(context, rows, false, max_results, cache);
        benchmark::DoNotOptimize(sentences);
    }
}

void BM_SearchColdCache(benchmark::State& state) { run_search(state, 10, false); }
BENCHMARK(BM_SearchColdCache)->Arg(10)->Arg(20)->Arg(30)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_SearchWarmCache(benchmark::State& state) { run_search(state, 10, true); }
BENCHMARK(BM_SearchWarmCache)->Arg(10)->Arg(20)->Arg(30)->Arg(40)->Unit(benchmark::kMillisecond);

// One sentence wanted: beam 1, no splice.
void BM_SearchOneBest(benchmark::State& state) { run_search(state, 1, false); }
BENCHMARK(BM_SearchOneBest)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

const std::vector<viterbi::SyllableRow>& span_rows() {
    static const std::vector<viterbi::SyllableRow> rows{{{"shi", true}, {"si", true}}, {{"jian", true}}};
    return rows;
}

// One two-syllable span list, from the cache or computed anew.
void run_span(benchmark::State& state, bool hit) {
    const auto& f = fixture();
    if (!f.ok) return state.SkipWithError("fixture failed");
    const auto context = f.context();
    const auto& rows = span_rows();
    const span::SpanRequest request{context, rows, 0, std::nullopt, 6, false};
    span::SpanCache cache;
    const std::string key = span::cache_key(rows);
    cache.get_or_compute(key, request);
    for (auto _ : state) {
        if (!hit) cache.clear();
        benchmark::DoNotOptimize(cache.get_or_compute(key, request));
    }
}

void BM_SpanCacheHit(benchmark::State& state) { run_span(state, true); }
BENCHMARK(BM_SpanCacheHit);

void BM_SpanCacheMiss(benchmark::State& state) { run_span(state, false); }
BENCHMARK(BM_SpanCacheMiss);

}  // namespace
