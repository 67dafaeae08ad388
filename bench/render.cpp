// The candidate window as the engine paints it with each built-in theme: the
// theme's vertical window tree built for a nine-candidate page (the preview
// sample: preedit, annotations, pager), laid out and painted by the stage,
// at UI scale 1.0 and 2.0. The text system's caches are warm, as they are
// while typing; median and 99th percentile per frame.

#include <benchmark/benchmark.h>

#include "percentiles.hpp"

#include <chrono>
#include <stdexcept>
#include <string_view>

#include "tessaline/text/font_library.hpp"
#include "veltrana-render/renderer/preview.hpp"
#include "veltrana-render/theme/library.hpp"

namespace {

using namespace veltrana::render;

renderer::RenderedWindow& window() {
    static auto* shared = [] {
        auto library = tessaline::FontLibrary::load("zh-CN");
        if (!library) throw std::runtime_error(library.error().describe());
        return new renderer::RenderedWindow(std::move(*library));
    }();
    return *shared;
}

const Renderer* builtin(std::string_view id) {
    for (const Renderer& r : theme::library::builtin_renderers())
        if (r.id() == id) return &r;
    return nullptr;
}

void CandidateWindow(benchmark::State& state, std::string_view id, float scale) {
    const Renderer* r = builtin(id);
    if (!r) {
        state.SkipWithError("no such built-in theme");
        return;
    }
    const renderer::RenderData data = renderer::preview_frame();
    auto& w = window();
    std::vector<double> micros;
    std::uint32_t width = 0, height = 0;
    auto now = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A second apart, so no transition of the last frame is still running.
        now += std::chrono::seconds(1);
        const auto begin = std::chrono::steady_clock::now();
        auto frame = renderer::render_window(w, data, 0, *r, scale, now);
        const auto end = std::chrono::steady_clock::now();
        if (!frame) {
            state.SkipWithError(frame.error().describe().c_str());
            return;
        }
        width = frame->width, height = frame->height;
        benchmark::DoNotOptimize(frame->pixels.data());
        micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
    }
    report_percentiles(state, micros);
    state.counters["width"] = width;
    state.counters["height"] = height;
}

// One benchmark per built-in theme and scale, named like "CandidateWindow/sujian/2.0".
const bool registered = [] {
    for (std::string_view id : {"veltrana", "system-blue", "sujian", "glass", "slate", "sakura"})
        for (float scale : {1.0f, 2.0f}) {
            const std::string name =
                "CandidateWindow/" + std::string(id) + "/" + (scale == 1.0f ? std::string("1.0") : std::string("2.0"));
            benchmark::RegisterBenchmark(name.c_str(), CandidateWindow, id, scale)->Unit(benchmark::kMicrosecond);
        }
    return true;
}();

}  // namespace
