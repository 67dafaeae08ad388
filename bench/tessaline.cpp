// The candidate window as the toolkit paints it: a horizontal row of nine
// candidates under a preedit line, at UI scale 1.5, with a rounded, bordered
// and shadowed window and a highlighted candidate.
//
// - Frame: a fresh scene built, laid out and rendered by the stage, as the
//   engine does on every keystroke (the text system's caches warm, as they
//   are while typing); median and 99th percentile.
// - HighlightMoved: the same with the highlight on the next candidate, the
//   stage comparing with the previous frame (the highlight is keyed, so a
//   transition starts) — the full cost of the commonest change.
// - PartialTick: partial redraw ticks while only the highlighted candidate
//   moves (a pulse animation): static layers reused, only its rectangle
//   repainted.

#include <benchmark/benchmark.h>

#include "percentiles.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tessaline/scene/scene.hpp"
#include "tessaline/stage/partial.hpp"
#include "tessaline/stage/stage.hpp"

namespace {

using namespace tessaline;
using layout::Dimension;

constexpr float scale = 1.5f;

Fonts& fonts() {
    static Fonts* shared = [] {
        auto library = FontLibrary::load("zh-CN");
        if (!library) throw std::runtime_error(library.error().describe());
        return new Fonts(std::move(*library));
    }();
    return *shared;
}

TextStyle text(float size, Color color) {
    TextStyle s;
    s.size = size * scale;
    s.point_size = size;
    s.line_height = std::round(size * 1.35f * scale);
    s.color = color;
    return s;
}

Content box(Color c, float radius, std::optional<Border> border = std::nullopt) {
    BoxContent b;
    b.fill.value.emplace<Fill::Solid>(Fill::Solid{c});
    b.radius = radius;
    b.border = border;
    return Content::box(std::move(b));
}

NodeId add(Scene& scene, layout::Style style, Content content, const std::vector<NodeId>& children = {}) {
    auto id = scene.add_node(std::move(style), std::move(content), children);
    if (!id) throw std::runtime_error(id.error().describe());
    return *id;
}

struct Window {
    Scene scene;
    NodeId root;
    NodeId highlighted;
    Size size;
};

Window candidate_window(int highlight, bool pulse) {
    static const std::vector<std::string> words = {"你好", "世界", "拟好", "你", "尼", "泥", "倪好的", "妮", "逆"};
    Window w;
    Scene& scene = w.scene;
    std::vector<NodeId> cells;
    for (int i = 0; i < 9; ++i) {
        NodeId label = add(scene, {}, Content::text(std::to_string(i + 1) + ".", text(12, Color::rgba(0x80, 0x88, 0x99))));
        NodeId word = add(scene, {}, Content::text(words[std::size_t(i)],
                                                   text(16, i == highlight ? Color::rgba(255, 255, 255)
                                                                           : Color::rgba(0x20, 0x24, 0x30))));
        layout::Style cell;
        cell.align_items = layout::Align::Center;
        cell.gap = {3 * scale, 0};
        cell.padding = {6 * scale, 6 * scale, 3 * scale, 3 * scale};
        NodeId c = add(scene, cell,
                       i == highlight ? box(Color::rgba(0x2F, 0x6F, 0xED), 5 * scale) : Content::none(),
                       {label, word});
        scene.add_node_group({label, word});
        if (i == highlight) {
            w.highlighted = c;
            // A keyed node is always repainted whole, so the pulsing one is not keyed.
            if (!pulse)
                scene.set_transition(c, "highlight", Duration::from_millis(120), Easing::named(Easing::Kind::EaseOut));
            else
                scene.set_animation(c, Animation::make({Keyframe{std::nullopt, std::nullopt, std::nullopt, 1.06f,
                                                                 std::nullopt, 0.5f}},
                                                       Duration::from_millis(800), true, Easing::linear()));
        }
        cells.push_back(c);
    }
    layout::Style row;
    row.align_items = layout::Align::Center;
    row.gap = {2 * scale, 0};
    NodeId candidates = add(scene, row, Content::none(), cells);
    NodeId preedit = add(scene, {}, Content::text("ni'hao'shi'jie", text(14, Color::rgba(0x30, 0x50, 0x90))));
    layout::Style column;
    column.flex_direction = layout::FlexDirection::Column;
    column.gap = {0, 4 * scale};
    column.padding = {10 * scale, 10 * scale, 8 * scale, 8 * scale};
    w.root = add(scene, column,
                 box(Color::rgba(0xFB, 0xFC, 0xFE), 8 * scale, Border{1 * scale, Color::rgba(0xC8, 0xD0, 0xDC)}),
                 {preedit, candidates});
    scene.set_shadows(w.root, {Shadow{0, 3 * scale, 6 * scale, 0, Color::rgba(0, 0, 0, 0x40), false}});
    auto size = scene.compute_layout(w.root, fonts());
    if (!size) throw std::runtime_error(size.error().describe());
    w.size = *size;
    return w;
}

Instant clock(std::int64_t ms) { return Instant{} + std::chrono::milliseconds(ms); }

// Full frames, the highlight staying or moving to the next candidate.
void frames(benchmark::State& state, bool move_highlight) {
    Stage stage;
    std::vector<double> micros;
    std::int64_t t = 0;
    int highlight = 0;
    std::uint32_t width = 0, height = 0;
    for (auto _ : state) {
        if (move_highlight) highlight = (highlight + 1) % 9;
        const auto begin = std::chrono::steady_clock::now();
        Window w = candidate_window(highlight, false);
        auto frame = stage.render_frame(fonts(), std::move(w.scene), w.root, w.size.width, w.size.height, 1, scale,
                                        clock(t += 1000));
        const auto end = std::chrono::steady_clock::now();
        if (!frame) {
            state.SkipWithError(frame.error().describe().c_str());
            return;
        }
        width = frame->pixmap.width(), height = frame->pixmap.height();
        benchmark::DoNotOptimize(frame->pixmap.words().data());
        micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
    }
    report_percentiles(state, micros);
    state.counters["width"] = width;
    state.counters["height"] = height;
    state.counters["transitions"] = double(stage.state ? stage.state->transitions.size() : 0);
}

void Frame(benchmark::State& state) { frames(state, false); }
BENCHMARK(Frame)->Unit(benchmark::kMicrosecond);

void HighlightMoved(benchmark::State& state) { frames(state, true); }
BENCHMARK(HighlightMoved)->Unit(benchmark::kMicrosecond);

void PartialTick(benchmark::State& state) {
    Stage stage;
    Window w = candidate_window(4, true);
    auto first = stage.render_frame(fonts(), std::move(w.scene), w.root, w.size.width, w.size.height, 1, scale, clock(0));
    if (!first) {
        state.SkipWithError(first.error().describe().c_str());
        return;
    }
    // The first tick builds the static layers; the ticks measured reuse them.
    std::int64_t t = 33;
    auto built = stage::partial::render_partial(stage, fonts(), clock(t));
    if (!built || !*built) {
        state.SkipWithError("no partial picture");
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        auto tick = stage::partial::render_partial(stage, fonts(), clock(t += 33));
        const auto end = std::chrono::steady_clock::now();
        if (!tick || !*tick) {
            state.SkipWithError("no partial picture");
            return;
        }
        benchmark::DoNotOptimize((*tick)->pixmap.words().data());
        micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
    }
    report_percentiles(state, micros);
    const auto& rects = stage.state->layer_cache->previous_rects;
    if (!rects.empty() && rects[0]) {
        state.counters["dirty_px"] = double(rects[0]->x1 - rects[0]->x0) * double(rects[0]->y1 - rects[0]->y0);
    }
    state.counters["bitmap_px"] = double(stage.state->bitmap_width) * stage.state->bitmap_height;
}
BENCHMARK(PartialTick)->Unit(benchmark::kMicrosecond);

}  // namespace
