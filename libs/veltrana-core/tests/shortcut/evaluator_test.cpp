#include "veltrana-core/shortcut/evaluator.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veltrana::core::shortcut::evaluator {
namespace {

std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(Evaluator, ValuesAndFailures) {
    struct Case {
        std::string body;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"1+2*3", "7"},
        {"(1+2)x3", "9"},
        {"2^0.5", "1.4142135624"},
        {"2^3^2", "512"},
        {"-2^2", "4"},
        {"2^-1", "0.5"},
        {"--5", "5"},
        {"++5", "5"},
        {"10-2-3", "5"},
        {"0.1+0.2", "0.3"},
        {"1/3", "0.3333333333"},
        {"2/3", "0.6666666667"},
        {"5/2", "2.5"},
        {"1.", "1"},
        {".5", "0.5"},
        {"-0", "-0"},
        {"100000000000000000000", "100000000000000000000"},
        // Whole numbers stay exact past the 53 bits of a float...
        {"9007199254740993", "9007199254740993"},
        {"12345678901234567+2", "12345678901234569"},
        {"99999999999999999*3", "299999999999999997"},
        {"2^62+1", "4611686018427387905"},
        {"24691357802469134/2", "12345678901234567"},
        {"-9223372036854775807-1", "-9223372036854775808"},
        {"0*-1", "-0"},
        // ...and where they cannot be, no digits are made up.
        {"12345678901234567/2", std::nullopt},
        {"12345678901234567*1.5", std::nullopt},
        {"9223372036854775807+1", std::nullopt},
        {"10^30", std::nullopt},
        {"1/0", std::nullopt},
        {"1/(2-2)", std::nullopt},
        {"1 + 2", std::nullopt},
        {"+", std::nullopt},
        {"1e3", std::nullopt},
        {".", std::nullopt},
        {"1.2.3", std::nullopt},
        {"", std::nullopt},
        {"(1", std::nullopt},
        {"1)", std::nullopt},
        {"1=", std::nullopt},
        {"5%", std::nullopt},
        {"2X3", std::nullopt},
        {"(0-8)^0.5", std::nullopt},  // NaN
        {"10^400", std::nullopt},     // infinity
        {"１+2", std::nullopt},       // full-width digit
    };
    for (const auto& c : cases) EXPECT_EQ(evaluate(c.body), c.value) << c.body;
}

// Deep nesting fails cleanly instead of exhausting the stack, and so does
// input past the length limit; modest nesting still works.
TEST(Evaluator, DepthAndLengthAreCapped) {
    EXPECT_EQ(evaluate(repeat("(", 30) + "1" + repeat(")", 30)), "1");
    EXPECT_EQ(evaluate(repeat("(", 200) + "1" + repeat(")", 200)), std::nullopt);
    EXPECT_EQ(evaluate(repeat("(", 100000)), std::nullopt);
    EXPECT_EQ(evaluate(repeat("-", 400) + "5"), std::nullopt);
    EXPECT_EQ(evaluate(repeat("2^", 200) + "1"), std::nullopt);
    // 256 terms in 511 bytes fit; one more term passes the length limit.
    EXPECT_EQ(evaluate("1" + repeat("+1", 255)), "256");
    EXPECT_EQ(evaluate("1" + repeat("+1", 256)), std::nullopt);
}

TEST(Evaluator, FormatsWholeAndFractionalValues) {
    EXPECT_EQ(format_value(12), "12");
    EXPECT_EQ(format_value(-3), "-3");
    EXPECT_EQ(format_value(-0.0), "-0");
    EXPECT_EQ(format_value(1e15), "1000000000000000");
    EXPECT_EQ(format_value(-1e-12), "-0");
    EXPECT_EQ(format_value(2.5), "2.5");
}

}  // namespace
}  // namespace veltrana::core::shortcut::evaluator
