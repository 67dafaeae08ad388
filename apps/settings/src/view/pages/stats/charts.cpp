#include "view/pages/stats/charts.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "tessaline/interact/interaction.hpp"
#include "tessaline/widgets/controls.hpp"
#include "tessaline/widgets/tips.hpp"
#include "view/parts/numbers.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::stats {

namespace layout = tessaline::layout;
using tessaline::Content;

namespace {

constexpr std::array<std::string_view, 7> weekday_keys{"charts.sunday",   "charts.monday", "charts.tuesday",
                                                       "charts.wednesday", "charts.thursday", "charts.friday",
                                                       "charts.saturday"};

layout::Style absolute(float left, float top, float width, float height) {
    layout::Style s;
    s.position = layout::Position::Absolute;
    s.inset.left = layout::Dimension::length(left);
    s.inset.top = layout::Dimension::length(top);
    s.size = {layout::Dimension::length(width), layout::Dimension::length(height)};
    return s;
}

layout::Style at(float left, float top) {
    layout::Style s;
    s.position = layout::Position::Absolute;
    s.inset.left = layout::Dimension::length(left);
    s.inset.top = layout::Dimension::length(top);
    return s;
}

// A hover target that asks for nothing.
ui::Interactive hover_only() { return ui::Interactive{}; }

std::string amount_input(std::uint64_t v) {
    return v > 0 ? numbers::hanzi_count(v) : std::string(text("stats.no_input"));
}

// The characters committed on a day, 0 without a record.
charts::DayValue input_value(const std::map<Day, settings::stats::InputHourRow>& days) {
    return [&days](Day day) {
        const auto it = days.find(day);
        return it == days.end() ? std::uint64_t{0} : it->second.han_chars;
    };
}

}  // namespace

tessaline::Color heat_colour(const Look& look, float fraction) {
    const tessaline::Color subtle = look.m.control_fill;
    if (!(fraction > 0)) return subtle;
    const float level = std::ceil(std::min(fraction, 1.0f) * 4);
    return tessaline::Color::mix(subtle, look.m.accent_color, 0.2f + 0.2f * level);
}

float year_grid_cell_size(float width, std::size_t columns) {
    const float n = static_cast<float>(std::max<std::size_t>(columns, 1));
    return std::max((width - 26 + 3) / n - 3, 4.0f);
}

Result<NodeId> bar_chart(ui::FrameScene& f, const Look& look, BarChart chart, std::string_view key) {
    const float s = look.s;
    const float W = chart.width * s;
    const float H = chart.height * s;
    const float n = static_cast<float>(std::max<std::size_t>(chart.bars.size(), 1));
    const float slot = W / n;
    const float b = std::max(0.7f * slot, 1.0f);
    const float o = (slot - b) / 2;
    const float r = std::min(2 * s, b / 2);
    const ui::WidgetKey k = ui::key::derive(f.seed, key);

    std::vector<NodeId> children;
    VIEW_TRY_NODE(axis, f.scene.add_node(absolute(0, H, W, s), Content::box(parts::solid(look.m.border_color, 0)), {}));
    children.push_back(*axis);
    for (std::size_t i = 0; i < chart.bars.size(); ++i) {
        const HourBar& bar = chart.bars[i];
        const ui::WidgetKey bar_key = ui::key::child_at(k, i);
        const bool lit = f.interaction().is_hovered(bar_key) || (chart.highlight && *chart.highlight == i);
        const tessaline::Color colour = lit ? look.m.accent_color : heat_colour(look, 0.5f);
        const float frac = bar.fraction == bar.fraction ? std::clamp(bar.fraction, 0.0f, 1.0f) : 0.0f;
        const float h = frac > 0 ? std::max(frac * H, 2 * s) : 0;
        std::vector<NodeId> fill;
        if (h > 0) {
            VIEW_TRY_NODE(body, f.scene.add_node(absolute(0, H - h, b, h), Content::box(parts::solid(colour, r)), {}));
            fill.push_back(*body);
        }
        VIEW_TRY_NODE(node, f.scene.add_node(absolute(static_cast<float>(i) * slot + o, 0, b, H), Content::none(), fill));
        f.add_interactive(bar_key, *node, hover_only());
        if (auto tip = tessaline::widgets::tooltip(f, look.m, k, bar_key, bar.tip); !tip) {
            return veltrana::base::err(tip.error());
        }
        children.push_back(*node);
    }
    for (auto& label : chart.labels) {
        VIEW_TRY_NODE(l, tessaline::widgets::label(f, look.m, std::move(label.text),
                                                   at(static_cast<float>(label.index) * slot + o, H + 4 * s)));
        children.push_back(*l);
    }
    if (chart.caption) {
        layout::Style cs;
        cs.position = layout::Position::Absolute;
        cs.inset.right = layout::Dimension::length(0);
        cs.inset.top = layout::Dimension::length(H + 4 * s);
        VIEW_TRY_NODE(c, tessaline::widgets::label(f, look.m, std::move(*chart.caption), cs));
        children.push_back(*c);
    }
    layout::Style cs;
    cs.size = {layout::Dimension::length(W), layout::Dimension::length(H + 18 * s)};
    cs.flex_shrink = 0;
    VIEW_TRY_NODE(node, f.scene.add_node(cs, Content::none(), children));
    f.add_interactive(k, *node, hover_only());
    return node;
}

