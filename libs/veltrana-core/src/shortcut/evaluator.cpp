#include "veltrana-core/shortcut/evaluator.hpp"

#include "shortcut/common.hpp"
#include "veltrana-base/numbers/parse.hpp"

#include <cmath>
#include <cstdio>

namespace veltrana::core::shortcut::evaluator {

namespace vnum = ::veltrana::base::numbers;

namespace {

bool eat(ExprParser& p, char c) {
    if (p.pos < p.text.size() && p.text[p.pos] == c) {
        ++p.pos;
        return true;
    }
    return false;
}

// The longest run of digits and points; "1." and ".5" are numbers, "." and
// "1.2.3" are not. Exponents and signs are no part of a number.
std::optional<double> parse_number(ExprParser& p) {
    const std::size_t start = p.pos;
    while (p.pos < p.text.size() && ((p.text[p.pos] >= '0' && p.text[p.pos] <= '9') || p.text[p.pos] == '.')) ++p.pos;
    if (p.pos == start) return std::nullopt;
    auto value = vnum::parse_f64(p.text.substr(start, p.pos - start));
    if (!value) return std::nullopt;
    return *value;
}

}  // namespace

std::optional<double> parse_sum(ExprParser& p) {
    auto value = parse_product(p);
    if (!value) return std::nullopt;
    for (;;) {
        if (eat(p, '+')) {
            auto rhs = parse_product(p);
            if (!rhs) return std::nullopt;
            *value += *rhs;
        } else if (eat(p, '-')) {
            auto rhs = parse_product(p);
            if (!rhs) return std::nullopt;
            *value -= *rhs;
        } else {
            return value;
        }
    }
}

std::optional<double> parse_product(ExprParser& p) {
    auto value = parse_power(p);
    if (!value) return std::nullopt;
    for (;;) {
        if (eat(p, '*') || eat(p, 'x')) {
            auto rhs = parse_power(p);
            if (!rhs) return std::nullopt;
            *value *= *rhs;
        } else if (eat(p, '/')) {
            auto rhs = parse_power(p);
            // A NaN divisor is let through; the finiteness check rejects it.
            if (!rhs || *rhs == 0.0) return std::nullopt;
            *value /= *rhs;
        } else {
            return value;
        }
    }
}

std::optional<double> parse_power(ExprParser& p) {
    detail::DepthGuard guard(p.depth, max_depth);
    if (!guard.ok()) return std::nullopt;
    auto base = parse_unary(p);
    if (!base) return std::nullopt;
    if (!eat(p, '^')) return base;
    auto exponent = parse_power(p);
    if (!exponent) return std::nullopt;
    return std::pow(*base, *exponent);
}

std::optional<double> parse_unary(ExprParser& p) {
    detail::DepthGuard guard(p.depth, max_depth);
    if (!guard.ok()) return std::nullopt;
    while (eat(p, '+')) {
    }
    if (eat(p, '-')) {
        auto inner = parse_unary(p);
        if (!inner) return std::nullopt;
        return -*inner;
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
    return detail::fixed_trimmed(value, 10);
}

std::optional<std::string> evaluate(std::string_view body) {
    if (body.empty() || body.size() > max_input_bytes) return std::nullopt;
    ExprParser parser{body, 0, 0};
    auto value = parse_sum(parser);
    if (!value || parser.pos != body.size() || !std::isfinite(*value)) return std::nullopt;
    return format_value(*value);
}

}  // namespace veltrana::core::shortcut::evaluator
