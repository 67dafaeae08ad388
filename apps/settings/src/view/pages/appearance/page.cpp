/*
 * Builds the appearance page: a large live preview on top, then cards for theme, layout, text and
 * motion. The preview and the theme thumbnails share preview_renderer(), which lays the user's
 * sizes and weight over a theme, so an edit shows in both on the next build. The text card reads
 * its numbers from a renderer made the same way, so they agree with the preview. Lengths in code
 * are units multiplied by look.s, whereas state.content_width is already scaled. Choosing the
 * system renderer turns off the font, size and weight controls but not the layout ones.
 */
#include "view/pages/appearance/page.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "tessaline/widgets/controls.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/config/model.hpp"
#include "view/parts/rows.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::appearance {

namespace layout = tessaline::layout;
namespace cfg = platform::config;
namespace controls = parts::controls;
using parts::NodeId;
using parts::Result;
using tessaline::Color;
using tessaline::Content;

namespace {

std::string label(std::string_view key) { return platform::catalog::lookup_catalog_text(key); }

// Zero, negative, infinite and NaN sizes all count as "not set". The preview and the reset button
// both use this test, so they agree on what an override is.
bool set_size(float v) { return std::isfinite(v) && v > 0; }

// Resolves the theme for light or dark first and then applies the user's sizes and weight. An
// unset size is passed as nullopt, never as 0.
render::Renderer preview_renderer(const PageState& state, std::string_view id, bool dark) {
    const cfg::GeneralConfig& g = state.config.general;
    render::Renderer r = render::theme::library::resolve_theme(state.themes, id, dark);
    return r
        .with_font_sizes(set_size(g.candidate_font_size) ? std::optional<float>(g.candidate_font_size) : std::nullopt,
                         set_size(g.annotation_font_size) ? std::optional<float>(g.annotation_font_size) : std::nullopt)
        .with_candidate_weight(cfg::general::candidate_font_weight(g));
}

// Shows the pixmap at one layout length per pixel, so it is not rescaled. The pointer must not be
// null; both callers test it first.
Result<NodeId> image_node(ui::FrameScene& f, const tessaline::SharedPixmap& image) {
    layout::Style s;
    s.size = {layout::Dimension::length(static_cast<float>(image->width())),
              layout::Dimension::length(static_cast<float>(image->height()))};
    // Keeps a tight parent from squeezing the picture below its own size.
    s.flex_shrink = 0;
    tessaline::BoxContent box;
    box.fill.value = tessaline::Fill::Image{image, false, 1, {}};
    return f.scene.add_node(s, Content::box(std::move(box)), {});
}

// Builds the choices for an enum setting. words is indexed by the enumerator's number, not by its
// place in options, so it must list a word for each value from 0 up in declaration order. With
// {"system", "light", "dark"} and section "appearance", the value numbered 1 is labelled by
// "appearance.light" and stored as "light".
template <class E>
controls::Choices<E> enum_choices(std::vector<E> options, E current, std::vector<std::string_view> words,
                                  std::string_view label_section, std::string_view key, const Messages& messages) {
    return {std::move(options), current,
            [words, label_section](const E& v) {
                return label(std::string(label_section) + "." + std::string(words[static_cast<std::size_t>(v)]));
            },
            [words, key, &messages](const E& v) {
                return messages.set_text("general", key, std::string(words[static_cast<std::size_t>(v)]));
            }};
}

// title and info are catalogue keys, looked up here, so callers must not pass finished text. An
// empty info leaves the row without one.
Result<NodeId> plain_row(ui::FrameScene& f, const Look& look, std::string_view title, std::optional<NodeId> control,
                         std::vector<NodeId> extra = {}, std::optional<std::string_view> info = {}, bool stacked = false) {
    parts::RowSpec spec;
    spec.title = own(title);
    if (info) spec.info = own(*info);
    spec.control = control;
    spec.extra_controls = std::move(extra);
    spec.stacked = stacked;
    return parts::row(f, look, std::move(spec));
}

// Draws the framed backdrop with the current theme's preview in its centre. Without a previewer,
// or when it gives no image, the frame keeps its height and stays empty, so the page below does
// not move.
Result<NodeId> stage(ui::FrameScene& f, const Look& look, const PageState& state, bool dark) {
    const cfg::GeneralConfig& g = state.config.general;
    std::vector<NodeId> children;
    if (state.previewer != nullptr) {
        const std::string id = cfg::general::theme_id(g);
        const render::Renderer shown = preview_renderer(state, id, dark);
        // The last argument picks the size: 0 for candidates, 1 for annotations, the same
        // numbering size_stepper() uses.
        const float candidate = effective_font_size(g, shown, 0);
        const float annotation = effective_font_size(g, shown, 1);
        // The limits leave 24 units in each direction: 176 of the stage's 200 in height, and the
        // content width less 24. That width is already scaled, so only the margin is multiplied.
        auto image = state.previewer->fitted(shown, dark, static_cast<std::uint8_t>(g.layout), 5, look.s,
                                             previews::size_pair(candidate, annotation), state.content_width - 24 * look.s,
                                             176 * look.s);
        if (image) {
            VIEW_TRY_NODE(node, image_node(f, image));
            children.push_back(*node);
        }
    }
    layout::Style s;
    s.size.height = parts::units(look, 200);
    s.align_items = layout::Align::Center;
    s.justify_content = layout::Distribute::Center;
    tessaline::BoxContent box;
    box.fill.value = tessaline::Fill::Linear{120, {{look.palette.tint, 0.0f}, {look.palette.surface, 0.8f}}};
    box.radius = 14 * look.s;
    box.border = tessaline::Border{look.s, look.m.border_color};
    return f.scene.add_node(s, Content::box(std::move(box)), children);
}

// Lays out one column per theme, a card over its caption, in a wrapping row. The number of columns
// comes from wrapping alone; the card width from grid_metrics() makes them fill the line.
Result<NodeId> theme_grid(ui::FrameScene& f, const Look& look, const PageState& state, bool dark,
                          const Messages& messages) {
    const cfg::GeneralConfig& g = state.config.general;
    const std::string current = cfg::general::theme_id(g);
    // The width is divided by the scale because grid_metrics() works in units; the card sizes are
    // scaled again where they are used.
    const GridMetrics grid = grid_metrics(state.content_width / look.s);
    const float c = grid.card_width, h = grid.card_height;
    std::vector<NodeId> columns;
    for (const render::Renderer& theme : state.themes.themes) {
        const std::string& id = theme.id();
        const bool selected = id == current;
        // The key comes from the theme's id rather than its position, so hover and press state
        // stay with a theme when the list changes. Ids therefore have to be unique.
        const ui::WidgetKey key = ui::key::derive(f.seed, "themes", id);
        const auto st = tessaline::widgets::WidgetState::of(f.interaction(), key);
        std::vector<NodeId> thumb;
        if (state.previewer != nullptr) {
            const render::Renderer shown = preview_renderer(state, id, dark);
            // Thumbnails pass 1 as the layout, which is the horizontal one by the word order in
            // build(), whatever layout the user chose. Their scale grows with the card: at look.s
            // 1 a 144-unit card gives 0.5 and a 216-unit card 0.75. The limits leave 8 units free
            // on each side.
            auto image = state.previewer->fitted(shown, dark, 1, 3, 0.5f * c * look.s / 144.0f, 0, (c - 16) * look.s,
                                                 (h - 16) * look.s);
            if (image) {
                auto node = image_node(f, image);
                if (!node) return node;
                thumb.push_back(*node);
            }
        }
        layout::Style cs;
        cs.size = {parts::units(look, c), parts::units(look, h)};
        cs.align_items = layout::Align::Center;
        cs.justify_content = layout::Distribute::Center;
        tessaline::BoxContent box;
        box.fill.value = tessaline::Fill::Solid{look.palette.band};
        box.radius = 12 * look.s;
        // Selection is tested first, so the chosen theme keeps its accent border while hovered or
        // pressed.
        box.border = selected               ? tessaline::Border{2 * look.s, look.m.accent_color}
                     : st.hovered || st.pressed ? tessaline::Border{look.s, look.m.muted_text_color}
                                                : tessaline::Border{look.s, look.m.border_color};
        auto card = f.scene.add_node(cs, Content::box(std::move(box)), thumb);
        if (!card) return card;
        // A theme without a name is shown under its id, and the same text becomes its search word
        // below.
        const std::string& name = theme.theme().meta.name.empty() ? id : theme.theme().meta.name;
        auto caption = parts::text(f, look, name, look.m.info_text_size, selected ? 600 : 400,
                                   selected ? look.m.selected_row_text : look.m.text_color);
        if (!caption) return caption;
        layout::Style col;
        col.flex_direction = layout::FlexDirection::Column;
        col.gap = {6 * look.s, 6 * look.s};
        col.align_items = layout::Align::Center;
        auto column = f.scene.add_node(col, Content::none(), {*card, *caption});
        if (!column) return column;
        ui::Interactive r;
        r.click = messages.set_text("general", "theme", id);
        r.focusable = true;
        r.cursor = ui::CursorKind::Hand;
        // The whole column is clickable, caption included. The key must be the one used for the
        // state lookup above, or the hover border would not follow the pointer.
        f.add_interactive(key, *column, std::move(r));
        f.search_words.emplace_back(*column, name);
        columns.push_back(*column);
    }
    layout::Style wrap;
    wrap.flex_wrap = layout::FlexWrap::Wrap;
    // This gap must match the 12 units grid_metrics() reckons with, or a line would hold a
    // different number of cards than planned.
    wrap.gap = {12 * look.s, 12 * look.s};
    return f.scene.add_node(wrap, Content::none(), columns);
}

// The two comparisons set the range in which each button works: at 6 the minus is off, at 72 the
// plus is. which selects both the widget key and the size that the handlers step.
Result<NodeId> size_stepper(ui::FrameScene& f, const Look& look, float value, std::uint8_t which, bool system,
                            const Messages& messages) {
    tessaline::widgets::StepperValue v{size_text(value), value > 6, value < 72, system};
    return tessaline::widgets::stepper(f, v, look.m, which == 0 ? "candidate-size" : "annotation-size",
                                       messages.step_font_size(-1, which), messages.step_font_size(1, which));
}

}  // namespace

