/*
 * Writes digit strings as Chinese numerals, decimals and money amounts, with the characters taken
 * from a NumeralTable. body_candidates() splits the typed number at its point and runs each
 * reading through the lower and the upper table. Integers pass down through integer_to_chinese(),
 * which strips leading zeros, to groups of eight digits joined by 亿, then to groups of four joined
 * by 万, then to single digits with their units. Zeros are settled at each of these levels, so a
 * group relies on its caller for the 零 that links it to the group before. Numbers stay text
 * throughout, so length is limited by explicit checks and not by an integer type.
 */
#include "veltrana-core/shortcut/numeral.hpp"

#include "shortcut/common.hpp"

namespace veltrana::core::shortcut::numeral {

namespace {

constexpr std::string_view wan = "万";
constexpr std::string_view yi = "亿";

std::string_view digit_text(const NumeralTable& table, char digit) {
    // The digit must lie in '0' to '9', since it indexes the table directly.
    return table.digits[static_cast<std::size_t>(digit - '0')];
}

std::string_view strip_leading_zeros(std::string_view digits) {
    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    return digits;
}

// One group of up to four digits, zeros inside written once as 零.
std::string group_text(const NumeralTable& table, std::string_view group) {
    std::string out;
    for (std::size_t i = 0; i < group.size();) {
        if (group[i] != '0') {
            out += digit_text(table, group[i]);
            // The unit index is the number of digits still to the right, so the first digit of a
            // full group takes units[3] and the last takes units[0].
            out += table.units[group.size() - 1 - i];
            ++i;
            continue;
        }
        std::size_t run_end = i;
        while (run_end < group.size() && group[run_end] == '0') ++run_end;
        // Only a zero run between two nonzero digits is written. In 1001 the pair of zeros gives
        // one 零; the zeros of 0050 and 1200 at either end give nothing.
        if (run_end < group.size() && !out.empty()) out += table.digits[0];
        i = run_end;
    }
    return out;
}

int group_value(std::string_view group) {
    int value = 0;
    // Four digits at most reach this, so the value stays within 9999.
    for (char c : group) value = value * 10 + (c - '0');
    return value;
}

}  // namespace

std::string to_chinese(const NumeralTable& table, std::string_view digits) {
    // Text this function cannot convert comes back unchanged. A string of zeros alone does pass
    // and yields an empty result, so the word for zero has to come from the caller.
    if (digits.empty() || digits.size() > 8 || !detail::all_ascii_digits(digits)) return std::string(digits);
    std::string_view groups[2];
    std::size_t count = 0;
    if (digits.size() > 4) groups[count++] = digits.substr(0, digits.size() - 4);
    groups[count++] = digits.substr(digits.size() > 4 ? digits.size() - 4 : 0);

    std::string out;
    bool skipped_zero_group = false;
    for (std::size_t g = 0; g < count; ++g) {
        const int value = group_value(groups[g]);
        if (value == 0) {
            skipped_zero_group = true;
            continue;
        }
        // A later group below 1000 has a gap at its thousands place, which needs a 零. 100005
        // splits into 10 and 0005; the second has value 5, so the text reads 一十万零五 before any
        // leading 一 is dropped.
        if (!out.empty() && (skipped_zero_group || value < 1000)) out += table.digits[0];
        out += group_text(table, groups[g]);
        if (g + 1 < count) out += wan;
    }
    return out;
}

std::string to_chinese_long(const NumeralTable& table, std::string_view digits) {
    if (digits.size() <= 8) return to_chinese(table, digits);
    if (!detail::all_ascii_digits(digits)) return std::string(digits);
    // The leading group of one to eight digits, then every group of eight
    // after it behind its 亿: the same text as taking the high digits and
    // then 亿 over and over, without recursing once per group.
    std::size_t head = digits.size() % 8;
    // A length that divides by eight starts with a full group: 16 digits give head 8 and one more
    // group, 17 give head 1 and two more.
    if (head == 0) head = 8;
    std::string out = to_chinese(table, digits.substr(0, head));
    for (std::size_t at = head; at < digits.size(); at += 8) {
        const std::string_view group = digits.substr(at, 8);
        // Added before the zero test, because an all-zero group still shifts what precedes it by
        // 亿: a 1 with sixteen zeros becomes 一亿亿.
        out += yi;
        const std::string_view significant = strip_leading_zeros(group);
        if (significant.empty()) continue;
        // The zeros were stripped from significant, so the gap is marked here: 100000005 has head
        // 1 and group 00000005 and gives 一亿零五.
        if (group.front() == '0') out += table.digits[0];
        out += to_chinese(table, significant);
    }
    return out;
}

std::string yi_groups(const NumeralTable& table, std::string_view digits) {
    if (digits.size() > max_significant_digits) return std::string(digits);
    return to_chinese_long(table, digits);
}

std::string integer_to_chinese(const NumeralTable& table, std::string_view digits) {
    const std::string_view significant = strip_leading_zeros(digits);
    // Reached by empty input as well as by zeros alone.
    if (significant.empty()) return std::string(table.digits[0]);
    if (!detail::all_ascii_digits(significant) || significant.size() > max_significant_digits)
        return std::string(significant);
    std::string out = yi_groups(table, significant);
    if (table.drop_leading_one) {
        std::string one_ten = std::string(table.digits[1]) + std::string(table.units[1]);
        // With 一 and 十 in the table, 15 turns from 一十五 into 十五, while 110 starts with 一百 and keeps
        // its 一. The erase length is in bytes, so it comes from the table entry.
        if (out.starts_with(one_ten)) out.erase(0, table.digits[1].size());
    }
    return out;
}

std::string digits_to_chinese(const NumeralTable& table, std::string_view digits) {
    std::string out;
    for (char c : digits) {
        if (c >= '0' && c <= '9') {
            out += digit_text(table, c);
        } else {
            out += c;
        }
    }
    return out;
}

std::string decimal_to_chinese(const NumeralTable& table, std::string_view integer, std::string_view fraction) {
    return integer_to_chinese(table, integer) + "点" + digits_to_chinese(table, fraction);
}

std::string money_to_chinese(const NumeralTable& table, std::string_view integer, std::string_view fraction) {
    auto fraction_digit = [&](std::size_t i) -> char {
        // A missing or non-digit place counts as 0, so 12.5 has five 角 and no 分. Places after the
        // second are ignored, not rounded.
        return i < fraction.size() && fraction[i] >= '0' && fraction[i] <= '9' ? fraction[i] : '0';
    };
    const char jiao = fraction_digit(0);
    const char fen = fraction_digit(1);
    std::string out;
    auto append_jiao_fen = [&] {
        out += digit_text(table, jiao);
        out += "角";
        if (fen != '0') {
            out += digit_text(table, fen);
            out += "分";
        }
    };
    // Without a whole part no 元 is written before 角 or 分: 0.05 is just 五分, and only a zero amount
    // becomes 零元整.
    if (strip_leading_zeros(integer).empty()) {
        if (jiao != '0') {
            append_jiao_fen();
        } else if (fen != '0') {
            out += digit_text(table, fen);
            out += "分";
        } else {
            out += table.digits[0];
            out += "元整";
        }
        return out;
    }
    out = integer_to_chinese(table, integer);
    out += "元";
    if (jiao != '0') {
        append_jiao_fen();
    } else if (fen == '0') {
        out += "整";
    } else {
        // An empty 角 place between 元 and 分 is spoken as zero, so 12.05 ends in 元零五分.
        out += table.digits[0];
        out += digit_text(table, fen);
        out += "分";
    }
    return out;
}

std::optional<std::vector<std::string>> body_candidates(std::string_view body) {
    const std::size_t point = body.find('.');
    const std::string_view integer = body.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : body.substr(point + 1);
    // .5 is refused for its empty integer part, and 1.2.3 because its fraction 2.3 still holds a
    // point.
    if (integer.empty() || !detail::all_ascii_digits(integer) || !detail::all_ascii_digits(fraction))
        return std::nullopt;
    std::vector<std::string> out;
    if (fraction.empty()) {
        out.push_back(integer_to_chinese(lower_table, integer));
        out.push_back(integer_to_chinese(upper_table, integer));
    } else {
        out.push_back(decimal_to_chinese(lower_table, integer, fraction));
        out.push_back(decimal_to_chinese(upper_table, integer, fraction));
    }
    // Money has two places below 元, so 1.234 offers only the two decimal readings, while 1.23
    // offers four candidates.
    if (fraction.size() <= 2) {
        out.push_back(money_to_chinese(lower_table, integer, fraction));
        out.push_back(money_to_chinese(upper_table, integer, fraction));
    }
    return out;
}

}  // namespace veltrana::core::shortcut::numeral
