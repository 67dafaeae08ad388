#pragma once
// The bitwise calculator of the bit modes: C-like integer expressions in a
// width of 8 to 128 bits, signed or unsigned, shown in decimal, hexadecimal
// and binary. Values are bit patterns reduced to the width after every step;
// signed meanings (division, right shift, the decimal text) are read from
// the pattern, so every operation is defined for every input, the most
// negative value included: MIN / -1 is MIN, MIN % -1 is 0, -MIN is MIN.

#include "veltrana-core/shortcut/u128.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::shortcut::bitwise {

inline constexpr std::size_t max_input_bytes = 512;
// Nesting allowed (parentheses and unary operators together).
inline constexpr int max_depth = 100;

struct BitParser {
    std::u32string text;
    std::size_t pos = 0;
    std::uint32_t width = 64;
    bool is_signed = true;
    int depth = 0;

    // Whether the word operator `word` (lower case, not followed by an ASCII
    // letter) starts at `at`.
    bool keyword_at(std::size_t at, std::string_view word) const;
    // Consumes `word` when it starts at the position.
    bool keyword(std::string_view word);
    // Consumes the two-character operator `op` ("<<" or ">>").
    bool symbol(std::string_view op);
    void skip_space();
    // `v` with the bits above the width cleared.
    U128 reduce(U128 v) const;
};

// One step per precedence level, lowest first; none on any failure.
std::optional<U128> parse_or(BitParser& p);
std::optional<U128> parse_xor(BitParser& p);
std::optional<U128> parse_and(BitParser& p);
std::optional<U128> parse_shift(BitParser& p);
std::optional<U128> parse_sum(BitParser& p);
std::optional<U128> parse_product(BitParser& p);
std::optional<U128> parse_unary(BitParser& p);

// The whole expression followed by nothing but white space.
std::optional<U128> evaluate(std::string_view expression, std::uint32_t width, bool is_signed);

// Decimal, with '-' when signed and the top bit is set.
std::string decimal_text(std::uint32_t width, bool is_signed, U128 value);
// "0b" and the binary digits without leading zeros.
std::string binary_text(std::uint32_t width, U128 value);
// "0x" and the hexadecimal digits zero-padded to width / 4.
std::string hex_text(std::uint32_t width, U128 value);

// The candidate texts of a bit-mode rest; empty when it is no expression.
std::vector<std::string> candidates(std::string_view rest, std::uint32_t width, bool is_signed);

}  // namespace veltrana::core::shortcut::bitwise
