/*
 * Turns the cloud rows of the usage snapshot into the tab's tiles, year grid, hour bars and
 * details card, in the order the page stacks them. The small text and sum functions build no
 * nodes, so build does the layout and leaves choosing days and wording to them. The chart
 * functions at the end fit the rows to the shared chart shapes: the token count sets the charted
 * value, and callbacks look up the request count for the tooltip. The snapshot is only read.
 */
#include "view/pages/stats/cloud.hpp"

#include <chrono>

#include "view/pages/stats/blocks.hpp"
#include "view/parts/numbers.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::stats {

namespace {

// The pointer refers into the map and lasts as long as that entry; a day without a record gives
// null, which each caller turns into zeros.
const settings::stats::ApiHourRow* find_row(const std::map<Day, settings::stats::ApiHourRow>& days, Day day) {
    const auto it = days.find(day);
    return it == days.end() ? nullptr : &it->second;
}

}  // namespace

namespace cloud {

std::string hour_tip(std::uint64_t tokens, std::uint64_t requests) {
    // The request count alone decides: with 0 requests the token count is not shown, whatever it
    // is.
    if (requests == 0) return own("stats.no_request");
    return text_with("stats.hour_tokens",
                     {{"n", numbers::compact(tokens)}, {"requests", numbers::with_thousands_separator(requests)}});
}

std::string best_day_text(const std::optional<std::pair<Day, ApiHourRow>>& day, std::string fallback) {
    if (!day) return fallback;
    return text_with("stats.day_tokens",
                     {{"date", charts::date_text(day->first)}, {"n", numbers::compact(day->second.total_tokens)}});
}

std::optional<std::pair<Day, ApiHourRow>> busiest_day(const std::map<Day, ApiHourRow>& days) {
    std::optional<std::pair<Day, ApiHourRow>> best;
    for (const auto& [day, row] : days) {
        // A map holding only zero rows therefore gives no day at all, and best_day_text falls
        // back.
        if (row.total_tokens == 0) continue;
        // The map runs from the oldest day to the newest, so >= lets a later day replace an equal
        // one: of 500, 900 and 900 tokens the third day wins.
        if (!best || row.total_tokens >= best->second.total_tokens) best = {day, row};
    }
    return best;
}

ApiHourRow sum_days(const std::map<Day, ApiHourRow>& days, Day first, Day last) {
    ApiHourRow out;
    // Starts at the first recorded day on or after `first`, so missing days need no handling. A
    // range with `first` after `last` stops at once and gives a zero row.
    for (auto it = days.lower_bound(first); it != days.end() && !(last < it->first); ++it) out.add(it->second);
    return out;
}

Result<NodeId> usage_tile(ui::FrameScene& f, const Look& look, std::string caption, const ApiHourRow& row) {
    return stat_tile(f, look, std::move(caption), numbers::compact(row.total_tokens),
                     {text_with("stats.request_count", {{"n", numbers::with_thousands_separator(row.requests)}}),
                      text_with("stats.failure_count", {{"n", numbers::with_thousands_separator(row.failures)}})});
}

Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const settings::stats::UsageFigures& figures,
                                  float content_width) {
    using namespace std::chrono;
    std::vector<NodeId> out;
    const Day today = figures.today;
    const ApiHourRow* today_row = find_row(figures.api_days, today);
    // Six days back plus today makes seven. Going through sys_days carries the step over month
    // ends: 3 March 2025 gives 25 February 2025.
    const Day week_first{sys_days{today} - days{6}};
    const Day month_first{today.year(), today.month(), day{1}};

    VIEW_TRY_NODE(t1, usage_tile(f, look, own("stats.today_tokens"), today_row ? *today_row : ApiHourRow{}));
    VIEW_TRY_NODE(t2, usage_tile(f, look, own("stats.week_tokens"), sum_days(figures.api_days, week_first, today)));
    VIEW_TRY_NODE(t3, usage_tile(f, look, own("stats.month_tokens"), sum_days(figures.api_days, month_first, today)));
    NodeId total{};
    // Without loaded totals the tile shows a dash, so unreadable totals can't be taken for a real
    // count of 0.
    if (figures.api_loaded) {
        const auto& t = figures.api_totals;
        VIEW_TRY_NODE(t4, stat_tile(f, look, own("stats.total_tokens"), numbers::compact(t.total_tokens),
                                    {text_with("stats.request_count", {{"n", numbers::with_thousands_separator(t.requests)}}),
                                     text_with("stats.failure_count",
                                               {{"n", numbers::with_thousands_separator(t.failures)}})}));
        total = *t4;
    } else {
        VIEW_TRY_NODE(t4, stat_tile(f, look, own("stats.total_tokens"), "—", {own("stats.unreadable")}));
        total = *t4;
    }
    VIEW_TRY_NODE(tiles, tile_grid(f, look, {*t1, *t2, *t3, total}));
    out.push_back(*tiles);

    // The content width is in pixels and the charts count in units, hence the division by the
    // scale before the 32 units are taken off.
    const float width = content_width / look.s - 32;
    VIEW_TRY_NODE(year_head, parts::section(f, look, own("stats.section_year")));
    out.push_back(*year_head);
    VIEW_TRY_NODE(year, year_grid(f, look, charts::year_cloud(today, figures.api_days, figures.api_days, width),
                                  "cloud-days"));
    VIEW_TRY_NODE(year_card, charts::chart_card(f, look, *year));
    out.push_back(*year_card);

    VIEW_TRY_NODE(hours_head, parts::section(f, look, own("stats.section_hours")));
    out.push_back(*hours_head);
    std::array<std::uint64_t, 24> tokens{};
    // The chart takes bare numbers, so one counter is copied out; slot k must stay the same hour
    // in both arrays because the tooltips read the rows by slot.
    for (std::size_t k = 0; k < 24; ++k) tokens[k] = figures.api_hours[k].total_tokens;
    VIEW_TRY_NODE(hours, bar_chart(f, look, charts::hours_cloud(figures.hour, tokens, figures.api_hours, width),
                                   "cloud-hours"));
    VIEW_TRY_NODE(hours_card, charts::chart_card(f, look, *hours));
    out.push_back(*hours_card);

    VIEW_TRY_NODE(usage_head, parts::section(f, look, own("stats.section_usage")));
    out.push_back(*usage_head);
    std::vector<NodeId> items;
    VIEW_TRY_NODE(best, value_row(f, look, own("stats.best_day"), std::nullopt,
                                  best_day_text(busiest_day(figures.api_days), own("stats.none_yet"))));
    items.push_back(*best);
    if (figures.api_loaded) {
        VIEW_TRY_NODE(counts, paragraph(f, look, cloud_counts(figures.api_totals)));
        items.push_back(*counts);
        VIEW_TRY_NODE(table, token_counts(f, look, figures.api_totals));
        items.push_back(*table);
    } else {
        VIEW_TRY_NODE(unreadable, paragraph(f, look, own("stats.usage_unreadable")));
        items.push_back(*unreadable);
    }
    VIEW_TRY_NODE(details, parts::card(f, look, items));
    out.push_back(*details);
    return out;
}

}  // namespace cloud

