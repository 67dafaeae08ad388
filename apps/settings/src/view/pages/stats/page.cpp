/*
 * Builds the statistics page from the snapshot: the tab selector first, then the nodes of the
 * selected tab, made by input_tab here or by cloud::build. input_tab stacks the period tiles, the
 * two charts, the detail rows and the vocabulary card, and takes the texts of its detail rows from
 * detail_lines. Figures that can't be worked out travel as empty optionals until the text step
 * puts the fallback in their place. The snapshot is only read, and nodes are appended in the order
 * they appear.
 */
#include "view/pages/stats/page.hpp"

#include <cfenv>
#include <cmath>

#include <fmt/format.h>

#include "stats/days.hpp"
#include "view/pages/stats/blocks.hpp"
#include "view/pages/stats/charts.hpp"
#include "view/pages/stats/cloud.hpp"
#include "view/parts/rows.hpp"
#include "view/parts/numbers.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::stats {

namespace days = settings::stats::days;
using settings::stats::InputHourRow;
using settings::stats::UsageFigures;

namespace {

// Ties to even, whatever rounding mode the process was left in.
double round_even(double v) {
    // nearbyint follows the current rounding mode, so the mode is set before the call and put back
    // after it; otherwise later floating-point work would run in a changed mode. 2.5 gives 2 and
    // 3.5 gives 4.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double out = std::nearbyint(v);
    std::fesetround(saved);
    return out;
}

std::optional<double> ratio(std::uint64_t over, std::uint64_t under) {
    // A zero divisor gives no value instead of infinity or NaN, and the callers then show the
    // fallback.
    if (under == 0) return std::nullopt;
    return static_cast<double>(over) / static_cast<double>(under);
}

// Pads with zeros, so 7 March 2025 becomes 2025-03-07; the other dates on the page use
// charts::date_text.
std::string iso(settings::stats::Day day) {
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                       static_cast<unsigned>(day.day()));
}

// Pixels to units, less 32: 1312 pixels at a scale of 2 are 656 units and leave 624 for the chart.
float chart_width(const Look& look, float content_width) { return content_width / look.s - 32; }

// Appends its section heading to `out` but only returns the card. The caller has to append the
// card right after the call, or the heading stands over something else.
Result<NodeId> vocabulary_block(ui::FrameScene& f, const Look& look, const UsageFigures& figures,
                                std::vector<NodeId>& out) {
    if (!figures.vocabulary) {
        VIEW_TRY_NODE(h, parts::section(f, look, own("stats.section_vocabulary")));
        out.push_back(*h);
        VIEW_TRY_NODE(p, paragraph(f, look, own("stats.vocabulary_off")));
        return parts::card(f, look, {*p});
    }
    const auto& v = *figures.vocabulary;
    VIEW_TRY_NODE(h, parts::section(f, look, text_with("stats.vocabulary_title", {{"language", v.language_name}})));
    out.push_back(*h);
    std::vector<NodeId> items;
    VIEW_TRY_NODE(p, paragraph(f, look, vocabulary_line(v.stats)));
    items.push_back(*p);
    // With no levels the card holds the summary line alone instead of an empty table.
    if (!v.stats.levels.empty()) {
        VIEW_TRY_NODE(t, level_table(f, look, v.stats.levels));
        items.push_back(*t);
    }
    return parts::card(f, look, items);
}

}  // namespace

std::array<std::uint64_t, 24> hour_values(const UsageFigures& figures) {
    std::array<std::uint64_t, 24> out{};
    for (std::size_t k = 0; k < 24; ++k) out[k] = figures.input_hours[k].han_chars;
    return out;
}

std::string speed_text(std::optional<double> value, std::string fallback) {
    if (!value) return fallback;
    // Rounded before formatting, so the format has no fraction left to round and ties go to even.
    return text_with("stats.speed", {{"n", fmt::format("{:.0f}", round_even(*value))}});
}

std::string percent_text(std::optional<double> value, std::string fallback) {
    // Expects a percentage, not a fraction: 87.4 gives "87%", so callers multiply their ratios by
    // 100 first.
    if (!value) return fallback;
    return fmt::format("{:.0f}%", round_even(*value));
}

