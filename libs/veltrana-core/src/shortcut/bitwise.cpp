#include "veltrana-core/shortcut/bitwise.hpp"

#include "shortcut/common.hpp"
#include "veltrana-base/text/properties.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/shortcut/base.hpp"
#include "veltrana-core/shortcut/numeral.hpp"

namespace veltrana::core::shortcut::bitwise {

namespace vtext = ::veltrana::base::text;

namespace {

constexpr std::string_view word_operators[] = {"and", "or", "xor", "not", "shl", "shr"};

bool eat(BitParser& p, char32_t c) {
    p.skip_space();
    if (p.pos < p.text.size() && p.text[p.pos] == c) {
        ++p.pos;
        return true;
    }
    return false;
}

bool top_bit(const BitParser& p, U128 v) { return v.bit(p.width - 1); }

// Signed division of two patterns of the width, through their magnitudes:
// the magnitude of MIN is 2^(width-1), which fits, and reducing the quotient
// 2^(width-1) of MIN / -1 gives MIN back instead of a trap.
U128 divide(const BitParser& p, U128 a, U128 b, bool remainder) {
    if (!p.is_signed) {
        auto [q, r] = U128::divmod(a, b);
        return remainder ? r : q;
    }
    const bool a_negative = top_bit(p, a), b_negative = top_bit(p, b);
    const U128 a_magnitude = a_negative ? p.reduce(-a) : a;
    const U128 b_magnitude = b_negative ? p.reduce(-b) : b;
    auto [q, r] = U128::divmod(a_magnitude, b_magnitude);
    if (remainder) return p.reduce(a_negative ? -r : r);
    return p.reduce(a_negative != b_negative ? -q : q);
}

std::optional<U128> parse_number(BitParser& p) {
    p.skip_space();
    const std::size_t start = p.pos;
    std::size_t end = start;
    auto in_run = [](char32_t c) { return detail::is_ascii_letter(c) || detail::is_ascii_digit(c) || c == U'_'; };
    while (end < p.text.size() && in_run(p.text[end])) {
        if (end > start) {
            bool operator_starts = false;
            for (auto word : word_operators) operator_starts = operator_starts || p.keyword_at(end, word);
            if (operator_starts) break;
        }
        ++end;
    }
    if (end == start) return std::nullopt;
    std::string digits;
    for (std::size_t i = start; i < end; ++i) {
        if (p.text[i] != U'_') digits += static_cast<char>(p.text[i]);
    }
    p.pos = end;

    unsigned radix = 10;
    if (digits.size() >= 2 && digits[0] == '0') {
        switch (digits[1]) {
            case 'x': case 'X': radix = 16; break;
            case 'b': case 'B': radix = 2; break;
            case 'o': case 'O': radix = 8; break;
            default: break;
        }
    }
    std::string_view body = digits;
    if (radix != 10) body.remove_prefix(2);
    auto value = base::parse_unsigned(body, radix);
    if (!value) return std::nullopt;
    return p.reduce(*value);
}

std::optional<U128> parse_primary(BitParser& p) {
    if (eat(p, U'(')) {
        auto inner = parse_or(p);
        if (!inner || !eat(p, U')')) return std::nullopt;
        return inner;
    }
    return parse_number(p);
}

}  // namespace

bool BitParser::keyword_at(std::size_t at, std::string_view word) const {
    if (at + word.size() > text.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (text[at + i] != static_cast<char32_t>(word[i])) return false;
    }
    const std::size_t after = at + word.size();
    return after >= text.size() || !detail::is_ascii_letter(text[after]);
}

bool BitParser::keyword(std::string_view word) {
    skip_space();
    if (!keyword_at(pos, word)) return false;
    pos += word.size();
    return true;
}

bool BitParser::symbol(std::string_view op) {
    skip_space();
    if (pos + 2 > text.size() || text[pos] != static_cast<char32_t>(op[0]) ||
        text[pos + 1] != static_cast<char32_t>(op[1]))
        return false;
    pos += 2;
    return true;
}

void BitParser::skip_space() {
    while (pos < text.size() && vtext::is_white_space(text[pos])) ++pos;
}

U128 BitParser::reduce(U128 v) const { return v & low_mask(width); }

std::optional<U128> parse_or(BitParser& p) {
    detail::DepthGuard guard(p.depth, max_depth);
    if (!guard.ok()) return std::nullopt;
    auto value = parse_xor(p);
    while (value && (eat(p, U'|') || p.keyword("or"))) {
        auto rhs = parse_xor(p);
        if (!rhs) return std::nullopt;
        *value = *value | *rhs;
    }
    return value;
}

std::optional<U128> parse_xor(BitParser& p) {
    auto value = parse_and(p);
    while (value && (eat(p, U'^') || p.keyword("xor"))) {
        auto rhs = parse_and(p);
        if (!rhs) return std::nullopt;
        *value = *value ^ *rhs;
    }
    return value;
}

std::optional<U128> parse_and(BitParser& p) {
    auto value = parse_shift(p);
    while (value && (eat(p, U'&') || p.keyword("and"))) {
        auto rhs = parse_shift(p);
        if (!rhs) return std::nullopt;
        *value = *value & *rhs;
    }
    return value;
}

std::optional<U128> parse_shift(BitParser& p) {
    auto value = parse_sum(p);
    while (value) {
        bool left;
        if (p.symbol("<<") || p.keyword("shl")) {
            left = true;
        } else if (p.symbol(">>") || p.keyword("shr")) {
            left = false;
        } else {
            break;
        }
        auto amount = parse_sum(p);
        if (!amount || *amount >= U128{p.width}) return std::nullopt;
        const auto n = static_cast<unsigned>(amount->low());
        if (left) {
            *value = p.reduce(*value << n);
        } else if (p.is_signed && top_bit(p, *value)) {
            const U128 mask = p.reduce(U128::max());
            *value = (*value >> n) | (mask & ~(mask >> n));
        } else {
            *value = *value >> n;
        }
    }
    return value;
}

std::optional<U128> parse_sum(BitParser& p) {
    auto value = parse_product(p);
    while (value) {
        bool add;
        if (eat(p, U'+')) {
            add = true;
        } else if (eat(p, U'-')) {
            add = false;
        } else {
            break;
        }
        auto rhs = parse_product(p);
        if (!rhs) return std::nullopt;
        *value = p.reduce(add ? *value + *rhs : *value - *rhs);
    }
    return value;
}

std::optional<U128> parse_product(BitParser& p) {
    auto value = parse_unary(p);
    while (value) {
        char32_t op;
        if (eat(p, U'*')) {
            op = U'*';
        } else if (eat(p, U'/')) {
            op = U'/';
        } else if (eat(p, U'%')) {
            op = U'%';
        } else {
            break;
        }
        auto rhs = parse_unary(p);
        if (!rhs) return std::nullopt;
        if (op == U'*') {
            *value = p.reduce(*value * *rhs);
        } else {
            if (rhs->is_zero()) return std::nullopt;
            *value = divide(p, *value, *rhs, op == U'%');
        }
    }
    return value;
}

std::optional<U128> parse_unary(BitParser& p) {
    detail::DepthGuard guard(p.depth, max_depth);
    if (!guard.ok()) return std::nullopt;
    while (eat(p, U'+')) {
    }
    if (eat(p, U'~') || p.keyword("not")) {
        auto inner = parse_unary(p);
        if (!inner) return std::nullopt;
        return p.reduce(~*inner);
    }
    if (eat(p, U'-')) {
        auto inner = parse_unary(p);
        if (!inner) return std::nullopt;
        return p.reduce(-*inner);
    }
    return parse_primary(p);
}

std::optional<U128> evaluate(std::string_view expression, std::uint32_t width, bool is_signed) {
    if (expression.size() > max_input_bytes) return std::nullopt;
    if (width == 0 || width > 128) return std::nullopt;
    BitParser parser;
    for (char32_t c : vtext::scalars(expression)) parser.text.push_back(c);
    parser.width = width;
    parser.is_signed = is_signed;
    auto value = parse_or(parser);
    parser.skip_space();
    if (!value || parser.pos != parser.text.size()) return std::nullopt;
    return value;
}

std::string decimal_text(std::uint32_t width, bool is_signed, U128 value) {
    const U128 mask = low_mask(width);
    value = value & mask;
    if (is_signed && width > 0 && value.bit(width - 1)) return "-" + base::to_radix((-value) & mask, 10);
    return base::to_radix(value, 10);
}

std::string binary_text(std::uint32_t width, U128 value) {
    return "0b" + base::to_radix(value & low_mask(width), 2);
}

std::string hex_text(std::uint32_t width, U128 value) {
    std::string digits = base::to_radix(value & low_mask(width), 16);
    const std::size_t padded = width / 4;
    if (digits.size() < padded) digits.insert(0, padded - digits.size(), '0');
    return "0x" + digits;
}

std::vector<std::string> candidates(std::string_view rest, std::uint32_t width, bool is_signed) {
    auto value = evaluate(rest, width, is_signed);
    if (!value) return {};
    std::string d = decimal_text(width, is_signed, *value);
    std::vector<std::string> out;
    out.push_back(d);
    // An argument that already states an equation gets no second one.
    if (rest.find('=') == std::string_view::npos && vtext::trim(rest) != d) out.push_back(std::string(rest) + "=" + d);
    out.push_back(hex_text(width, *value));
    out.push_back(binary_text(width, *value));
    if (!d.starts_with('-')) {
        out.push_back(numeral::integer_to_chinese(numeral::lower_table, d));
        out.push_back(numeral::integer_to_chinese(numeral::upper_table, d));
    }
    return out;
}

}  // namespace veltrana::core::shortcut::bitwise
