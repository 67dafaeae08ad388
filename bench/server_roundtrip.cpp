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

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bench_engine::ClientMessage;
using bench_engine::Engine;
using bench_engine::key;
namespace protocol = bench_engine::protocol;

// One engine process for every benchmark of the run; stopped at exit.
Engine& engine_instance() {
    static Engine engine;
    return engine;
}

constexpr std::string_view composition = "womenxuexile";

// VmRSS of the process in kB; 0 when it cannot be read.
double rss_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::strtod(line.c_str() + 6, nullptr);
    }
    return 0;
}

void BM_IdleEngineMemory(benchmark::State& state) {
    Engine& engine = engine_instance();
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
    Engine& engine = engine_instance();
    if (!engine.ready()) {
        state.SkipWithError(engine.problem().c_str());
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        for (char c : composition) {
            const auto start = std::chrono::steady_clock::now();
            if (!engine.ask(key(c))) {
                state.SkipWithError("a key got no reply");
                return;
            }
            micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        state.PauseTiming();
        (void)engine.ask(ClientMessage{protocol::Commit{1}});
        state.ResumeTiming();
    }
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * micros.size()))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["keys"] = static_cast<double>(micros.size());
}
BENCHMARK(BM_KeyRoundTrip12)->Unit(benchmark::kMicrosecond);

}  // namespace