// The order of the lines is part of the contract: input_tab shows the first eight as value rows
// and whatever follows as a plain row. A line added before the last one moves that split.
std::vector<DetailLine> detail_lines(const UsageFigures& figures) {
    const InputHourRow all = days::total(figures.input_days);
    const auto today_it = figures.input_days.find(figures.input_today);
    // No record for today counts as a zero row, so the speed line below needs no separate case.
    const InputHourRow today = today_it == figures.input_days.end() ? InputHourRow{} : today_it->second;
    const std::string none = none_yet();

    std::vector<DetailLine> out;
    const auto best = days::best_day(figures.input_days);
    out.push_back({own("stats.best_day"), std::nullopt,
                   best ? charts::date_text(best->first) + " · " + numbers::hanzi_count(best->second.han_chars) : none});
    const auto average = days::daily_average(figures.input_days);
    out.push_back({own("stats.daily_average"), std::nullopt, average ? numbers::hanzi_count(*average) : none});
    // The two speeds differ in more than the rows: each passes its own measure of typing time to
    // days::speed.
    out.push_back({own("stats.today_speed"), own("stats.today_speed_info"),
                   speed_text(days::speed(today, days::today_speed_ms), none)});
    out.push_back({own("stats.average_speed"), own("stats.average_speed_info"),
                   speed_text(days::speed(all, days::counted_speed_ms), none)});
    // Here `second` is the speed itself, while for the best day above it is that day's whole row.
    const auto fastest = days::fastest_day(figures.input_days);
    out.push_back({own("stats.fastest_day"), own("stats.fastest_info"),
                   fastest ? text_with("stats.fastest", {{"date", charts::date_text(fastest->first)},
                                                         {"n", fmt::format("{:.0f}", round_even(fastest->second))}})
                           : none});
    // The share of picks that took the first candidate: 870 of 1000 gives 0.87, shown as "87%".
    const auto first = ratio(all.first_picks, all.picks);
    out.push_back({own("stats.first_choice"), own("stats.first_choice_info"),
                   percent_text(first ? std::optional<double>(*first * 100) : std::nullopt, none)});
    // Shown as the part without deletions: 12 deletions over 100 picks give 0.12, and 1 - 0.12
    // gives "88%".
    const auto deleted = ratio(all.deletions, all.picks);
    out.push_back({own("stats.clean"), own("stats.clean_info"),
                   percent_text(deleted ? std::optional<double>((1 - *deleted) * 100) : std::nullopt, none)});
    // Zero keys are treated as no figure, so the row shows the fallback and not "0.0". 3200 keys
    // for 1000 typed characters give "3.2".
    const auto keys = all.keys != 0 ? ratio(all.keys, all.typed_han_chars) : std::nullopt;
    out.push_back({own("stats.code_length"), own("stats.code_length_info"),
                   keys ? text_with("stats.keys_per_char", {{"n", fmt::format("{:.1f}", *keys)}}) : none});
    std::optional<std::string> since;
    // The map is sorted by day, so its first entry is the earliest record; with an empty map there
    // is no entry to read and the line stays unset.
    if (!figures.input_days.empty()) {
        since = text_with("stats.since", {{"date", iso(figures.input_days.begin()->first)},
                                          {"days", days::days_with_input(figures.input_days)}});
    }
    out.push_back({numbers::book_scale(all.han_chars), own("stats.counting_info"), since});
    return out;
}

Result<NodeId> period_tile(ui::FrameScene& f, const Look& look, std::string title, const InputHourRow& counts) {
    return stat_tile(f, look, std::move(title), numbers::hanzi_count(counts.han_chars),
                     {text_with("stats.chinese_words", {{"n", numbers::with_thousands_separator(counts.chinese_words)}}),
                      text_with("stats.english_words", {{"n", numbers::with_thousands_separator(counts.english_words)}})});
}

