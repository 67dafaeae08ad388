/*
 * Checks the total order of floating-point values, the max and min that pass over NaN, decimal
 * rounding, and the conversion to integers that clamps instead of overflowing. Most tests walk a
 * table of exact cases and compare through same(), which is stricter than == about zeros and
 * accepts matching NaNs. Rounding to decimal places is also compared with a slow reference built
 * on the full decimal expansion, using inputs from a fixed seed.
 */
#include "veltrana-base/numbers/float_order.hpp"
#include "veltrana-base/numbers/round.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace numbers = veltrana::base::numbers;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double qnan = std::numeric_limits<double>::quiet_NaN();

// Plain == would call -0.0 and 0.0 equal and a NaN different from itself. Here NaNs match when
// their signs do, whatever their payload, and other values must agree bit for bit, as a 64-bit or
// 32-bit integer depending on the size of F.
template <class F>
bool same(F a, F b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return std::bit_cast<std::conditional_t<sizeof(F) == 8, std::uint64_t, std::uint32_t>>(a) ==
           std::bit_cast<std::conditional_t<sizeof(F) == 8, std::uint64_t, std::uint32_t>>(b);
}

}  // namespace

namespace {

// Each value ranks strictly below the next, so comparing two positions tells how the values must
// compare. Negative NaN comes first, positive NaN last, and -0.0 just before 0.0.
template <class F>
std::vector<F> ascending_values() {
    using L = std::numeric_limits<F>;
    return {-L::quiet_NaN(), -L::infinity(), -L::max(), F(-1.5), -L::denorm_min(), F(-0.0),
            F(0.0), L::denorm_min(), F(1.0), L::max(), L::infinity(), L::quiet_NaN()};
}

template <class F>
void check_total_order() {
    const std::vector<F> ascending = ascending_values<F>();
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        // Each pair is tried both ways round and against itself, so antisymmetry and equality are
        // covered too.
        for (std::size_t j = 0; j < ascending.size(); ++j)
            EXPECT_EQ(numbers::total_cmp(ascending[i], ascending[j]), i <=> j) << i << " vs " << j;
    }
    // No two values tie, so there is just one sorted result and the shuffle cannot influence it.
    std::vector<F> shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    std::stable_sort(shuffled.begin(), shuffled.end(), numbers::TotalLess{});
    for (std::size_t i = 0; i < ascending.size(); ++i) EXPECT_TRUE(same(shuffled[i], ascending[i])) << i;
    std::stable_sort(shuffled.begin(), shuffled.end(), numbers::TotalGreater{});
    // Descending order is the same list read from the back: with twelve values, position 0 must
    // hold element 11.
    for (std::size_t i = 0; i < ascending.size(); ++i)
        EXPECT_TRUE(same(shuffled[i], ascending[ascending.size() - 1 - i])) << i;
}

}  // namespace

TEST(TotalOrder, RanksEveryKindOfValue) {
    check_total_order<double>();
    check_total_order<float>();
    // Also proves that the comparison can be used in constant expressions.
    static_assert(numbers::total_cmp(-0.0, 0.0) < 0);
    static_assert(numbers::total_cmp(-0.0f, 0.0f) < 0);
}

TEST(TotalOrder, MaxAndMinNeverPickNaN) {
    struct Case {
        double a, b, max, min;
    };
    // NaN comes out only when both inputs are NaN; even -inf wins over it. Zeros are ranked by
    // sign, whichever argument comes first.
    const Case cases[] = {
        {1.0, 2.0, 2.0, 1.0},
        {2.0, 1.0, 2.0, 1.0},
        {1.0, qnan, 1.0, 1.0},
        {qnan, 1.0, 1.0, 1.0},
        {qnan, -inf, -inf, -inf},
        {qnan, qnan, qnan, qnan},
        {-0.0, 0.0, 0.0, -0.0},
        {0.0, -0.0, 0.0, -0.0},
        {-inf, inf, inf, -inf},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(same(numbers::max_number(c.a, c.b), c.max)) << c.a << ", " << c.b;
        EXPECT_TRUE(same(numbers::min_number(c.a, c.b), c.min)) << c.a << ", " << c.b;
        // The values in the table convert to float exactly, so the same expectations hold there.
        auto fa = static_cast<float>(c.a), fb = static_cast<float>(c.b);
        EXPECT_TRUE(same(numbers::max_number(fa, fb), static_cast<float>(c.max))) << c.a << ", " << c.b;
        EXPECT_TRUE(same(numbers::min_number(fa, fb), static_cast<float>(c.min))) << c.a << ", " << c.b;
    }
}

