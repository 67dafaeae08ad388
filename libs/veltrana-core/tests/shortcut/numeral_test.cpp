#include "veltrana-core/shortcut/numeral.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veltrana::core::shortcut::numeral {
namespace {

TEST(Numeral, IntegersInBothTables) {
    struct Case {
        std::string_view digits;
        std::string_view lower;
        std::string_view upper;
    };
    const Case cases[] = {
        {"0", "零", "零"},
        {"000", "零", "零"},
        {"", "零", "零"},
        {"007", "七", "柒"},
        {"10", "十", "壹拾"},
        {"15", "十五", "壹拾伍"},
        {"20", "二十", "贰拾"},
        {"105", "一百零五", "壹佰零伍"},
        {"110", "一百一十", "壹佰壹拾"},
        {"1010", "一千零一十", "壹仟零壹拾"},
        {"10001", "一万零一", "壹万零壹"},
        {"10100", "一万零一百", "壹万零壹佰"},
        {"11000", "一万一千", "壹万壹仟"},
        {"100000", "十万", "壹拾万"},
        {"10000000", "一千万", "壹仟万"},
        {"100000001", "一亿零一", "壹亿零壹"},
        {"1000000000000", "一万亿", "壹万亿"},
        {"1234567890123456", "一千二百三十四万五千六百七十八亿九千零一十二万三千四百五十六",
         "壹仟贰佰叁拾肆万伍仟陆佰柒拾捌亿玖仟零壹拾贰万叁仟肆佰伍拾陆"},
        {"12345678901234567", "12345678901234567", "12345678901234567"},
        {"0012345678901234567", "12345678901234567", "12345678901234567"},
        {"12a", "12a", "12a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(integer_to_chinese(lower_table, c.digits), c.lower) << c.digits;
        EXPECT_EQ(integer_to_chinese(upper_table, c.digits), c.upper) << c.digits;
    }
}

TEST(Numeral, DecimalsAndMoney) {
    EXPECT_EQ(digits_to_chinese(lower_table, "05"), "零五");
    EXPECT_EQ(digits_to_chinese(upper_table, "05"), "零伍");
    EXPECT_EQ(decimal_to_chinese(lower_table, "3", "14"), "三点一四");
    EXPECT_EQ(decimal_to_chinese(lower_table, "10", "05"), "十点零五");
    EXPECT_EQ(decimal_to_chinese(upper_table, "10", "05"), "壹拾点零伍");

    struct Case {
        std::string_view integer, fraction, lower;
    };
    const Case cases[] = {
        {"0", "5", "五角"},         {"0", "56", "五角六分"},       {"0", "06", "六分"},
        {"0", "", "零元整"},        {"", "", "零元整"},            {"12", "3", "十二元三角"},
        {"12", "34", "十二元三角四分"}, {"12", "", "十二元整"},     {"12", "05", "十二元零五分"},
        {"12", "00", "十二元整"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(money_to_chinese(lower_table, c.integer, c.fraction), c.lower) << c.integer << "." << c.fraction;
    EXPECT_EQ(money_to_chinese(upper_table, "12", "34"), "壹拾贰元叁角肆分");
    EXPECT_EQ(money_to_chinese(upper_table, "1000", ""), "壹仟元整");
}

TEST(Numeral, ExpressionBodies) {
    using Texts = std::vector<std::string>;
    EXPECT_EQ(body_candidates("12."), (Texts{"十二", "壹拾贰", "十二元整", "壹拾贰元整"}));
    EXPECT_EQ(body_candidates("12"), (Texts{"十二", "壹拾贰", "十二元整", "壹拾贰元整"}));
    EXPECT_EQ(body_candidates("0.125"), (Texts{"零点一二五", "零点壹贰伍"}));
    EXPECT_EQ(body_candidates("3.14"), (Texts{"三点一四", "叁点壹肆", "三元一角四分", "叁元壹角肆分"}));
    for (std::string_view no : {".5", "1.2.3", "12a", "", "-1", "1+2"}) EXPECT_EQ(body_candidates(no), std::nullopt) << no;
}

TEST(Numeral, YiGroupsOfLongNumbers) {
    EXPECT_EQ(yi_groups(lower_table, "100000000"), "一亿");
    EXPECT_EQ(yi_groups(lower_table, "120000000"), "一亿二千万");
    EXPECT_EQ(yi_groups(lower_table, "100000100"), "一亿零一百");
}

TEST(Numeral, LongNumeralsGroupByYi) {
    struct Case {
        std::string_view digits;
        std::string_view lower;
        std::string_view upper;
    };
    const Case cases[] = {
        // Up to eight digits: the plain numerals.
        {"12345678", "一千二百三十四万五千六百七十八", "壹仟贰佰叁拾肆万伍仟陆佰柒拾捌"},
        // The last eight all zero: nothing after 亿.
        {"100000000", "一亿", "壹亿"},
        // Leading zeros in the last eight: one 零.
        {"100000001", "一亿零一", "壹亿零壹"},
        {"100010000", "一亿零一万", "壹亿零壹万"},
        // The ninth-last digit is not 0: no 零.
        {"123412345678", "一千二百三十四亿一千二百三十四万五千六百七十八",
         "壹仟贰佰叁拾肆亿壹仟贰佰叁拾肆万伍仟陆佰柒拾捌"},
        // Past sixteen digits every further group adds its own 亿.
        {"10000000000000000", "一亿亿", "壹亿亿"},
        {"10000000000000001", "一亿亿零一", "壹亿亿零壹"},
        {"12a456789", "12a456789", "12a456789"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_chinese_long(lower_table, c.digits), c.lower) << c.digits;
        EXPECT_EQ(to_chinese_long(upper_table, c.digits), c.upper) << c.digits;
    }
    // The shortcut's reading stops at sixteen digits.
    EXPECT_EQ(yi_groups(lower_table, "10000000000000001"), "10000000000000001");
    // A long run of digits is no deep recursion.
    EXPECT_TRUE(to_chinese_long(lower_table, "1" + std::string(100000, '0')).starts_with("一亿亿"));
}

}  // namespace
}  // namespace veltrana::core::shortcut::numeral
