/*
 * Checks how fills, gradient stops, borders, carets, shadows and effects are read from JSON,
 * covering both the values produced and the exact wording of refusals. Tables of short JSON texts
 * go through error_of, which yields "ok" or the reader's message, so one comparison serves
 * accepted and refused input alike. Selected texts then go through value_of so that defaults,
 * variant choice and element order can be inspected. The tests share no state and may run in any
 * order.
 */
#include "support.hpp"

#include "veltrana-render/theme/paint.hpp"

namespace {

using namespace theme_test;
namespace theme = veltrana::render::theme;
using theme::Color;
using theme::ColorRef;
using theme::ColorSpec;

// Wraps a fixed colour the way the reader does for a "#rrggbb" string, so expected values compare
// equal to a whole ColorSpec. Leaving out the alpha gives 255, which matches a six-digit literal.
ColorSpec literal(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return ColorSpec{ColorRef::literal(Color::rgba(r, g, b, a))};
}

TEST(ThemeFills, FormsInOrder) {
    // A fill is tried against several shapes and the reason each one failed is dropped, so a bad
    // colour, a missing `stops` and a plain number end in this same text.
    const char* untagged = "data did not match any variant of untagged enum FillSpec";
    // Null is not the same as absent for each key: `slice` takes null, while `scale` refuses it
    // although it may be left out. An empty `stops` list is accepted, and a stray `image` key does
    // not spoil a linear fill.
    const ErrorCase cases[] = {
        {"colour", R"("#3366ff")", "ok"},
        {"switch", R"({"if": "a", "then": "@x", "else": "@y"})", "ok"},
        {"linear", R"({"linear": 90, "stops": ["#ffffff", "#000000"]})", "ok"},
        {"linear without stops", R"({"linear": 90})", untagged},
        {"linear with image key", R"({"linear": 0, "stops": [], "image": "a.png"})", "ok"},
        {"radial of three", R"({"radial": [1, 2, 3], "stops": []})", untagged},
        {"image alone", R"({"image": "a.png"})", "ok"},
        {"image with three slices", R"({"image": "a.png", "slice": [1, 2, 3]})", untagged},
        {"image with null slice", R"({"image": "a.png", "slice": null})", "ok"},
        {"image with null scale", R"({"image": "a.png", "scale": null})", untagged},
        {"stop of one element", R"({"linear": 0, "stops": [["#ffffff"]]})", untagged},
        {"bad colour", R"("#fff")", untagged},
        {"number", "1", untagged},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed name tells which row
    // failed.
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text, theme::read_fill), c.message) << c.name;

    auto linear = value_of(R"({"linear": 170, "stops": ["#ffe9f7", "#f8cbe9"]})", theme::read_fill);
    // get_if gives null when another variant was chosen, so the ASSERT has to come before the
    // first dereference.
    const auto* l = std::get_if<theme::LinearFill>(&linear.value);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->angle, 170.0f);
    ASSERT_EQ(l->stops.size(), 2u);
    EXPECT_EQ(l->stops[1].color, literal(0xf8, 0xcb, 0xe9));
    // A stop written as a bare colour carries no position; the reader leaves it unset and does not
    // spread the stops out evenly.
    EXPECT_EQ(l->stops[1].position, std::nullopt);

    // Only `image` is given here, which shows the defaults: no slice, and a scale of 1.
    auto image = value_of(R"({"image": "petal.svg"})", theme::read_fill);
    const auto* i = std::get_if<theme::ImageFill>(&image.value);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->image, "petal.svg");
    EXPECT_EQ(i->slice, std::nullopt);
    EXPECT_EQ(i->scale, 1.0f);
}

TEST(ThemeFills, PositionedStopsAndListedColours) {
    // A positioned stop may put its position first or last.
    auto radial = value_of(R"({"radial": [0.5, 0.5], "stops": [[0, "#ff0000"], ["#00ff00", 0.5], "@edge"]})",
                           theme::read_fill);
    // The three stops cover the three spellings: [0, "#ff0000"] gives 0, ["#00ff00", 0.5] gives
    // 0.5, and the bare "@edge" has no position. An explicit 0 must stay distinct from unset.
    const auto* r = std::get_if<theme::RadialFill>(&radial.value);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->stops.size(), 3u);
    EXPECT_EQ(r->stops[0].position, 0.0f);
    EXPECT_EQ(r->stops[1].position, 0.5f);
    EXPECT_EQ(r->stops[2].position, std::nullopt);

    // fill_colors returns the stop colours in stop order without their positions, and leaves
    // "@edge" as an unresolved variable. An image yields an empty list and a plain colour a list
    // of one.
    auto colors = theme::fill_colors(radial);
    ASSERT_EQ(colors.size(), 3u);
    EXPECT_EQ(colors[0], literal(0xff, 0, 0));
    EXPECT_EQ(colors[1], literal(0, 0xff, 0));
    EXPECT_EQ(colors[2], ColorSpec{ColorRef::variable("edge")});
    EXPECT_TRUE(theme::fill_colors(value_of(R"({"image": "a.png"})", theme::read_fill)).empty());
    EXPECT_EQ(theme::fill_colors(value_of(R"("@surface")", theme::read_fill)).size(), 1u);

    // Two elements are the right count, but neither number can be the colour, so both orders fail.
    EXPECT_EQ(error_of(R"([1, 2])", theme::read_stop), "data did not match any variant of untagged enum StopSpec");
}

TEST(ThemeStrokes, BordersCaretsShadows) {
    // A border reads from an object or from an array of exactly two. Objects report the first
    // missing field in declared order, so {} names `width` and not `color`; arrays report how many
    // elements were found.
    const ErrorCase borders[] = {
        {"object", R"({"width": 1.5, "color": "#ffffff"})", "ok"},
        {"array", R"([1.5, "#ffffff"])", "ok"},
        {"array of one", "[1.5]", "invalid length 1, expected struct BorderSpec with 2 elements"},
        {"empty array", "[]", "invalid length 0, expected struct BorderSpec with 2 elements"},
        {"array of three", R"([1.5, "#ffffff", 1])", "invalid length 3, expected fewer elements in array"},
        {"width only", R"({"width": 1})", "missing field `color`"},
        {"nothing", "{}", "missing field `width`"},
        {"string", R"("1px")", "invalid type: string \"1px\", expected struct BorderSpec"},
    };
    for (const auto& c : borders) EXPECT_EQ(error_of(c.text, theme::read_border), c.message) << c.name;

    const ErrorCase carets[] = {
        {"width only", R"({"width": 1.5})", "missing field `color`"},
        {"empty", "{}", "missing field `width`"},
        {"array of one", "[1]", "invalid length 1, expected struct CaretSpec with 2 elements"},
    };
    for (const auto& c : carets) EXPECT_EQ(error_of(c.text, theme::read_caret), c.message) << c.name;

    // The reported length is the index of the first required element that is missing, not the size
    // of the array. In [0, 6] the third and fourth elements fall back to defaults, and the colour
    // at index 4 does not, hence "invalid length 4". An array that is too long reports its real
    // size, 6.
    const ErrorCase shadows[] = {
        {"colour only", R"({"color": "#0000005a"})", "ok"},
        {"no colour", R"({"y": 6, "blur": 12})", "missing field `color`"},
        {"short array", "[0, 6]", "invalid length 4, expected struct ShadowSpec with 5 elements"},
        {"long array", R"([0, 6, 12, 0, "#000000", 1])", "invalid length 6, expected fewer elements in array"},
        {"blur string", R"({"blur": "12", "color": "#000000"})", "invalid type: string \"12\", expected f32"},
    };
    for (const auto& c : shadows) EXPECT_EQ(error_of(c.text, theme::read_shadow), c.message) << c.name;
}

TEST(ThemeEffects, TaggedObjectsAndArrays) {
    // The two lambdas fix the tag rule: `section` accepts an effect's kind by name only, `in_box`
    // by name or by index. The same {"type": 1} therefore fails with the first and reads with the
    // second.
    auto section = [](const theme::Content& c) { return theme::read_effect(c, theme::EffectTag::NameOnly); };
    auto in_box = [](const theme::Content& c) { return theme::read_effect(c, theme::EffectTag::NameOrIndex); };
    // In array form the first element is the tag and the rest is read as a shadow, so lengths are
    // counted without the tag. ["drop-shadow", 0, 6] leaves [0, 6] and reports 4, as does the tag
    // alone. An empty array has no tag at all and is reported as a missing `type`.
    const ErrorCase cases[] = {
        {"drop shadow", R"({"type": "drop-shadow", "color": "#000000"})", "ok"},
        {"no colour", R"({"type": "drop-shadow"})", "missing field `color`"},
        {"glow", R"({"type": "glow", "color": "#000000"})",
         "unknown variant `glow`, expected `drop-shadow` or `inner-shadow`"},
        {"no type", R"({"color": "#000000"})", "missing field `type`"},
        {"array", R"(["inner-shadow", 0, 0, 4, 0, "#000000"])", "ok"},
        {"short array", R"(["drop-shadow", 0, 6])", "invalid length 4, expected struct ShadowSpec with 5 elements"},
        {"tag only", R"(["drop-shadow"])", "invalid length 4, expected struct ShadowSpec with 5 elements"},
        {"empty array", "[]", "missing field `type`"},
        {"numeric type", R"({"type": 1, "color": "#000000"})", "invalid type: integer `1`, expected variant identifier"},
        {"string", R"("drop-shadow")", "invalid type: string \"drop-shadow\", expected internally tagged enum EffectSpec"},
        {"null", "null", "invalid type: null, expected internally tagged enum EffectSpec"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text, section), c.message) << c.name;

    auto inner = value_of(R"(["inner-shadow", 0, 0, 4, 0, "#000000"])", section);
    EXPECT_EQ(inner.kind, theme::EffectSpec::Kind::InnerShadow);
    EXPECT_EQ(inner.shadow.blur, 4.0f);
    // `x` and `spread` are left out to show that they default to 0, and the last two hex digits,
    // 5a, become the alpha.
    auto drop = value_of(R"({"type": "drop-shadow", "y": 6, "blur": 12, "color": "#0000005a"})", section);
    EXPECT_EQ(drop.kind, theme::EffectSpec::Kind::DropShadow);
    EXPECT_EQ(drop.shadow.x, 0.0f);
    EXPECT_EQ(drop.shadow.y, 6.0f);
    EXPECT_EQ(drop.shadow.spread, 0.0f);
    EXPECT_EQ(drop.shadow.color, literal(0, 0, 0, 0x5a));

    // Inside a node's box a kind may be chosen by its position.
    EXPECT_EQ(value_of(R"({"type": 1, "color": "#000000"})", in_box).kind, theme::EffectSpec::Kind::InnerShadow);
    // Two kinds exist, so index 1 is the last valid one and 2 is the first to be refused.
    EXPECT_EQ(error_of(R"({"type": 2, "color": "#000000"})", in_box),
              "invalid value: integer `2`, expected variant index 0 <= i < 2");

    // An empty list is valid, but null is not taken as a way to write one.
    auto list = [](const theme::Content& c) { return theme::read_effects(c); };
    EXPECT_EQ(error_of("null", list), "invalid type: null, expected a sequence");
    EXPECT_EQ(error_of("{}", list), "invalid type: map, expected a sequence");
    EXPECT_TRUE(value_of("[]", list).empty());
}

}  // namespace
