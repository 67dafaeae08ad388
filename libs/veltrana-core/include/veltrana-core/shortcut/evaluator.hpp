#pragma once
// The arithmetic calculator of expression shortcuts: + - * x / ^ and
// parentheses over decimal numbers, no white space anywhere, 64-bit floats.
// Whole numbers are also carried exactly as long as every step keeps them
// whole, so that numbers past the 53 bits of a float still come out right;
// a float result whose digits went astray is no result.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::core::shortcut::evaluator {

// Longer bodies are not expressions anyone types; refusing them bounds the
// work per key press.
inline constexpr std::size_t max_input_bytes = 512;
// Nesting allowed (parentheses, signs and powers together).
inline constexpr int max_depth = 100;

// The parse state shared by the steps; they move `pos` forward.
struct ExprParser {
    std::string_view text;
    std::size_t pos = 0;
    int depth = 0;
};

// One value of the descent.
struct Value {
    // What the float arithmetic gives.
    double real = 0.0;
    // The same value as an exact whole number, while every operand and step
    // was whole (a quotient only when it divides evenly).
    std::optional<std::int64_t> whole;
    // `real` differs from the true value in digits a user would read: a
    // float past 2^53 that stands for no exact whole number.
    bool inexact = false;
};

// The steps of the descent, lowest precedence first; none on failure.
std::optional<Value> parse_sum(ExprParser& parser);
std::optional<Value> parse_product(ExprParser& parser);
std::optional<Value> parse_power(ExprParser& parser);
std::optional<Value> parse_unary(ExprParser& parser);

// The value of the whole body as shown to the user ("7", "1.4142135624"),
// or none when the body is no expression, its value is not finite, or its
// float value lost digits and no exact whole number stands in for it.
std::optional<std::string> evaluate(std::string_view body);

// A whole number below 1e15 without decimals (-0 stays "-0"); anything else
// with ten decimals, trailing zeros and point removed.
std::string format_value(double value);

}  // namespace veltrana::core::shortcut::evaluator
