#pragma once
// The charts of the statistics page: the bar chart drawer (hour bars, the
// vocabulary timeline), the year grid drawer (one square a day), the heat
// colour both share, and the input charts built from the figures.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stats/figures.hpp"
#include "view/pages/stats/bar_chart_model.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::pages::stats {

using parts::NodeId;
using parts::Result;
namespace ui = tessaline::ui;
using Day = std::chrono::year_month_day;

struct DayCell {
    std::string tip;
    float fraction = 0;
};

struct YearGrid {
    // Week columns, Sunday in row 0; an absent cell (a day after today) is
    // left out.
    std::vector<std::vector<std::optional<DayCell>>> columns;
    std::vector<ChartLabel> month_labels;
    std::vector<ChartLabel> weekday_labels;
    float cell_size = 4;  // units
};

// The subtle fill at 0 and below, else four steps toward the accent.
tessaline::Color heat_colour(const Look& look, float fraction);
// (width - 26 + 3) / columns - 3 units, at least 4.
float year_grid_cell_size(float width, std::size_t columns);

Result<NodeId> bar_chart(ui::FrameScene& f, const Look& look, BarChart chart, std::string_view key);
Result<NodeId> year_grid(ui::FrameScene& f, const Look& look, const YearGrid& grid, std::string_view key);

namespace charts {

// The charted value of a day (0 without a record), and the tooltip amount
// of a day or of hour slot k with its value.
using DayValue = std::function<std::uint64_t(Day)>;
using DayAmount = std::function<std::string(Day, std::uint64_t)>;
using HourAmount = std::function<std::string(unsigned slot, std::uint64_t)>;

// "Sun" … "Sat" of the UI language.
std::string weekday_name(std::chrono::weekday day);
// "{year}年{month}月{day}日" / "{month}/{day}/{year}".
std::string date_text(Day day);

// The column's cells: none after today; the tip and sqrt(v / largest).
std::vector<std::optional<DayCell>> day_cells_input(std::span<const Day> week, Day today, std::uint64_t largest,
                                                    const std::map<Day, settings::stats::InputHourRow>& days);
// Slot k is clock hour (hour + 1 + k) mod 24; the yesterday ones say so.
std::vector<HourBar> hour_bars_input(std::span<const std::uint64_t, 24> values, unsigned hour,
                                     std::uint64_t largest);

// The shared shapes of both tabs' charts, over any value and amount text.
std::vector<std::optional<DayCell>> day_cells(std::span<const Day> week, Day today, std::uint64_t largest,
                                              const DayValue& value, const DayAmount& amount);
std::vector<HourBar> hour_bars(std::span<const std::uint64_t, 24> values, unsigned hour, std::uint64_t largest,
                               const HourAmount& amount);
YearGrid year(Day today, const DayValue& value, const DayAmount& amount, float width);
BarChart hours(unsigned hour, std::span<const std::uint64_t, 24> values, float width, const HourAmount& amount);

// The 53 weeks up to today's, their month labels and the three weekday labels.
YearGrid year_input(Day today, const std::map<Day, settings::stats::InputHourRow>& days, float width);
// 24 bars, hour labels every six hours, the current hour marked "Now".
BarChart hours_input(unsigned hour, std::span<const std::uint64_t, 24> values, float width);
// The chart inside a card, 14 units above and below.
Result<NodeId> chart_card(ui::FrameScene& f, const Look& look, NodeId chart);

}  // namespace charts

}  // namespace veltrana::settings::view::pages::stats
