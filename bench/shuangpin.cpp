// Shuangpin decoding on every keystroke: the plain expansion and the mixed
// parsing of typical inputs with the xiaohe layout.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "veltrana-core/shuangpin/layout.hpp"
#include "veltrana-core/shuangpin/mixed.hpp"

namespace {

using veltrana::core::shuangpin::builtin_layout;
using veltrana::core::shuangpin::ShuangpinScheme;

// Picked by position: the arguments registered for BM_Expand name indexes 0 to 5, so an input
// added here runs only once its index is added there, and reordering changes what the fuzzy runs
// at 4 and 5 measure, now the two longest inputs (14 and 16 keys).
const std::vector<std::string> inputs = {"vsgo", "nihc", "ni'hc", "uuru", "wovmdqjyhwzlyk", "vsgovnqlzmyirfmn"};

// range(0): the input; range(1): 1 with four fuzzy rules on.
void BM_Expand(benchmark::State& state) {
    const auto& layout = builtin_layout(ShuangpinScheme::Xiaohe);
    veltrana::platform::config::FuzzyRules rules;
    // One argument switches the four rules together; the other rules keep their defaults in both
    // cases.
    rules.z_zh = rules.c_ch = rules.s_sh = rules.an_ang = state.range(1) != 0;
    const auto& keys = inputs[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(keys + (state.range(1) ? " fuzzy" : ""));
    for (auto _ : state) benchmark::DoNotOptimize(layout.expand(keys, rules));
}
BENCHMARK(BM_Expand)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0}})->Args({4, 1})->Args({5, 1})->Unit(benchmark::kMicrosecond);

void BM_ParseMixed(benchmark::State& state) {
    const auto& layout = builtin_layout(ShuangpinScheme::Xiaohe);
    veltrana::platform::config::FuzzyRules rules;
    // "vsgo" and "wovmdqjyhwzlyk" are also inputs of BM_Expand, so both ways of decoding can be
    // compared on the same keys. The DenseRange below has to match the five entries.
    const std::vector<std::string> mixed = {"nihao", "vsgo", "zhongguo", "woaibeijingtiananmen", "wovmdqjyhwzlyk"};
    const auto& keys = mixed[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(keys);
    for (auto _ : state) benchmark::DoNotOptimize(veltrana::core::shuangpin::parse_mixed(layout, keys, rules));
}
BENCHMARK(BM_ParseMixed)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_Validate(benchmark::State& state) {
    auto layout = builtin_layout(ShuangpinScheme::Xiaolang);
    for (auto _ : state) benchmark::DoNotOptimize(layout.validate());
}
BENCHMARK(BM_Validate)->Unit(benchmark::kMicrosecond);

}  // namespace
