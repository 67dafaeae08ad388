// The whole candidate query of one keystroke against the installation's main
// dictionary and bigram model, for inputs of 6, 12, 24 and 48 letters (the
// prefixes of one typed sentence, so the longer ones end mid-syllable as
// they do while typing). Each run reports the median and the 99th percentile
// of the single queries beside the mean.
//
// Typing: the letter that makes the input N letters long, typed after the
// query of the N - 1 before it, and the first page built from the result,
// which is what a keystroke costs while typing: the caches hold what the earlier keystrokes looked up, as they
// do in the engine. Cold: the per-composition caches are emptied before
// every query, as when a whole input arrives at once (a paste). Warm: the
// same input queried again, as after a model poll.
//
// Without data/generated/dict.vt and lm.vt the benchmarks are skipped.

#include "veltrana-core/candidate/layout/candidate_layout.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/query.hpp"

#include "veltrana-lm/bigram_model.hpp"

#include <benchmark/benchmark.h>

#include "percentiles.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using veltrana::core::engine::Engine;

const std::filesystem::path data_dir = std::filesystem::path(VELTRANA_SOURCE_DIR) / "data" / "generated";

// 48 letters of pinyin: 我们一起去北京看看天安门广场然后吃饭.
constexpr std::string_view sentence = "womenyiqiqubeijingkankantiananmenguangchangranho";

// One engine for all runs: opening the data costs far more than a query.
Engine* shared_engine() {
    static std::optional<Engine> engine = []() -> std::optional<Engine> {
        auto dict = veltrana::dictionary::Dictionary::open_mapped(data_dir / "dict.vt");
        auto model = veltrana::lm::BigramModel::map(data_dir / "lm.vt");
        if (!dict.ok() || !model.ok()) {
            return std::nullopt;
        }
        Engine e = Engine::create(std::move(*dict))
                       .with_language_model(std::make_unique<veltrana::lm::BigramModel>(std::move(*model)));
        auto english = veltrana::dictionary::word_list::WordList::open_mapped(data_dir / "english.vt");
        if (english.ok()) {
            e = std::move(e).with_english_words(std::move(*english));
        }
        return e;
    }();
    return engine ? &*engine : nullptr;
}

void set_input(Engine& e, std::string_view letters) {
    e.composition = {};
    e.begin_composition();
    for (char c : letters) e.composition.insert_char(static_cast<unsigned char>(c));
}

// The measured query, kept out of line so that a profiler can count just it
// (valgrind --toggle-collect=*measured_query*).
[[gnu::noinline]] std::optional<veltrana::core::engine::query::QueryResult> measured_query(Engine& e) {
    return veltrana::core::engine::query::query(e);
}

void run(benchmark::State& state, bool cold) {
    Engine* e = shared_engine();
    if (e == nullptr) {
        state.SkipWithError("data/generated/dict.vt or lm.vt not present");
        return;
    }
    const std::string_view letters = sentence.substr(0, static_cast<std::size_t>(state.range(0)));
    set_input(*e, letters);
    std::vector<double> micros;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            e->empty_span_cache();
            e->reset_correction_cache();
            state.ResumeTiming();
        }
        const auto begin = std::chrono::steady_clock::now();
        auto result = measured_query(*e);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(result);
        micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
    }
    report_percentiles(state, micros);
}

// One keystroke's query in microseconds; it ends with the page the
// candidate window shows.
double timed_keystroke(Engine& e) {
    const auto begin = std::chrono::steady_clock::now();
    auto result = measured_query(e);
    std::optional<veltrana::core::candidate::layout::CandidateLayout> page;
    if (result) page.emplace(std::move(result->candidates), 9, 0);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(page);
    return std::chrono::duration<double, std::micro>(end - begin).count();
}

// The last letter's keystroke after the caches were emptied and `before`
// typed the letters ahead of it (with whatever queries it makes).
template <class TypeBefore>
void run_keystroke(benchmark::State& state, TypeBefore before) {
    Engine* e = shared_engine();
    if (e == nullptr) {
        state.SkipWithError("data/generated/dict.vt or lm.vt not present");
        return;
    }
    const std::string_view letters = sentence.substr(0, static_cast<std::size_t>(state.range(0)));
    std::vector<double> micros;
    for (auto _ : state) {
        state.PauseTiming();
        e->empty_span_cache();
        e->reset_correction_cache();
        before(*e, letters.substr(0, letters.size() - 1));
        e->composition.insert_char(static_cast<unsigned char>(letters.back()));
        state.ResumeTiming();
        micros.push_back(timed_keystroke(*e));
    }
    report_percentiles(state, micros);
}

void BM_QueryTyping(benchmark::State& state) {
    run_keystroke(state, [](Engine& e, std::string_view before) {
        set_input(e, before);
        benchmark::DoNotOptimize(veltrana::core::engine::query::query(e));
    });
}

// Typed through: every letter before the last typed with its own query
// after the caches were emptied, as a composition is typed from its first
// key; Typing warms them with the one keystroke before only.
void BM_QueryTypedThrough(benchmark::State& state) {
    run_keystroke(state, [](Engine& e, std::string_view before) {
        set_input(e, "");
        for (char c : before) {
            e.composition.insert_char(static_cast<unsigned char>(c));
            benchmark::DoNotOptimize(veltrana::core::engine::query::query(e));
        }
    });
}

void BM_QueryCold(benchmark::State& state) { run(state, true); }
void BM_QueryWarm(benchmark::State& state) { run(state, false); }

BENCHMARK(BM_QueryTyping)->Arg(6)->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryTypedThrough)->Arg(6)->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryCold)->Arg(6)->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryWarm)->Arg(6)->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);

}  // namespace
