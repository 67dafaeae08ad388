// Placeholder values and the expansion of whole phrase texts.

#include "veltrana-core/custom_phrase/custom_phrase.hpp"

#include "local_time.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace veltrana::core::custom_phrase {
namespace {

using shortcut::calendar::LocalDateTime;
using test::at;
using test::sunday;

TEST(PlaceholderValue, NamesAndWidths) {
    struct Case {
        std::string_view name;
        // Empty means the name is not a placeholder at all.
        std::optional<std::string> value;
    };
    // A name may carry ":0", an optional plus and a width from 1 to 9, itself with leading zeros,
    // as "second:005" shows. The width is a minimum, filled with zeros. Without one, minute and
    // second get two digits and the other numbers no padding. weekday takes no width, and a huge
    // width is refused rather than wrapped round.
    const Case cases[] = {
        {"year", "2024"},
        {"month", "5"},
        {"day", "5"},
        {"hour", "9"},
        {"minute", "07"},
        {"second", "03"},
        {"weekday", "日"},
        {"day:02", "05"},
        {"hour:03", "009"},
        {"month:0+3", "005"},
        {"year:09", "000002024"},
        {"minute:01", "07"},  // never cut
        {"second:005", "00003"},
        // Refused forms stay unknown.
        {"weekday:02", std::nullopt},
        {"month:010", std::nullopt},
        {"day:00", std::nullopt},
        {"day:0", std::nullopt},
        {"day:0+", std::nullopt},
        {"day:0-", std::nullopt},
        {"day:0-2", std::nullopt},
        {"day:0++2", std::nullopt},
        {"day:2", std::nullopt},
        {"day:+02", std::nullopt},
        {"day:02x", std::nullopt},
        {"day:0 2", std::nullopt},
        {"day:", std::nullopt},
        {"day:099999999999", std::nullopt},
        {"day:02:02", std::nullopt},
        {"foo", std::nullopt},
        {"foo:02", std::nullopt},
        {"Year", std::nullopt},
        {" year", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(placeholder_value(c.name, sunday), c.value) << c.name;
}

TEST(PlaceholderValue, EveryWeekdayAndTheEdgesOfTheClock) {
    const std::string_view names[] = {"一", "二", "三", "四", "五", "六", "日"};
    // From i = 2 on the day is 31 to 35 April, which at() passes on unchecked. The expected
    // weekdays run on into May: 31 April counts as Wednesday 1 May.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(placeholder_value("weekday", at(2024, 4, 29 + i)), names[i]) << i;  // from Monday 29 April
    }
    const LocalDateTime midnight = at(2024, 12, 31, 0, 0, 0);
    EXPECT_EQ(placeholder_value("hour", midnight), "0");
    EXPECT_EQ(placeholder_value("minute", midnight), "00");
    EXPECT_EQ(placeholder_value("month", midnight), "12");
    EXPECT_EQ(placeholder_value("hour", at(2024, 1, 1, 23, 59, 59)), "23");
    EXPECT_EQ(placeholder_value("year", at(-44, 3, 15)), "-44");
    // The width of 6 counts the minus sign, and the zeros go in front of it.
    EXPECT_EQ(placeholder_value("year:06", at(-44, 3, 15)), "000-44");
}

TEST(Expand, Texts) {
    struct Case {
        std::string_view text;
        std::string_view expanded;
    };
    // The text is read from left to right, and a doubled brace becomes a single one before a
    // placeholder is looked for. So "{{{year}}}" gives "{", then 2024, then "}", while "{{year}"
    // gives "{" and keeps its last brace, which has no partner.
    const Case cases[] = {
        {"plain text", "plain text"},
        {"", ""},
        {"{year}-{month:02}-{day:02}", "2024-05-05"},
        {"今天是{year}年{month}月{day}日，星期{weekday}", "今天是2024年5月5日，星期日"},
        {"{hour}:{minute}:{second}", "9:07:03"},
        {"{hour:03}", "009"},
        {"{{year}}", "{year}"},
        {"{{{year}}}", "{2024}"},
        {"{{", "{"},
        {"}}", "}"},
        {"{foo}", "{foo}"},
        {"{weekday:02}", "{weekday:02}"},
        {"{month:010}", "{month:010}"},
        {"{}", "{}"},
        {"{", "{"},
        {"}", "}"},
        {"a{b", "a{b"},
        {"a}b", "a}b"},
        {"{year", "{year"},
        {"year}", "year}"},
        {"{{year}", "{year}"},
        {"{year}}", "2024}"},
        // A placeholder runs to the next '}', so an unknown one is kept whole.
        {"{a{year}", "{a{year}"},
        {"{foo}{year}", "{foo}2024"},
        {"价格{金额}元", "价格{金额}元"},
    };
    for (const Case& c : cases) EXPECT_EQ(expand(c.text, sunday), c.expanded) << c.text;
}

TEST(Expand, TheQueryTemplatesAreTheExpansion) {
    EXPECT_EQ(templates().expand("{year}/{month}", sunday), "2024/5");
    // The two accessors must hand out different objects, since one expands placeholders and the
    // other is the pass-through.
    EXPECT_NE(&templates(), &engine::query::pass_through_templates());
}

}  // namespace
}  // namespace veltrana::core::custom_phrase
