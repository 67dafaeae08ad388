/*
 * Pins down how the small building blocks of a theme are read: colours, adaptive pairs, fonts,
 * weights, lengths, edges, font families and easing curves. Each group sends a table of JSON texts
 * through error_of and compares the full message, then checks some of the resulting values with
 * value_of. Two styles of failure recur: readers that try several shapes give one general message,
 * while those that have settled on a shape say what is wrong with the value. Messages are compared
 * as whole strings, so a change of wording in a reader must be repeated here.
 */
#include "support.hpp"

#include "veltrana-render/theme/values.hpp"

namespace {

using namespace theme_test;
namespace theme = veltrana::render::theme;
using theme::Color;

TEST(ThemeColors, HexLiterals) {
    // nullopt marks a refusal. Exactly six or eight hex digits must follow the "#", in either
    // case, with no spaces around them; six digits imply an alpha of 255, and 80 gives 128. The
    // row with escaped bytes is "#" plus three two-byte characters: seven bytes, the right length
    // for a colour, so only a check of the digits themselves can refuse it.
    struct Case {
        const char* text;
        std::optional<Color> color;
    } cases[] = {
        {"#ff8d28", Color::rgba(0xff, 0x8d, 0x28, 0xff)},
        {"#FF8D28", Color::rgba(0xff, 0x8d, 0x28, 0xff)},
        {"#94be527f", Color::rgba(0x94, 0xbe, 0x52, 0x7f)},
        {"#ff000080", Color::rgba(0xff, 0, 0, 128)},
        {"#FF0000", Color::rgba(0xff, 0, 0, 255)},
        {"#fff", std::nullopt},
        {"#ff00", std::nullopt},
        {"#ff00000", std::nullopt},
        {"ff0000", std::nullopt},
        {"#gg0000", std::nullopt},
        {" #ff0000", std::nullopt},
        {"#ff0000 ", std::nullopt},
        {"#\xc3\xa9\xc3\xa9\xc3\xa9", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(theme::parse_hex_color(c.text), c.color) << c.text;
}

TEST(ThemeColors, References) {
    // The name is whatever follows "@", taken as it stands. It may therefore be empty or contain
    // spaces, and no check is made here that such a variable exists.
    auto at = theme::parse_color_ref("@");
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, theme::ColorRef::variable(""));
    auto spaced = theme::parse_color_ref("@accent color");
    ASSERT_TRUE(spaced);
    EXPECT_EQ(*spaced, theme::ColorRef::variable("accent color"));
    auto bad = theme::parse_color_ref("#fff");
    // error() may only be read once the result is known to have failed, hence the ASSERT.
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), R"(invalid color "#fff", expected #rrggbb, #rrggbbaa or @name)");
}

TEST(ThemeColors, ColorRefAndColorSpecMessages) {
    // A string that is no colour keeps the detailed message of parse_color_ref, with the offending
    // text quoted. Other JSON types are refused earlier, with a message about the type.
    const ErrorCase refs[] = {
        {"literal", R"("#ff000080")", "ok"},
        {"short", R"("#fff")", R"(invalid color "#fff", expected #rrggbb, #rrggbbaa or @name)"},
        {"not a string", "5", "invalid type: integer `5`, expected a string"},
        {"null", "null", "invalid type: null, expected a string"},
        {"switch is no ref", R"({"if": "x", "then": "#000000", "else": "#ffffff"})",
         "invalid type: map, expected a string"},
    };
    for (const auto& c : refs) EXPECT_EQ(error_of(c.text, theme::read_color_ref), c.message) << c.name;

    // A ColorSpec may be a reference or a switch, and when neither fits the detail is lost: "#fff"
    // gets this text here and the longer explanation from read_color_ref.
    const char* untagged = "data did not match any variant of untagged enum ColorSpec";
    // A switch needs `if`, `then` and `else`, and ignores other keys. Its branches must be plain
    // colours or references, so switches do not nest and one bad branch fails the whole. Unlike
    // borders and shadows, it has no array form.
    const ErrorCase specs[] = {
        {"literal", R"("#ff0000")", "ok"},
        {"reference", R"("@accent")", "ok"},
        {"short form", R"("#fff")", untagged},
        {"switch", R"({"if": "highlighted", "then": "@hl", "else": "#000000"})", "ok"},
        {"switch with extra key", R"({"if": "a", "then": "@x", "else": "@y", "note": 1})", "ok"},
        {"switch without else", R"({"if": "a", "then": "@x"})", untagged},
        {"switch of switch", R"({"if": "a", "then": {"if": "b", "then": "@x", "else": "@y"}, "else": "@y"})",
         untagged},
        {"switch as array", R"(["a", "@x", "@y"])", untagged},
        {"switch with bad colour", R"({"if": "a", "then": "red", "else": "@y"})", untagged},
        {"number", "3", untagged},
        {"null", "null", untagged},
    };
    for (const auto& c : specs) EXPECT_EQ(error_of(c.text, theme::read_color_spec), c.message) << c.name;

    // The keys are deliberately out of order to show that they are matched by name. The "@" is
    // removed from the stored variable name, and 80 in the last two digits becomes the alpha.
    auto sw = value_of(R"({"then": "@hl", "if": "highlighted", "else": "#00000080"})", theme::read_color_spec);
    ASSERT_NE(sw.switch_(), nullptr);
    EXPECT_EQ(sw.switch_()->condition, "highlighted");
    EXPECT_EQ(sw.switch_()->then, theme::ColorRef::variable("hl"));
    EXPECT_EQ(sw.switch_()->otherwise, theme::ColorRef::literal(Color::rgba(0, 0, 0, 0x80)));
}

TEST(ThemeColors, AdaptiveVariablesAndGamma) {
    const char* untagged = "data did not match any variant of untagged enum Adaptive";
    // Only literal colours are accepted, alone or as a light and dark pair; a reference fails in
    // both places. A pair needs both halves and does not fill in a missing one from the other.
    const ErrorCase variables[] = {
        {"literal", R"("#112233")", "ok"},
        {"pair with extra key", R"({"light": "#ffffff", "dark": "#000000", "note": "x"})", "ok"},
        {"reference refused", R"("@text")", untagged},
        {"reference in pair refused", R"({"light": "@a", "dark": "#000000"})", untagged},
        {"pair missing dark", R"({"light": "#ffffff"})", untagged},
        {"malformed", R"("#12345")", untagged},
        {"number", "1", untagged},
    };
    for (const auto& c : variables) EXPECT_EQ(error_of(c.text, theme::read_adaptive_color), c.message) << c.name;

    // `dark` is written first, yet the result has white as its light half, so position has no
    // influence.
    auto pair = value_of(R"({"dark": "#000000", "light": "#ffffff"})", theme::read_adaptive_color);
    EXPECT_EQ(pair, theme::Adaptive<Color>::pair(Color::rgba(255, 255, 255), Color::rgba(0, 0, 0)));

    // Gamma uses the same one-or-pair shape with numbers, and so shares the message. A number
    // written as a string is not converted.
    const ErrorCase gammas[] = {
        {"fraction", "1.8", "ok"},
        {"integer", "2", "ok"},
        {"pair", R"({"light": 1.4, "dark": 1.8})", "ok"},
        {"pair missing dark", R"({"light": 1.4})", untagged},
        {"string", R"("1.8")", untagged},
    };
    for (const auto& c : gammas) EXPECT_EQ(error_of(c.text, theme::read_gamma), c.message) << c.name;
    // An integer becomes a float and stays a plain value; it is not expanded into a pair of equal
    // halves.
    EXPECT_EQ(value_of("2", theme::read_gamma), theme::Adaptive<float>::plain(2.0f));
    EXPECT_EQ(value_of(R"({"light": 0.85, "dark": 0.75})", theme::read_gamma),
              theme::Adaptive<float>::pair(0.85f, 0.75f));
}

TEST(ThemeFonts, FontRefs) {
    const char* untagged = "data did not match any variant of untagged enum FontRef";
    // A string names a font, even an empty one, and an object describes one inline. The inline
    // fields may be missing or null, so {} is valid, and unknown keys are ignored. A present field
    // must still be correct: weights run from 1 to 1000 inclusive, and a single bad one rejects
    // the object with the general message instead of the detailed one from read_weight.
    const ErrorCase cases[] = {
        {"named", R"("candidate")", "ok"},
        {"empty name", R"("")", "ok"},
        {"empty inline", "{}", "ok"},
        {"nulls", R"({"base": null, "size": null})", "ok"},
        {"unknown key", R"({"size": 19, "colour": "#fff"})", "ok"},
        {"number", "16", untagged},
        {"boolean", "true", untagged},
        {"null", "null", untagged},
        {"array", R"(["candidate"])", untagged},
        {"weight too large", R"({"weight": 2000})", untagged},
        {"weight zero", R"({"weight": 0})", untagged},
        {"weight capitalised", R"({"weight": "Bold"})", untagged},
        {"weight fraction", R"({"weight": 500.5})", untagged},
        {"bad style", R"({"style": "oblique"})", untagged},
        {"size as string", R"({"size": "16"})", untagged},
        {"weight 1", R"({"weight": 1})", "ok"},
        {"weight 1000", R"({"weight": 1000})", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text, theme::read_font_ref), c.message) << c.name;

    // Mixes the spellings: a named weight that becomes 600, a style in its map form, and an
    // omitted `line_height` that must stay unset and not turn into a number.
    auto inline_font = value_of(R"({"base": "candidate", "size": 13, "weight": "semibold", "style": {"italic": null}})",
                                theme::read_font_ref);
    ASSERT_NE(inline_font.inline_font(), nullptr);
    EXPECT_EQ(inline_font.inline_font()->base, "candidate");
    EXPECT_EQ(inline_font.inline_font()->size, 13.0f);
    EXPECT_EQ(inline_font.inline_font()->line_height, std::nullopt);
    EXPECT_EQ(inline_font.inline_font()->weight, 600);
    EXPECT_EQ(inline_font.inline_font()->style, theme::FontStyle::Italic);
    // "regular" and "normal" are two names for the same weight, 400.
    EXPECT_EQ(value_of(R"({"weight": "regular"})", theme::read_font_ref).inline_font()->weight, 400);
    EXPECT_EQ(value_of(R"({"weight": "normal"})", theme::read_font_ref).inline_font()->weight, 400);
}

TEST(ThemeFonts, WeightsAndStyles) {
    const char* raw = "data did not match any variant of untagged enum Raw";
    // Refusal happens in two stages. Integers from 0 to 65535 pass the first, and those outside 1
    // to 1000 then get a message that names the value. 65536, negative numbers and anything
    // written with a fraction or exponent fail the first stage, so even 600.0 and 5e2 get the
    // general text. Strings are looked up by exact name, so "Bold" and "500" are unknown.
    const ErrorCase weights[] = {
        {"1000", "1000", "ok"},
        {"1", "1", "ok"},
        {"0", "0", "字重 0 不在 1–1000 之内"},
        {"1001", "1001", "字重 1001 不在 1–1000 之内"},
        {"2000", "2000", "字重 2000 不在 1–1000 之内"},
        {"65535", "65535", "字重 65535 不在 1–1000 之内"},
        {"65536", "65536", raw},
        {"negative", "-400", raw},
        {"fraction", "450.5", raw},
        {"whole fraction", "600.0", raw},
        {"exponent", "5e2", raw},
        {"capitalised", R"("Bold")", "不认识的字重 Bold"},
        {"digits", R"("500")", "不认识的字重 500"},
        {"null", "null", raw},
        {"boolean", "true", raw},
        {"array", "[400]", raw},
    };
    for (const auto& c : weights) EXPECT_EQ(error_of(c.text, theme::read_weight), c.message) << c.name;
    EXPECT_EQ(value_of(R"("semibold")", theme::read_weight), 600);

    // A style is a lower-case name or a map with that name as its single key and null as the
    // value. {"italic": null} therefore equals "italic", while a payload of 1 or an empty map is
    // refused, each with its own message.
    const ErrorCase styles[] = {
        {"normal", R"("normal")", "ok"},
        {"map form", R"({"italic": null})", "ok"},
        {"capitalised", R"("Italic")", "unknown variant `Italic`, expected `normal` or `italic`"},
        {"map with payload", R"({"italic": 1})", "invalid type: integer `1`, expected unit"},
        {"empty map", "{}", "invalid value: map, expected map with a single key"},
        {"number", "1", "invalid type: integer `1`, expected string or map"},
        {"null", "null", "invalid type: null, expected string or map"},
    };
    for (const auto& c : styles) EXPECT_EQ(error_of(c.text, theme::read_font_style), c.message) << c.name;
}

TEST(ThemeLengths, LengthsAndEdges) {
    using theme::Edges;
    using theme::Length;
    // Numbers may be negative, and "auto" is the only word allowed. A different string gets a
    // message that quotes it; other JSON types get the general one.
    const ErrorCase lengths[] = {
        {"auto", R"("auto")", "ok"},
        {"negative", "-3", "ok"},
        {"px", R"("10px")", R"(invalid length "10px", expected a number or "auto")"},
        {"null", "null", "data did not match any variant of untagged enum LengthRepr"},
        {"array", "[1]", "data did not match any variant of untagged enum LengthRepr"},
    };
    for (const auto& c : lengths) EXPECT_EQ(error_of(c.text, theme::read_length), c.message) << c.name;
    EXPECT_EQ(value_of(R"("auto")", theme::read_length), Length::automatic());

    const char* edges = "data did not match any variant of untagged enum EdgesRepr";
    // Three and five elements are refused, and a single bad element fails the whole list. The
    // detailed text for "10%" that read_length would give does not come through; the edges message
    // replaces it.
    const ErrorCase bad_edges[] = {
        {"three", "[1, 2, 3]", edges},
        {"five", "[1, 2, 3, 4, 5]", edges},
        {"word", R"("10%")", edges},
        {"bad element", R"([0, 0, 0, "left"])", edges},
        {"object", R"({"top": 1})", edges},
    };
    for (const auto& c : bad_edges) EXPECT_EQ(error_of(c.text, theme::read_edges), c.message) << c.name;
    // A single value, number or "auto", is applied to all four edges.
    EXPECT_EQ(value_of("8", theme::read_edges), Edges::all(Length::fixed(8)));
    EXPECT_EQ(value_of(R"("auto")", theme::read_edges), Edges::all(Length::automatic()));
    // Four values keep their order, and lengths and "auto" may be mixed in one list. The extra
    // parentheses around the expected value keep its commas from splitting the macro's arguments.
    EXPECT_EQ(value_of(R"([0, -5, 0, "auto"])", theme::read_edges),
              (Edges{Length::fixed(0), Length::fixed(-5), Length::fixed(0), Length::automatic()}));
}

TEST(ThemeFamilies, OneOrMany) {
    // A lone string becomes a list of one name, so code using the result has just one form to deal
    // with.
    EXPECT_EQ(value_of(R"("Noto Serif")", theme::read_font_families).names, std::vector<std::string>{"Noto Serif"});
    EXPECT_EQ(value_of(R"(["A", "B"])", theme::read_font_families).names, (std::vector<std::string>{"A", "B"}));
    // One element that is not a string rejects the list; the valid "A" before it is not kept.
    EXPECT_EQ(error_of(R"(["A", 1])", theme::read_font_families),
              "data did not match any variant of untagged enum Raw");
    EXPECT_EQ(error_of("3", theme::read_font_families), "data did not match any variant of untagged enum Raw");
}

TEST(ThemeEasing, NamesAndCurves) {
    using theme::Easing;
    const char* raw = "data did not match any variant of untagged enum Raw";
    const char* x_range = "贝塞尔控制点的 x 要在 0–1 之内";
    // A curve is a known name or exactly four numbers x1, y1, x2, y2. Only the x values are
    // limited, to 0 to 1 with both ends included, so [0, -0.5, 1, 1.5] reads and [1.5, 0, 0.5, 1]
    // does not. The wrong count or an element that is not a number, null included, fails before
    // the range is looked at and gets the general text. Names are case-sensitive.
    const ErrorCase cases[] = {
        {"ease-out", R"("ease-out")", "ok"},
        {"bezier", "[0.42, 0, 0.58, 1]", "ok"},
        {"free y", "[0.42, -2, 0.58, 3]", "ok"},
        {"bounds included", "[0, -0.5, 1, 1.5]", "ok"},
        {"x1 beyond 1", "[1.5, 0, 0.5, 1]", x_range},
        {"x1 1.2", "[1.2, 0, 0.5, 1]", x_range},
        {"x2 negative", "[0.5, 0, -0.1, 1]", x_range},
        {"x1 huge", "[1e300, 0, 0.5, 1]", x_range},
        {"unknown name", R"("bounce")", R"(不认识的缓动曲线 "bounce")"},
        {"capitalised", R"("Ease")", R"(不认识的缓动曲线 "Ease")"},
        {"three numbers", "[0.42, 0, 0.58]", raw},
        {"two numbers", "[0, 1]", raw},
        {"string element", R"([0.42, 0, 0.58, "1"])", raw},
        {"null element", "[0.42, 0, null, 1]", raw},
        {"null", "null", raw},
        {"number", "3", raw},
        {"object", "{}", raw},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text, theme::read_easing), c.message) << c.name;
    // The four numbers reach cubic_bezier in the order written, with the integer 1 accepted among
    // fractions.
    EXPECT_EQ(value_of("[0.25, 0.1, 0.25, 1]", theme::read_easing), Easing::cubic_bezier(0.25f, 0.1f, 0.25f, 1));
    // A name is stored as its own kind, so "linear" is compared with Kind::Linear and not with a
    // set of control points.
    EXPECT_EQ(value_of(R"("linear")", theme::read_easing), Easing::of(Easing::Kind::Linear));
}

}  // namespace
