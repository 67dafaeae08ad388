/*
 * Builds the symbol panel: group pills, close button and key hint on top, then section tabs, a
 * divider, and either a symbol grid with a footer or a translation box. render_symbol_panel first
 * fixes the text styles and a Geometry; the add_ functions place their parts from it at absolute
 * positions and collect nodes and click regions in one PanelBuild. The nodes become the root's
 * children at the end, in the order they were added, so a background has to be added before its
 * text. The translation box also needs positions read back from the layout, which may therefore
 * run twice.
 */
#include "veltrana-render/renderer/panel.hpp"

#include <algorithm>
#include <cmath>

#include "tessaline/scene/paint.hpp"
#include "veltrana-render/renderer/build.hpp"
#include "veltrana-render/renderer/icons.hpp"

namespace veltrana::render::renderer {
namespace panel {
namespace {

using tessaline::Content;
using tessaline::NodeId;
using tessaline::TextStyle;
namespace text = tessaline::text;

TextStyle style_of(const Renderer& r, const theme::FontRef& font, const theme::ColorRef& color, float s) {
    return text_style(r, resolve_font(r, font), r.resolve_color(color), s);
}

HitRegion region(PanelHit hit, Rect rect) {
    return {HitTarget{std::move(hit)}, rect.x, rect.y, rect.width, rect.height};
}

// The lengths every part of the panel is placed by.
struct Geometry {
    // Lengths are in pixels with s already applied, and the tops are measured from the panel's
    // upper edge.
    float s = 1;
    float label_height = 0, hint_height = 0;
    float pad = 0, cell = 0, gap = 0, grid_width = 0;
    float pill_height = 0, tab_top = 0, tab_height = 0;
    float divider_top = 0, divider_height = 0;
    float grid_top = 0, grid_height = 0, footer_top = 0;
    float width = 0, height = 0;
};

Geometry geometry(const theme::PanelSpec& p, std::uint64_t rows, float s, float label_height, float hint_height) {
    Geometry g;
    g.s = s;
    g.label_height = label_height;
    g.hint_height = hint_height;
    g.pad = p.padding * s;
    g.cell = p.cell * s;
    g.gap = p.cell_gap * s;
    // Ten cells and the nine gaps between them fix the width, however many columns the view asks
    // for: cell 30 and gap 2 give 318.
    g.grid_width = 10 * g.cell + 9 * g.gap;
    g.pill_height = 2 * p.pill_padding_y * s + label_height;
    g.tab_top = g.pad + g.pill_height + 0.5f * p.section_gap * s;
    // Of the 3 extra units, add_tabs leaves 1 between the label and the underline, which keeps 2
    // below it.
    g.tab_height = (p.underline + 3) * s + label_height;
    g.divider_top = g.tab_top + g.tab_height;
    g.divider_height = std::max(s, 1.0f);
    g.grid_top = g.divider_top + g.divider_height + p.section_gap * s;
    // Rows touch, with no gap between them, and a view with 0 rows still gets the height of one.
    g.grid_height = static_cast<float>(std::max<std::uint64_t>(rows, 1)) * g.cell;
    g.footer_top = g.grid_top + g.grid_height + 0.5f * p.section_gap * s;
    g.width = std::ceil(2 * g.pad + g.grid_width);
    g.height = std::ceil(g.pad + g.footer_top + label_height);
    return g;
}

// Returns the x after the last pill (before its trailing gap is taken back).
tessaline::Result<float> add_groups(PanelBuild& b, tessaline::Fonts& fonts, const PanelView& view, const Renderer& r,
                                    const PanelStyles& st, const Geometry& g) {
    const theme::PanelSpec& p = r.theme().panel;
    const float s = g.s;
    float x = g.pad;
    for (std::size_t i = 0; i < view.groups.size(); ++i) {
        const std::string& label = view.groups[i];
        const float w = text::layout_text(fonts, label, st.label).width;
        const float pill_width = 2 * p.pill_padding_x * s + w;
        const bool current = i == view.current_group;
        if (current) {
            // The fill goes in before the label so that it lies beneath it. Half the height as
            // radius makes the ends fully round.
            auto pill = add_box_node(b, {x, g.pad, pill_width, g.pill_height},
                                     fill_content(r, s, p.pill_fill, g.pill_height / 2));
            if (!pill) return base::err(pill.error());
        }
        // add_text_node shortens text that does not fit its box, so one spare pixel guards the
        // label against rounding of its measured width.
        auto t = add_text_node(b, label, current ? st.current_group : st.label,
                               {x + p.pill_padding_x * s, g.pad + p.pill_padding_y * s, w + 1, g.label_height});
        if (!t) return base::err(t.error());
        b.regions.push_back(region({PanelHit::Group{i}}, {x, g.pad, pill_width, g.pill_height}));
        x += pill_width + p.pill_gap * s;
    }
    return x;
}

// Returns the circle's left edge, which bounds the key hint on the right.
tessaline::Result<float> add_close(PanelBuild& b, const Renderer& r, const Geometry& g) {
    const theme::PanelSpec& p = r.theme().panel;
    const float s = g.s;
    const float c = p.close_size * s;
    const float cx = g.pad + g.grid_width - c, cy = g.pad + (g.pill_height - c) / 2;
    if (auto circle = add_box_node(b, {cx, cy, c, c}, solid_box(r.resolve_color(p.close_fill), c / 2)); !circle)
        return base::err(circle.error());
    const float icon = bounded_glyph_size(c);
    if (auto cross = add_box_node(b, {cx, cy, c, c}, Content::icon(icons::close(), icon, r.resolve_color(p.close_icon)));
        !cross)
        return base::err(cross.error());
    // The click target reaches beyond the small circle on every side.
    b.regions.push_back(region({PanelHit::Close{}}, {cx - 4 * s, cy - 4 * s, c + 8 * s, c + 8 * s}));
    return cx;
}

tessaline::Result<void> add_hint(PanelBuild& b, tessaline::Fonts& fonts, const PanelView& view, const PanelStyles& st,
                                 const Geometry& g, float left, float right) {
    // Negated so that a NaN bound also draws nothing. Pills that reach the close button leave no
    // room, and the hint is dropped.
    if (!(right > left) || view.hint.empty()) return {};
    // Ends at the right bound, and is narrowed to the free space when the text is longer.
    const float w = std::min(text::layout_text(fonts, view.hint, st.hint).width, right - left);
    return add_text_node(b, view.hint, st.hint,
                         {right - w, g.pad + (g.pill_height - g.hint_height) / 2, w, g.hint_height});
}

tessaline::Result<void> add_tabs(PanelBuild& b, tessaline::Fonts& fonts, const PanelView& view, const Renderer& r,
                                 const PanelStyles& st, const Geometry& g) {
    const theme::PanelSpec& p = r.theme().panel;
    const float s = g.s, t = p.tab_gap * s;
    // Measured once in the plain label style. The current tab uses the same font and differs in
    // colour, so the widths hold for it too.
    const std::vector<float> widths = label_widths(fonts, view.sections, st.label);
    const float arrow_width = text::layout_text(fonts, "‹", st.label).width;
    const TabWindow shown = tab_window(widths, view.current_section, t, g.grid_width, arrow_width);
    float x = g.pad + shown.offset;
    for (std::size_t i = shown.first; i < shown.last; ++i) {
        const bool current = i == view.current_section;
        auto label = add_text_node(b, view.sections[i], current ? st.current_tab : st.label,
                                   {x, g.tab_top, widths[i] + 1, g.label_height});
        if (!label) return label;
        if (current) {
            const float u = p.underline * s;
            auto line = add_box_node(b, {x, g.tab_top + g.label_height + s, widths[i], u},
                                     solid_box(r.resolve_color(p.underline_color), u / 2));
            if (!line) return line;
        }
        // The region carries the index into all sections, not the position among the visible tabs,
        // so a click names the same tab whichever run is shown.
        b.regions.push_back(region({PanelHit::Section{i}}, {x, g.tab_top, widths[i], g.tab_height}));
        x += widths[i] + t;
    }
    // The arrows only show that tabs are hidden on that side and get no click region here. They
    // sit in the slots tab_window kept free.
    if (shown.left_arrow) {
        auto a = add_text_node(b, "‹", st.arrow, {g.pad, g.tab_top, arrow_width + 1, g.label_height});
        if (!a) return a;
    }
    if (shown.right_arrow) {
        auto a = add_text_node(b, "›", st.arrow,
                               {g.pad + g.grid_width - arrow_width, g.tab_top, arrow_width + 1, g.label_height});
        if (!a) return a;
    }
    return {};
}

tessaline::Result<void> add_grid(PanelBuild& b, tessaline::Fonts& fonts, const PanelView& view, const Renderer& r,
                                 const Geometry& g) {
    const theme::PanelSpec& p = r.theme().panel;
    const float s = g.s;
    // Held to 1 to 10, so cols - 1 cannot wrap and the divisors below are not 0.
    const std::uint64_t cols = std::clamp<std::uint64_t>(view.columns, 1, 10);
    const TextStyle cell_style = style_of(r, cols == 10 ? p.item_font : p.wide_item_font, p.text, s);
    // Fewer columns share the same width: for 318 with gap 2, ten columns give 30 each and five
    // give (318 - 8) / 5 = 62.
    const float cell_width = (g.grid_width - static_cast<float>(cols - 1) * g.gap) / static_cast<float>(cols);
    const float limit = cell_width - 4 * s;
    const std::uint64_t rows = std::max<std::uint64_t>(view.rows, 1);
    for (std::size_t i = 0; i < view.cells.size(); ++i) {
        // An empty slot keeps its place, as row and column come from i, but it gets no highlight
        // and no region.
        if (!view.cells[i]) continue;
        const std::uint64_t row = i / cols, col = i % cols;
        // Row numbers do not fall as i grows, so the loop can stop here. With 5 columns cell 13 is
        // in row 2, column 3, and needs at least 3 rows.
        if (row >= rows) break;
        const float x = g.pad + static_cast<float>(col) * (cell_width + g.gap);
        const float y = g.grid_top + static_cast<float>(row) * g.cell;
        if (i == view.selected_cell) {
            auto h = add_box_node(b, {x, y, cell_width, g.cell}, fill_content(r, s, p.highlight, p.cell_radius * s));
            if (!h) return h;
        }
        const std::string& symbol = view.cells[i]->text;
        const tessaline::TextSize size = text::layout_text(fonts, symbol, cell_style);
        const float w = std::min(size.width, limit);
        auto t = add_text_node(b, symbol, cell_style,
                               {x + (cell_width - w) / 2, y + (g.cell - size.height) / 2, w + 1, size.height});
        if (!t) return t;
        b.regions.push_back(region({PanelHit::Cell{i}}, {x, y, cell_width, g.cell}));
    }
    return {};
}

tessaline::Result<void> add_footer(PanelBuild& b, tessaline::Fonts& fonts, const PanelView& view,
                                   const PanelStyles& st, const Geometry& g) {
    const float s = g.s;
    // room is what remains of the line's width. The footer text takes its share first, on the
    // right, then the selected symbol on the left, and the note gets the rest: at scale 1, 318
    // less 60 + 8 and 20 + 8 leaves 222.
    float room = g.grid_width;
    if (view.footer) {
        const float w = std::min(text::layout_text(fonts, *view.footer, st.hint).width, room);
        auto t = add_text_node(b, *view.footer, st.hint,
                               {g.pad + g.grid_width - w, g.footer_top + (g.label_height - g.hint_height) / 2, w + 1,
                                g.hint_height});
        if (!t) return t;
        room -= w + 8 * s;
    }
    // The index may point past the cells or at an empty slot; then only the footer text, if any,
    // is shown.
    if (view.selected_cell >= view.cells.size() || !view.cells[view.selected_cell]) return {};
    const PanelCell& cell = *view.cells[view.selected_cell];
    // A footer text as wide as the line leaves room at -8 * s, hence the floor of 0.
    const float w1 = std::min(text::layout_text(fonts, cell.text, st.current_tab).width, std::max(room, 0.0f));
    auto t = add_text_node(b, cell.text, st.current_tab, {g.pad, g.footer_top, w1 + 1, g.label_height});
    if (!t) return t;
    if (!cell.note || !(room - (w1 + 8 * s) > 0)) return {};
    room -= w1 + 8 * s;
    const float w2 = std::min(text::layout_text(fonts, *cell.note, st.label).width, room);
    return add_text_node(b, *cell.note, st.label, {g.pad + w1 + 8 * s, g.footer_top, w2 + 1, g.label_height});
}

}  // namespace

// The position is relative to the panel. The id joins build.nodes only on success, and its place
// there becomes its place among the root's children.
tessaline::Result<void> add_box_node(PanelBuild& build, Rect rect, Content content) {
    auto id = build.scene.add_node(placed_style(rect.x, std::nullopt, rect.y, std::pair{rect.width, rect.height}),
                                   std::move(content), {});
    if (!id) return base::err(id.error());
    build.nodes.push_back(*id);
    return {};
}

tessaline::Result<void> add_text_node(PanelBuild& build, std::string_view text, const TextStyle& style, Rect rect) {
    // Works on a copy, so the caller's style keeps its own ellipsize setting.
    TextStyle shortened = style;
    shortened.ellipsize = true;
    return add_box_node(build, rect, Content::text(std::string(text), shortened));
}

Content fill_content(const Renderer& renderer, float scale, const theme::FillSpec& fill, float radius) {
    tessaline::BoxContent b;
    b.fill = section_fill(renderer, scale, fill);
    b.radius = radius;
    return Content::box(std::move(b));
}

// One width per label in the same order, which tab_window and add_tabs rely on when they index by
// tab.
std::vector<float> label_widths(tessaline::Fonts& fonts, const std::vector<std::string>& labels,
                                const TextStyle& style) {
    std::vector<float> widths;
    widths.reserve(labels.size());
    for (const std::string& label : labels) widths.push_back(text::layout_text(fonts, label, style).width);
    return widths;
}

// The order must match the fields of PanelStyles: label, hint, current_group, current_tab, arrow.
// All but the hint share the label font and differ in colour alone.
PanelStyles panel_styles(const Renderer& r, float s) {
    const theme::PanelSpec& p = r.theme().panel;
    return {style_of(r, p.label_font, p.label, s), style_of(r, p.hint_font, p.hint, s),
            style_of(r, p.label_font, p.pill_text, s), style_of(r, p.label_font, p.text, s),
            style_of(r, p.label_font, p.hint, s)};
}

// Chooses the run of tabs to show around the current one. Five tabs of 40 with gap 10 need 240; at
// width 150 and arrow width 10, slots of 15 leave 120. From tab 2, adding tab 3 makes 90, and one
// more on either side would make 140. The result is first 2, last 4 (exclusive), offset 15 and
// both arrows set.
TabWindow tab_window(const std::vector<float>& widths, std::uint64_t current, float t, float width,
                     float arrow_width) {
    const std::size_t n = widths.size();
    TabWindow w;
    if (n == 0) return w;
    float sum = 0;
    for (float x : widths) sum += x;
    if (static_cast<float>(n - 1) * t + sum <= width) {
        w.last = n;
        return w;
    }
    const float slot = 0.5f * t + arrow_width;
    // Both slots are reserved even if only one arrow will show, so the offset does not depend on
    // which one it is.
    const float usable = width - 2 * slot;
    // A current index past the end falls back to the last tab. The starting tab is shown even when
    // it alone is wider than the usable width.
    const std::size_t start = static_cast<std::size_t>(std::min<std::uint64_t>(current, n - 1));
    std::size_t first = start, last = start;
    float total = widths[start];
    // Each round tries one more tab on the right, then one on the left; it
    // ends when neither side fits. Every round adds a tab, so n rounds bound it.
    for (std::size_t round = 0; round <= n; ++round) {
        bool grew = false;
        if (last + 1 < n && t + total + widths[last + 1] <= usable) {
            ++last;
            total += widths[last] + t;
            grew = true;
        }
        if (first > 0 && t + total + widths[first - 1] <= usable) {
            --first;
            total += widths[first] + t;
            grew = true;
        }
        if (!grew) break;
    }
    w.first = first;
    w.last = last + 1;
    w.offset = slot;
    w.left_arrow = first > 0;
    w.right_arrow = last + 1 < n;
    return w;
}

// Needs a computed layout. Returns true if it set a new margin, and the caller must then lay out
// again. When the caret line ends at 130 and the box at 100, the column is raised by 30.
tessaline::Result<bool> align_translate_columns(const TranslateLayout& layout, tessaline::Scene& scene, NodeId root) {
    if (!layout.caret_line) return false;
    auto line = scene.offset_to_ancestor(*layout.caret_line, root);
    if (!line) return base::err(line.error());
    auto box = scene.offset_to_ancestor(layout.box, root);
    if (!box) return base::err(box.error());
    const float d = (line->y + line->height) - (box->y + box->height);
    if (!(d > 0)) return false;
    set_top_margin(scene, layout.column, d);
    return true;
}

// Raises the node by d through a negative top margin. The other three margins are set to 0, not
// kept, and a node that is not in the tree is ignored.
void set_top_margin(tessaline::Scene& scene, NodeId node, float d) {
    if (!scene.tree().contains(node)) return;
    tessaline::layout::Style style = scene.tree().style(node);
    using tessaline::layout::Dimension;
    style.margin.left = Dimension::length(0);
    style.margin.right = Dimension::length(0);
    style.margin.top = Dimension::length(-d);
    style.margin.bottom = Dimension::length(0);
    scene.set_style(node, std::move(style));
}

tessaline::Result<RenderedFrame> render_symbol_panel(RenderedWindow& window, const PanelView& view,
                                                     const Renderer& renderer, float scale) {
    const float s = bounded_scale(scale);
    const Renderer& r = renderer;
    const theme::PanelSpec& p = r.theme().panel;
    tessaline::Fonts& fonts = window.fonts;
    window.use_families(r);

    // 1: styles and lengths.
    const panel::PanelStyles st = panel::panel_styles(r, s);
    // One sample character gives the line heights, so the panel's size does not vary with the
    // labels or the hint.
    const panel::Geometry g = panel::geometry(p, view.rows, s, tessaline::text::layout_text(fonts, "国", st.label).height,
                                              tessaline::text::layout_text(fonts, "国", st.hint).height);
    // The panel's size is the theme's alone, so a panel larger than the
    // screen is a broken theme.
    if (auto fits = check_window_size(g.width, g.height, window.work_area_or_default()); !fits)
        return base::err(fits.error());
    panel::PanelBuild b;

    // 2-4: group row, close button, key hint.
    auto after_pills = panel::add_groups(b, fonts, view, r, st, g);
    if (!after_pills) return base::err(after_pills.error());
    auto close_x = panel::add_close(b, r, g);
    if (!close_x) return base::err(close_x.error());
    // add_groups ends one gap past the last pill; that gap is taken back and 8 units are kept
    // clear instead. At scale 1, 200 with gap 6 gives 202.
    const float hint_left = *after_pills - p.pill_gap * s + 8 * s;
    if (auto h = panel::add_hint(b, fonts, view, st, g, hint_left, *close_x - 8 * s); !h) return base::err(h.error());

    // 5-6: tabs and divider.
    if (auto t = panel::add_tabs(b, fonts, view, r, st, g); !t) return base::err(t.error());
    if (auto d = panel::add_box_node(b, {g.pad, g.divider_top, g.grid_width, g.divider_height},
                                     solid_box(r.resolve_color(p.divider)));
        !d)
        return base::err(d.error());

    // 7-9: the grid and footer, or the translation box in their place.
    std::optional<panel::TranslateLayout> translation;
    if (view.mode == panel_symbol_mode) {
        if (auto grid = panel::add_grid(b, fonts, view, r, g); !grid) return base::err(grid.error());
        if (auto footer = panel::add_footer(b, fonts, view, st, g); !footer) return base::err(footer.error());
    } else {
        auto built = panel::translate::build_translation_box(b, r, s, fonts, view, {st.current_tab, st.label, st.hint},
                                                             {g.pad, g.grid_top, g.grid_width, g.grid_height},
                                                             g.footer_top);
        if (!built) return base::err(built.error());
        translation = std::move(*built);
    }

    // 10: root, layout, regions and image.
    tessaline::layout::Style root_style;
    root_style.size = {tessaline::layout::Dimension::length(g.width), tessaline::layout::Dimension::length(g.height)};
    auto root = b.scene.add_node(root_style, panel::fill_content(r, s, p.background, p.radius * s), b.nodes);
    if (!root) return base::err(root.error());
    b.scene.set_shadows(*root, section_shadows(p.effects, r, s));
    if (auto size = b.scene.compute_layout(*root, fonts); !size) return base::err(size.error());

    std::vector<HitRegion> regions;
    if (translation) {
        // Reads positions, so it has to follow the first layout. A moved column makes them stale,
        // and the second run must be done before the caret regions are read.
        auto moved = panel::align_translate_columns(*translation, b.scene, *root);
        if (!moved) return base::err(moved.error());
        if (*moved) {
            if (auto size = b.scene.compute_layout(*root, fonts); !size) return base::err(size.error());
        }
        auto carets = panel::translate::translation_hit_regions(*translation, b.scene, *root);
        if (!carets) return base::err(carets.error());
        regions = std::move(*carets);
    }
    // The caret regions come first in the list, followed by those gathered while building.
    regions.insert(regions.end(), b.regions.begin(), b.regions.end());

    auto image = tessaline::Scene::render_node_image(fonts, b.scene, *root, g.width, g.height, s);
    if (!image) return base::err(image.error());
    RenderedFrame frame = frame_of_image(*image);
    frame.regions = std::move(regions);
    frame.next_frame.reset();
    return frame;
}

}  // namespace panel
}  // namespace veltrana::render::renderer
