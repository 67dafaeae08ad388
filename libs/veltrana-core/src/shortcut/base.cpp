#include "veltrana-core/shortcut/base.hpp"

#include "shortcut/common.hpp"
#include "veltrana-base/numbers/parse.hpp"
#include "veltrana-base/text/case.hpp"

#include <algorithm>

namespace veltrana::core::shortcut::base {

namespace vnum = ::veltrana::base::numbers;
namespace vtext = ::veltrana::base::text;

namespace {

constexpr std::string_view alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";

// 2^127, the magnitude of the most negative signed 128-bit value.
constexpr U128 min_magnitude = U128{1} << 127;

std::optional<unsigned> digit_value(char c, unsigned radix) {
    unsigned d;
    if (c >= '0' && c <= '9') {
        d = static_cast<unsigned>(c - '0');
    } else if (radix == 16 && c >= 'a' && c <= 'f') {
        d = static_cast<unsigned>(c - 'a' + 10);
    } else if (radix == 16 && c >= 'A' && c <= 'F') {
        d = static_cast<unsigned>(c - 'A' + 10);
    } else {
        return std::nullopt;
    }
    if (d >= radix) return std::nullopt;
    return d;
}

}  // namespace

std::string to_radix(U128 value, unsigned radix) {
    if (radix < 2 || radix > 36) return {};
    if (value.is_zero()) return "0";
    std::string out;
    while (!value.is_zero()) {
        auto [quotient, remainder] = U128::divmod(value, U128{radix});
        out += alphabet[remainder.low()];
        value = quotient;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::optional<U128> parse_unsigned(std::string_view digits, unsigned radix, U128 limit) {
    if (digits.empty()) return std::nullopt;
    U128 value;
    for (char c : digits) {
        auto d = digit_value(c, radix);
        if (!d) return std::nullopt;
        // value * radix + d <= limit, checked without overflowing.
        if (U128{*d} > limit || value > U128::divmod(limit - U128{*d}, U128{radix}).first) return std::nullopt;
        value = value * U128{radix} + U128{*d};
    }
    return value;
}

std::optional<SignedValue> parse_signed(std::string_view text, unsigned radix) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    auto value = parse_unsigned(text, radix, negative ? min_magnitude : min_magnitude - U128{1});
    if (!value) return std::nullopt;
    return SignedValue{negative && !value->is_zero(), *value};
}

std::vector<std::string> candidates(std::string_view rest) {
    auto pieces = detail::split_trimmed(rest, U";\uFF1B");
    if (pieces.size() != 2) return {};
    const std::string_view typed = pieces[0];
    const std::string lowered = vtext::to_ascii_lower(typed);
    std::string_view number = lowered;

    const bool outer_minus = number.starts_with('-');
    if (outer_minus) number.remove_prefix(1);
    unsigned source = 10;
    if (number.starts_with("0x")) {
        source = 16;
    } else if (number.starts_with("0b")) {
        source = 2;
    } else if (number.starts_with("0o")) {
        source = 8;
    }
    if (source != 10) number.remove_prefix(2);
    if (number.empty()) return {};

    auto value = parse_signed(number, source);
    if (!value) return {};
    if (outer_minus && !value->magnitude.is_zero()) {
        // -(-2^127) is past the signed range: an overflow like any other.
        if (value->negative && value->magnitude == min_magnitude) return {};
        value->negative = !value->negative;
    }

    auto target = vnum::parse_int<std::uint32_t>(pieces[1], vnum::PlusSign::Allowed);
    if (!target || *target < 2 || *target > 36) return {};

    const std::string sign = value->negative ? "-" : "";
    const std::string r = sign + to_radix(value->magnitude, *target);
    std::vector<std::string> out;
    out.push_back(r);
    out.push_back(std::string(typed) + "(" + std::to_string(source) + ") = " + r + "(" + std::to_string(*target) + ")");
    switch (*target) {
        case 2: out.push_back("0b" + r); break;
        case 8: out.push_back("0o" + r); break;
        case 16: out.push_back("0x" + r); break;
        default: break;
    }
    return out;
}

}  // namespace veltrana::core::shortcut::base