Result<NodeId> year_grid(ui::FrameScene& f, const Look& look, const YearGrid& grid, std::string_view key) {
    const float s = look.s;
    const float c = grid.cell_size * s;
    const float p = c + 3 * s;
    std::size_t rows = 0;
    for (const auto& column : grid.columns) rows = std::max(rows, column.size());
    const ui::WidgetKey k = ui::key::derive(f.seed, key);

    std::vector<NodeId> children;
    for (const auto& label : grid.month_labels) {
        VIEW_TRY_NODE(l, tessaline::widgets::label(f, look.m, label.text,
                                                   at(26 * s + static_cast<float>(label.index) * p, 0)));
        children.push_back(*l);
    }
    for (const auto& label : grid.weekday_labels) {
        const float top = 18 * s + static_cast<float>(label.index) * p + (c - look.m.info_text_size * s) / 2 - s;
        VIEW_TRY_NODE(l, tessaline::widgets::label(f, look.m, label.text, at(0, top)));
        children.push_back(*l);
    }
    for (std::size_t i = 0; i < grid.columns.size(); ++i) {
        for (std::size_t j = 0; j < grid.columns[i].size(); ++j) {
            const auto& cell = grid.columns[i][j];
            if (!cell) continue;
            const ui::WidgetKey cell_key = ui::key::child_at(k, i, j);
            tessaline::BoxContent box = parts::solid(heat_colour(look, cell->fraction), 2 * s);
            if (f.interaction().is_hovered(cell_key)) box.border = tessaline::Border{s, look.m.text_color};
            VIEW_TRY_NODE(sq, f.scene.add_node(absolute(26 * s + static_cast<float>(i) * p,
                                                        18 * s + static_cast<float>(j) * p, c, c),
                                               Content::box(std::move(box)), {}));
            f.add_interactive(cell_key, *sq, hover_only());
            if (auto tip = tessaline::widgets::tooltip(f, look.m, k, cell_key, cell->tip); !tip) {
                return veltrana::base::err(tip.error());
            }
            children.push_back(*sq);
        }
    }
    const float columns = static_cast<float>(grid.columns.size());
    layout::Style gs;
    gs.size = {layout::Dimension::length(26 * s + columns * p - 3 * s),
               layout::Dimension::length(18 * s + static_cast<float>(rows) * p - 3 * s)};
    gs.flex_shrink = 0;
    VIEW_TRY_NODE(node, f.scene.add_node(gs, Content::none(), children));
    f.add_interactive(k, *node, hover_only());
    return node;
}

