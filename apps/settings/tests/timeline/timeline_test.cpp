/*
 * Checks the vocabulary timeline's date and time texts, its hour bars and the count of consecutive
 * active days. The texts depend on the shared locale, so tests that compare them choose it
 * themselves and the fixture puts zh-Hans back afterwards.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <set>

#include "tessaline-i18n/catalog.hpp"
#include "vocabulary/timeline.hpp"

namespace tl = veltrana::settings::vocabulary::timeline;
using namespace std::chrono;

namespace {

class Timeline : public ::testing::Test {
protected:
    void TearDown() override { tessaline::i18n::catalog::set_locale("zh-Hans"); }
};

TEST_F(Timeline, DatesAndTimes) {
    // Both times test the 12-hour clock: hour 0 is written as 12 and 15 as 3. The place of the day
    // part changes with the language, in front for Chinese and behind for the others.
    const struct {
        const char* locale;
        const char* date;
        const char* midnight;
        const char* afternoon;
    } cases[] = {
        {"zh-Hans", "2025年3月7日", "上午 12:05", "下午 3:30"},
        {"en", "3/7/2025", "12:05 AM", "3:30 PM"},
        {"de", "7.3.2025", "12:05 vorm.", "3:30 nachm."},
        {"es", "7/3/2025", "12:05 a. m.", "3:30 p. m."},
    };
    for (const auto& c : cases) {
        tessaline::i18n::catalog::set_locale(c.locale);
        EXPECT_EQ(tl::date_text(year{2025} / 3 / 7), c.date) << c.locale;
        EXPECT_EQ(tl::time_text(0, 5), c.midnight) << c.locale;
        EXPECT_EQ(tl::time_text(15, 30), c.afternoon) << c.locale;
    }
    // This reads the real clock, so just the range can be checked.
    EXPECT_LT(tl::current_hour(), 24u);
}

TEST_F(Timeline, HourBars) {
    tessaline::i18n::catalog::set_locale("zh-Hans");
    std::array<std::uint32_t, 24> counts{};
    counts[9] = 4;
    counts[23] = 2;
    // The index here is the clock hour itself, and bars are scaled to the largest count: 2 of 4
    // gives 0.5.
    const auto bars = tl::hour_bars(counts);
    ASSERT_EQ(bars.size(), 24u);
    EXPECT_EQ(bars[0].tip, "0:00–1:00 · 没有遇到词");
    EXPECT_EQ(bars[9].tip, "9:00–10:00 · 4 个词");
    EXPECT_FLOAT_EQ(bars[9].fraction, 1.0f);
    EXPECT_FLOAT_EQ(bars[23].fraction, 0.5f);
    EXPECT_TRUE(bars[23].tip.starts_with("23:00–24:00"));
    const std::array<std::uint32_t, 24> none{};
    // With no counts the largest is 0, and the bars must come out as 0 rather than as a division
    // by zero.
    EXPECT_FLOAT_EQ(tl::hour_bars(none)[5].fraction, 0.0f);
}

TEST_F(Timeline, Streak) {
    const auto d = [](int y, unsigned m, unsigned day) { return sys_days{year{y} / m / day}; };
    const std::set<sys_days> days = {d(2024, 2, 28), d(2024, 2, 29), d(2024, 3, 1), d(2024, 3, 2)};
    EXPECT_EQ(tl::streak(year{2024} / 3 / 2, days), 4u);
    // Today without input yet keeps yesterday's streak.
    EXPECT_EQ(tl::streak(year{2024} / 3 / 3, days), 4u);
    // Neither 4 March nor the day before is in the set, so the streak is broken.
    EXPECT_EQ(tl::streak(year{2024} / 3 / 4, days), 0u);
    EXPECT_EQ(tl::streak(year{2024} / 3 / 2, {}), 0u);
}

}  // namespace
