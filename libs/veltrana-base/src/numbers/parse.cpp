#include "veltrana-base/numbers/parse.hpp"

#include "veltrana-base/text/case.hpp"

#include <charconv>
#include <cmath>
#include <optional>

namespace veltrana::base::numbers {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Splits off a sign. `minus` tells whether "-" is a sign here at all; when it
// is not, it stays in the digits and fails there as Rust has it.
struct Signed {
    bool negative = false;
    std::string_view rest;
};
Signed split_sign(std::string_view text, PlusSign plus, bool minus) {
    if (!text.empty() && ((text[0] == '-' && minus) || (text[0] == '+' && plus == PlusSign::Allowed)))
        return {text[0] == '-', text.substr(1)};
    return {false, text};
}

// Rust's decimal float grammar, after the sign and apart from inf and nan:
// (digits | digits "." digits? | "." digits) (("e" | "E") sign? digits)?
// Returns the rough decimal order of magnitude (the value lies near
// 10^order), which tells overflow from underflow when from_chars can only
// say "out of range"; none when the text does not fit the grammar.
std::optional<std::int64_t> decimal_order(std::string_view s) {
    std::size_t i = 0;
    std::int64_t order = 0;
    bool seen_nonzero = false;
    std::size_t digits = 0;
    for (; i < s.size() && is_digit(s[i]); ++i, ++digits) {
        if (s[i] != '0') seen_nonzero = true;
        if (seen_nonzero) ++order;
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && is_digit(s[i]); ++i, ++digits) {
            if (seen_nonzero) continue;
            if (s[i] != '0') seen_nonzero = true;
            else --order;
        }
    }
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
        if (i == s.size()) return std::nullopt;
        std::int64_t exponent = 0;
        for (; i < s.size() && is_digit(s[i]); ++i) {
            // Far beyond any float's range; saturating keeps the sum in bounds.
            if (exponent < 1'000'000'000'000) exponent = exponent * 10 + (s[i] - '0');
        }
        order += negative ? -exponent : exponent;
    }
    if (i != s.size()) return std::nullopt;
    return order;
}

template <class F>
Result<F, ParseFloatError> parse_float(std::string_view text, PlusSign plus) {
    if (text.empty()) return err(ParseFloatError::Empty);
    auto [negative, body] = split_sign(text, plus, true);
    F value;
    if (text::eq_ignore_ascii_case(body, "inf") || text::eq_ignore_ascii_case(body, "infinity")) {
        value = std::numeric_limits<F>::infinity();
    } else if (text::eq_ignore_ascii_case(body, "nan")) {
        value = std::numeric_limits<F>::quiet_NaN();
    } else {
        auto order = decimal_order(body);
        if (!order) return err(ParseFloatError::Invalid);
        auto r = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
        if (r.ec == std::errc::result_out_of_range) {
            value = *order > 0 ? std::numeric_limits<F>::infinity() : F(0);
        } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
            return err(ParseFloatError::Invalid);
        }
    }
    // Rounding is symmetric, so negating the magnitude is exact; "-nan" keeps
    // its sign bit as in Rust.
    return negative ? -value : value;
}

}  // namespace

std::string_view describe(ParseIntError e) {
    switch (e) {
        case ParseIntError::Empty: return "cannot parse integer from empty string";
        case ParseIntError::InvalidDigit: return "invalid digit found in string";
        case ParseIntError::PosOverflow: return "number too large to fit in target type";
        case ParseIntError::NegOverflow: return "number too small to fit in target type";
    }
    return "invalid integer";
}

std::string_view describe(ParseFloatError e) {
    return e == ParseFloatError::Empty ? "cannot parse float from empty string" : "invalid float literal";
}

namespace detail {

Result<std::uint64_t, ParseIntError> parse_unsigned(std::string_view text, PlusSign plus, std::uint64_t max) {
    if (text.empty()) return err(ParseIntError::Empty);
    std::string_view digits = split_sign(text, plus, false).rest;
    if (digits.empty()) return err(ParseIntError::InvalidDigit);
    std::uint64_t value = 0;
    for (char c : digits) {
        if (!is_digit(c)) return err(ParseIntError::InvalidDigit);
        auto d = static_cast<std::uint64_t>(c - '0');
        if (value > (max - d) / 10) return err(ParseIntError::PosOverflow);
        value = value * 10 + d;
    }
    return value;
}

Result<std::int64_t, ParseIntError> parse_signed(std::string_view text, PlusSign plus, std::int64_t min,
                                                 std::int64_t max) {
    if (text.empty()) return err(ParseIntError::Empty);
    auto [negative, digits] = split_sign(text, plus, true);
    if (digits.empty()) return err(ParseIntError::InvalidDigit);
    // Accumulate toward the sign's own limit so that the minimum, whose
    // magnitude has no positive counterpart, reads without overflow.
    std::int64_t value = 0;
    for (char c : digits) {
        if (!is_digit(c)) return err(ParseIntError::InvalidDigit);
        std::int64_t d = c - '0';
        if (negative) {
            if (value < (min + d) / 10) return err(ParseIntError::NegOverflow);
            value = value * 10 - d;
        } else {
            if (value > (max - d) / 10) return err(ParseIntError::PosOverflow);
            value = value * 10 + d;
        }
    }
    return value;
}

}  // namespace detail

Result<double, ParseFloatError> parse_f64(std::string_view text, PlusSign plus) {
    return parse_float<double>(text, plus);
}

Result<float, ParseFloatError> parse_f32(std::string_view text, PlusSign plus) {
    return parse_float<float>(text, plus);
}

}  // namespace veltrana::base::numbers
