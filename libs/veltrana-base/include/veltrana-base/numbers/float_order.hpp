#pragma once
// Orders and extremes of floats that stay well defined with NaN in the data,
// so that a ranking never depends on where a NaN happened to fall.

#include <bit>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace veltrana::base::numbers {

namespace detail {
template <class Int, class F>
constexpr std::strong_ordering total_cmp_bits(F a, F b) {
    constexpr int sign_shift = sizeof(Int) * 8 - 1;
    using Unsigned = std::make_unsigned_t<Int>;
    auto x = std::bit_cast<Int>(a);
    auto y = std::bit_cast<Int>(b);
    // Flipping every bit but the sign of a negative value turns the
    // sign-and-magnitude layout into two's complement order.
    x ^= static_cast<Int>(static_cast<Unsigned>(x >> sign_shift) >> 1);
    y ^= static_cast<Int>(static_cast<Unsigned>(y >> sign_shift) >> 1);
    return x <=> y;
}
}  // namespace detail

// IEEE 754 totalOrder, as Rust's f64::total_cmp:
// -NaN < -inf < ... < -0.0 < +0.0 < ... < +inf < +NaN,
// NaNs further ordered by their payload.
constexpr std::strong_ordering total_cmp(double a, double b) { return detail::total_cmp_bits<std::int64_t>(a, b); }
constexpr std::strong_ordering total_cmp(float a, float b) { return detail::total_cmp_bits<std::int32_t>(a, b); }

// Comparators for std::sort and std::stable_sort under the total order;
// TotalGreater sorts highest first (a NaN with the sign bit clear first).
struct TotalLess {
    constexpr bool operator()(double a, double b) const { return total_cmp(a, b) < 0; }
    constexpr bool operator()(float a, float b) const { return total_cmp(a, b) < 0; }
};
struct TotalGreater {
    constexpr bool operator()(double a, double b) const { return total_cmp(a, b) > 0; }
    constexpr bool operator()(float a, float b) const { return total_cmp(a, b) > 0; }
};

// The larger and the smaller of two numbers, IEEE 754 maximumNumber and
// minimumNumber: a NaN never wins, so the other argument is returned, and NaN
// comes out only when both are NaN. Rust's f64::max and min keep this rule.
// Of the two zeros, +0.0 is the larger.
template <std::floating_point F>
F max_number(F a, F b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    if (a == b) return std::signbit(a) ? b : a;
    return a > b ? a : b;
}

template <std::floating_point F>
F min_number(F a, F b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    if (a == b) return std::signbit(a) ? a : b;
    return a < b ? a : b;
}

}  // namespace veltrana::base::numbers
