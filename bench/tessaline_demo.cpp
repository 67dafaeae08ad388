// Frame times of the toolkit's demo page, the way a window rebuilds it and
// copies it to its surface: after one keystroke into a focused text field
// (only the field's damage repainted and copied), the same painted whole
// for comparison, and after a resize (the whole picture at a new size).
// p50 and p99 come with the repetitions.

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

// What the window does with a frame: copies its damage, or all of it, and
// hands the picture back to the stage for the next frame.
void copy_to_surface(const RenderedImage& frame, std::vector<std::uint32_t>& surface, std::uint32_t width,
                     std::uint32_t height) {
    surface.resize(std::size_t{width} * height);
    if (frame.damage.empty()) {
        host::blit::blit_rows(frame.pixmap, frame.origin_x, frame.origin_y, surface, width, height);
        return;
    }
    for (const IntRect& d : frame.damage) {
        const IntRect r{d.x0 - std::int32_t(frame.origin_x), d.y0 - std::int32_t(frame.origin_y),
                        d.x1 - std::int32_t(frame.origin_x), d.y1 - std::int32_t(frame.origin_y)};
        host::blit::blit_rect(frame.pixmap, frame.origin_x, frame.origin_y, surface, width, height, r);
    }
}

// One page for all repetitions of a measurement: each repetition is one
// keystroke of a user who keeps typing, caches warm as in a window.
struct Typing {
    host::Host h = make_host();
    std::vector<std::uint32_t> surface;
    std::chrono::steady_clock::time_point settle;
    std::size_t typed = 0;

    explicit Typing(bool whole) {
        h.full_repaint = whole;
        focus_name(h);
        // Typing starts once the focus change's fill transition is over.
        settle = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        if (auto rest = h.build_frame(1, 820, 620, settle)) h.stage().return_picture(std::move(rest->pixmap), h.fonts());
    }
};

void keystrokes(benchmark::State& state, bool whole) {
    static Typing partial_page(false), whole_page(true);
    Typing& page = whole ? whole_page : partial_page;
    host::Host& h = page.h;
    auto& surface = page.surface;
    auto& settle = page.settle;
    std::size_t& typed = page.typed;
    for (auto _ : state) {
        // A field that keeps growing would measure longer and longer texts.
        if (++typed % 24 == 0) {
            ui::KeyInput all;
            all.key = ui::Key::character("a");
            all.ctrl = all.command = true;
            h.handle_event(ui::input::KeyPressed{all});
            h.handle_event(ui::input::KeyPressed{{ui::Key::Backspace, false, false, false, false, false}});
        }
        h.handle_event(ui::input::Text{{ui::TextInputKind::Commit, "a"}});
        settle += std::chrono::milliseconds(1);
        auto frame = h.build_frame(1, 820, 620, settle);
        if (frame) {
            copy_to_surface(*frame, surface, 820, 620);
            h.stage().return_picture(std::move(frame->pixmap), h.fonts());
        }
        benchmark::DoNotOptimize(frame);
    }
}

void BM_FrameAfterKeystroke(benchmark::State& state) { keystrokes(state, false); }
void BM_FrameAfterKeystrokeWholeRepaint(benchmark::State& state) { keystrokes(state, true); }

void BM_FrameAfterResize(benchmark::State& state) {
    host::Host h = make_host();
    std::uint32_t width = 820;
    std::vector<std::uint32_t> surface;
    for (auto _ : state) {
        width = width == 820 ? 900 : 820;
        auto frame = h.build_frame(1, width, 620, std::chrono::steady_clock::now());
        if (frame) copy_to_surface(*frame, surface, width, 620);
        benchmark::DoNotOptimize(frame);
    }
}

const auto p50 = [](const std::vector<double>& v) { return percentile(v, 0.5); };
const auto p99 = [](const std::vector<double>& v) { return percentile(v, 0.99); };

BENCHMARK(BM_FrameAfterKeystroke)->Iterations(1)->Repetitions(200)->ComputeStatistics("p50", p50)->ComputeStatistics("p99", p99)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAfterKeystrokeWholeRepaint)->Iterations(1)->Repetitions(200)->ComputeStatistics("p50", p50)->ComputeStatistics("p99", p99)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAfterResize)->Iterations(1)->Repetitions(200)->ComputeStatistics("p50", p50)->ComputeStatistics("p99", p99)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace
