// Whole-sentence conversion against the installation's main dictionary and
// bigram model: the search of 10, 20, 30 and 40 syllables (prefixes of one
// typed text) with an empty span cache (every span list computed) and with a
// warm one (every list from the cache, as on the next keystroke), the
// one-best search, and one span list from the cache (hit) against computing
// it (miss). Each run reports the span cache's keys and an estimate of its
// bytes, and the process's peak resident set.
//
// Without data/generated/dict.vt and lm.vt the benchmarks are skipped.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <optional>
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

const std::filesystem::path data_dir = std::filesystem::path(VELTRANA_SOURCE_DIR) / "data" / "generated";

// 我们一起去北京看看天安门广场然后去吃饭 今天天气很好我们出去散步吧
// 明天早上八点开会: 40 syllables.
constexpr std::string_view typed =
    "wo men yi qi qu bei jing kan kan tian an men guang chang ran hou qu chi fan "
    "jin tian tian qi hen hao wo men chu qu san bu ba "
    "ming tian zao shang ba dian kai hui";

struct Fixture {
    dictionary::Dictionary dict;
    std::optional<lm::BigramModel> model;
    std::vector<viterbi::SyllableRow> rows;

    static std::unique_ptr<Fixture> open() {
        auto d = dictionary::Dictionary::open_mapped(data_dir / "dict.vt");
        auto m = lm::BigramModel::map(data_dir / "lm.vt");
        if (!d.ok() || !m.ok()) return nullptr;
        auto f = std::make_unique<Fixture>();
        f->dict = std::move(*d);
        f->model.emplace(std::move(*m));
        std::istringstream words{std::string(typed)};
        for (std::string s; words >> s;) f->rows.push_back({{s, true}});
        return f;
    }

    viterbi::SearchContext context() const {
        viterbi::SearchContext c;
        c.dictionaries = {&dict};
        c.language_model = &*model;
        return c;
    }

    std::span<const viterbi::SyllableRow> input(std::size_t n) const {
        return std::span<const viterbi::SyllableRow>(rows).first(std::min(n, rows.size()));
    }
};

const Fixture* fixture() {
    static const std::unique_ptr<Fixture> f = Fixture::open();
    return f.get();
}

struct CacheSize {
    std::size_t keys = 0;
    std::size_t bytes = 0;
};

// Walks the spans the search asks for and sums, roughly, what the cache holds
// for them, as the cache itself counts it against its bound.
CacheSize measure(const Fixture& f, std::span<const viterbi::SyllableRow> rows, span::SpanCache& cache) {
    CacheSize size;
    const auto context = f.context();
    for (std::size_t s = 0; s < rows.size(); ++s) {
        for (std::size_t e = s + 1; e <= std::min(s + viterbi::max_span, rows.size()); ++e) {
            const auto span_rows = rows.subspan(s, e - s);
            const std::string key = span::cache_key(span_rows);
            if (!cache.contains(key)) continue;
            const span::SpanRequest request{context, span_rows, s, std::nullopt, context.span_word_limit, false};
            const auto list = cache.get_or_compute(key, request);
            size.bytes += span::held_bytes(key, *list);
        }
    }
    size.keys = cache.size();
    return size;
}

void report(benchmark::State& state, const CacheSize& size) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["cache_keys"] = static_cast<double>(size.keys);
    state.counters["cache_KiB"] = static_cast<double>(size.bytes) / 1024.0;
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The search of state.range(0) syllables for `max_results` sentences; a warm
// run keeps the span cache of a first search, a cold one starts empty.
void run_search(benchmark::State& state, std::size_t max_results, bool warm) {
    const Fixture* f = fixture();
    if (f == nullptr) return state.SkipWithError("data/generated/dict.vt or lm.vt not present");
    const auto context = f->context();
    const auto rows = f->input(static_cast<std::size_t>(state.range(0)));
    span::SpanCache cache;
    if (warm) viterbi::search(context, rows, false, max_results, cache);
    std::size_t found = 0;
    std::string best;
    for (auto _ : state) {
        if (!warm) cache.clear();
        auto sentences = viterbi::search(context, rows, false, max_results, cache);
        found = sentences.size();
        if (!sentences.empty() && best.empty()) best = sentences.front().text;
        benchmark::DoNotOptimize(sentences);
    }
    state.counters["sentences"] = static_cast<double>(found);
    state.SetLabel(best);
    report(state, measure(*f, rows, cache));
}

void BM_SearchColdCache(benchmark::State& state) { run_search(state, 10, false); }
BENCHMARK(BM_SearchColdCache)->Arg(10)->Arg(20)->Arg(30)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_SearchWarmCache(benchmark::State& state) { run_search(state, 10, true); }
BENCHMARK(BM_SearchWarmCache)->Arg(10)->Arg(20)->Arg(30)->Arg(40)->Unit(benchmark::kMicrosecond);

// One sentence wanted: beam 1, no splice.
void BM_SearchOneBestColdCache(benchmark::State& state) { run_search(state, 1, false); }
BENCHMARK(BM_SearchOneBestColdCache)->Arg(10)->Arg(20)->Arg(30)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_SearchOneBestWarmCache(benchmark::State& state) { run_search(state, 1, true); }
BENCHMARK(BM_SearchOneBestWarmCache)->Arg(10)->Arg(20)->Arg(30)->Arg(40)->Unit(benchmark::kMicrosecond);

// One span list, from the cache or computed anew: range 0 picks a lone
// syllable with hundreds of characters (shi), a two-syllable word with a
// fuzzy alternative (shi|si jian) or a lone initial (b, a prefix).
const std::vector<viterbi::SyllableRow>& span_rows(std::int64_t which) {
    static const std::vector<viterbi::SyllableRow> shi{{{"shi", true}}};
    static const std::vector<viterbi::SyllableRow> shijian{{{"shi", true}, {"si", true}}, {{"jian", true}}};
    static const std::vector<viterbi::SyllableRow> initial{{{"b", false}}};
    return which == 0 ? shi : which == 1 ? shijian : initial;
}

void run_span(benchmark::State& state, bool hit) {
    const Fixture* f = fixture();
    if (f == nullptr) return state.SkipWithError("data/generated/dict.vt or lm.vt not present");
    auto context = f->context();
    const auto& rows = span_rows(state.range(0));
    const bool whole = rows.front().front().complete;
    const std::size_t limit = !whole               ? context.partial_span_word_limit
                              : rows.size() == 1 ? context.syllable_word_limit
                                                 : context.span_word_limit;
    // Alternative costs are read from the parser's rows.
    for (const auto& row : rows) {
        viterbi::SourceRow source{{}, row.front().complete};
        for (std::size_t i = 0; i < row.size(); ++i) source.alternatives.push_back({row[i].text, 0.5 * i});
        context.source_rows.push_back(std::move(source));
    }
    const span::SpanRequest request{context, rows, 0, std::nullopt, limit, false};
    span::SpanCache cache;
    const std::string key = span::cache_key(rows);
    std::size_t words = cache.get_or_compute(key, request)->size();
    for (auto _ : state) {
        if (!hit) cache.clear();
        benchmark::DoNotOptimize(cache.get_or_compute(key, request));
    }
    state.counters["words"] = static_cast<double>(words);
}

void BM_SpanCacheHit(benchmark::State& state) { run_span(state, true); }
BENCHMARK(BM_SpanCacheHit)->Arg(0)->Arg(1)->Arg(2);

void BM_SpanCacheMiss(benchmark::State& state) { run_span(state, false); }
BENCHMARK(BM_SpanCacheMiss)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
