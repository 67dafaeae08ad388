#pragma once
// The small value forms that theme records are made of: colours (literal or
// naming a variable), colour switches, light/dark pairs, font references,
// lengths that may be "auto", font family lists and easing curves, with the
// readers that take them from a theme's JSON value. Readers check form only;
// nothing is clamped or resolved here (colours and pairs are resolved when
// drawn).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tessaline/color.hpp"
#include "veltrana-base/json/read.hpp"
#include "veltrana-base/result.hpp"

namespace veltrana::render::theme {

using Color = tessaline::Color;
using Content = base::json::Content;
using ReadError = base::json::Error;
template <class T>
using Read = base::json::Read<T>;
using Status = base::json::Status;

// One colour as written: "@name" names a variable (the name may be empty),
// "#rrggbb" / "#rrggbbaa" is a literal.
struct ColorRef {
    struct Variable {
        std::string name;
        friend bool operator==(const Variable&, const Variable&) = default;
    };
    std::variant<Variable, Color> value;

    static ColorRef variable(std::string name) { return ColorRef{Variable{std::move(name)}}; }
    static ColorRef literal(Color color) { return ColorRef{color}; }

    // The variable's name, or nullptr for a literal.
    const std::string* variable_name() const {
        const Variable* v = std::get_if<Variable>(&value);
        return v ? &v->name : nullptr;
    }
    // The literal colour, or nullptr for a variable.
    const Color* literal_color() const { return std::get_if<Color>(&value); }

    friend bool operator==(const ColorRef&, const ColorRef&) = default;
};

// {"if": condition, "then": colour, "else": colour}; a switch holds no switch.
struct ColorSwitch {
    std::string condition;
    ColorRef then;
    ColorRef otherwise;

    friend bool operator==(const ColorSwitch&, const ColorSwitch&) = default;
};

// The colour of a node key: a colour string or a switch decided in the
// node's context. No light/dark form: nodes follow the appearance through
// variables.
struct ColorSpec {
    std::variant<ColorRef, ColorSwitch> value;

    const ColorRef* plain() const { return std::get_if<ColorRef>(&value); }
    const ColorSwitch* switch_() const { return std::get_if<ColorSwitch>(&value); }

    friend bool operator==(const ColorSpec&, const ColorSpec&) = default;
};

// A value that may differ between the light and the dark appearance. A plain
// value keeps it in both slots.
template <class T>
struct Adaptive {
    enum class Kind : std::uint8_t { Pair, Plain };
    Kind kind = Kind::Plain;
    T light{};
    T dark{};

    static Adaptive pair(T light_, T dark_) { return Adaptive{Kind::Pair, light_, dark_}; }
    static Adaptive plain(T v) { return Adaptive{Kind::Plain, v, v}; }
    bool is_pair() const { return kind == Kind::Pair; }
    const T& get(bool dark_appearance) const { return dark_appearance ? dark : light; }

    friend bool operator==(const Adaptive&, const Adaptive&) = default;
};

enum class FontStyle : std::uint8_t { Normal, Italic };

// The object form of a font reference; every key optional.
struct InlineFont {
    std::optional<std::string> base;
    std::optional<float> size;
    std::optional<float> line_height;
    std::optional<std::uint16_t> weight;
    std::optional<FontStyle> style;

    friend bool operator==(const InlineFont&, const InlineFont&) = default;
};

// A text style's name, or an inline font.
struct FontRef {
    std::variant<std::string, InlineFont> value;

    const std::string* named() const { return std::get_if<std::string>(&value); }
    const InlineFont* inline_font() const { return std::get_if<InlineFont>(&value); }

    friend bool operator==(const FontRef&, const FontRef&) = default;
};

// One length: fixed theme pixels (negative allowed) or "auto".
struct Length {
    enum class Kind : std::uint8_t { Fixed, Auto };
    Kind kind = Kind::Fixed;
    float value = 0;

    static constexpr Length fixed(float v) { return Length{Kind::Fixed, v}; }
    static constexpr Length automatic() { return Length{Kind::Auto, 0}; }
    bool is_auto() const { return kind == Kind::Auto; }

    friend bool operator==(const Length&, const Length&) = default;
};

// Four sides in the order top, right, bottom, left.
struct Edges {
    Length top;
    Length right;
    Length bottom;
    Length left;

    static constexpr Edges all(Length l) { return Edges{l, l, l, l}; }

    friend bool operator==(const Edges&, const Edges&) = default;
};

// Family names in written order; one name is a list of one.
struct FontFamilies {
    std::vector<std::string> names;

    friend bool operator==(const FontFamilies&, const FontFamilies&) = default;
};

// The timing curve of a transition or animation.
struct Easing {
    enum class Kind : std::uint8_t { Linear, Ease, EaseIn, EaseOut, EaseInOut, CubicBezier };
    Kind kind = Kind::Ease;
    // Control points (x1, y1), (x2, y2) of a CubicBezier; x1 and x2 lie in 0-1.
    std::array<float, 4> points{};

    static constexpr Easing of(Kind k) { return Easing{k, {}}; }
    static constexpr Easing cubic_bezier(float x1, float y1, float x2, float y2) {
        return Easing{Kind::CubicBezier, {x1, y1, x2, y2}};
    }

    friend bool operator==(const Easing&, const Easing&) = default;
};

// ---- colour strings -------------------------------------------------------------

// "#rrggbb" (alpha ff) or "#rrggbbaa", hex digits of either case; nothing else.
std::optional<Color> parse_hex_color(std::string_view text);
// "@name" is a variable; otherwise a hex literal, else the error text
// "invalid color \"...\", expected #rrggbb, #rrggbbaa or @name".
base::Result<ColorRef, std::string> parse_color_ref(std::string_view text);

// ---- readers of one value ---------------------------------------------------------
// Each reads one JSON value (present, null included as a value) and gives the
// form or the error the theme reader reports.

// A JSON string parsed by parse_color_ref; its own message when malformed.
Read<ColorRef> read_color_ref(const Content& node);
// A colour string, else a switch object; else the untagged ColorSpec message.
Read<ColorSpec> read_color_spec(const Content& node);
// A {"light","dark"} pair of literal colours, else one literal colour; else
// the untagged Adaptive message (so "@x" is refused in variables).
Read<Adaptive<Color>> read_adaptive_color(const Content& node);
// A {"light","dark"} pair of numbers, else one number; else the untagged
// Adaptive message.
Read<Adaptive<float>> read_gamma(const Content& node);
// A style name, else an inline font object; else the untagged FontRef message.
Read<FontRef> read_font_ref(const Content& node);
// An integer 1-1000 or a weight name, with the weight messages.
Read<std::uint16_t> read_weight(const Content& node);
// "normal" / "italic" (or the one-key object form).
Read<FontStyle> read_font_style(const Content& node);
// A number, else "auto"; another string "invalid length \"x\", expected a
// number or \"auto\"", anything else the untagged LengthRepr message.
Read<Length> read_length(const Content& node);
// One length for all four sides, else an array of exactly four; else the
// untagged EdgesRepr message.
Read<Edges> read_edges(const Content& node);
// One family name or a list of names; else the untagged Raw message.
Read<FontFamilies> read_font_families(const Content& node);
// A curve name, else four numbers with x1, x2 in 0-1; the easing messages.
Read<Easing> read_easing(const Content& node);

}  // namespace veltrana::render::theme
