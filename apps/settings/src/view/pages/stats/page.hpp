#pragma once
// The statistics page: the tab selector, the input tab (period tiles, the
// year of days, the past 24 hours, typing details, the vocabulary) and the
// cloud tab's totals. Built from the snapshot the application took when the
// page was opened; it never reads a file.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stats/figures.hpp"
#include "view/messages.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::pages::stats {

using parts::NodeId;
using parts::Result;
namespace ui = tessaline::ui;

struct PageState {
    // None before the page was first opened: the page is empty.
    const settings::stats::StatsFigures* figures = nullptr;
    std::uint8_t tab = 0;  // 0 input, 1 cloud
    float content_width = 0;  // pixels
};

// The Chinese characters of each past hour, slot 0 first.
std::array<std::uint64_t, 24> hour_values(const settings::stats::UsageFigures& figures);
// "{n} 字/分" rounded to a whole number (ties to even), or the fallback.
std::string speed_text(std::optional<double> value, std::string fallback);
// "87%", or the fallback.
std::string percent_text(std::optional<double> value, std::string fallback);
// The nine rows' titles and values as shown: (title, value); the last row
// carries the reading scale as its title and the "since" line as its value.
struct DetailLine {
    std::string title;
    std::optional<std::string> tip;
    std::optional<std::string> value;
};
std::vector<DetailLine> detail_lines(const settings::stats::UsageFigures& figures);

Result<NodeId> period_tile(ui::FrameScene& f, const Look& look, std::string title,
                           const settings::stats::InputHourRow& counts);
Result<std::vector<NodeId>> input_tab(ui::FrameScene& f, const Look& look, const settings::stats::UsageFigures& figures,
                                      float content_width);
Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages);

}  // namespace veltrana::settings::view::pages::stats
