// Hostile and broken theme documents: each is read or refused with a message,
// never a crash or a hang. Every case is fixed by the seed, so a failure
// repeats.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "veltrana-base/log/capture.hpp"
#include "veltrana-render/renderer/renderer.hpp"
#include "veltrana-render/theme/library.hpp"

namespace theme = veltrana::render::theme;
using veltrana::render::Renderer;

namespace {

// One read: a renderer, or an error that says something.
void read_or_refuse(const std::string& text) {
    auto r = Renderer::from_theme_text(text, false);
    if (!r) {
        // Either outcome passes, but a refusal must come with a text.
        EXPECT_FALSE(r.error().display().empty());
        return;
    }
    // What a painter would touch first.
    (void)r->resolve_color(theme::ColorRef::variable("text"));
    (void)r->font_families();
    (void)r->assets();
}

// Each entry is well-formed JSON, so it can be put wherever a value is expected. Several numbers
// lie just past a type's range: 4294967296 is 2^32, 18446744073709551616 is 2^64 and
// -9223372036854775809 is one below the smallest signed 64-bit value, while 1e999 is too large for
// a double. Other entries have the right shape with a wrong type inside, such as a numeric "type".
const char* const pieces[] = {
    "null", "true", "1", "-1", "0.5", "1e308", "-1e308", "1e999", "18446744073709551616", "-9223372036854775809",
    "4294967296", "\"\"", "\"@\"", "\"#ff000080\"", "\"auto\"", "[]", "{}", "[1, 2, 3, 4]",
    "{\"type\": \"frame\"}", "{\"type\": 7}", "{\"type\": \"use\", \"component\": \"row\"}",
    "{\"light\": \"#fff\", \"dark\": 1}", "\"@text\"", "{\"if\": \"x\", \"then\": \"@a\", \"else\": 3}",
};

std::string random_value(std::mt19937& rng, int depth) {
    // This bound ends the recursion: from depth 7 on the pick is always 0, which falls to the
    // default case and returns a fixed piece. Above that, 0 and 3 give a piece, 1 an array and 2
    // an object.
    std::uniform_int_distribution<int> pick(0, depth > 6 ? 0 : 3);
    switch (pick(rng)) {
        case 1: {
            std::string out = "[";
            int n = std::uniform_int_distribution<int>(0, 4)(rng);
            for (int i = 0; i < n; ++i) out += (i ? "," : "") + random_value(rng, depth + 1);
            return out + "]";
        }
        case 2: {
            static const char* const keys[] = {"type", "children", "fill", "color", "font", "size", "component",
                                               "radius", "effects", "when", "padding", "margin", "bind", "table"};
            std::string out = "{";
            int n = std::uniform_int_distribution<int>(0, 4)(rng);
            for (int i = 0; i < n; ++i) {
                // Keys are drawn with repetition, so an object may hold the same key twice.
                out += std::string(i ? "," : "") + "\"" + keys[rng() % std::size(keys)] + "\":" +
                       random_value(rng, depth + 1);
            }
            return out + "}";
        }
        default:
            return pieces[rng() % std::size(pieces)];
    }
}

}  // namespace

TEST(ThemeFuzz, RandomSectionsOverTheBaseThemeAreReadOrRefused) {
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    std::mt19937 rng(20261228);
    static const char* const sections[] = {"variables", "text", "components", "windows", "status", "keyboard",
                                           "panel", "material", "fonts", "meta", "schema", "extends"};
    for (int round = 0; round < 300; ++round) {
        std::string text = "{";
        int n = std::uniform_int_distribution<int>(1, 3)(rng);
        // One to three sections are drawn, possibly the same one twice, and the value for a
        // section is not made to fit it. The rest of the theme comes from the parent, unless
        // "extends" is drawn and points elsewhere.
        for (int i = 0; i < n; ++i) {
            text += std::string(i ? "," : "") + "\"" + sections[rng() % std::size(sections)] + "\":" +
                    random_value(rng, 0);
        }
        text += "}";
        // Prints the generated text with a failure, so the case can be copied out.
        SCOPED_TRACE(text);
        read_or_refuse(text);
    }
}

