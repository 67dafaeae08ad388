// Root outlines: the accepted subset of path syntax and every refusal.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "veltrana-render/keyboard/root.hpp"

namespace veltrana::render::keyboard::root {
namespace {

using Verb = tessaline::Path::Verb;
using Box = std::optional<std::array<float, 4>>;

TEST(ParseRootGlyph, AcceptedAndRefusedTexts) {
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"M 100 100 L 900 100 C 900 500 500 900 100 900 Z", true},
        {"m 100 100 L 900 100 C 900 500 500 900 100 900 Z", false},  // relative command
        {"", false},
        {" \t\u3000 ", false},
        {"M 10 10", false},            // a single move
        {"M 10 10 L 20 20", true},     // a move and a line
        {"M10 10L20 20", true},        // no space after the letter
        {"M 10,10 L 20 20", false},    // a comma is no separator
        {"M 10 10 L 20 20 L 1 2 3", false},  // three numbers for a line, after valid steps
        {"M 10 10 H 20", false},
        {"M 10 10 Q 20 20 30 10", true},
        {"M 10 10 Q 20 20 30", false},
        {"M 10 10 L 20 20 Z 4", false},
        {"10 10 L 20 20", false},      // a leading number
        {"-M 10 10 L 20 20", false},
        {"M 1e3 10 L 20 20", false},   // "e" ends the run: "1" alone is one number too few
        {"M +10 -10 L 20.5 .5", true},
        {"M 10 10 M 20 20", false},    // the second move replaces the first
        {"L 20 20", true},             // a step before any move starts at (0, 0)
        // Past f32's range a number is infinite, and so are the bounds.
        {"M 1000000000000000000000000000000000000000 0 L 1 1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_root_glyph(c.text, std::nullopt) != nullptr, c.accepted) << '"' << c.text << '"';
    }
}

TEST(ParseRootGlyph, WorkedExampleGivesOneContour) {
    auto g = parse_root_glyph("M 100 100 L 900 100 C 900 500 500 900 100 900 Z", std::nullopt);
    ASSERT_TRUE(g);
    const auto verbs = g->path.verbs();
    ASSERT_EQ(verbs.size(), 4u);
    EXPECT_EQ(verbs[0], Verb::Move);
    EXPECT_EQ(verbs[1], Verb::Line);
    EXPECT_EQ(verbs[2], Verb::Cubic);
    EXPECT_EQ(verbs[3], Verb::Close);
    EXPECT_EQ(g->path.bounds(), (tessaline::Edges{100, 100, 900, 900}));
    EXPECT_FALSE(g->box);
}

TEST(ParseRootGlyph, SpacingAfterTheLetterDoesNotMatter) {
    auto a = parse_root_glyph("M 10 10 L 20 20", std::nullopt);
    auto b = parse_root_glyph("M10 10 L20 20", std::nullopt);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->path, b->path);
}

TEST(ParseRootGlyph, MovesAndStartsFollowTheBuildingRules) {
    auto replaced = parse_root_glyph("M 1 1 M 5 5 L 9 9", std::nullopt);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->path.points()[0], (tessaline::Point{5, 5}));
    auto origin = parse_root_glyph("L 9 9", std::nullopt);
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->path.points()[0], (tessaline::Point{0, 0}));
}

TEST(ParseRootGlyph, SourceKeepsItsWhiteSpace) {
    auto g = parse_root_glyph("  M 10 10 L 20 20\n", std::nullopt);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->source, "  M 10 10 L 20 20\n");
}

TEST(ParseRootGlyph, Boxes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::array<float, 4> box;
        bool accepted;
    };
    const Case cases[] = {
        {"valid", {0, 250, 500, 500}, true},
        {"empty is valid", {10, 10, 10, 10}, true},
        {"left after right", {600, 0, 500, 500}, false},
        {"top after bottom", {0, 600, 500, 500}, false},
        {"NaN", {0, nan, 500, 500}, false},
        {"infinite", {0, 0, inf, 500}, false},
        {"width overflows", {-3e38f, 0, 3e38f, 500}, false},
    };
    for (const Case& c : cases) {
        auto g = parse_root_glyph("M 10 10 L 20 20", c.box);
        EXPECT_EQ(g != nullptr, c.accepted) << c.name;
        if (g) {
            EXPECT_EQ(g->box, (RootBox{c.box[0], c.box[1], c.box[2], c.box[3]})) << c.name;
        }
    }
}

}  // namespace
}  // namespace veltrana::render::keyboard::root
