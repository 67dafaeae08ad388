#pragma once
// Decimal numbers written in Chinese: everyday (lower-case) and financial
// (upper-case) numerals, decimals with 点 and money amounts with 元角分整.
// Inputs are texts of ASCII digits so that 16-digit numbers stay exact.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::shortcut::numeral {

struct NumeralTable {
    std::array<std::string_view, 10> digits;
    // For the places 1, 10, 100 and 1000 inside a group of four digits.
    std::array<std::string_view, 4> units;
    // 一十 at the start is written 十.
    bool drop_leading_one;
};

inline constexpr NumeralTable lower_table{
    {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"}, {"", "十", "百", "千"}, true};
inline constexpr NumeralTable upper_table{
    {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"}, {"", "拾", "佰", "仟"}, false};

// Numbers of more significant digits come back as their digits.
inline constexpr std::size_t max_significant_digits = 16;

// Any text of digits (leading zeros allowed); text that is not digits, or
// too long, comes back from its first non-zero character on.
std::string integer_to_chinese(const NumeralTable& table, std::string_view digits);
// 1 to 8 digits without leading zero, grouped by 万.
std::string to_chinese(const NumeralTable& table, std::string_view digits);
// Digits without leading zero, of any length: each further group of eight
// digits adds 亿 (a group of zeros adds nothing more, one starting with zeros
// adds one 零). Text that is not digits comes back unchanged.
std::string to_chinese_long(const NumeralTable& table, std::string_view digits);
// to_chinese_long for 1 to 16 digits; more come back as their digits.
std::string yi_groups(const NumeralTable& table, std::string_view digits);
// Digit by digit: 05 → 零五.
std::string digits_to_chinese(const NumeralTable& table, std::string_view digits);
// 3.14 → 三点一四.
std::string decimal_to_chinese(const NumeralTable& table, std::string_view integer, std::string_view fraction);
// 12.34 → 十二元三角四分; only the first two fraction digits count.
std::string money_to_chinese(const NumeralTable& table, std::string_view integer, std::string_view fraction);

// The numeral texts of an expression body of digits with at most one '.'
// and digits before it (four texts, or two when more than two digits follow
// the point); none for any other body.
std::optional<std::vector<std::string>> body_candidates(std::string_view body);

}  // namespace veltrana::core::shortcut::numeral
