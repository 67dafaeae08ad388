// The local neural models on random weights of a realistic small size
// (4 layers, width 256, 6,000 tokens, context 128): scoring a 10-character
// sentence with the character model (quantised, plain against AVX2 kernels,
// one thread against the whole pool), pinyin-to-character generation for 12
// syllables (5 texts of at most 32 characters, as the engine asks). Median
// and p99 beside the mean.

#include "veltrana-neural/peltaris/char_model.hpp"
#include "veltrana-neural/peltaris/p2c.hpp"
#include "veltrana-neural/peltaris/random_model.hpp"
#include "veltrana-neural/peltaris/scorer.hpp"
#include "veltrana-neural/pool.hpp"

#include <benchmark/benchmark.h>

#include "percentiles.hpp"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace veltrana::neural;
using namespace veltrana::neural::peltaris;

struct Models {
    std::optional<CharLm> plain;
    std::optional<CharLm> p2c;
};

Models& models() {
    static Models m = [] {
        Models out;
        const fs::path dir = fs::temp_directory_path() / ("bench-neural-" + std::to_string(::getpid()));
        const ModelConfig config{6000, 4, 256, 8, 128};
        write_model_folder(make_random_model(config, 1, false, 0.05f), dir / "plain");
        write_model_folder(make_random_model(config, 2, true, 0.05f), dir / "p2c");
        auto plain = load_char_lm(dir / "plain");
        auto p2c = load_char_lm(dir / "p2c");
        if (plain) out.plain.emplace(std::move(*plain));
        if (p2c) out.p2c.emplace(std::move(*p2c));
        fs::remove_all(dir);
        return out;
    }();
    return m;
}

template <class Step>
void timed(benchmark::State& state, Step step) {
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        step();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    report_percentiles(state, micros);
}

// Arguments: 0 plain kernels or 1 the best; the threads per product.
void BM_ScoreSentence(benchmark::State& state) {
    CharLm* lm = models().plain ? &*models().plain : nullptr;
    if (!lm) {
        state.SkipWithError("the random model did not load");
        return;
    }
    use_plain_q8_kernel(state.range(0) == 0);
    pool::limit_parallelism(static_cast<std::size_t>(state.range(1)));
    const std::vector<std::string> candidates = {"我们是中国人大小上下天", "我们是中国人大小上下地", "他们是中国人大小上下天"};
    timed(state, [&] {
        // A new context each time: the prefix pass is part of the cost.
        lm->prefix_slot().entry.reset();
        benchmark::DoNotOptimize(scorer::score(*lm, "你好", candidates));
    });
    use_plain_q8_kernel(false);
    pool::limit_parallelism(0);
}
BENCHMARK(BM_ScoreSentence)->Args({0, 1})->Args({1, 1})->Args({0, 4})->Args({1, 4})->Unit(benchmark::kMillisecond);

void BM_GenerateTwelveSyllables(benchmark::State& state) {
    CharLm* lm = models().p2c ? &*models().p2c : nullptr;
    if (!lm) {
        state.SkipWithError("the random model did not load");
        return;
    }
    // wo men shi zhong guo ren da xiao shang xia tian di: 38 letters, a
    // prompt of 40 and 32 new characters within the context of 128.
    const std::string pinyin = "womenshizhongguorendaxiaoshangxiatiandi";
    timed(state, [&] {
        benchmark::DoNotOptimize(p2c::generate(lm->model(), lm->vocab(), lm->vocab().sep_id, pinyin, 5, 32));
    });
}
BENCHMARK(BM_GenerateTwelveSyllables)->Unit(benchmark::kMillisecond);

}  // namespace
