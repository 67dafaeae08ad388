#include "veltrana-core/shortcut/dispatch.hpp"

#include <date/date.h>
#include <date/tz.h>
#include <gtest/gtest.h>

namespace veltrana::core::shortcut {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

calendar::LocalDateTime example_now() {
    auto zone = calendar::find_zone("Asia/Shanghai");
    EXPECT_TRUE(zone.has_value());
    return calendar::local_at(date::sys_days{date::year{2024} / 5 / 1} + 6h + 5min + 9s + 123ms,
                              zone.value_or(nullptr));
}

Texts run(std::string_view composition, bool mode_words = true) {
    return evaluate(composition, U'v', example_now(), mode_words);
}

TEST(Dispatch, CalendarWordsComeBeforeTheKey) {
    const auto now = example_now();
    EXPECT_EQ(run("rq"), calendar::date_candidates(now));
    EXPECT_EQ(run("sj"), calendar::clock_candidates(now));
    EXPECT_EQ(run("xq"), (Texts{"星期三", "周三", "礼拜三"}));
    EXPECT_EQ(evaluate("rq", std::nullopt, now, true).size(), 13u);
    EXPECT_EQ(calendar_words("时间", now).size(), 14u);
    EXPECT_EQ(calendar_words("星期", now), (Texts{"星期三", "周三", "礼拜三"}));
    EXPECT_TRUE(calendar_words("日历", now).empty());
}

TEST(Dispatch, ModeWords) {
    EXPECT_EQ(run("vbit8:-1"), (Texts{"-1", "0xff", "0b11111111"}));
    EXPECT_EQ(run("vbitu:1<<4"), (Texts{"16", "1<<4=16", "0x0000000000000010", "0b10000", "十六", "壹拾陆"}));
    EXPECT_EQ(run("vbase:255;16"), (Texts{"ff", "255(10) = ff(16)", "0xff"}));
    EXPECT_EQ(run("vstat:1;2;3;4").size(), 10u);
    EXPECT_TRUE(run("vuuid").empty());
    EXPECT_TRUE(run("vts:2024-05-01").empty());
    EXPECT_TRUE(run("vbit8").empty());  // the mode word alone: an empty expression
    // Without mode words a mode body is only an expression, and fails as one.
    EXPECT_TRUE(run("vbit8:-1", false).empty());
}

TEST(Dispatch, NumeralsDatesAndTheCalculator) {
    struct Case {
        std::string_view composition;
        Texts out;
    };
    const Case cases[] = {
        {"v1+2*3", {"7", "1+2*3=7"}},
        {"v2^0.5", {"1.4142135624", "2^0.5=1.4142135624"}},
        {"v1/0", {}},
        // A number alone is written out in Chinese; the calculator adds
        // nothing after the numerals when no date came between.
        {"v12.", {"十二", "壹拾贰", "十二元整", "壹拾贰元整"}},
        {"v12345678901234567", {"12345678901234567", "12345678901234567", "12345678901234567元整",
                                "12345678901234567元整"}},
        // Whole numbers past 2^53 are exact, or there is no equation.
        {"v12345678901234567+2", {"12345678901234569", "12345678901234567+2=12345678901234569"}},
        {"v12345678901234567/2", {}},
        {"v1.5", {"一点五", "壹点伍", "一元五角", "壹元伍角"}},
        // The date list follows the numerals; the value equals the body.
        {"v2024", {"二千零二十四", "贰仟零贰拾肆", "二千零二十四元整", "贰仟零贰拾肆元整", "二〇二四年", "2024年", "2024",
                   "公元2024年"}},
        {"v2024.05",
         {"二千零二十四点零五", "贰仟零贰拾肆点零伍", "二千零二十四元零五分", "贰仟零贰拾肆元零伍分", "二〇二四年五月",
          "2024年5月", "2024-05", "公元2024年5月", "2024/05", "2024.05", "24-05"}},
        // A value that differs from the body follows the dates.
        {"v02024", {"二千零二十四", "贰仟零贰拾肆", "二千零二十四元整", "贰仟零贰拾肆元整", "二〇二四年", "2024年", "2024",
                    "公元2024年", "2024", "02024=2024"}},
        {"v2024+1", {"2025", "2024+1=2025"}},
        {"v", {}},
        {"1+2", {}},
        {"u1+2", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.composition), c.out) << c.composition;

    auto tomorrow = run("vnow+1");
    ASSERT_GE(tomorrow.size(), 3u);
    EXPECT_EQ(tomorrow[2], "2024-05-02");
    EXPECT_TRUE(evaluate("v1+2", std::nullopt, example_now(), true).empty());
    EXPECT_EQ(evaluate("；1+2", U'；', example_now(), true), (Texts{"3", "1+2=3"}));
}

}  // namespace
}  // namespace veltrana::core::shortcut
