#include "veltrana-base/serde/messages.hpp"

#include "veltrana-base/text/debug.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace veltrana::base::serde {
namespace {

// A float as a person reads it: shortest round-trip digits, never an exponent,
// and always a decimal point so that 1.0 does not read as an integer.
std::string float_words(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // The shortest digits that read back as v, laid out without an exponent:
    // 1e23 is "100000000000000000000000", not the exact binary expansion.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    auto e_at = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_at))
        if (c != '.') digits += c;
    int exponent = std::stoi(std::string(sci.substr(e_at + 1)));
    // Value is 0.d1d2d3... x 10^(exponent + 1).
    int point = exponent + 1;
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        out += digits;
        out.append(static_cast<std::size_t>(point) - digits.size(), '0');
        out += ".0";
    } else {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    }
    return out;
}

std::string one_of(std::string_view head, std::string_view name, std::span<const std::string_view> expected,
                   std::string_view none) {
    std::string out = fmt::format("{} `{}`, ", head, name);
    switch (expected.size()) {
        case 0: out += none; break;
        case 1: out += fmt::format("expected `{}`", expected[0]); break;
        case 2: out += fmt::format("expected `{}` or `{}`", expected[0], expected[1]); break;
        default:
            out += "expected one of ";
            for (std::size_t i = 0; i < expected.size(); ++i) {
                if (i) out += ", ";
                out += fmt::format("`{}`", expected[i]);
            }
    }
    return out;
}

}  // namespace

Unexpected Unexpected::boolean(bool v) { return {Kind::Bool, fmt::format("boolean `{}`", v)}; }
Unexpected Unexpected::unsigned_integer(std::uint64_t v) { return {Kind::Unsigned, fmt::format("integer `{}`", v)}; }
Unexpected Unexpected::signed_integer(std::int64_t v) { return {Kind::Signed, fmt::format("integer `{}`", v)}; }
Unexpected Unexpected::floating(double v) {
    return {Kind::Float, fmt::format("floating point `{}`", float_words(v))};
}
Unexpected Unexpected::character(char32_t c) {
    std::string s = "character `";
    text::append_utf8(s, c);
    s += '`';
    return {Kind::Char, std::move(s)};
}
Unexpected Unexpected::string(std::string_view s) {
    return {Kind::Str, "string " + text::debug_quote(s)};
}
Unexpected Unexpected::unit() { return {Kind::Unit, "unit value"}; }
Unexpected Unexpected::option() { return {Kind::Option, "Option value"}; }
Unexpected Unexpected::seq() { return {Kind::Seq, "sequence"}; }
Unexpected Unexpected::map() { return {Kind::Map, "map"}; }
Unexpected Unexpected::other(std::string_view what) { return {Kind::Other, std::string(what)}; }

std::string Unexpected::describe() const { return text_; }

std::string invalid_type(const Unexpected& found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", found.describe(), expected);
}

std::string invalid_value(const Unexpected& found, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", found.describe(), expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string struct_with_elements(std::string_view name, std::size_t count) {
    return fmt::format("struct {} with {} element{}", name, count, count == 1 ? "" : "s");
}

std::string missing_field(std::string_view field) { return fmt::format("missing field `{}`", field); }

std::string duplicate_field(std::string_view field) { return fmt::format("duplicate field `{}`", field); }

std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected) {
    return one_of("unknown variant", variant, expected, "there are no variants");
}

std::string unknown_variant(std::string_view variant, std::initializer_list<std::string_view> expected) {
    return unknown_variant(variant, std::span<const std::string_view>(expected.begin(), expected.size()));
}

std::string unknown_field(std::string_view field, std::span<const std::string_view> expected) {
    return one_of("unknown field", field, expected, "there are no fields");
}

std::string unknown_field(std::string_view field, std::initializer_list<std::string_view> expected) {
    return unknown_field(field, std::span<const std::string_view>(expected.begin(), expected.size()));
}

std::string untagged_no_match(std::string_view enum_name) {
    return fmt::format("data did not match any variant of untagged enum {}", enum_name);
}

}  // namespace veltrana::base::serde
