#include "view/pages/stats/blocks.hpp"

#include <limits>

#include "view/parts/numbers.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::stats {

namespace layout = tessaline::layout;
using tessaline::Content;

namespace {

std::string grouped(std::uint64_t n) { return numbers::with_thousands_separator(n); }

layout::Style shared_width() {
    layout::Style s;
    s.flex_basis = layout::Dimension::length(0);
    s.flex_grow = 1;
    s.flex_shrink = 1;
    return s;
}

Result<NodeId> table(ui::FrameScene& f, const Look& look, const std::vector<NodeId>& rows) {
    layout::Style s;
    s.flex_direction = layout::FlexDirection::Column;
    s.padding = {0, 0, 12 * look.s, 12 * look.s};
    s.gap = {6 * look.s, 6 * look.s};
    return f.scene.add_node(s, Content::none(), rows);
}

}  // namespace

Result<NodeId> stat_tile(ui::FrameScene& f, const Look& look, std::string caption, std::string figure,
                         std::vector<std::string> lines) {
    std::vector<NodeId> items;
    VIEW_TRY_NODE(head, parts::text(f, look, std::move(caption), look.m.info_text_size + 1, 600,
                                    look.m.muted_text_color));
    items.push_back(*head);
    VIEW_TRY_NODE(big, parts::text(f, look, std::move(figure), 21, 600, look.m.text_color));
    items.push_back(*big);
    for (auto& line : lines) {
        VIEW_TRY_NODE(l, parts::text(f, look, std::move(line), look.m.info_text_size, 400, look.m.muted_text_color));
        items.push_back(*l);
    }
    layout::Style s = shared_width();
    s.flex_direction = layout::FlexDirection::Column;
    s.padding = {14 * look.s, 14 * look.s, 14 * look.s, 14 * look.s};
    s.gap = {4 * look.s, 4 * look.s};
    tessaline::BoxContent box = parts::solid(look.m.control_fill, 1.5f * look.m.corner_radius * look.s);
    box.border = tessaline::Border{look.s, look.m.border_color};
    return f.scene.add_node(s, Content::box(std::move(box)), items);
}

Result<NodeId> tile_grid(ui::FrameScene& f, const Look& look, const std::vector<NodeId>& tiles) {
    std::vector<NodeId> groups;
    for (std::size_t i = 0; i < tiles.size(); i += 2) {
        std::vector<NodeId> pair{tiles[i]};
        if (i + 1 < tiles.size()) pair.push_back(tiles[i + 1]);
        layout::Style g = shared_width();
        g.gap = {10 * look.s, 10 * look.s};
        VIEW_TRY_NODE(group, f.scene.add_node(g, Content::none(), pair));
        groups.push_back(*group);
    }
    layout::Style s;
    s.flex_wrap = layout::FlexWrap::Wrap;
    s.gap = {10 * look.s, 10 * look.s};
    s.flex_shrink = 1;
    return f.scene.add_node(s, Content::none(), groups);
}

Result<NodeId> paragraph(ui::FrameScene& f, const Look& look, std::string body) {
    VIEW_TRY_NODE(t, parts::info_text(f, look, std::move(body), look.m.text_color));
    layout::Style s;
    s.flex_direction = layout::FlexDirection::Column;
    s.padding = {0, 0, 12 * look.s, 12 * look.s};
    return f.scene.add_node(s, Content::none(), {*t});
}

Result<NodeId> value_row(ui::FrameScene& f, const Look& look, std::string title, std::optional<std::string> tip,
                         std::string value) {
    VIEW_TRY_NODE(v, parts::text(f, look, std::move(value), look.m.font_size, 500, look.m.text_color));
    parts::RowSpec spec;
    spec.title = std::move(title);
    spec.tip = std::move(tip);
    spec.control = *v;
    return parts::row(f, look, std::move(spec));
}

Result<NodeId> table_cell(ui::FrameScene& f, const Look& look, std::string body, std::uint16_t weight,
                          tessaline::Color color, bool first) {
    VIEW_TRY_NODE(t, parts::text(f, look, std::move(body), look.m.info_text_size + 1, weight, color));
    layout::Style s = shared_width();
    s.justify_content = first ? layout::Distribute::Start : layout::Distribute::End;
    s.align_items = layout::Align::Center;
    return f.scene.add_node(s, Content::none(), {*t});
}

Result<NodeId> table_row(ui::FrameScene& f, const Look& look, std::string first, std::vector<std::string> cells,
                         bool header) {
    const std::uint16_t weight = header ? 600 : 400;
    const tessaline::Color color = header ? look.m.muted_text_color : look.m.text_color;
    std::vector<NodeId> items;
    VIEW_TRY_NODE(head, table_cell(f, look, std::move(first), weight, color, true));
    items.push_back(*head);
    for (auto& cell : cells) {
        VIEW_TRY_NODE(c, table_cell(f, look, std::move(cell), weight, color, false));
        items.push_back(*c);
    }
    return f.scene.add_node({}, Content::none(), items);
}

Result<NodeId> level_table(ui::FrameScene& f, const Look& look,
                           std::span<const learning::vocabulary_book::LevelStats> levels) {
    std::vector<NodeId> rows;
    VIEW_TRY_NODE(head, table_row(f, look, own("stats.level"),
                                  {own("stats.column_list"), own("stats.column_seen"), own("stats.column_familiar"),
                                   own("stats.column_committed")},
                                  true));
    rows.push_back(*head);
    for (const auto& level : levels) {
        VIEW_TRY_NODE(r, table_row(f, look, level.name,
                                   {grouped(level.size), grouped(level.total), grouped(level.mastered),
                                    grouped(level.committed)},
                                   false));
        rows.push_back(*r);
    }
    return table(f, look, rows);
}

Result<NodeId> token_counts(ui::FrameScene& f, const Look& look, const predict::ApiUsageStats& totals) {
    VIEW_TRY_NODE(head, table_row(f, look, "Token",
                                  {own("stats.token_input"), own("stats.token_output"), own("stats.token_total"),
                                   own("stats.token_cached")},
                                  true));
    VIEW_TRY_NODE(r, table_row(f, look, own("stats.total"),
                               {grouped(totals.input_tokens), grouped(totals.output_tokens),
                                grouped(totals.total_tokens), grouped(totals.cached_input_tokens)},
                               false));
    return table(f, look, {*head, *r});
}

std::string vocabulary_line(const learning::vocabulary_book::VocabularyStats& c) {
    if (c.total == 0) return own("stats.no_vocabulary");
    return text_with("stats.vocabulary_line", {{"seen", grouped(c.total)},
                                               {"familiar", grouped(c.mastered)},
                                               {"committed", grouped(c.committed)},
                                               {"used", grouped(c.used)},
                                               {"new", grouped(c.recent)}});
}

std::string cloud_counts(const predict::ApiUsageStats& t) {
    if (t.requests == 0) return own("stats.no_requests");
    std::string out = text_with("stats.requests", {{"requests", grouped(t.requests)},
                                                   {"responses", grouped(t.responses)},
                                                   {"failures", grouped(t.failures)}});
    const std::uint64_t settled = t.responses > std::numeric_limits<std::uint64_t>::max() - t.failures
                                      ? std::numeric_limits<std::uint64_t>::max()
                                      : t.responses + t.failures;
    if (settled < t.requests) out += text_with("stats.unresolved", {{"n", grouped(t.requests - settled)}});
    if (t.unreported_usage != 0) out += text_with("stats.unreported", {{"n", grouped(t.unreported_usage)}});
    return out;
}

std::string none_yet() { return own("stats.none_yet"); }

}  // namespace veltrana::settings::view::pages::stats
