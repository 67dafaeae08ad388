/*
 * Builds the timeline view of one day as a list of nodes: day stepper, count, summary line, hourly
 * chart and a paged card of records. All of it is read from the state, which stays unchanged; the
 * arrow buttons carry a day number that apply in actions.cpp turns back into selected_day.
 * neighbour_days finds the days to step to, next_target adds the way back to today, and record_row
 * draws one record when paged_card asks for it.
 */
#include "view/pages/vocabulary/day_view.hpp"

#include <algorithm>

#include "view/pages/stats/charts.hpp"
#include "view/pages/vocabulary/page.hpp"
#include "view/parts/rows.hpp"
#include "view/parts/numbers.hpp"
#include "view/texts.hpp"
#include "vocabulary/timeline.hpp"

namespace veltrana::settings::view::pages::vocabulary {

namespace layout = tessaline::layout;
namespace controls = parts::controls;
namespace voc = settings::vocabulary;
using tessaline::Content;
using voc::Day;

namespace {

// Days since 1970-01-01, the form in which a day travels in a message; apply in actions.cpp makes
// a Day of it again.
std::int32_t day_number(Day day) {
    return static_cast<std::int32_t>(std::chrono::sys_days{day}.time_since_epoch().count());
}

// Lays out one record as a dot, a growing column of texts and the time. The column holds the
// translation with its reading, the phrase, and sometimes the book's own Chinese.
Result<NodeId> record_row(ui::FrameScene& f, const Look& look, const voc::VocabularyState& state,
                          const voc::TimelineRecord& record) {
    // A box 10 wide with a corner radius of 5 comes out as a circle. Its top margin lowers it
    // towards the middle of the first text line, and a shrink of 0 keeps long text from squeezing
    // it.
    layout::Style dot_style;
    dot_style.size = {parts::units(look, 10), parts::units(look, 10)};
    dot_style.margin.top = parts::units(look, 8);
    dot_style.flex_shrink = 0;
    VIEW_TRY_NODE(dot, f.scene.add_node(dot_style,
                                        Content::box(parts::solid(tessaline::Color::mix(look.m.border_color,
                                                                                        look.m.accent_color, 0.4f),
                                                                  5 * look.s)),
                                        {}));
    std::vector<NodeId> head;
    VIEW_TRY_NODE(word, parts::wrapping_text(f, look, record.translation, 19, 700, look.m.text_color));
    head.push_back(*word);
    if (!record.reading.empty()) {
        VIEW_TRY_NODE(detail, parts::text(f, look, record.reading, look.m.info_text_size + 1, 400,
                                          look.m.muted_text_color));
        head.push_back(*detail);
    }
    std::vector<NodeId> lines;
    VIEW_TRY_NODE(head_line, parts::gap_row(f, look, 8, head));
    lines.push_back(*head_line);
    VIEW_TRY_NODE(chinese, parts::wrapping_text(f, look, record.phrase, look.m.font_size, 400, look.m.muted_text_color));
    lines.push_back(*chinese);
    // The book may have no entry for this translation, hence the null test first. The entry's
    // Chinese gets its own line only when it adds something: with the phrase 你好 an entry of 您好 is
    // shown, an entry of 你好 is not.
    if (const auto* entry = state.book.get(state.language, record.translation);
        entry && !entry->chinese.empty() && entry->chinese != record.phrase) {
        VIEW_TRY_NODE(own_chinese, parts::info_text(f, look, entry->chinese));
        lines.push_back(*own_chinese);
    }
    layout::Style column;
    column.flex_direction = layout::FlexDirection::Column;
    column.gap = {3 * look.s, 3 * look.s};
    column.flex_grow = 1;
    column.flex_shrink = 1;
    // A zero minimum lets the column become narrower than its text, so long phrases wrap and the
    // time keeps its place at the end of the row.
    column.min_size.width = layout::Dimension::length(0);
    VIEW_TRY_NODE(texts, f.scene.add_node(column, Content::none(), lines));
    VIEW_TRY_NODE(time, parts::text(f, look, voc::timeline::time_text(record.time.hour, record.time.minute),
                                    look.m.info_text_size, 400, look.m.muted_text_color));
    layout::Style row;
    row.gap = {14 * look.s, 14 * look.s};
    row.padding = {0, 0, 12 * look.s, 12 * look.s};
    return f.scene.add_node(row, Content::none(), {*dot, *texts, *time});
}

}  // namespace

// Compares dates rather than positions, so the result doesn't depend on the order of the timeline.
// With records on 3, 5 and 9 May, a shown 5 May gives 3 and 9, and a shown 7 May, which has no
// records, gives 5 and 9. An empty timeline gives neither.
Neighbours neighbour_days(const voc::VocabularyState& state) {
    Neighbours out;
    for (auto it = state.timeline.rbegin(); it != state.timeline.rend(); ++it) {
        const Day d = voc::day_of(it->time.date);
        // Both comparisons are strict: the shown day is never its own neighbour, and further
        // records of a day already found change nothing.
        if (d < state.selected_day && (!out.previous || *out.previous < d)) out.previous = d;
    }
    for (const auto& record : state.timeline) {
        const Day d = voc::day_of(record.time.date);
        if (state.selected_day < d && (!out.next || d < *out.next)) out.next = d;
    }
    return out;
}

// Keeps today reachable even when it has no records. If the last records are from 5 May and today
// is 9 May, next leads from the 5th to the 9th, and from the 9th nowhere.
std::optional<Day> next_target(const voc::VocabularyState& state) {
    if (auto next = neighbour_days(state).next) return next;
    if (state.selected_day < state.today) return state.today;
    return std::nullopt;
}

Result<std::vector<NodeId>> day_view(ui::FrameScene& f, const Look& look, const voc::VocabularyState& state,
                                     float content_width, unsigned current_hour, const Messages& messages) {
    const Day day = state.selected_day;
    const bool is_today = day == state.today;
    // Pointers into state.timeline, valid because the state is const and isn't changed while the
    // view is built. Walking backwards turns a timeline stored oldest first into rows with the
    // newest first.
    std::vector<const voc::TimelineRecord*> records;
    for (auto it = state.timeline.rbegin(); it != state.timeline.rend(); ++it) {
        if (voc::day_of(it->time.date) == day) records.push_back(&*it);
    }
    std::vector<NodeId> out;

    const Neighbours around = neighbour_days(state);
    const auto next = next_target(state);
    // A button needs a message even when it is disabled; with no earlier day it names the day
    // already shown. The next button below does the same.
    VIEW_TRY_NODE(previous_button, controls::button(f, look, {"‹", false, !around.previous},
                                                    ui::key::derive(f.seed, "vocabulary-day-previous"),
                                                    messages.vocabulary_day(day_number(around.previous.value_or(day)))));
    VIEW_TRY_NODE(date, parts::text(f, look, voc::timeline::date_text(day), look.m.font_size, 500,
                                    look.m.muted_text_color));
    VIEW_TRY_NODE(next_button, controls::button(f, look, {"›", false, !next}, ui::key::derive(f.seed, "vocabulary-day-next"),
                                                messages.vocabulary_day(day_number(next.value_or(day)))));
    VIEW_TRY_NODE(header, parts::gap_row(f, look, 10, {*previous_button, *date, *next_button}));
    out.push_back(*header);

    // Counts the whole day, not the page on screen, and is used again in the heading above the
    // records.
    const std::string count = numbers::with_thousands_separator(records.size());
    VIEW_TRY_NODE(big, parts::text(f, look, count, 56, 800, look.m.text_color));
    VIEW_TRY_NODE(met, parts::text(f, look, own("timeline.met"), 20, 500, look.m.muted_text_color));
    VIEW_TRY_NODE(count_row, parts::gap_row(f, look, 10, {*big, *met}));
    out.push_back(*count_row);

    const std::string day_word = own(is_today ? "timeline.today" : "timeline.this_day");
    VIEW_TRY_NODE(first_seen,
                  parts::info_text(f, look,
                                   text_with("timeline.first_seen",
                                             {{"n", numbers::with_thousands_separator(voc::timeline::first_seen_count(state))},
                                              {"day", day_word},
                                              {"streak", voc::timeline::streak(state)}}),
                                   look.m.text_color));
    out.push_back(*first_seen);

    const auto counts = voc::timeline::hour_counts(state);
    stats::BarChart chart;
    chart.bars = voc::timeline::hour_bars(counts);
    // The bars stand for hours 0 to 23, so labels can sit at 0:00, 6:00, 12:00 and 18:00, while
    // the end of the day has no bar of its own and goes into the caption.
    for (std::size_t h : {0u, 6u, 12u, 18u}) chart.labels.push_back({h, std::to_string(h) + ":00"});
    chart.caption = "24:00";
    // content_width is in pixels, and dividing by look.s turns it into unscaled units like the
    // height below: 1000 pixels at a scale of 2 make 500, less 32 leaves 468.
    chart.width = content_width / look.s - 32;
    chart.height = 72;
    // Only today has a current hour; on other days no bar is highlighted.
    if (is_today) chart.highlight = current_hour;
    VIEW_TRY_NODE(band, stats::bar_chart(f, look, std::move(chart), "vocabulary-band"));
    VIEW_TRY_NODE(band_title, parts::text(f, look, text_with("timeline.band", {{"day", day_word}}), look.m.info_text_size,
                                          500, look.m.muted_text_color));
    layout::Style band_column;
    band_column.flex_direction = layout::FlexDirection::Column;
    band_column.padding = {0, 0, 14 * look.s, 14 * look.s};
    band_column.gap = {10 * look.s, 10 * look.s};
    VIEW_TRY_NODE(band_box, f.scene.add_node(band_column, Content::none(), {*band_title, *band}));
    VIEW_TRY_NODE(band_card, parts::card(f, look, {*band_box}));
    out.push_back(*band_card);

    VIEW_TRY_NODE(heading, parts::section(f, look, text_with("timeline.day_title",
                                                             {{"title", is_today ? own("timeline.today")
                                                                                 : voc::timeline::date_text(day)},
                                                              {"n", count}})));
    out.push_back(*heading);

    // paged_card uses this row only when the day has no records.
    parts::RowSpec empty;
    empty.title = own("timeline.none_today");
    empty.info = own("timeline.none_today_info");
    // i is a position in the whole day's list, so the second page starts at records[50]. Capturing
    // by reference works because paged_card calls the function before it returns.
    VIEW_TRY_NODE(card, paged_card(f, look, state.page, records.size(), std::move(empty), messages,
                                   [&](std::size_t i) { return record_row(f, look, state, *records[i]); }));
    out.push_back(*card);
    return out;
}

}  // namespace veltrana::settings::view::pages::vocabulary
