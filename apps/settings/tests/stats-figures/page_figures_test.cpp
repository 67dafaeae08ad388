/*
 * Checks the sums, speeds and texts of the statistics page and the geometry of its charts. chars()
 * makes one row of input, day maps built from such rows go through the days functions, and the
 * page functions turn figures into lines, bars and grid cells. Missing data travels as an empty
 * optional until a text function replaces it with a fallback. Tests that read texts use the
 * StatsTexts fixture for its English locale; those on plain numbers do not need it.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "stats/days.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "view/pages/stats/blocks.hpp"
#include "view/pages/stats/charts.hpp"
#include "view/pages/stats/page.hpp"

namespace days = veltrana::settings::stats::days;
namespace sp = veltrana::settings::view::pages::stats;
using veltrana::settings::stats::InputHourRow;
using veltrana::settings::stats::UsageFigures;
using namespace std::chrono;

namespace {

// han is what was entered in total, while typed and ms belong together and feed the speed. A row
// with typed characters but no han, as in the threshold tests, is therefore possible.
InputHourRow chars(std::uint64_t han, std::uint64_t typed = 0, std::uint64_t ms = 0) {
    InputHourRow r;
    r.han_chars = han;
    r.typed_han_chars = typed;
    r.typing_ms = ms;
    return r;
}

class StatsTexts : public ::testing::Test {
protected:
    void SetUp() override { tessaline::i18n::catalog::set_locale("en"); }
    void TearDown() override { tessaline::i18n::catalog::set_locale("zh-Hans"); }
};

// Worked on five days around a leap day: two tie for most characters, one has none, and the typing
// speeds are chosen to tie as well.
TEST(Days, SumsAndBests) {
    const days::DayMap m{
        {year{2024} / 2 / 22, chars(5)},
        {year{2024} / 2 / 23, chars(7, 700, 300'000)},
        {year{2024} / 2 / 29, chars(0)},
        {year{2024} / 3 / 1, chars(7, 350, 150'000)},
        {year{2024} / 3 / 2, chars(3, 700, 300'000)},
    };
    EXPECT_EQ(days::total(m).han_chars, 22u);
    // 24 February to 1 March.
    EXPECT_EQ(days::sum_range(m, days::week_start(year{2024} / 3 / 1), year{2024} / 3 / 1).han_chars, 7u);
    // Both ends are included: 5 + 7 = 12.
    EXPECT_EQ(days::sum_range(m, year{2024} / 2 / 22, year{2024} / 2 / 23).han_chars, 12u);
    // A range whose end lies before its start is empty, not an error.
    EXPECT_EQ(days::sum_range(m, year{2024} / 3 / 2, year{2024} / 3 / 1).han_chars, 0u);
    // 29 February has a row but no characters, so it does not count.
    EXPECT_EQ(days::days_with_input(m), 4u);
    // Two days with seven characters: the later one.
    EXPECT_EQ(days::best_day(m)->first, year{2024} / 3 / 1);
    // 22 characters over the four days with input is 5.5, and the average is rounded down.
    EXPECT_EQ(days::daily_average(m), 5u);
    // 1 March has less than five minutes; the two others tie at 140 a minute.
    EXPECT_EQ(days::fastest_day(m)->first, year{2024} / 3 / 2);
    // Speed uses the typed characters, not the total: 700 in 300,000 ms is 700 / 5 = 140, although
    // the day has just 3 Han characters.
    EXPECT_DOUBLE_EQ(days::fastest_day(m)->second, 140.0);
    EXPECT_FALSE(days::best_day({{year{2024} / 1 / 1, chars(0)}}));
    // Without a day of input there is no average, which also avoids dividing by zero.
    EXPECT_FALSE(days::daily_average({}));

    // The week is the day itself and the six before it, whatever weekday that gives. The last case
    // starts so early in the calendar that the start stops at 1 January instead of going back six
    // days.
    const struct {
        year_month_day day, start;
    } weeks[] = {{year{2024} / 3 / 1, year{2024} / 2 / 24}, {year{2025} / 3 / 1, year{2025} / 2 / 23},
                 {year{-9999} / 1 / 3, year{-9999} / 1 / 1}};
    for (const auto& w : weeks) EXPECT_EQ(days::week_start(w.day), w.start);
}

TEST(Days, SpeedThresholds) {
    // The minimum typing time is inclusive: 30,000 ms is enough for today's speed and 299,999 ms
    // is one too few for a counted day.
    EXPECT_TRUE(days::speed(chars(0, 10, 30'000), days::today_speed_ms));
    EXPECT_FALSE(days::speed(chars(0, 10, 29'999), days::today_speed_ms));
    EXPECT_TRUE(days::speed(chars(0, 10, 300'000), days::counted_speed_ms));
    EXPECT_FALSE(days::speed(chars(0, 10, 299'999), days::counted_speed_ms));
    // Even with a minimum of 0 a row without typing time has no speed, since the division would be
    // by zero.
    EXPECT_FALSE(days::speed(chars(0, 10, 0), 0));
}

TEST_F(StatsTexts, SpeedsAndPercents) {
    EXPECT_EQ(sp::speed_text(std::nullopt, "none"), "none");
    // Halves go to the even neighbour: 42.5 becomes 42 and 43.5 becomes 44. std::round would give
    // 43 for the first.
    EXPECT_EQ(sp::speed_text(42.5, "none"), "42 chars/min");
    EXPECT_EQ(sp::speed_text(43.5, "none"), "44 chars/min");
    EXPECT_EQ(sp::percent_text(86.6, "none"), "87%");
    EXPECT_EQ(sp::percent_text(86.5, "none"), "86%");
    EXPECT_EQ(sp::percent_text(std::nullopt, "none"), "none");
}

TEST_F(StatsTexts, DetailLines) {
    UsageFigures empty;
    empty.input_today = year{2025} / 3 / 8;
    const auto none = sp::detail_lines(empty);
    // The lines are read by position below, so their number and order are part of what is tested.
    ASSERT_EQ(none.size(), 9u);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(none[i].value, "No records yet") << i;
    // The last line has no value at all instead of the fallback text.
    EXPECT_FALSE(none[8].value);

    UsageFigures f;
    f.input_today = year{2025} / 3 / 8;
    // 1000 typed characters in 600,000 ms are 1000 / 10 = 100 a minute; the 1200 appear only as
    // the day's total.
    InputHourRow day = chars(1200, 1000, 600'000);
    day.picks = 200;
    day.first_picks = 174;
    day.deletions = 20;
    day.keys = 3400;
    f.input_days = {{year{2025} / 3 / 1, chars(0)}, {year{2025} / 3 / 8, day}};
    const auto lines = sp::detail_lines(f);
    EXPECT_EQ(lines[0].value, "3/8/2025 · 1,200 characters");
    EXPECT_EQ(lines[2].value, "100 chars/min");
    EXPECT_EQ(lines[4].value, "3/8/2025 · 100 chars/min");
    // 174 of 200 picks took the first candidate, which is 87%.
    EXPECT_EQ(lines[5].value, "87%");
    EXPECT_EQ(lines[6].value, "90%");
    // Keys are divided by the typed characters, 3400 / 1000 = 3.4, not by all 1200.
    EXPECT_EQ(lines[7].value, "3.4 keys/char");
    // 1 March has a row without characters: it sets the start date but is not counted as a day of
    // typing.
    EXPECT_EQ(lines[8].value, "Typed on 1 days since 2025-03-01");
}

TEST_F(StatsTexts, CloudAndVocabularyLines) {
    veltrana::predict::ApiUsageStats t;
    EXPECT_EQ(sp::cloud_counts(t), "No requests sent yet");
    // Pending is requests less responses and failures: 5 - 3 - 1 = 1 in the first case. With 6
    // responses it would fall below zero, and the text must then leave it out instead of showing a
    // wrapped unsigned number.
    const struct {
        std::uint64_t requests, responses, failures, unreported;
        const char* text;
    } cases[] = {
        {5, 3, 1, 0, "5 requests, 3 received, 1 failed, 1 still pending"},
        {5, 4, 1, 0, "5 requests, 4 received, 1 failed"},
        {5, 6, 1, 0, "5 requests, 6 received, 1 failed"},
        {1200, 1200, 0, 2, "1,200 requests, 1,200 received, 0 failed; 2 without usage reported by the service, not "
                           "counted below"},
    };
    // The same object serves all cases, so each one has to set all four fields.
    for (const auto& c : cases) {
        t.requests = c.requests;
        t.responses = c.responses;
        t.failures = c.failures;
        t.unreported_usage = c.unreported;
        EXPECT_EQ(sp::cloud_counts(t), c.text);
    }
    veltrana::learning::vocabulary_book::VocabularyStats v;
    // The total decides whether there is anything to tell: with a total of 0 the three mastered
    // words are ignored.
    v.mastered = 3;
    EXPECT_TRUE(sp::vocabulary_line(v).starts_with("No translations seen yet"));
    v.total = 1500;
    EXPECT_EQ(sp::vocabulary_line(v),
              "Seen 1,500 words, 3 familiar; committed 0, typed directly 0; 0 new in the last 7 days");
}

TEST_F(StatsTexts, HourBars) {
    std::array<std::uint64_t, 24> values{};
    values[23] = 4;
    values[0] = 2;
    // The arguments after the values are the current hour and the value that fills a bar, so 2 of
    // 4 gives 0.5 in slot 0.
    const auto at9 = sp::charts::hour_bars_input(values, 9, 4);
    EXPECT_EQ(at9[0].tip, "Yesterday 10:00–11:00 · 2 characters");
    EXPECT_FLOAT_EQ(at9[0].fraction, 0.5f);
    // At hour 9 the day changes between slot 13 and slot 14. The last hour of a day ends at 24:00,
    // not 0:00.
    EXPECT_EQ(at9[13].tip, "Yesterday 23:00–24:00 · No typing");
    EXPECT_EQ(at9[14].tip, "0:00–1:00 · No typing");
    EXPECT_EQ(at9[23].tip, "9:00–10:00 · 4 characters");
    EXPECT_EQ(sp::charts::hour_bars_input(values, 23, 4)[0].tip, "0:00–1:00 · 2 characters");

    const auto chart = sp::charts::hours_input(5, values, 600);
    std::vector<std::pair<std::size_t, std::string>> labels;
    for (const auto& l : chart.labels) labels.emplace_back(l.index, l.text);
    // Hour 5 puts 6:00 in slot 0, so slot 18 is (6 + 18) mod 24 = 0:00.
    EXPECT_EQ(labels, (std::vector<std::pair<std::size_t, std::string>>{
                          {0, "6:00"}, {6, "12:00"}, {12, "18:00"}, {18, "0:00"}}));
    EXPECT_EQ(chart.highlight, 23u);
    EXPECT_EQ(chart.caption, "Now");
    // All zero: nothing divides by zero.
    for (const auto& bar : sp::charts::hour_bars_input(std::array<std::uint64_t, 24>{}, 0, 0)) {
        EXPECT_EQ(bar.fraction, 0.0f);
    }
}

TEST_F(StatsTexts, YearGrid) {
    // Too little width gives the smallest cell, 4.
    EXPECT_FLOAT_EQ(sp::year_grid_cell_size(10, 53), 4.0f);
    // A width of 712 gives (712 - 26 + 3) / 53 - 3 = 689 / 53 - 3 = 10.
    EXPECT_FLOAT_EQ(sp::year_grid_cell_size(26 - 3 + 53 * 13, 53), 10.0f);
    // Zero columns count as one: 100 - 26 + 3 - 3 = 74.
    EXPECT_FLOAT_EQ(sp::year_grid_cell_size(100, 0), 74.0f);

    // 2025-03-09 is a Sunday: the last column holds today alone.
    const days::DayMap m{{year{2025} / 3 / 9, chars(100)}, {year{2025} / 3 / 8, chars(50)},
                         {year{2025} / 3 / 7, chars(1)}};
    const auto grid = sp::charts::year_input(year{2025} / 3 / 9, m, 2000);
    ASSERT_EQ(grid.columns.size(), 53u);
    // The formula would give about 34 for this width; the grid caps its cells at 14.
    EXPECT_FLOAT_EQ(grid.cell_size, 14.0f);
    const auto& last = grid.columns.back();
    EXPECT_TRUE(last[0]);
    // Days after today have no cell at all, which differs from a past day without typing.
    for (std::size_t j = 1; j < 7; ++j) EXPECT_FALSE(last[j]);
    EXPECT_EQ(last[0]->tip, "Sun, 3/9/2025 · 100 characters");
    EXPECT_FLOAT_EQ(last[0]->fraction, 1.0f);
    const auto& before = grid.columns[51];
    // Square roots again keep small days visible: 50 of 100 gives 0.7071, and 1 of 100 gives 0.1
    // instead of 0.01.
    EXPECT_NEAR(before[6]->fraction, 0.7071f, 1e-4);
    EXPECT_FLOAT_EQ(before[5]->fraction, 0.1f);
    EXPECT_EQ(before[4]->tip, "Thu, 3/6/2025 · No typing");
    // Month labels at least three columns apart, the first of the month not after today.
    ASSERT_FALSE(grid.month_labels.empty());
    EXPECT_EQ(grid.month_labels.back().text, "3");
    for (std::size_t i = 1; i < grid.month_labels.size(); ++i) {
        EXPECT_GE(grid.month_labels[i].index, grid.month_labels[i - 1].index + 3);
    }
    EXPECT_EQ(grid.weekday_labels.size(), 3u);
}

}  // namespace
