/*
 * Checks the shortest decimal text of doubles and floats, first against tables of exact strings
 * and then by reading random values back. The tables fix where plain notation gives way to an
 * exponent, which differs between the two types. The random test compares bits, so it also covers
 * values that no table lists.
 */
#include "veltrana-base/numbers/float_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <limits>

namespace numbers = veltrana::base::numbers;

namespace {

// Templated on the value type so that a float stays a float: widened to double, 0.1f would need
// many more digits than 0.1.
template <class F>
struct Case {
    F value;
    const char* text;
};

template <class F, std::size_t N>
void expect_texts(const Case<F> (&cases)[N]) {
    for (const auto& c : cases) EXPECT_EQ(numbers::format_shortest(c.value), c.text) << c.text;
}

}  // namespace

TEST(FormatShortest, F64InRyuLayout) {
    using L = std::numeric_limits<double>;
    // Plain notation covers 1e-5 and 1e15; 1e-6 and 1e16 already take an exponent. The sum 0.1 +
    // 0.2 needs 17 digits because it is not the double nearest to 0.3.
    const Case<double> cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {-1.0, "-1.0"},
        {100.0, "100.0"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {12.34, "12.34"},
        {-123456.789, "-123456.789"},
        {1e15, "1000000000000000.0"},
        {9007199254740992.0, "9007199254740992.0"},
        {1234567890123456.8, "1234567890123456.8"},
        {1e16, "1e16"},
        {1.5e16, "1.5e16"},
        {12345678901234567.0, "1.2345678901234568e16"},
        {1e30, "1e30"},
        {1.234e33, "1.234e33"},
        {0.001234, "0.001234"},
        {1.234e-5, "0.00001234"},
        {1e-5, "0.00001"},
        {1e-6, "1e-6"},
        {1.5e-6, "1.5e-6"},
        {1e-7, "1e-7"},
        {1.5e-10, "1.5e-10"},
        {L::max(), "1.7976931348623157e308"},
        {L::lowest(), "-1.7976931348623157e308"},
        {L::min(), "2.2250738585072014e-308"},
        {L::denorm_min(), "5e-324"},
        {L::quiet_NaN(), "NaN"},
        {L::infinity(), "inf"},
        {-L::infinity(), "-inf"},
    };
    expect_texts(cases);
}

TEST(FormatShortest, F32DigitsOfTheFloatType) {
    using L = std::numeric_limits<float>;
    // Here the exponent starts at 1e13, not 1e16. 16777217 is 2^24 + 1, which a float cannot hold,
    // so it rounds to 16777216 before it is formatted.
    const Case<float> cases[] = {
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {0.1f, "0.1"},
        {0.3f, "0.3"},
        {1.0f, "1.0"},
        {123456.789f, "123456.79"},
        {16777216.0f, "16777216.0"},
        {16777217.0f, "16777216.0"},
        {1e12f, "1000000000000.0"},
        {1e13f, "1e13"},
        {1.5e13f, "1.5e13"},
        {1e-5f, "0.00001"},
        {1e-6f, "1e-6"},
        {L::max(), "3.4028235e38"},
        {L::min(), "1.1754944e-38"},
        {L::denorm_min(), "1e-45"},
        {-L::infinity(), "-inf"},
    };
    expect_texts(cases);
}

TEST(FormatShortest, ReadsBackToTheSameValue) {
    // Ryu's digits are the shortest that round-trip; the layout must not lose
    // any. Random bit patterns reach every exponent, denormals included.
    std::mt19937_64 random(7);
    char buf[numbers::max_shortest_length];
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t bits = random();
        auto d = std::bit_cast<double>(bits);
        // The low half of the same draw serves as the float's bits.
        auto f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        // Infinities and NaNs are left out: many NaN patterns share one text, so their bits could
        // not come back.
        if (std::isfinite(d)) {
            // Built from the returned length, so the buffer needs no terminator; the string
            // supplies the one strtod relies on.
            std::string text(buf, numbers::format_shortest(buf, d));
            // Bits are compared instead of values because -0.0 == 0.0 would hide a lost sign.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)), bits) << text;
        }
        if (std::isfinite(f)) {
            std::string text(buf, numbers::format_shortest(buf, f));
            ASSERT_EQ(std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr)), std::bit_cast<std::uint32_t>(f))
                << text;
        }
    }
}
