// Frame times of the toolkit's demo page, the way a window rebuilds it:
// after one keystroke into a focused text field, and after a resize (the
// whole picture at a new size). p50 and p99 come with the repetitions.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "page.hpp"
#include "tessaline/host/host.hpp"

namespace {

using namespace tessaline;

double percentile(const std::vector<double>& v, double p) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0 : s[std::min(s.size() - 1, static_cast<std::size_t>(p * static_cast<double>(s.size())))];
}

host::Host make_host() {
    auto library = FontLibrary::load("zh-CN");
    if (!library) std::abort();
    return host::Host(std::make_unique<demo::DemoApp>(), std::move(*library));
}

void focus_name(host::Host& h) {
    (void)h.build_frame(1, 820, 620, std::chrono::steady_clock::now());
    (void)h.click_element(ui::key::derive(0, "name"));
}

void BM_FrameAfterKeystroke(benchmark::State& state) {
    host::Host h = make_host();
    focus_name(h);
    for (auto _ : state) {
        h.handle_event(ui::input::Text{{ui::TextInputKind::Commit, "a"}});
        auto frame = h.build_frame(1, 820, 620, std::chrono::steady_clock::now());
        benchmark::DoNotOptimize(frame);
    }
}

void BM_FrameAfterResize(benchmark::State& state) {
    host::Host h = make_host();
    std::uint32_t width = 820;
    for (auto _ : state) {
        width = width == 820 ? 900 : 820;
        auto frame = h.build_frame(1, width, 620, std::chrono::steady_clock::now());
        benchmark::DoNotOptimize(frame);
    }
}

const auto p50 = [](const std::vector<double>& v) { return percentile(v, 0.5); };
const auto p99 = [](const std::vector<double>& v) { return percentile(v, 0.99); };

BENCHMARK(BM_FrameAfterKeystroke)->Iterations(1)->Repetitions(200)->ComputeStatistics("p50", p50)->ComputeStatistics("p99", p99)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAfterResize)->Iterations(1)->Repetitions(200)->ComputeStatistics("p50", p50)->ComputeStatistics("p99", p99)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace
