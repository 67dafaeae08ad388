#pragma once
// Numbers read from text with the rules of Rust's integer and float from_str,
// which the file formats and settings were written against: no white space,
// no digit separators, no hexadecimal, decimal digits only.
//
// A leading "+" is taken only when the caller allows it, since some formats
// allow it and others must reject it. "-" is a sign for signed types and
// floats only, so "-0" is not an unsigned number.

#include "veltrana-base/result.hpp"

#include <concepts>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

namespace veltrana::base::numbers {

enum class PlusSign : bool { Rejected, Allowed };

enum class ParseIntError {
    Empty,         // ""
    InvalidDigit,  // any byte that is not a digit, a sign alone ("+", "-")
    PosOverflow,   // above the type's maximum
    NegOverflow,   // below the type's minimum
};

enum class ParseFloatError {
    Empty,    // ""
    Invalid,  // anything else that is not a float
};

// Rust's wording: "cannot parse integer from empty string", "invalid digit
// found in string", "number too large to fit in target type", "number too
// small to fit in target type".
std::string_view describe(ParseIntError e);
// "cannot parse float from empty string", "invalid float literal".
std::string_view describe(ParseFloatError e);

namespace detail {
Result<std::uint64_t, ParseIntError> parse_unsigned(std::string_view text, PlusSign plus, std::uint64_t max);
Result<std::int64_t, ParseIntError> parse_signed(std::string_view text, PlusSign plus, std::int64_t min,
                                                 std::int64_t max);
}  // namespace detail

template <class T>
concept ParsableInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                          sizeof(T) <= sizeof(std::uint64_t);

// Digits are read left to right and the first fault decides the error, so
// "99999999999x" as u32 overflows before it reaches the "x".
template <ParsableInteger T>
Result<T, ParseIntError> parse_int(std::string_view text, PlusSign plus = PlusSign::Rejected) {
    using L = std::numeric_limits<T>;
    if constexpr (std::is_signed_v<T>) {
        auto r = detail::parse_signed(text, plus, L::min(), L::max());
        if (!r) return err(r.error());
        return static_cast<T>(*r);
    } else {
        auto r = detail::parse_unsigned(text, plus, L::max());
        if (!r) return err(r.error());
        return static_cast<T>(*r);
    }
}

// Accepts what Rust's f64::from_str accepts: "1", "1.", ".5", "1e5", "1E-5",
// "inf", "infinity", "nan" in any letter case, each after an optional "-"
// (or "+" when allowed); rejects "", ".", "e5", "1e", "0x10", "nan(1)".
// The result is correctly rounded to nearest, ties to even; values past the
// range become ±infinity and values too small become ±0, as in Rust.
Result<double, ParseFloatError> parse_f64(std::string_view text, PlusSign plus = PlusSign::Rejected);
Result<float, ParseFloatError> parse_f32(std::string_view text, PlusSign plus = PlusSign::Rejected);

}  // namespace veltrana::base::numbers
