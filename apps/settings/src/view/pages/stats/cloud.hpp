#pragma once
// The statistics page's cloud tab: the tokens the service used today, in
// the last 7 days, this month and in all, the year of days and the past 24
// hours in tokens, and the request and token details.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "stats/figures.hpp"
#include "view/pages/stats/charts.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::pages::stats::cloud {

using parts::NodeId;
using parts::Result;
namespace ui = tessaline::ui;
using settings::stats::ApiHourRow;

// "{n} tokens, {requests} requests", or "No requests" when none was sent.
std::string hour_tip(std::uint64_t tokens, std::uint64_t requests);
// "{date} · {n} tokens" of the busiest day, or the fallback unchanged.
std::string best_day_text(const std::optional<std::pair<Day, ApiHourRow>>& day, std::string fallback);
// The day with the most tokens, the latest on a tie; days without tokens never.
std::optional<std::pair<Day, ApiHourRow>> busiest_day(const std::map<Day, ApiHourRow>& days);
// The days from `first` through `last`, both included, counter by counter.
ApiHourRow sum_days(const std::map<Day, ApiHourRow>& days, Day first, Day last);

Result<NodeId> usage_tile(ui::FrameScene& f, const Look& look, std::string caption, const ApiHourRow& row);
// The tab's nodes in order, for the page to stack.
Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const settings::stats::UsageFigures& figures,
                                  float content_width);

}  // namespace veltrana::settings::view::pages::stats::cloud

namespace veltrana::settings::view::pages::stats::charts {

// The cloud tab's year of days: tokens charted, requests in the tooltips.
YearGrid year_cloud(Day today, const std::map<Day, settings::stats::ApiHourRow>& tokens,
                    const std::map<Day, settings::stats::ApiHourRow>& requests, float width);
// The past 24 hours in tokens, the rows' requests in the tooltips.
BarChart hours_cloud(unsigned hour, std::span<const std::uint64_t, 24> tokens,
                     std::span<const settings::stats::ApiHourRow, 24> rows, float width);

}  // namespace veltrana::settings::view::pages::stats::charts