// An explicit light or dark choice wins; the system's setting counts only when the user follows
// it.
bool preview_dark(const cfg::GeneralConfig& general, bool system_dark) {
    switch (cfg::general::appearance(general)) {
        case cfg::Appearance::Dark: return true;
        case cfg::Appearance::Light: return false;
        case cfg::Appearance::System: break;
    }
    return system_dark;
}

// Whole sizes drop the decimal: 12 gives "12 pt", 12.5 gives "12.5 pt".
std::string size_text(float points) {
    if (points != std::floor(points)) return fmt::format("{:.1f} pt", points);
    return fmt::format("{:.0f} pt", points);
}

// Finds how many cards of at least 144 units fit and widens them to fill the line. For width 716,
// inner is 684 and 696 / 156 is 4.46, so 4 columns; three gaps take 36, leaving 162 per card and a
// height of 85.5.
GridMetrics grid_metrics(float width) {
    const float inner = width - 32;
    // n cards need only n - 1 gaps, so one gap is added to inner before dividing. The floor of 1
    // is applied before the cast, since a very narrow width could give a negative number, which
    // must not be converted to an unsigned type.
    const auto columns = static_cast<std::size_t>(std::max(std::floor((inner + 12) / (144 + 12)), 1.0f));
    // The lower limit matters when not even one card fits: at width 100 there is one column, still
    // 144 units wide.
    const float c = std::max((inner - 12 * static_cast<float>(columns - 1)) / static_cast<float>(columns), 144.0f);
    return {columns, c, c * 76 / 144};
}

Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages) {
    const cfg::GeneralConfig& g = state.config.general;
    // Worked out once and passed to the stage, the thumbnails and the text card, so they show the
    // same variant.
    const bool dark = preview_dark(g, state.system_dark);
    const bool system = g.renderer == cfg::CandidateRenderer::System;
    const bool vertical = g.layout == cfg::LayoutMode::Vertical;
    std::vector<NodeId> out;

    VIEW_TRY_NODE(preview, stage(f, look, state, dark));
    out.push_back(*preview);

    // Appearance and theme.
    VIEW_TRY_NODE(h1, parts::section(f, look, own("appearance.appearance")));
    VIEW_TRY_NODE(appearance_choice,
             controls::choice_segments(f, look, "appearance",
                                       enum_choices<cfg::Appearance>(
                                           {cfg::Appearance::System, cfg::Appearance::Light, cfg::Appearance::Dark},
                                           cfg::general::appearance(g), {"system", "light", "dark"}, "appearance",
                                           "appearance", messages)));
    VIEW_TRY_NODE(r_appearance, plain_row(f, look, "appearance.appearance", *appearance_choice));
    VIEW_TRY_NODE(grid, theme_grid(f, look, state, dark, messages));
    // The last argument stacks this row, as the grid is sized for the full content width.
    VIEW_TRY_NODE(r_theme, plain_row(f, look, "appearance.theme", *grid, {}, {}, true));
    VIEW_TRY_NODE(c1, parts::card(f, look, {*r_appearance, *r_theme}));
    out.insert(out.end(), {*h1, *c1});

    // Layout and composition.
    VIEW_TRY_NODE(h2, parts::section(f, look, own("appearance.layout")));
    VIEW_TRY_NODE(layout_choice,
             controls::choice_segments(f, look, "layout",
                                       enum_choices<cfg::LayoutMode>({cfg::LayoutMode::Vertical, cfg::LayoutMode::Horizontal},
                                                                     g.layout, {"vertical", "horizontal"}, "layout",
                                                                     "layout", messages)));
    // The two grid options apply to the horizontal layout and reverse-above to the vertical one,
    // so the others are disabled. A disabled box still shows its stored value, which is back in
    // effect when the layout changes again.
    const struct {
        std::string_view id, label, key;
        bool checked, disabled;
    } boxes[] = {
        {"grid", "appearance.horizontal_grid", "horizontal_grid", g.horizontal_grid, vertical},
        {"reverse-above", "appearance.reverse_above", "vertical_reverse_above", g.vertical_reverse_above, !vertical},
        {"grid-page-keys", "appearance.grid_page_keys", "grid_page_keys", g.grid_page_keys, vertical},
    };
    std::vector<NodeId> box_nodes;
    for (const auto& b : boxes) {
        VIEW_TRY_NODE(box, controls::checkbox(f, look, {own(b.label), b.checked, b.disabled}, f.key(b.id),
                                         messages.set_bool("general", b.key, !b.checked)));
        box_nodes.push_back(*box);
    }
    VIEW_TRY_NODE(r_layout, plain_row(f, look, "appearance.layout", *layout_choice, box_nodes));
    VIEW_TRY_NODE(preedit_choice,
             controls::choice_segments(
                 f, look, "preedit",
                 enum_choices<cfg::PreeditMode>({cfg::PreeditMode::Both, cfg::PreeditMode::Inline, cfg::PreeditMode::Window},
                                                g.preedit, {"both", "inline", "window"}, "preedit", "preedit", messages)));
    VIEW_TRY_NODE(r_preedit, plain_row(f, look, "appearance.preedit", *preedit_choice, {}, "appearance.preedit_info"));
    VIEW_TRY_NODE(c2, parts::card(f, look, {*r_layout, *r_preedit}));
    out.insert(out.end(), {*h2, *c2});

    // Text.
    const render::Renderer theme = preview_renderer(state, cfg::general::theme_id(g), dark);
    VIEW_TRY_NODE(h3, parts::section(f, look, own("appearance.section_text")));
    VIEW_TRY_NODE(renderer_choice,
             controls::choice_segments(
                 f, look, "renderer",
                 enum_choices<cfg::CandidateRenderer>({cfg::CandidateRenderer::Veltrana, cfg::CandidateRenderer::System},
                                                      g.renderer, {"veltrana", "system"}, "renderer", "renderer",
                                                      messages)));
    VIEW_TRY_NODE(r_renderer, plain_row(f, look, "appearance.renderer", *renderer_choice));
    // An empty font name means the system font and is shown by its catalogue text instead of a
    // blank button.
    controls::MenuButtonSpec font{180.0f, 260.0f, g.font.empty() ? own("common.system_font") : g.font, {}, system};
    VIEW_TRY_NODE(font_button, controls::menu_button(f, look, font, "font", messages.open_menu(font_menu)));
    VIEW_TRY_NODE(r_font, plain_row(f, look, "appearance.font", *font_button));
    VIEW_TRY_NODE(candidate_size, size_stepper(f, look, effective_font_size(g, theme, 0), 0, system, messages));
    VIEW_TRY_NODE(r_candidate, plain_row(f, look, "appearance.candidate_size", *candidate_size));
    const std::uint16_t weight = effective_candidate_weight(g, theme);
    VIEW_TRY_NODE(weight_stepper,
             tessaline::widgets::stepper(f, {std::to_string(weight), weight >= 101, weight < 900, system}, look.m,
                                         "candidate-weight", messages.step_font_weight(-1), messages.step_font_weight(1)));
    VIEW_TRY_NODE(r_weight, plain_row(f, look, "appearance.candidate_weight", *weight_stepper, {},
                                 "appearance.candidate_weight_info"));
    VIEW_TRY_NODE(annotation_size, size_stepper(f, look, effective_font_size(g, theme, 1), 1, system, messages));
    // The reset covers the weight as well as the two sizes, so it is offered as soon as one of the
    // three is overridden.
    const bool nothing_set = !set_size(g.candidate_font_size) && !set_size(g.annotation_font_size) &&
                             !cfg::general::candidate_font_weight(g);
    VIEW_TRY_NODE(reset, controls::button(f, look, {own("appearance.reset_sizes"), false, system || nothing_set},
                                     f.key("reset-sizes"), messages.reset_font_sizes()));
    // The reset button rides along as an extra control of the last text row, though it acts on the
    // candidate settings too.
    VIEW_TRY_NODE(r_annotation, plain_row(f, look, "appearance.annotation_size", *annotation_size, {*reset}));
    VIEW_TRY_NODE(c3, parts::card(f, look, {*r_renderer, *r_font, *r_candidate, *r_weight, *r_annotation}));
    out.insert(out.end(), {*h3, *c3});

    // Motion.
    VIEW_TRY_NODE(h4, parts::section(f, look, own("appearance.section_motion")));
    VIEW_TRY_NODE(r_motion, controls::switch_row(f, look, own("appearance.animations"), std::nullopt, "general.animations",
                                            g.animations, false, messages.set_bool("general", "animations", !g.animations)));
    VIEW_TRY_NODE(c4, parts::card(f, look, {*r_motion}));
    out.insert(out.end(), {*h4, *c4});
    return out;
}

}  // namespace veltrana::settings::view::pages::appearance
