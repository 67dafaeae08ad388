/*
 * Computes a typed arithmetic expression by recursive descent and returns its value as text. Sums
 * call products, products call powers, powers call signed operands, and a parenthesis leads back
 * to sums, all moving one shared ExprParser forward. Each Value carries a double and, as long as
 * it is known, the exact 64-bit whole number, with a flag for a double that may have lost digits.
 * The final text comes from whichever of the two is exact, and there is none when neither is.
 */
#include "veltrana-core/shortcut/evaluator.hpp"

#include "shortcut/common.hpp"
#include "veltrana-base/numbers/parse.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

namespace veltrana::core::shortcut::evaluator {

namespace vnum = ::veltrana::base::numbers;

namespace {

// Floats below this magnitude hold every whole number exactly.
constexpr double exact_float_limit = 9007199254740992.0;  // 2^53

// Moves on only after a match, so a caller can try one operator after another at the same place.
bool eat(ExprParser& p, char c) {
    if (p.pos < p.text.size() && p.text[p.pos] == c) {
        ++p.pos;
        return true;
    }
    return false;
}

using Whole = std::optional<std::int64_t>;
constexpr std::int64_t whole_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t whole_min = std::numeric_limits<std::int64_t>::min();

// The float is exactly the whole number.
bool holds(double real, std::int64_t whole) {
    // The range is tested first because converting a double of 2^63 or more to int64 is undefined;
    // NaN fails the test too.
    return std::fabs(real) < 9223372036854775808.0 && static_cast<std::int64_t>(real) == whole;
}

// A result of `real` and, when it is known, the exact whole number; without
// one, a float past 2^53 or built on a wrong operand has lost digits.
Value result(double real, Whole whole, const Value& a, const Value* b = nullptr) {
    Value v;
    v.real = real;
    v.whole = whole;
    if (whole) {
        v.inexact = !holds(real, *whole);
    } else {
        // The negated '<' makes NaN count as inexact.
        v.inexact = a.inexact || (b != nullptr && b->inexact) || !(std::fabs(real) < exact_float_limit);
    }
    return v;
}

// Sums, differences and products that fit; none past 64 bits.
Whole add(std::int64_t a, std::int64_t b) {
    // Shifts the limit by b instead of adding first, because signed overflow is undefined.
    if ((b > 0 && a > whole_max - b) || (b < 0 && a < whole_min - b)) return std::nullopt;
    return a + b;
}
Whole subtract(std::int64_t a, std::int64_t b) {
    if ((b < 0 && a > whole_max + b) || (b > 0 && a < whole_min + b)) return std::nullopt;
    return a - b;
}
Whole multiply(std::int64_t a, std::int64_t b) {
    if (a == 0 || b == 0) return 0;
    const bool overflows = a > 0 ? (b > 0 ? a > whole_max / b : b < whole_min / a)
                                 : (b > 0 ? a < whole_min / b : b < whole_max / a);
    if (overflows) return std::nullopt;
    return a * b;
}
Whole power(std::int64_t base, std::int64_t exponent) {
    // Powers of 0, 1 and -1 never overflow, so the loop below would run through the whole
    // exponent, however large. The exponent must not be negative; parse_power sees to that.
    if (base == 0) return exponent == 0 ? 1 : 0;
    if (base == 1) return 1;
    if (base == -1) return exponent % 2 == 0 ? 1 : -1;
    // Any other base overflows within 63 steps.
    Whole out = 1;
    for (std::int64_t i = 0; i < exponent && out; ++i) out = multiply(*out, base);
    return out;
}

// Applies `op` when both operands are exact.
template <class Op>
Whole both_whole(const Value& a, const Value& b, Op op) {
    if (!a.whole || !b.whole) return std::nullopt;
    return op(*a.whole, *b.whole);
}

// The longest run of digits and points; "1." and ".5" are numbers, "." and
// "1.2.3" are not. Exponents and signs are no part of a number.
std::optional<Value> parse_number(ExprParser& p) {
    const std::size_t start = p.pos;
    while (p.pos < p.text.size() && ((p.text[p.pos] >= '0' && p.text[p.pos] <= '9') || p.text[p.pos] == '.')) ++p.pos;
    if (p.pos == start) return std::nullopt;
    const std::string_view digits = p.text.substr(start, p.pos - start);
    auto real = vnum::parse_f64(digits);
    if (!real) return std::nullopt;
    Value v;
    v.real = *real;
    // A number typed with a point never gets a whole, so 2.0 goes on as a float alone.
    if (digits.find('.') != std::string_view::npos) {
        v.inexact = !(std::fabs(v.real) < exact_float_limit);
        return v;
    }
    Whole whole = 0;
    for (char d : digits) {
        if (whole) whole = multiply(*whole, 10);
        if (whole) whole = add(*whole, d - '0');
    }
    if (whole) {
        v.whole = whole;
        // 9007199254740993 reads as the float 9007199254740992, so it is marked inexact while its
        // whole keeps the last digit.
        v.inexact = !holds(v.real, *whole);
        return v;
    }
    // Past 64 bits the float still reads exactly when its digits are the typed ones.
    const std::string_view significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", v.real);
    // 18446744073709551616 (2^64) prints back the same and is exact; 18446744073709551617 prints
    // as the former and is not.
    v.inexact = significant != buffer;
    return v;
}

}  // namespace

std::optional<Value> parse_sum(ExprParser& p) {
    auto value = parse_product(p);
    if (!value) return std::nullopt;
    // The loop groups from the left: 8-3-2 is 5-2, so 3. A character that is neither sign, such as
    // ')', stays unread for the caller.
    for (;;) {
        const bool plus = eat(p, '+');
        if (!plus && !eat(p, '-')) return value;
        auto rhs = parse_product(p);
        if (!rhs) return std::nullopt;
        const Whole whole = both_whole(*value, *rhs, plus ? add : subtract);
        value = result(plus ? value->real + rhs->real : value->real - rhs->real, whole, *value, &*rhs);
    }
}

std::optional<Value> parse_product(ExprParser& p) {
    auto value = parse_power(p);
    if (!value) return std::nullopt;
    for (;;) {
        if (eat(p, '*') || eat(p, 'x')) {
            auto rhs = parse_power(p);
            if (!rhs) return std::nullopt;
            const Whole whole = both_whole(*value, *rhs, multiply);
            value = result(value->real * rhs->real, whole, *value, &*rhs);
        } else if (eat(p, '/')) {
            auto rhs = parse_power(p);
            // A NaN divisor is let through; the finiteness check rejects it.
            if (!rhs || rhs->real == 0.0) return std::nullopt;
            const Whole whole = both_whole(*value, *rhs, [](std::int64_t a, std::int64_t b) -> Whole {
                // 7/2 leaves a remainder, so it goes on as the float 3.5 alone. The first two
                // tests must precede %, which is undefined for those operands.
                if (b == 0 || (a == whole_min && b == -1) || a % b != 0) return std::nullopt;
                return a / b;
            });
            value = result(value->real / rhs->real, whole, *value, &*rhs);
        } else {
            return value;
        }
    }
}

std::optional<Value> parse_power(ExprParser& p) {
    detail::DepthGuard guard(p.depth, max_depth);
    if (!guard.ok()) return std::nullopt;
    auto base = parse_unary(p);
    if (!base) return std::nullopt;
    if (!eat(p, '^')) return base;
    // The recursion groups from the right: 2^3^2 is 2^9, so 512. The base came from parse_unary,
    // so a sign binds tighter than '^' and -2^2 is 4.
    auto exponent = parse_power(p);
    if (!exponent) return std::nullopt;
    const Whole whole = both_whole(*base, *exponent, [](std::int64_t b, std::int64_t e) -> Whole {
        return e < 0 ? std::nullopt : power(b, e);
    });
    return result(std::pow(base->real, exponent->real), whole, *base, &*exponent);
}

std::optional<Value> parse_unary(ExprParser& p) {
    // The counter is shared with parse_power, so each nested parenthesis costs two levels; the
    // guard gives a level back on every return.
    detail::DepthGuard guard(p.depth, max_depth);
    if (!guard.ok()) return std::nullopt;
    // A loop instead of recursion, so a run of '+' costs no depth, while each '-' takes a level.
    while (eat(p, '+')) {
    }
    if (eat(p, '-')) {
        auto inner = parse_unary(p);
        if (!inner) return std::nullopt;
        const Whole whole = inner->whole ? subtract(0, *inner->whole) : std::nullopt;
        return result(-inner->real, whole, *inner);
    }
    if (eat(p, '(')) {
        auto inner = parse_sum(p);
        if (!inner || !eat(p, ')')) return std::nullopt;
        return inner;
    }
    return parse_number(p);
}

std::string format_value(double value) {
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        return buffer;
    }
    // Ten decimals at most: 2/3 becomes 0.6666666667, and 0.1+0.2 becomes 0.3 once its zeros are
    // trimmed.
    return detail::fixed_trimmed(value, 10);
}

std::optional<std::string> evaluate(std::string_view body) {
    if (body.empty() || body.size() > max_input_bytes) return std::nullopt;
    ExprParser parser{body, 0, 0};
    auto value = parse_sum(parser);
    // Unread text fails the whole expression, as the ')' in "1+2)" does.
    if (!value || parser.pos != body.size()) return std::nullopt;
    // 9007199254740992+1 is printed from the whole, since its float has lost the 1.
    if (value->whole) return value->inexact ? std::to_string(*value->whole) : format_value(value->real);
    if (!std::isfinite(value->real) || value->inexact) return std::nullopt;
    return format_value(value->real);
}

}  // namespace veltrana::core::shortcut::evaluator
