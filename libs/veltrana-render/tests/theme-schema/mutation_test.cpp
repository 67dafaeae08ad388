// Hostile values dropped anywhere into a complete theme: every read ends with
// the record or a message, never a crash or a hang.
#include "fixture.hpp"
#include "support.hpp"

#include "veltrana-render/theme/file.hpp"

#include <random>

namespace {

using namespace theme_test;
namespace theme = veltrana::render::theme;

// Every value of the tree, depth first.
void collect(json::Content& c, std::vector<json::Content*>& out) {
    // The node comes before its children, so index 0 is the root. The pointers lead into the tree
    // itself, and overwriting a node invalidates those to everything below it.
    out.push_back(&c);
    if (auto* items = c.mutable_items()) {
        for (auto& item : *items) collect(item, out);
    }
    if (auto* members = c.mutable_members()) {
        for (auto& m : *members) collect(m.value, out);
    }
}

std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Depth 2 gives a frame holding a frame whose children list is empty; each level adds an object
// and an array to the nesting.
std::string nested_frames(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"type": "frame", "children": [)";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s;
}

TEST(ThemeReadersUnderMutation, NeverCrash) {
    const std::string hostile[] = {
        "null", "true", "-1", "0", "1e308", "-1e308", "1.5", "18446744073709551615", "-9223372036854775808",
        R"("")", R"("@")", R"("#fff")", R"("auto")", "[]", "{}", "[0, 0]", "[0, 0, 0, 0]",
        R"(["drop-shadow"])", R"({"type": 7})", R"({"type": "use"})", R"({"type": "frame", "children": [{}]})",
        R"({"if": 1, "then": 2, "else": 3})", R"({"light": "#000000"})", R"({"linear": 1e39, "stops": [[1e39, "@"]]})",
        R"({"glass": null})", R"({"type": "frame", "effects": [[1, 2, 3, 4, 5, 6]]})",
        nested_arrays(100), nested_frames(60),
    };
    // Parsed once before the rounds, so a typing error in the table stops the test here rather
    // than looking like a refusal by the reader.
    std::vector<json::Content> values;
    for (const auto& h : hostile) {
        auto c = json::parse(h);
        ASSERT_TRUE(c) << h;
        values.push_back(*c);
    }

    // The fixed seed makes each run perform the same mutations, so a failure can be repeated.
    std::mt19937 random(20261228);
    std::size_t read = 0;
    std::size_t refused = 0;
    for (int round = 0; round < 1500; ++round) {
        json::Content theme_value = *json::parse(full_theme);
        int changes = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < changes; ++i) {
            // Collected anew for each change, because the previous one may have replaced a subtree
            // and left old pointers dangling.
            std::vector<json::Content*> all;
            collect(theme_value, all);
            json::Content* target = all[random() % all.size()];
            *target = values[random() % values.size()];
        }
        auto r = theme::read_theme_file(theme_value);
        if (r) {
            ++read;
            // Copying and comparing visits the record's contents, not just the success flag.
            theme::ThemeFile copy = *r;
            EXPECT_EQ(copy, *r);
        } else {
            ++refused;
            EXPECT_FALSE(r.error().message.empty());
        }
    }
    // Both outcomes occur, so the mutations reach past the first key.
    EXPECT_GT(read, 0u);
    EXPECT_GT(refused, 0u);
}

}  // namespace