TEST(Round, HalfAwayFromZero) {
    struct Case {
        double in, out;
    };
    // 0.49999999999999994 is the largest double below one half, and adding 0.5 to it gives 1.0, so
    // floor(x + 0.5) would fail here. 4503599627370497 is 2^52 + 1, where adding 0.5 would also
    // move the value to the next even integer. Zero results keep the sign of the input.
    const Case cases[] = {
        {0.5, 1.0}, {-0.5, -1.0}, {1.5, 2.0}, {2.5, 3.0}, {-2.5, -3.0}, {2.4, 2.0},
        {0.49999999999999994, 0.0}, {4503599627370497.0, 4503599627370497.0}, {-0.0, -0.0}, {-0.4, -0.0},
        {inf, inf}, {qnan, qnan},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(same(numbers::round_half_away(c.in), c.out)) << c.in;
        auto f = static_cast<float>(c.in);
        // Only values that survive the narrowing are tried as float: 0.49999999999999994 would
        // become 0.5 and round to 1. NaN never equals itself, so it is let in by name.
        if (static_cast<double>(f) == c.in || std::isnan(c.in)) {
            EXPECT_TRUE(same(numbers::round_half_away(f), static_cast<float>(c.out))) << c.in;
        }
    }
}

TEST(Round, ToPlacesJudgesTheExactValue) {
    struct Case {
        double in;
        unsigned places;
        double out;
    };
    // The binary value that is really stored decides, and only exact ties such as 0.125 go away
    // from zero. Scaling by a power of ten cannot serve every row: 10^400 is beyond a double, yet
    // 0.1 must come back unchanged.
    const Case cases[] = {
        {2.675, 2, 2.67},    // stored as 2.67499999999999982236431605997495353221893310546875
        {0.125, 2, 0.13},    // exact, a true tie
        {-0.125, 2, -0.13},
        {0.375, 2, 0.38},
        {1.25, 1, 1.3},
        {2.5, 0, 3.0},
        {99.5, 0, 100.0},
        {1.005, 2, 1.0},     // 1.00499999999999989...
        {0.015, 2, 0.01},    // 0.01499999999999999944...; 0.015 * 100 is 1.5 in doubles
        {0.45, 1, 0.5},      // 0.45000000000000001110...
        {0.15, 1, 0.1},      // 0.14999999999999999444...
        {9.995, 2, 9.99},
        {9.9951, 2, 10.0},
        {0.9999, 3, 1.0},
        {1234.5678, 2, 1234.57},
        {-0.001, 2, -0.0},
        {1e300, 2, 1e300},
        {4503599627370497.0, 1, 4503599627370497.0},
        {5e-324, 2, 0.0},
        {5e-324, 2000, 5e-324},
        {0.1, 400, 0.1},
        {inf, 2, inf},
        {-inf, 2, -inf},
        {qnan, 2, qnan},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(same(numbers::round_to_places(c.in, c.places), c.out))
            << c.in << " to " << c.places << " gave " << numbers::round_to_places(c.in, c.places);
    }
    // A float is judged by its own stored value, which here lies just below the tie.
    EXPECT_EQ(numbers::round_to_places(2.675f, 2), 2.67f);  // 2.6749999523162841796875
    EXPECT_EQ(numbers::round_to_places(0.125f, 2), 0.13f);
    EXPECT_EQ(numbers::round_to_places(-1.5f, 0), -2.0f);
    EXPECT_EQ(numbers::round_to_places(3.14159f, 3), 3.142f);
}

namespace {

// Rounds from the complete decimal expansion, digit by digit: slow, but
// with nothing to get subtly wrong.
double round_by_expansion(double x, unsigned places) {
    // Room for the longest case: a sign, 309 integer digits, the point and 1100 decimals.
    std::string s(2000, '\0');
    // No double needs more than 1074 decimals, so 1100 give the exact value and to_chars does no
    // rounding of its own.
    auto end = std::to_chars(s.data(), s.data() + s.size(), x, std::chars_format::fixed, 1100).ptr;
    s.resize(static_cast<std::size_t>(end - s.data()));
    std::size_t point = s.find('.');
    // As the digits are exact, the first dropped one settles it: 5 or more means at least half,
    // and ties go away from zero.
    bool up = s[point + places + 1] >= '5';
    s.resize(point + places + 1);
    if (up) {
        std::size_t first = s[0] == '-' ? 1 : 0;
        std::size_t i = s.size();
        // Carries leftwards through the nines. For 99.5 to 0 places the kept text is "99."; the
        // point is skipped, both nines become 0 and a 1 goes in front, giving "100.". The carry
        // stops before a minus sign.
        while (i-- > first) {
            if (s[i] == '.') continue;
            if (s[i] != '9') {
                ++s[i];
                break;
            }
            s[i] = '0';
            if (i == first) s.insert(first, 1, '1');
        }
    }
    double out = 0;
    // Reading "-0.00" gives -0.0, so the sign of a value rounded to zero is kept.
    std::from_chars(s.data(), s.data() + s.size(), out);
    return out;
}

}  // namespace

