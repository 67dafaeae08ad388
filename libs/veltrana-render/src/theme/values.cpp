/*
 * Reads the small values a theme is made of: colours, fonts, weights, lengths, edges and easing
 * curves. Colour strings all end in parse_hex_color; parse_color_ref adds @ references,
 * read_color_ref adds the place of the error, and read_color_spec adds the switch form. Where a
 * value has several forms, they are tried in turn and a value fitting none gets an untagged error.
 * Some readers give a more exact message once the form is clear but its content is not, though a
 * caller that tries forms itself may drop that message.
 */
#include "veltrana-render/theme/values.hpp"

#include "tessaline/text/font_library.hpp"
#include "theme/read_support.hpp"
#include "veltrana-base/text/debug.hpp"

#include <fmt/format.h>

namespace veltrana::render::theme {
namespace {

using namespace detail;

// Both letter cases count: 'a' and 'A' give 10, 'f' and 'F' give 15.
std::optional<std::uint8_t> hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

// A colour string inside a switch: a literal or a reference, and nothing
// else (a switch holds no switch).
Read<ColorRef> switch_color(const Content& node) {
    const std::string* s = node.as_string();
    if (!s) return err(wrong_type(node, serde::expected::string));
    auto ref = parse_color_ref(*s);
    if (!ref) return err(message_at(node, std::move(ref).error()));
    return std::move(*ref);
}

// All three keys are required, a repeat is refused and other keys are passed over. The condition
// is stored as text and not evaluated. The exact errors made here do not reach the theme's reader,
// since read_color_spec replaces them with its untagged one.
Read<ColorSwitch> read_switch(const Content& node) {
    if (!node.is_object()) return err(wrong_type(node, "struct ColorSwitch"));
    std::optional<std::string> condition;
    std::optional<ColorRef> then, otherwise;
    for (const json::Member& m : node.members()) {
        if (m.key == "if") {
            if (condition) return err(duplicate(m));
            auto v = string(m.value);
            if (!v) return err(std::move(v).error());
            condition = std::move(*v);
        } else if (m.key == "then" || m.key == "else") {
            // A reference to one of the two optionals lets both branches share the code, while the
            // repeat check still works for each key on its own.
            auto& slot = m.key == "then" ? then : otherwise;
            if (slot) return err(duplicate(m));
            auto v = switch_color(m.value);
            if (!v) return err(std::move(v).error());
            slot = std::move(*v);
        }
    }
    if (!condition) return err(missing(node, "if"));
    if (!then) return err(missing(node, "then"));
    if (!otherwise) return err(missing(node, "else"));
    return ColorSwitch{std::move(*condition), std::move(*then), std::move(*otherwise)};
}

// The {"light", "dark"} object of a pair; other keys skipped, repeats refused.
template <class T, class F>
Read<Adaptive<T>> read_pair(const Content& node, F&& read_one) {
    if (!node.is_object()) return err(wrong_type(node, "struct Pair"));
    std::optional<T> light, dark;
    for (const json::Member& m : node.members()) {
        if (m.key != "light" && m.key != "dark") continue;
        auto& slot = m.key == "light" ? light : dark;
        if (slot) return err(duplicate(m));
        Read<T> v = read_one(m.value);
        if (!v) return err(std::move(v).error());
        // Copies the value into the chosen side, so an object with both keys gives a pair whatever
        // order they were written in.
        slot = *v;
    }
    if (!light) return err(missing(node, "light"));
    if (!dark) return err(missing(node, "dark"));
    return Adaptive<T>::pair(*light, *dark);
}

// Takes hex literals and no @ references, so the light and dark sides of an adaptive colour cannot
// name a variable.
Read<Color> literal_color(const Content& node) {
    const std::string* s = node.as_string();
    if (!s) return err(wrong_type(node, serde::expected::string));
    if (auto c = parse_hex_color(*s)) return *c;
    return err(message_at(node, "invalid color " + base::text::debug_quote(*s)));
}

// No field is required, so {} is a valid inline font with everything unset.
Read<InlineFont> read_inline_font(const Content& node) {
    if (!node.is_object()) return err(wrong_type(node, "struct InlineFont"));
    InlineFont font;
    for (const json::Member& m : node.members()) {
        const Content& v = m.value;
        // Starts as success, so a key matched by no branch leaves it untouched and is passed over.
        Status st;
        if (m.key == "base") {
            st = json::assign(font.base, optional_string(v));
        } else if (m.key == "size") {
            st = json::assign(font.size, optional_f32(v));
        } else if (m.key == "line_height") {
            st = json::assign(font.line_height, optional_f32(v));
        } else if (m.key == "weight") {
            // read_weight has no form for null and would refuse it, so null is turned into "unset"
            // before the call. The style below is handled the same way.
            if (v.is_null()) {
                font.weight.reset();
            } else {
                st = json::assign(font.weight, read_weight(v));
            }
        } else if (m.key == "style") {
            if (v.is_null()) {
                font.style.reset();
            } else {
                st = json::assign(font.style, read_font_style(v));
            }
        }
        if (!st) return err(std::move(st).error());
    }
    return font;
}

// word casts the index to FontStyle, so the order has to follow that enum: "italic" gives 1.
constexpr std::string_view style_names[] = {"normal", "italic"};

}  // namespace

std::optional<Color> parse_hex_color(std::string_view text) {
    // The length is tested first, which makes text[0] valid for an empty string too. Short forms
    // such as #fff are refused.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    // Alpha starts at 0xff, so a seven-character colour, which never writes the fourth channel,
    // comes out opaque.
    std::uint8_t channels[4] = {0, 0, 0, 0xff};
    // i stands on the first digit of a pair and takes the values 1, 3, 5 and, with alpha, 7, which
    // (i - 1) / 2 maps to the channels 0 to 3.
    for (std::size_t i = 1; i + 1 < text.size(); i += 2) {
        auto hi = hex_digit(text[i]);
        auto lo = hex_digit(text[i + 1]);
        if (!hi || !lo) return std::nullopt;
        // The first digit is the high half: "8f" gives 8 << 4 | 15 = 143.
        channels[(i - 1) / 2] = static_cast<std::uint8_t>(*hi << 4 | *lo);
    }
    return Color::rgba(channels[0], channels[1], channels[2], channels[3]);
}

// "@accent" becomes a reference to accent; whether such a variable exists is not checked here. The
// error is a bare string because no node is at hand, and the callers attach the position.
base::Result<ColorRef, std::string> parse_color_ref(std::string_view text) {
    if (!text.empty() && text[0] == '@') return ColorRef::variable(std::string(text.substr(1)));
    if (auto c = parse_hex_color(text)) return ColorRef::literal(*c);
    return base::err("invalid color " + base::text::debug_quote(text) + ", expected #rrggbb, #rrggbbaa or @name");
}

Read<ColorRef> read_color_ref(const Content& node) {
    const std::string* s = node.as_string();
    if (!s) return err(wrong_type(node, serde::expected::string));
    auto ref = parse_color_ref(*s);
    if (!ref) return err(message_at(node, std::move(ref).error()));
    return std::move(*ref);
}

// The node's type picks the form: a string is tried as a colour reference, anything else as a
// switch. A mistyped colour string therefore gets the untagged message, not the one from
// parse_color_ref.
Read<ColorSpec> read_color_spec(const Content& node) {
    if (const std::string* s = node.as_string()) {
        if (auto ref = parse_color_ref(*s)) return ColorSpec{std::move(*ref)};
    } else if (auto sw = read_switch(node)) {
        return ColorSpec{std::move(*sw)};
    }
    return err(untagged(node, "ColorSpec"));
}

// An object must be a complete light and dark pair; a plain string stands for both. A broken pair
// is not tried as a single colour.
Read<Adaptive<Color>> read_adaptive_color(const Content& node) {
    if (node.is_object()) {
        if (auto pair = read_pair<Color>(node, literal_color)) return std::move(*pair);
    } else if (auto one = literal_color(node)) {
        return Adaptive<Color>::plain(*one);
    }
    return err(untagged(node, "Adaptive"));
}

Read<Adaptive<float>> read_gamma(const Content& node) {
    if (node.is_object()) {
        if (auto pair = read_pair<float>(node, f32)) return std::move(*pair);
    } else if (auto one = f32(node)) {
        return Adaptive<float>::plain(*one);
    }
    return err(untagged(node, "Adaptive"));
}

// A string is stored as it stands, with no check that such a font is defined.
Read<FontRef> read_font_ref(const Content& node) {
    if (const std::string* s = node.as_string()) return FontRef{*s};
    if (auto font = read_inline_font(node)) return FontRef{std::move(*font)};
    return err(untagged(node, "FontRef"));
}

Read<std::uint16_t> read_weight(const Content& node) {
    // Numbers above 65535 do not enter this branch and get the general error at the end, while 0
    // and 1001 to 65535 get the range message: 1200 is told the range, 70000 is not.
    if (const std::uint64_t* u = node.as_unsigned(); u && *u <= 65535) {
        if (*u < 1 || *u > 1000) return err(message_at(node, fmt::format("字重 {} 不在 1–1000 之内", *u)));
        return static_cast<std::uint16_t>(*u);
    }
    if (const std::string* s = node.as_string()) {
        if (auto w = tessaline::fonts::weight_from_name(*s)) return *w;
        return err(message_at(node, "不认识的字重 " + *s));
    }
    return err(untagged(node, "Raw"));
}

Read<FontStyle> read_font_style(const Content& node) { return word<FontStyle>(node, style_names); }

Read<Length> read_length(const Content& node) {
    // Testing for a number first keeps null and other types out of f32, so they end in the
    // untagged error below instead of a float type error.
    if (node.as_unsigned() || node.as_signed() || node.as_float()) {
        auto v = f32(node);
        if (!v) return err(std::move(v).error());
        return Length::fixed(*v);
    }
    if (const std::string* s = node.as_string()) {
        if (*s == "auto") return Length::automatic();
        return err(message_at(node, "invalid length " + base::text::debug_quote(*s) + R"(, expected a number or "auto")"));
    }
    return err(untagged(node, "LengthRepr"));
}

// A single length covers all four sides. read_length refuses arrays, so a four-element array goes
// on to the second form, where numbers and "auto" may be mixed: [4, "auto", 4, 8] is accepted.
Read<Edges> read_edges(const Content& node) {
    if (auto one = read_length(node)) return Edges::all(*one);
    if (node.is_array() && node.items().size() == 4) {
        Length sides[4];
        bool ok = true;
        for (std::size_t i = 0; i < 4 && ok; ++i) {
            auto l = read_length(node.items()[i]);
            if (l) {
                sides[i] = *l;
            } else {
                // The failed side's own message is dropped; the error returned below is for the
                // whole value.
                ok = false;
            }
        }
        if (ok) return Edges{sides[0], sides[1], sides[2], sides[3]};
    }
    return err(untagged(node, "EdgesRepr"));
}

Read<FontFamilies> read_font_families(const Content& node) {
    if (const std::string* s = node.as_string()) return FontFamilies{{*s}};
    if (node.is_array()) {
        FontFamilies out;
        out.names.reserve(node.items().size());
        for (const Content& item : node.items()) {
            const std::string* s = item.as_string();
            // One element that is no string refuses the whole list, and the error is placed for
            // the list, not the element.
            if (!s) return err(untagged(node, "Raw"));
            out.names.push_back(*s);
        }
        return out;
    }
    return err(untagged(node, "Raw"));
}

Read<Easing> read_easing(const Content& node) {
    if (const std::string* s = node.as_string()) {
        static constexpr std::pair<std::string_view, Easing::Kind> names[] = {
            {"linear", Easing::Kind::Linear},   {"ease", Easing::Kind::Ease},
            {"ease-in", Easing::Kind::EaseIn},  {"ease-out", Easing::Kind::EaseOut},
            {"ease-in-out", Easing::Kind::EaseInOut},
        };
        for (const auto& [name, kind] : names) {
            if (*s == name) return Easing::of(kind);
        }
        return err(message_at(node, "不认识的缓动曲线 " + base::text::debug_quote(*s)));
    }
    if (node.is_array() && node.items().size() == 4) {
        float p[4];
        bool numbers = true;
        for (std::size_t i = 0; i < 4 && numbers; ++i) {
            const Content& item = node.items()[i];
            // Null is made a failure without asking read_f32. The empty error is never shown,
            // since a failed element just leads to the untagged error at the end.
            auto v = item.is_null() ? Read<float>(err(ReadError())) : json::read_f32(item);
            if (v) {
                p[i] = *v;
            } else {
                numbers = false;
            }
        }
        if (numbers) {
            auto inside = [](float x) { return x >= 0.0f && x <= 1.0f; };  // false for NaN
            // The array holds x1, y1, x2, y2, so indexes 0 and 2 are the x values. Keeping them
            // within 0–1 means time never runs backwards along the curve. The y values are left
            // free so that a curve may overshoot: [0.3, 1.5, 0.7, 1] passes, [1.2, 0, 0.7, 1] does
            // not.
            if (!inside(p[0]) || !inside(p[2])) return err(message_at(node, "贝塞尔控制点的 x 要在 0–1 之内"));
            return Easing::cubic_bezier(p[0], p[1], p[2], p[3]);
        }
    }
    return err(untagged(node, "Raw"));
}

}  // namespace veltrana::render::theme
