#pragma once
// Base conversion of the base mode: "base:255;16" → ff, 255(10) = ff(16), 0xff.

#include "veltrana-core/shortcut/u128.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::shortcut::base {

// `value` in base 2 to 36 with the digits 0-9a-z, most significant first;
// an empty text for a base outside that range.
std::string to_radix(U128 value, unsigned radix);

// A signed 128-bit value kept as sign and magnitude, so that the magnitude
// of the most negative value (2^127) needs no negation that could overflow.
struct SignedValue {
    bool negative = false;  // never set for zero
    U128 magnitude;

    friend bool operator==(const SignedValue&, const SignedValue&) = default;
};

// Digits in `radix` (2 to 16, letters in either case) without sign, up to
// `limit`; none for an empty text, a bad digit or a value above the limit.
std::optional<U128> parse_unsigned(std::string_view digits, unsigned radix, U128 limit = U128::max());

// Digits in `radix` (2, 8, 10 or 16) with one optional leading '+' or '-',
// within the signed 128-bit range; letters are digits only in base 16.
std::optional<SignedValue> parse_signed(std::string_view text, unsigned radix);

// The candidate texts of a base-mode rest: number and target base separated
// by ';' or '；'; empty when the rest is not exactly those two.
std::vector<std::string> candidates(std::string_view rest);

}  // namespace veltrana::core::shortcut::base
