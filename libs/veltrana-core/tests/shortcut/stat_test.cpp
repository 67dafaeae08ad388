#include "veltrana-core/shortcut/stat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veltrana::core::shortcut::stat {
namespace {

using Texts = std::vector<std::string>;

TEST(Stat, Summaries) {
    struct Case {
        std::string_view rest;
        Texts out;
    };
    const Case cases[] = {
        {"1;2;3;4", {"2.5", "2.5", "1.25", "1.666667", "1.118034", "3", "1　4", "10", "4", "1 2 3 4"}},
        {"3；1；3；2；2", {"2.2", "2", "2、3", "0.56", "0.7", "0.748331", "2", "1　3", "11", "5", "1 2 2 3 3"}},
        {"5", {"5", "5", "0", "0", "0", "5　5", "5", "1", "5"}},
        {"1;;2;", {"1.5", "1.5", "0.25", "0.5", "0.5", "1", "1　2", "3", "2", "1 2"}},
        {" -1.5 ; +2e0 ", {"0.25", "0.25", "3.0625", "6.125", "1.75", "3.5", "-1.5　2", "0.5", "2", "-1.5 2"}},
        {"1;a", {}},
        {"", {}},
        {";；", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(evaluate(c.rest), c.out) << c.rest;
}

TEST(Stat, ModeGroupsJoinWithinOneBillionth) {
    auto out = evaluate("0.1;0.1000000001");
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[2], "0.1");
}

TEST(Stat, HugeSumsAndNonFiniteNumbers) {
    auto out = evaluate("1e20;1");
    ASSERT_EQ(out.size(), 10u);
    EXPECT_EQ(out[7], "100000000000000000000");
    // NaN sorts last and breaks nothing.
    auto with_nan = evaluate("nan;2;1");
    ASSERT_FALSE(with_nan.empty());
    EXPECT_EQ(with_nan.back(), "1 2 NaN");
    EXPECT_EQ(evaluate("inf;1").back(), "1 inf");
}

TEST(Stat, FormatsNumbers) {
    EXPECT_EQ(format_number(-0.0), "0");
    EXPECT_EQ(format_number(2.5), "2.5");
    EXPECT_EQ(format_number(1.0 / 3.0), "0.333333");
    EXPECT_EQ(format_number(-1e-9), "-0");
    EXPECT_EQ(format_number(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(format_number(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(format_number(std::nan("")), "NaN");
}

}  // namespace
}  // namespace veltrana::core::shortcut::stat