namespace charts {

std::string weekday_name(std::chrono::weekday day) { return std::string(text(weekday_keys[day.c_encoding()])); }

std::string date_text(Day day) {
    return text_with("stats.date", {{"year", static_cast<int>(day.year())},
                                    {"month", static_cast<unsigned>(day.month())},
                                    {"day", static_cast<unsigned>(day.day())}});
}

std::vector<std::optional<DayCell>> day_cells(std::span<const Day> week, Day today, std::uint64_t largest,
                                              const DayValue& value, const DayAmount& amount) {
    std::vector<std::optional<DayCell>> out;
    out.reserve(week.size());
    for (const Day day : week) {
        if (today < day) {
            out.emplace_back();
            continue;
        }
        const std::uint64_t v = value(day);
        DayCell cell;
        cell.tip = text_with("charts.day_tip", {{"date", date_text(day)},
                                                {"weekday", weekday_name(std::chrono::weekday{std::chrono::sys_days{day}})},
                                                {"amount", amount(day, v)}});
        if (v > 0 && largest > 0) {
            cell.fraction = std::sqrt(static_cast<float>(static_cast<double>(v) / static_cast<double>(largest)));
        }
        out.push_back(std::move(cell));
    }
    return out;
}

std::vector<std::optional<DayCell>> day_cells_input(std::span<const Day> week, Day today, std::uint64_t largest,
                                                    const std::map<Day, settings::stats::InputHourRow>& days) {
    return day_cells(week, today, largest, input_value(days), [](Day, std::uint64_t v) { return amount_input(v); });
}

std::vector<HourBar> hour_bars(std::span<const std::uint64_t, 24> values, unsigned hour, std::uint64_t largest,
                               const HourAmount& amount) {
    const double top = static_cast<double>(std::max<std::uint64_t>(largest, 1));
    std::vector<HourBar> out;
    out.reserve(24);
    for (unsigned k = 0; k < 24; ++k) {
        const unsigned h = (hour + 1 + k) % 24;
        const std::string prefix = hour + k < 23 ? std::string(text("charts.yesterday")) : std::string();
        out.push_back({fmt::format("{}{}:00–{}:00 · {}", prefix, h, h + 1, amount(k, values[k])),
                       static_cast<float>(static_cast<double>(values[k]) / top)});
    }
    return out;
}

std::vector<HourBar> hour_bars_input(std::span<const std::uint64_t, 24> values, unsigned hour, std::uint64_t largest) {
    return hour_bars(values, hour, largest, [](unsigned, std::uint64_t v) { return amount_input(v); });
}

YearGrid year(Day today, const DayValue& value, const DayAmount& amount, float width) {
    using namespace std::chrono;
    const sys_days now{today};
    const sys_days sunday = now - (weekday{now} - Sunday);
    const sys_days first = sunday - weeks{52};

    std::uint64_t largest = 0;
    for (int d = 0; d < 371; ++d) largest = std::max(largest, value(Day{first + days{d}}));
    if (largest == 0) largest = 1;

    YearGrid grid;
    grid.cell_size = std::min(year_grid_cell_size(width, 53), 14.0f);
    std::optional<std::size_t> last_label;
    for (std::size_t i = 0; i < 53; ++i) {
        std::array<Day, 7> week;
        for (int d = 0; d < 7; ++d) week[static_cast<std::size_t>(d)] = Day{first + days{static_cast<int>(i) * 7 + d}};
        for (const Day day : week) {
            if (day.day() != std::chrono::day{1} || today < day) continue;
            if (!last_label || i >= *last_label + 3) {
                grid.month_labels.push_back({i, text_with("charts.month", {{"month", static_cast<unsigned>(day.month())}})});
                last_label = i;
            }
            break;
        }
        grid.columns.push_back(day_cells(week, today, largest, value, amount));
    }
    grid.weekday_labels = {{1, std::string(text("charts.monday"))},
                           {3, std::string(text("charts.wednesday"))},
                           {5, std::string(text("charts.friday"))}};
    return grid;
}

YearGrid year_input(Day today, const std::map<Day, settings::stats::InputHourRow>& input_days, float width) {
    return year(today, input_value(input_days), [](Day, std::uint64_t v) { return amount_input(v); }, width);
}

BarChart hours(unsigned hour, std::span<const std::uint64_t, 24> values, float width, const HourAmount& amount) {
    BarChart chart;
    const std::uint64_t largest = *std::max_element(values.begin(), values.end());
    chart.bars = hour_bars(values, hour, largest, amount);
    for (unsigned k = 0; k < 24; ++k) {
        const unsigned h = (hour + 1 + k) % 24;
        const bool labelled = k == 0 || (k >= 3 && k <= 20 && h % 6 == 0);
        if (labelled) chart.labels.push_back({k, fmt::format("{}:00", h)});
    }
    chart.highlight = 23;
    chart.caption = std::string(text("charts.now"));
    chart.width = width;
    chart.height = 96;
    return chart;
}

BarChart hours_input(unsigned hour, std::span<const std::uint64_t, 24> values, float width) {
    return hours(hour, values, width, [](unsigned, std::uint64_t v) { return amount_input(v); });
}

Result<NodeId> chart_card(ui::FrameScene& f, const Look& look, NodeId chart) {
    layout::Style s;
    s.flex_direction = layout::FlexDirection::Column;
    s.padding = {0, 0, 14 * look.s, 14 * look.s};
    VIEW_TRY_NODE(inner, f.scene.add_node(s, Content::none(), {chart}));
    return parts::card(f, look, {*inner});
}

}  // namespace charts

}  // namespace veltrana::settings::view::pages::stats
