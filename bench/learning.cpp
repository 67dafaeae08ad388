// The learning files of a heavy user: 200,000 entries read at start-up and
// written back whole, and the single record call a commit makes.
//
// Words: 200,000 chosen words (user.tsv and user-days.tsv). Mixed: 200,000
// entries spread over the tables: 100,000 words, 40,000 input choices,
// 40,000 typos and 20,000 n-gram transitions. The files live in a scratch
// folder under the system's temporary folder. "heap_mib" is the heap one
// loaded learner holds.

#include "veltrana-learning/frequency_learner/files.hpp"
#include "veltrana-learning/frequency_learner/learner_impl.hpp"

#include <benchmark/benchmark.h>

#include "veltrana-base/log/log.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using veltrana::core::sentence::NgramContext;
using veltrana::learning::frequency_learner::FrequencyLearner;
using veltrana::learning::frequency_learner::load_learning_files;

// Heap bytes in use, in MiB.
double heap_mib() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

std::string word(int i) { return "词" + std::to_string(i) + "语"; }

const std::vector<std::string>& words() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> w;
        for (int i = 0; i < 200'000; ++i) w.push_back(word(i));
        return w;
    }();
    return all;
}

fs::path folder_for(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("veltrana-bench-learning-" + std::to_string(::getpid())) / name;
    return dir;
}

// Records the entries and saves them once, so the folder holds the files.
// Made once per name: the benchmark library calls each benchmark more than
// once.
fs::path prepare(const std::string& name, bool mixed) {
    static std::map<std::string, fs::path> made;
    if (auto it = made.find(name); it != made.end()) return it->second;
    veltrana::base::log::set_filter("warn");
    const fs::path dir = folder_for(name);
    made.emplace(name, dir);
    FrequencyLearner learner(dir / "user.tsv");
    const int words = mixed ? 100'000 : 200'000;
    for (int i = 0; i < words; ++i) {
        const int times = 1 + i % 7;
        for (int t = 0; t < times; ++t) learner.record_choice(word(i));
    }
    if (mixed) {
        for (int i = 0; i < 40'000; ++i) learner.record_input_choice("in" + std::to_string(i / 4), "", word(i));
        for (int i = 0; i < 40'000; ++i) learner.record_typo("t" + std::to_string(i / 8), word(i));
        for (int i = 0; i < 20'000; ++i) learner.record_transition(NgramContext{}, word(i), 1);
    }
    learner.save_learning_files();
    return dir;
}

void load(benchmark::State& state, bool mixed) {
    const fs::path dir = prepare(mixed ? "load-mixed" : "load-words", mixed);
    std::size_t entries = 0;
    double grown = 0;
    for (auto _ : state) {
        const double before = heap_mib();
        FrequencyLearner learner = load_learning_files(dir);
        grown = heap_mib() - before;
        entries = learner.frequencies().size();
        benchmark::DoNotOptimize(learner);
    }
    state.counters["words"] = static_cast<double>(entries);
    state.counters["heap_mib"] = grown;
}

void save(benchmark::State& state, bool mixed) {
    const fs::path dir = prepare(mixed ? "save-mixed" : "save-words", mixed);
    FrequencyLearner learner = load_learning_files(dir);
    for (auto _ : state) {
        // One change per group, so each iteration writes every file again.
        learner.record_choice(word(1));
        if (mixed) {
            learner.record_input_choice("in0", "", word(0));
            learner.record_typo("t0", word(0));
            learner.record_transition(NgramContext{}, word(0), 1);
        }
        learner.save_learning_files();
    }
}

void BM_LoadWords(benchmark::State& state) { load(state, false); }
void BM_LoadMixed(benchmark::State& state) { load(state, true); }
void BM_SaveWords(benchmark::State& state) { save(state, false); }
void BM_SaveMixed(benchmark::State& state) { save(state, true); }

void BM_RecordChoice(benchmark::State& state) {
    const fs::path dir = prepare("record", false);
    FrequencyLearner learner = load_learning_files(dir);
    int i = 0;
    const auto& keys = words();
    for (auto _ : state) {
        learner.record_choice(keys[i]);
        i = (i + 7919) % 200'000;
    }
}

void BM_RecordInputChoice(benchmark::State& state) {
    FrequencyLearner learner;
    for (int i = 0; i < 40'000; ++i) learner.record_input_choice("in" + std::to_string(i / 4), "", word(i));
    std::vector<std::string> inputs;
    for (int k = 0; k < 10'000; ++k) inputs.push_back("in" + std::to_string(k));
    const auto& keys = words();
    int i = 0;
    for (auto _ : state) {
        learner.record_input_choice(inputs[i / 4], "py", keys[i]);
        i = (i + 7919) % 40'000;
    }
}

void BM_ChoiceCount(benchmark::State& state) {
    const fs::path dir = prepare("count", false);
    FrequencyLearner learner = load_learning_files(dir);
    int i = 0;
    const auto& keys = words();
    for (auto _ : state) {
        benchmark::DoNotOptimize(learner.choice_count(keys[i]));
        i = (i + 7919) % 200'000;
    }
}

// The scratch folders go when the program ends.
struct Cleanup {
    ~Cleanup() {
        std::error_code ignored;
        fs::remove_all(fs::temp_directory_path() / ("veltrana-bench-learning-" + std::to_string(::getpid())), ignored);
    }
} cleanup;

}  // namespace

BENCHMARK(BM_LoadWords)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadMixed)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveWords)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveMixed)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RecordChoice);
BENCHMARK(BM_RecordInputChoice);
BENCHMARK(BM_ChoiceCount);
