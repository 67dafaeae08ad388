// The settings window: its start to the first painted frame (the
// configuration read and the settings model built, the fonts loaded, the
// window made and its first page built, laid out and painted; headless, so
// the program's own start and the display connection are not in it); one
// frame of the appearance page (the page with the live candidate-window
// preview and six theme thumbnails, drawn by the engine's renderer, cached
// between frames) rebuilt, laid out and painted
// as a hover or a click rebuilds it, at UI scale 1 and 2; and one edit of
// the configuration as a click makes it: one key patched into the
// commented default config.toml, written atomically and read back whole.
// Median and p99 come with the repetitions.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "settings/config.hpp"
#include "settings/load.hpp"
#include "settings/window.hpp"
#include "tessaline/host/host.hpp"
#include "percentiles.hpp"
#include "template_file.hpp"

namespace settings = veltrana::settings;
namespace toml = veltrana::base::toml;

namespace {

void BM_AppearanceFrame(benchmark::State& state) {
    const float scale = static_cast<float>(state.range(0));
    TemplateFile file;
    settings::App app = settings::load(file.path(), nullptr);
    app.page = settings::Page::Appearance;
    auto fonts = tessaline::FontLibrary::load("zh-CN");
    if (!fonts) {
        state.SkipWithError("no fonts");
        return;
    }
    tessaline::host::Host host(std::make_unique<settings::SettingsWindow>(std::move(app)), std::move(*fonts));
    const auto width = static_cast<std::uint32_t>(900 * scale), height = static_cast<std::uint32_t>(680 * scale);
    // The first frame loads the previews' fonts and fills their cache.
    if (!host.build_frame(scale, width, height, std::chrono::steady_clock::now())) {
        state.SkipWithError("the page did not build");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto frame = host.build_frame(scale, width, height, t0);
        benchmark::DoNotOptimize(frame);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    report_percentiles(state, times);
}
BENCHMARK(BM_AppearanceFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_StartToFirstFrame(benchmark::State& state) {
    TemplateFile file;
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        settings::App app = settings::load(file.path(), nullptr);
        auto fonts = tessaline::FontLibrary::load("zh-CN");
        if (!fonts) {
            state.SkipWithError("no fonts");
            return;
        }
        tessaline::host::Host host(std::make_unique<settings::SettingsWindow>(std::move(app)), std::move(*fonts));
        auto frame = host.build_frame(1, 900, 680, std::chrono::steady_clock::now());
        if (!frame) {
            state.SkipWithError("the first page did not build");
            return;
        }
        benchmark::DoNotOptimize(frame);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    report_percentiles(state, times);
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ConfigWrite(benchmark::State& state) {
    TemplateFile file;
    settings::App app = settings::load(file.path(), nullptr);
    std::vector<double> times;
    std::int64_t size = 5;
    for (auto _ : state) {
        size = size == 5 ? 7 : 5;
        const auto t0 = std::chrono::steady_clock::now();
        const bool wrote = settings::config::write_value(app, "general", "page_size", toml::Value(size));
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        if (!wrote) {
            state.SkipWithError("the write failed");
            return;
        }
    }
    report_percentiles(state, times);
}
BENCHMARK(BM_ConfigWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
