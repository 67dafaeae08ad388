/*
 * Checks the texts, sums and charts for cloud usage, then the sample figures that
 * sample::usage_figures makes for a given day and hour. The cloud tests build ApiHourRow values
 * with usage() and pass them to the page functions, whose tips depend on the shared locale that
 * CloudTab sets. Hour charts have 24 slots that end at the current hour, so slot i holds hour
 * (hour + 1 + i) mod 24. The sample tests compare numbers and need no locale; they check that
 * days, hours and totals agree with each other.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>

#include "tessaline-i18n/catalog.hpp"
#include "view/pages/stats/cloud.hpp"
#include "view/pages/stats/sample.hpp"

namespace sp = veltrana::settings::view::pages::stats;
namespace sample = veltrana::settings::offscreen::sample;
using veltrana::settings::stats::ApiHourRow;
using veltrana::settings::stats::Day;
using veltrana::settings::stats::UsageFigures;
using namespace std::chrono;

namespace {

// The input and output token fields keep their defaults, so a row made here need not satisfy total
// = input + output as the sample rows do.
ApiHourRow usage(std::uint64_t tokens, std::uint64_t requests, std::uint64_t failures = 0) {
    ApiHourRow r;
    r.total_tokens = tokens;
    r.requests = requests;
    r.failures = failures;
    return r;
}

// The locale is shared state: each test starts in English and leaves zh-Hans behind, even if it
// switched the locale itself.
struct CloudTab : ::testing::Test {
    void SetUp() override { tessaline::i18n::catalog::set_locale("en"); }
    void TearDown() override { tessaline::i18n::catalog::set_locale("zh-Hans"); }
};

TEST_F(CloudTab, TipsAndCompactFigures) {
    EXPECT_EQ(sp::cloud::hour_tip(12345, 3), "12.3K tokens, 3 requests");
    // Four digits are written out with a separator, while 12345 above is shortened to 12.3K.
    EXPECT_EQ(sp::cloud::hour_tip(9999, 1200), "9,999 tokens, 1,200 requests");
    // Tokens without a request are still "No requests".
    EXPECT_EQ(sp::cloud::hour_tip(500, 0), "No requests");
    EXPECT_EQ(sp::cloud::best_day_text(std::nullopt, "No records yet"), "No records yet");
    EXPECT_EQ(sp::cloud::best_day_text(std::pair{Day{year{2025} / 3 / 8}, usage(12345, 2)}, "-"),
              "3/8/2025 · 12.3K tokens");
    // The unit follows the locale as well as the words: 12345 / 10000 gives 1.2 万.
    tessaline::i18n::catalog::set_locale("zh-Hans");
    EXPECT_EQ(sp::cloud::hour_tip(12345, 3), "1.2 万 词元，3 次请求");
}

TEST_F(CloudTab, BusiestDayIsTheLatestOfEqualOnesAndNeedsTokens) {
    const Day a = year{2025} / 3 / 1, b = year{2025} / 3 / 5, c = year{2025} / 3 / 7;
    EXPECT_FALSE(sp::cloud::busiest_day({}).has_value());
    // Nine failed requests without a single token do not make a busiest day.
    EXPECT_FALSE(sp::cloud::busiest_day({{a, usage(0, 9, 9)}}).has_value());
    // Tests both rules at once: b ties with a at 700 tokens and wins as the later day, and c loses
    // in spite of its 40 requests because it has no tokens.
    const auto best = sp::cloud::busiest_day({{a, usage(700, 1)}, {b, usage(700, 2)}, {c, usage(0, 40, 40)}});
    ASSERT_TRUE(best.has_value());
    EXPECT_EQ(best->first, b);
}

TEST_F(CloudTab, PeriodSums) {
    const Day today = year{2025} / 3 / 8;
    // This name hides std::chrono::days for the rest of the test, which is why the six-day step
    // below spells out the namespace.
    const std::map<Day, ApiHourRow> days{{Day{year{2025} / 2 / 28}, usage(5, 1)},
                                         {Day{year{2025} / 3 / 1}, usage(10, 1)},
                                         {Day{year{2025} / 3 / 7}, usage(100, 2)}};
    // Today missing: 0; the week reaches six days back, the month to the 1st.
    EXPECT_EQ(sp::cloud::sum_days(days, today, today), ApiHourRow{});
    // Six days back is 3/2: the 1st stays out of the week.
    EXPECT_EQ(sp::cloud::sum_days(days, Day{sys_days{today} - std::chrono::days{6}}, today).total_tokens, 100u);
    // Both ends count: 10 on the 1st plus 100 on the 7th gives 110, and 28 February with its 5
    // stays out.
    EXPECT_EQ(sp::cloud::sum_days(days, Day{year{2025} / 3 / 1}, today).total_tokens, 110u);
    EXPECT_EQ(sp::cloud::sum_days(days, Day{year{2025} / 3 / 1}, Day{year{2025} / 3 / 1}).total_tokens, 10u);
}

TEST_F(CloudTab, CloudChartsTellRequestsInTheirTips) {
    std::array<ApiHourRow, 24> rows{};
    std::array<std::uint64_t, 24> tokens{};
    rows[23] = usage(2000, 4);
    tokens[23] = 2000;
    tokens[10] = 300;  // tokens without a request: still "No requests"
    // At hour 5, slot 23 is 5:00 today and slot 10 is (5 + 1 + 10) mod 24 = 16:00, which lies
    // after 5:00 and so belongs to yesterday.
    const auto chart = sp::charts::hours_cloud(5, tokens, rows, 600);
    EXPECT_EQ(chart.bars[23].tip, "5:00–6:00 · 2,000 tokens, 4 requests");
    EXPECT_EQ(chart.bars[10].tip, "Yesterday 16:00–17:00 · No requests");
    EXPECT_FLOAT_EQ(chart.bars[23].fraction, 1.0f);
    EXPECT_EQ(chart.highlight, 23u);

    const Day today = year{2025} / 3 / 8;
    // 2 March is the Sunday that opens today's week, so the two days land in column 52, in rows 0
    // and 6.
    const std::map<Day, ApiHourRow> days{{today, usage(400, 2)}, {Day{year{2025} / 3 / 2}, usage(100, 1)}};
    const auto grid = sp::charts::year_cloud(today, days, days, 900);
    ASSERT_EQ(grid.columns.size(), 53u);
    // 2025-03-08 is a Saturday: the last cell of the last week.
    ASSERT_TRUE(grid.columns[52][6].has_value());
    EXPECT_EQ(grid.columns[52][6]->tip, "Sat, 3/8/2025 · 400 tokens, 2 requests");
    EXPECT_FLOAT_EQ(grid.columns[52][6]->fraction, 1.0f);
    ASSERT_TRUE(grid.columns[52][0].has_value());
    // The shade grows with the square root of the share: 100 of 400 tokens is 0.25, and its root
    // is 0.5.
    EXPECT_FLOAT_EQ(grid.columns[52][0]->fraction, 0.5f);
    // A past day with no entry in the map still gets a cell and a tip.
    EXPECT_EQ(grid.columns[52][1]->tip, "Mon, 3/3/2025 · No requests");
}

TEST(SampleFigures, SameInputSameFigures) {
    const Day today = year{2025} / 3 / 8;
    // Two calls with equal arguments must agree, so the figures may not depend on the clock or on
    // a seed that changes between calls.
    const UsageFigures a = sample::usage_figures(today, 14);
    const UsageFigures b = sample::usage_figures(today, 14);
    EXPECT_EQ(a.input_days, b.input_days);
    EXPECT_EQ(a.api_days, b.api_days);
    EXPECT_EQ(a.api_totals, b.api_totals);
    EXPECT_EQ(a.input_hours, b.input_hours);
    EXPECT_TRUE(a.api_loaded);
    EXPECT_FALSE(a.vocabulary.has_value());
    EXPECT_EQ(a.today, today);
    EXPECT_EQ(a.input_hour, 14u);
}

TEST(SampleFigures, ShapeOfTheYear) {
    const Day today = year{2025} / 3 / 8;
    // Calendar dates in std::chrono have no day arithmetic, so the step goes through sys_days and
    // back.
    const Day yesterday{sys_days{today} - days{1}};
    const UsageFigures f = sample::usage_figures(today, 14);
    // Counting today, input reaches back at most 300 days, here to 2024-05-13, and cloud use at
    // most 120 days, to 2024-11-09.
    const Day oldest{sys_days{today} - days{299}};
    const Day oldest_cloud{sys_days{today} - days{119}};
    // The map is ordered by day, so begin() is its oldest day, but it may be read only when the
    // map is not empty.
    ASSERT_FALSE(f.input_days.empty());
    EXPECT_FALSE(f.input_days.begin()->first < oldest);
    EXPECT_FALSE(f.api_days.begin()->first < oldest_cloud);
    std::uint64_t requests = 0, failures = 0, cached = 0;
    for (const auto& [day, row] : f.api_days) {
        if (day != today && day != yesterday) {
            EXPECT_GE(row.requests, 7u) << static_cast<unsigned>(day.day());
        }
        EXPECT_EQ(row.total_tokens, row.input_tokens + row.output_tokens);
        requests += row.requests;
        failures += row.failures;
        // The division is rounded down per day before adding: days of 4 and 5 input tokens give 1
        // + 1 = 2, not 9 / 3 = 3.
        cached += row.input_tokens / 3;
    }
    EXPECT_EQ(f.api_totals.requests, requests);
    EXPECT_EQ(f.api_totals.responses, requests - failures);
    EXPECT_EQ(f.api_totals.cached_input_tokens, cached);
    for (const auto& [day, row] : f.input_days) {
        if (day == today || day == yesterday) continue;  // sums of hours
        EXPECT_GE(row.han_chars, 300u);
        EXPECT_EQ(row.chinese_words, row.han_chars / 2);
    }
    // The hour span and the two days agree.
    std::uint64_t last_day = 0;
    // At hour 14 the span holds yesterday from 15:00 on and today up to 14:00. Yesterday's earlier
    // hours count in its day but not in the span, hence "at most" and not "equal".
    for (const auto& h : f.input_hours) last_day += h.han_chars;
    EXPECT_LE(last_day, f.input_days.at(today).han_chars + f.input_days.at(yesterday).han_chars);
}

TEST(SampleFigures, EarlyAndLateHours) {
    const Day today = year{2025} / 3 / 8;
    // Before 8:00 today has nothing yet.
    const UsageFigures early = sample::usage_figures(today, 6);
    EXPECT_EQ(early.input_days.at(today).han_chars, 0u);
    EXPECT_EQ(early.api_days.at(today).requests, 0u);
    // With hour 6, slot 17 is (6 + 1 + 17) mod 24 = 0:00 today, so slots 17 to 23 are today's
    // hours 0 to 6.
    for (unsigned k = 17; k < 24; ++k) EXPECT_EQ(early.input_hours[k].han_chars, 0u) << k;
    // At 23:00 the span is today's day alone.
    const UsageFigures late = sample::usage_figures(today, 23);
    std::uint64_t span = 0;
    for (const auto& h : late.input_hours) span += h.han_chars;
    EXPECT_EQ(span, late.input_days.at(today).han_chars);
    // With hour 23 slot k is simply hour k, so these are the hours before 8:00.
    for (unsigned k = 0; k < 8; ++k) EXPECT_EQ(late.input_hours[k].han_chars, 0u) << k;
}

TEST(SampleFigures, DayHoursStayInsideTheWorkingDay) {
    sample::Generator random;
    // The 15 is the last hour that may hold figures; the first is 8.
    const sample::DayHours hours = sample::day_hours(15, random);
    for (unsigned a = 0; a < 24; ++a) {
        if (a < 8 || a > 15) {
            EXPECT_EQ(hours.input[a].han_chars, 0u) << a;
            EXPECT_EQ(hours.cloud[a].requests, 0u) << a;
        }
        if (a == 9 || a == 10 || a == 11 || a == 14 || a == 15) {
            // A busy hour may be empty, but if it has input at all it has at least 200 characters.
            if (hours.input[a].han_chars != 0) {
                EXPECT_GE(hours.input[a].han_chars, 200u) << a;
            }
        }
        EXPECT_LT(hours.input[a].han_chars, 800u) << a;
    }
}

}  // namespace
