#pragma once
// The arithmetic calculator of expression shortcuts: + - * x / ^ and
// parentheses over decimal numbers, no white space anywhere, 64-bit floats.

#include <cstddef>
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

// The steps of the descent, lowest precedence first; none on failure.
std::optional<double> parse_sum(ExprParser& parser);
std::optional<double> parse_product(ExprParser& parser);
std::optional<double> parse_power(ExprParser& parser);
std::optional<double> parse_unary(ExprParser& parser);

// The value of the whole body as shown to the user ("7", "1.4142135624"),
// or none when the body is no expression or its value is not finite.
std::optional<std::string> evaluate(std::string_view body);

// A whole number below 1e15 without decimals (-0 stays "-0"); anything else
// with ten decimals, trailing zeros and point removed.
std::string format_value(double value);

}  // namespace veltrana::core::shortcut::evaluator