namespace charts {

YearGrid year_cloud(Day today, const std::map<Day, settings::stats::ApiHourRow>& tokens,
                    const std::map<Day, settings::stats::ApiHourRow>& requests, float width) {
    // Both callbacks hold the maps by reference. That is enough because the returned grid carries
    // finished tooltips and fractions, not the callbacks.
    return year(
        today,
        [&tokens](Day day) {
            const settings::stats::ApiHourRow* row = find_row(tokens, day);
            return row ? row->total_tokens : std::uint64_t{0};
        },
        [&requests](Day day, std::uint64_t v) {
            const settings::stats::ApiHourRow* row = find_row(requests, day);
            // The callback receives only the day and its charted tokens, so the requests need a
            // second lookup; a day without a row counts as 0 requests and gets the no-request
            // text.
            return cloud::hour_tip(v, row ? row->requests : 0);
        },
        width);
}

BarChart hours_cloud(unsigned hour, std::span<const std::uint64_t, 24> tokens,
                     std::span<const settings::stats::ApiHourRow, 24> rows, float width) {
    // The span is copied but still points at the caller's rows, which must live through this call.
    return hours(hour, tokens, width,
                 [rows](unsigned slot, std::uint64_t v) { return cloud::hour_tip(v, rows[slot].requests); });
}

}  // namespace charts

}  // namespace veltrana::settings::view::pages::stats
