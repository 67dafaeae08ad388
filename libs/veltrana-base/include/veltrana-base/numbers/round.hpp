#pragma once
// Rounding and float-to-integer conversion with the results Rust's f64::round
// and `as` casts give, which scores and pixel geometry were defined with.

#include <cmath>
#include <concepts>
#include <limits>

namespace veltrana::base::numbers {

// Half away from zero to a whole number: 0.5 → 1, -2.5 → -3, 2.4999… → 2.
inline double round_half_away(double x) { return std::round(x); }
inline float round_half_away(float x) { return std::round(x); }

// Half away from zero to `places` decimals, judged on the exact binary value
// of x, not on the decimal text it was written from: 2.675 is stored as
// 2.67499999999999982236431605997495353221893310546875 and rounds to 2.67,
// while 0.125, which is exact, rounds to 0.13. The result is the float
// nearest the rounded decimal, so it prints as that decimal. Multiplying by
// 10^places first would instead let the product's own rounding move values
// across the half.
double round_to_places(double x, unsigned places);
float round_to_places(float x, unsigned places);

// Truncates toward zero and saturates at the type's limits; NaN gives 0. As
// Rust's `x as T` from a float (a float argument converts to double exactly).
template <std::integral T>
constexpr T saturating_cast(double x) {
    using L = std::numeric_limits<T>;
    if (x != x) return 0;
    // max + 1 is a power of two, so it is exact as a double even where max is not.
    constexpr double above_max = static_cast<double>(L::max()) + 1.0;
    if (x >= above_max) return L::max();
    if constexpr (L::is_signed) {
        if (x <= static_cast<double>(L::min())) return L::min();
    } else {
        if (x <= -1.0) return 0;
    }
    return static_cast<T>(x);
}

// Half away from zero, then saturating: as Rust's `x.round() as T`.
template <std::integral T>
T round_to_int(double x) {
    return saturating_cast<T>(std::round(x));
}

}  // namespace veltrana::base::numbers