TEST(ThemeFuzz, MutatedBuiltInThemesAreReadOrRefused) {
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    std::mt19937 rng(7);
    auto builtins = theme::builtin_themes();
    for (int round = 0; round < 150; ++round) {
        // Copied into a string because the edits change it. Starting from a real theme lets many
        // cases get further than random text would.
        std::string text(builtins[rng() % builtins.size()].text);
        int edits = std::uniform_int_distribution<int>(1, 4)(rng);
        // An earlier edit can empty the text, by cutting it at 0 for instance; the check keeps the
        // modulo below from dividing by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            std::size_t at = rng() % text.size();
            switch (rng() % 4) {
                case 0:
                    // The byte can take any value, so the text may stop being valid UTF-8.
                    text[at] = static_cast<char>(rng());
                    break;
                case 1:
                    // Removes up to 39 bytes; erase stops at the end of the text when fewer
                    // remain.
                    text.erase(at, rng() % 40);
                    break;
                case 2:
                    text.insert(at, pieces[rng() % std::size(pieces)]);
                    break;
                default:
                    text.resize(at);
                    break;
            }
        }
        read_or_refuse(text);
    }
}

TEST(ThemeFuzz, HostileShapesAreRefusedWithAMessage) {
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    // Valid brackets nested 100000 deep: the parser has to stop at its own limit before the call
    // stack runs out.
    std::string deep_array = std::string(100000, '[') + std::string(100000, ']');
    std::string deep_nodes = "{\"windows\": {\"vertical\": ";
    // Each frame adds two levels of JSON, an object and its children array, so 200 frames nest
    // about 400 deep and meet the parser's limit before any node is read.
    for (int i = 0; i < 200; ++i) deep_nodes += "{\"type\": \"frame\", \"children\": [";
    deep_nodes += "{\"type\": \"frame\"}";
    for (int i = 0; i < 200; ++i) deep_nodes += "]}";
    deep_nodes += "}}";
    std::string many_components = "{\"components\": {";
    // Each component uses the next one twice, so this is both far too deep and far too large. The
    // expected message shows that the depth is what gets reported.
    for (int i = 0; i < 3000; ++i) {
        many_components += (i ? "," : "") + std::string("\"c") + std::to_string(i) +
                           "\": {\"type\": \"frame\", \"children\": [{\"type\": \"use\", \"component\": \"c" +
                           std::to_string(i + 1) + "\"}, {\"type\": \"use\", \"component\": \"c" +
                           std::to_string(i + 1) + "\"}]}";
    }
    many_components += "}}";
    // No loop and not deep, but each level doubles what the one above builds.
    std::string doubling = "{\"components\": {";
    // Only 30 components are chained, below the cap of 32 levels, so the node budget has to catch
    // this one: d0 would expand to 2^30 copies of pager.
    for (int i = 0; i < 30; ++i) {
        std::string next = i + 1 < 30 ? "d" + std::to_string(i + 1) : "pager";
        doubling += (i ? "," : "") + std::string("\"d") + std::to_string(i) +
                    "\": {\"type\": \"frame\", \"children\": [{\"type\": \"use\", \"component\": \"" + next +
                    "\"}, {\"type\": \"use\", \"component\": \"" + next + "\"}]}";
    }
    doubling += "}}";
    // Just the beginning of each message is fixed, so positions and the index after "components.d"
    // may vary. Some rows look harmless but must fail: 1.0 is no integer although its value is
    // whole, and an "extends" of null counts as given, not as absent.
    const struct {
        std::string text;
        const char* starts;
    } cases[] = {
        {deep_array, "invalid theme file: recursion limit exceeded"},
        {deep_nodes, "invalid theme file: recursion limit exceeded"},
        {R"({"components": {"row": {"type": "use", "component": "row"}}})",
         "invalid components: 组件 row 用到了自己：row → row"},
        {many_components, "invalid components: 组件嵌套超过 32 层"},
        {doubling, "invalid components: components.d"},
        {R"({"schema": 1e999})", "invalid theme file: "},
        {R"({"schema": 1.0})", "invalid theme file: invalid type: floating point `1.0`, expected u32"},
        {R"({"status": {"padding": "wide"}})", "invalid theme file: "},
        {R"({"extends": null})", "unknown base theme null"},
        {"\xff\xfe{}", "invalid theme file: "},
    };
    for (const auto& c : cases) {
        auto r = Renderer::from_theme_text(c.text, false);
        // Stops at the first theme that is accepted, since there would be no error to read below.
        ASSERT_FALSE(r) << c.starts;
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the message begins with the expected text.
        EXPECT_EQ(r.error().display().rfind(c.starts, 0), 0u) << r.error().display();
    }
    // Huge numbers are read as written; clamping them is the painters' business.
    auto huge = Renderer::from_theme_text(R"({"status": {"padding": 1e38, "radius": -1e300, "gear_size": 3.5e39}})", false);
    // 1e38 still fits a 32-bit float, while 3.5e39 and -1e300 lie outside its range of about
    // 3.4e38; none of them may make the read fail.
    ASSERT_TRUE(huge) << huge.error().display();
}
