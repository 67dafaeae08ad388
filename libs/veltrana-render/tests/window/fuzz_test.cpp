// Random and mutated theme documents never crash or hang the renderer: each
// is refused with a message or drawn (candidate window, status bar, key
// hint, symbol panel). Bounded in count; the generator is seeded, so a
// failure repeats.

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

#include "panel_sample.hpp"
#include "support.hpp"
#include "veltrana-render/renderer/key_hint.hpp"
#include "veltrana-render/renderer/panel.hpp"
#include "veltrana-render/renderer/preview.hpp"
#include "veltrana-render/renderer/status.hpp"
#include "veltrana-render/theme/library.hpp"

namespace veltrana::render::renderer {
namespace {

// Draws every window the theme has; a toolkit error is an answer too.
void draw_all(const Renderer& r) {
    // The results are thrown away on purpose: after a theme has been accepted, a drawing error is
    // a valid outcome, and only a crash or a hang fails the test.
    auto& window = testing::shared_window();
    for (std::uint32_t layout : {0u, 1u, 2u}) {
        window.stop_animations();
        (void)render_window(window, preview_frame_with_cloud(), layout, r, 1.5f, std::chrono::steady_clock::now());
    }
    // One cell with text and one without, so both forms of status cell are drawn.
    const std::vector<StatusCell> cells = {{std::string("中"), true}, {std::nullopt, false}};
    (void)render_status_bar(window.fonts, cells, {}, r, 1);
    // The second row stays empty, so the key hint also has to cope with a row without keys.
    std::vector<std::vector<KeyHintKey>> rows(2);
    rows[0].push_back({"Q", {"啊"}, {}, std::string("q"), {}});
    (void)render_key_hint(window, rows, r, 1, 1);
    (void)panel::render_symbol_panel(window, testing::sample_panel(), r, 1.5f);
    (void)panel::render_symbol_panel(window, testing::sample_translation(), r, 1);
}

// Returns a copy of its own, which the mutators can change freely. The id is in the built-in
// table, so the optional holds a text.
std::string base_text() { return std::string(*theme::library::builtin_theme_text("veltrana")); }

// The base theme text with `n` numbers replaced by hostile ones.
std::string mutate_numbers(std::string text, std::mt19937& rng, int n) {
    static const char* hostile[] = {"1e30", "-1e30", "1e38", "-0", "0", "3.4e38", "-999999", "1e-30", "65536"};
    for (int k = 0; k < n; ++k) {
        // Made anew in each pass because the text changes length. It needs a non-empty text, which
        // holds because a number is replaced and never just removed.
        std::uniform_int_distribution<std::size_t> at(0, text.size() - 1);
        std::size_t p = at(rng);
        while (p < text.size() && !(text[p] >= '0' && text[p] <= '9')) ++p;
        // No digit between the chosen point and the end: the pass is skipped, so n is an upper
        // limit on the changes.
        if (p >= text.size()) continue;
        // Takes digits and dots from the point reached, which may lie inside a number: "12.5" met
        // at the 2 becomes "165536" with the last entry. A minus sign in front stays, so "-5" can
        // turn into "--1e30", which is not valid JSON and tests the refusal.
        std::size_t e = p;
        while (e < text.size() && ((text[e] >= '0' && text[e] <= '9') || text[e] == '.')) ++e;
        text.replace(p, e - p, hostile[rng() % std::size(hostile)]);
    }
    return text;
}

// Random bytes flipped, removed or repeated.
std::string mutate_bytes(std::string text, std::mt19937& rng, int n) {
    // The emptiness test keeps the modulo below from dividing by zero once all the text has been
    // erased.
    for (int k = 0; k < n && !text.empty(); ++k) {
        const std::size_t p = rng() % text.size();
        switch (rng() % 3) {
            case 0: text[p] = static_cast<char>(rng() % 128); break;
            // Near the end of the text fewer bytes remain than asked for; erase and substr both
            // stop at the end.
            case 1: text.erase(p, 1 + rng() % 8); break;
            default: text.insert(p, text.substr(p, 1 + rng() % 16)); break;
        }
    }
    return text;
}

TEST(Fuzz, MutatedThemesAreRefusedOrDrawn) {
    // The seed fixes the engine's sequence. The mapping of uniform_int_distribution is left to the
    // standard library, so a run repeats exactly only with the same one.
    std::mt19937 rng(20261228);
    const std::string base = base_text();
    int drawn = 0, refused = 0;
    for (int round = 0; round < 40; ++round) {
        // Odd rounds change numbers and even rounds change bytes: round 9 replaces up to 3
        // numbers, round 8 makes 4 byte edits. Each round starts again from the unchanged base
        // text.
        const std::string text = round % 2 ? mutate_numbers(base, rng, 1 + round % 7) : mutate_bytes(base, rng, 1 + round % 5);
        auto r = Renderer::from_theme_text(text, round % 3 == 0);
        if (!r) {
            EXPECT_FALSE(r.error().display().empty());
            ++refused;
            continue;
        }
        draw_all(*r);
        ++drawn;
    }
    // Both outcomes have to occur, or the run would exercise only the parser or only the drawing.
    // A new seed, round count or base theme can upset this balance.
    EXPECT_GT(drawn, 0);
    EXPECT_GT(refused, 0);
}

TEST(Fuzz, HostileDocuments) {
    std::string deep = R"({"extends": "veltrana", "meta": {"id": "deep"}, "windows": {"vertical": )";
    // Opens 200 nested frames, closes each with "]}", then closes windows and the document. The
    // text is well-formed, so only its depth is unusual.
    for (int i = 0; i < 200; ++i) deep += R"({"type": "frame", "children": [)";
    for (int i = 0; i < 200; ++i) deep += "]}";
    deep += "}}";
    // Covers nesting, a component that uses itself, extreme sizes and durations, and values of an
    // unexpected type. The test does not say which of them must be refused; it asks only for a
    // message or a drawing.
    const std::string documents[] = {
        deep,
        R"({"extends": "veltrana", "components": {"loop": {"type": "use", "component": "loop"}},
            "windows": {"vertical": {"type": "use", "component": "loop"}}})",
        R"({"extends": "veltrana", "windows": {"vertical": {"type": "frame", "width": 1e30, "height": 1e30,
            "effects": [{"type": "drop-shadow", "blur": 1e30, "spread": 1e30, "color": "#000000"}],
            "animation": {"duration": 1e30, "keyframes": [{"at": 0, "scale": 1e30, "x": 1e30}]}}}})",
        R"({"extends": "veltrana", "windows": {"vertical": {"type": "icon", "icon": "gear", "size": 1e30,
            "color": "#000000"}}})",
        R"({"extends": "veltrana", "windows": {"vertical": {"type": "text", "text": "x", "color": "#000000",
            "font": {"size": 1e6}, "stroke": {"width": 1e30, "color": "#000000"}}}})",
        R"({"extends": "veltrana", "status": {"gear_size": 1e30, "padding": -1e30}})",
        R"({"extends": "veltrana", "keyboard": {"key_width": 1e30, "gap": -1e30}})",
        R"({"extends": "veltrana", "windows": 5})",
        R"({"extends": "veltrana", "schema": 1.0})",
    };
    for (const std::string& d : documents) {
        auto r = Renderer::from_theme_text(d, false);
        if (!r) {
            // Prints just the start of the document, as the nested one runs to thousands of
            // characters.
            EXPECT_FALSE(r.error().display().empty()) << d.substr(0, 80);
            continue;
        }
        draw_all(*r);
    }
}

}  // namespace
}  // namespace veltrana::render::renderer