TEST(Round, ToPlacesAgreesWithFullExpansion) {
    std::mt19937_64 rng(5);
    // Every third round uses random bits shifted right by two, which clears the sign and the top
    // exponent bit and keeps the size below 2. The others divide a whole number from -1000000 to
    // 1000000 by 8000, which hits real ties: 1000 / 8000 is 0.125, a tie at two places.
    for (int round = 0; round < 3000; ++round) {
        unsigned places = static_cast<unsigned>(rng() % 7);
        // Many short decimals and ties, some arbitrary doubles.
        double x = round % 3 == 0 ? std::bit_cast<double>(rng() >> 2) * (rng() % 2 ? 1 : -1)
                                  : static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) / 8000;
        if (!std::isfinite(x) || std::abs(x) > 1e15) continue;
        EXPECT_TRUE(same(numbers::round_to_places(x, places), round_by_expansion(x, places)))
            << std::hexfloat << x << " to " << places;
    }
}

// Fractions are cut towards zero, values out of range stop at the nearest limit, and NaN gives 0.
TEST(SaturatingCast, AsRustAsCasts) {
    EXPECT_EQ(numbers::saturating_cast<std::int32_t>(1e10), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(numbers::saturating_cast<std::int32_t>(-1e10), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(numbers::saturating_cast<std::int32_t>(qnan), 0);
    EXPECT_EQ(numbers::saturating_cast<std::int32_t>(inf), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(numbers::saturating_cast<std::int32_t>(-inf), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(numbers::saturating_cast<std::int32_t>(2.9), 2);
    EXPECT_EQ(numbers::saturating_cast<std::int32_t>(-2.9), -2);
    // The cut comes before the range matters: this is above the maximum as a double but fits once
    // the fraction is gone.
    EXPECT_EQ(numbers::saturating_cast<std::int32_t>(2147483647.9), 2147483647);
    EXPECT_EQ(numbers::saturating_cast<std::int32_t>(-2147483648.9), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(numbers::saturating_cast<std::uint8_t>(-1.0), 0);
    EXPECT_EQ(numbers::saturating_cast<std::uint8_t>(-0.9), 0);
    EXPECT_EQ(numbers::saturating_cast<std::uint8_t>(255.9), 255);
    EXPECT_EQ(numbers::saturating_cast<std::uint8_t>(300.0), 255);
    EXPECT_EQ(numbers::saturating_cast<std::int8_t>(-128.5), -128);
    // This is 2^64, one more than the maximum. The next line has the largest double below it, 2^64
    // - 2048, which must pass through unchanged.
    EXPECT_EQ(numbers::saturating_cast<std::uint64_t>(18446744073709551616.0), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(numbers::saturating_cast<std::uint64_t>(18446744073709549568.0), 18446744073709549568u);
    // The maximum, 2^63 - 1, has no exact double and becomes 2^63 when converted. A range check
    // against that converted limit must therefore treat equality as too large.
    EXPECT_EQ(numbers::saturating_cast<std::int64_t>(9223372036854775808.0), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(numbers::saturating_cast<std::int64_t>(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(numbers::saturating_cast<std::int64_t>(9223372036854774784.0), 9223372036854774784);
    EXPECT_EQ(numbers::saturating_cast<std::uint32_t>(3.9f), 3u);
    static_assert(numbers::saturating_cast<int>(2.5) == 2);

    // round_to_int first rounds half away from zero and then clamps in the same way: 2.5 gives 3
    // where the plain cast gives 2, and 40000 stops at 32767 for 16 bits.
    EXPECT_EQ(numbers::round_to_int<std::int64_t>(2.5), 3);
    EXPECT_EQ(numbers::round_to_int<std::int32_t>(-2.5), -3);
    EXPECT_EQ(numbers::round_to_int<std::uint32_t>(qnan), 0u);
    EXPECT_EQ(numbers::round_to_int<std::uint32_t>(-0.4), 0u);
    EXPECT_EQ(numbers::round_to_int<std::int16_t>(40000.0), 32767);
    EXPECT_EQ(numbers::round_to_int<std::int32_t>(2.5f), 3);
}