Result<std::vector<NodeId>> input_tab(ui::FrameScene& f, const Look& look, const UsageFigures& figures,
                                      float content_width) {
    std::vector<NodeId> out;
    const settings::stats::Day today = figures.input_today;
    const auto today_it = figures.input_days.find(today);
    const settings::stats::Day month_start{today.year(), today.month(), std::chrono::day{1}};
    std::vector<NodeId> tiles;
    VIEW_TRY_NODE(t1, period_tile(f, look, own("stats.today"),
                                  today_it == figures.input_days.end() ? InputHourRow{} : today_it->second));
    VIEW_TRY_NODE(t2, period_tile(f, look, own("stats.week"),
                                  days::sum_range(figures.input_days, days::week_start(today), today)));
    VIEW_TRY_NODE(t3, period_tile(f, look, own("stats.month"), days::sum_range(figures.input_days, month_start, today)));
    VIEW_TRY_NODE(t4, period_tile(f, look, own("stats.total"), days::total(figures.input_days)));
    VIEW_TRY_NODE(grid, tile_grid(f, look, {*t1, *t2, *t3, *t4}));
    out.push_back(*grid);

    const float width = chart_width(look, content_width);
    VIEW_TRY_NODE(year_head, parts::section(f, look, own("stats.section_year")));
    out.push_back(*year_head);
    VIEW_TRY_NODE(year, year_grid(f, look, charts::year_input(today, figures.input_days, width), "input-days"));
    VIEW_TRY_NODE(year_card, charts::chart_card(f, look, *year));
    out.push_back(*year_card);

    VIEW_TRY_NODE(hours_head, parts::section(f, look, own("stats.section_hours")));
    out.push_back(*hours_head);
    const auto values = hour_values(figures);
    VIEW_TRY_NODE(hours, bar_chart(f, look, charts::hours_input(figures.input_hour, values, width), "input-hours"));
    VIEW_TRY_NODE(hours_card, charts::chart_card(f, look, *hours));
    out.push_back(*hours_card);

    VIEW_TRY_NODE(details_head, parts::section(f, look, own("stats.section_input")));
    out.push_back(*details_head);
    std::vector<NodeId> rows;
    // The loop keeps the returned vector alive to its end, so the strings can be moved out of the
    // lines.
    for (auto& line : detail_lines(figures)) {
        // The first eight lines need a plain string, so a missing value becomes empty text. The
        // ninth passes its optional on as it is, which keeps "no since line" distinct from an
        // empty one.
        if (rows.size() < 8) {
            VIEW_TRY_NODE(r, value_row(f, look, std::move(line.title), std::move(line.tip), line.value.value_or("")));
            rows.push_back(*r);
        } else {
            parts::RowSpec spec;
            spec.title = std::move(line.title);
            spec.tip = std::move(line.tip);
            spec.info = std::move(line.value);
            VIEW_TRY_NODE(r, parts::row(f, look, std::move(spec)));
            rows.push_back(*r);
        }
    }
    VIEW_TRY_NODE(details, parts::card(f, look, rows));
    out.push_back(*details);

    NodeId vocabulary_card{};
    // The heading is already in `out` when this returns, so the card goes in next, with nothing
    // between them.
    auto vocabulary = vocabulary_block(f, look, figures, out);
    if (!vocabulary) return veltrana::base::err(vocabulary.error());
    vocabulary_card = *vocabulary;
    out.push_back(vocabulary_card);
    return out;
}

Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages) {
    // No snapshot is not an error: the result is an empty list, without even the tab selector.
    if (!state.figures) return std::vector<NodeId>{};
    std::vector<NodeId> out;
    // A tab value other than 1 selects the input tab. The choice of content below uses the same
    // test, so the selector and the nodes under it agree.
    VIEW_TRY_NODE(tabs, parts::controls::segments(f, look, "stats-tab", {own("stats.tab_input"), own("stats.tab_cloud")},
                                                  state.tab == 1 ? 1 : 0,
                                                  {messages.select_stats_tab(0), messages.select_stats_tab(1)}));
    // The selector keeps its own width instead of spanning the page.
    VIEW_TRY_NODE(tab_row, parts::gap_row(f, look, 0, {*tabs}));
    out.push_back(*tab_row);
    auto rest = state.tab == 1 ? cloud::build(f, look, state.figures->figures, state.content_width)
                               : input_tab(f, look, state.figures->figures, state.content_width);
    // On failure the error is handed on and the nodes listed so far are not returned.
    if (!rest) return veltrana::base::err(rest.error());
    out.insert(out.end(), rest->begin(), rest->end());
    return out;
}

}  // namespace veltrana::settings::view::pages::stats
