// The engine process as a text service meets it: the real veltrana-server
// program with the installation's data (data/generated when present, else
// the sample dictionary), fresh user folders and its own runtime folder,
// spoken to over its socket.
//
// Keys: one iteration types a twelve-letter composition, a Key frame per
// letter, each waiting for its KeyResult, then ends it with a Commit (not
// timed). The counters are the median and the 99th percentile of the single
// key round trips. Memory: the resident size of the idle engine, after
// start-up and before any key, read from /proc.

#include "engine_process.hpp"
#include "percentiles.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace bench_support;

constexpr std::string_view composition = "womenxuexile";

// One engine process for every benchmark of the run; stopped at exit.
EngineProcess& engine_instance() {
    static EngineProcess engine;
    return engine;
}

void BM_IdleEngineMemory(benchmark::State& state) {
    EngineProcess& engine = engine_instance();
    if (!engine.ready()) {
        state.SkipWithError(engine.problem().c_str());
        return;
    }
    double kb = 0;
    for (auto _ : state) {
        kb = rss_kb(engine.pid());
        benchmark::DoNotOptimize(kb);
    }
    state.counters["rss_mb"] = kb / 1024.0;
}
// Registered first, so that it runs while nothing has been typed yet.
BENCHMARK(BM_IdleEngineMemory)->Iterations(1);

void BM_KeyRoundTrip12(benchmark::State& state) {
    EngineProcess& engine = engine_instance();
    if (!engine.ready()) {
        state.SkipWithError(engine.problem().c_str());
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        if (!type_and_commit(state, engine, composition, micros)) return;
    }
    report_percentiles(state, micros);
    state.counters["keys"] = static_cast<double>(micros.size());
}
BENCHMARK(BM_KeyRoundTrip12)->Unit(benchmark::kMicrosecond);

}  // namespace
