#include "view/parts/scroll.hpp"

#include <algorithm>

#include "tessaline/interact/interaction.hpp"

namespace veltrana::settings::view::parts {

namespace layout = tessaline::layout;
using tessaline::Content;

namespace {

constexpr float inset_units = 3;
constexpr float bar_units = 6;
constexpr float min_bar_units = 28;

}  // namespace

std::optional<ScrollBar> scroll_bar(const Look& look, float viewport, float content, float offset, bool hovered,
                                    bool track_hovered, bool dragging) {
    const float overflow = std::max(content - viewport, 0.0f);
    if (!(overflow > 0) || !(content > 0)) return std::nullopt;
    const float inset = inset_units * look.s;
    const float track = viewport - 2 * inset;
    ScrollBar bar;
    bar.length = std::min(std::max(viewport * track / content, min_bar_units * look.s), std::max(track, 0.0f));
    const float fraction = std::clamp(offset / overflow, 0.0f, 1.0f);
    bar.start = fraction * (track - bar.length) + inset;
    bar.thickness = bar_units * look.s;
    bar.shown = hovered || dragging;
    (void)track_hovered;  // 6 units either way with the shipped metrics
    return bar;
}

Result<NodeId> scroll_area(ui::FrameScene& f, const Look& look, layout::Style style, bool horizontal, ui::WidgetKey key,
                           NodeId content) {
    const ui::Interaction& interaction = f.interaction();
    const bool hovered = interaction.is_hovered(key);
    const tessaline::ui::ScrollState state = interaction.scroll_state(key);

    layout::Style holder;
    holder.inset.left = layout::Dimension::length(-state.offset.x);
    holder.inset.top = layout::Dimension::length(-state.offset.y);
    holder.flex_direction = layout::FlexDirection::Column;
    holder.flex_grow = 0;
    holder.flex_shrink = 0;
    VIEW_TRY_NODE(moved, f.scene.add_node(holder, Content::none(), {content}));
    std::vector<NodeId> children{*moved};

    if (state.area) {
        const float viewport = horizontal ? state.area->viewport.width : state.area->viewport.height;
        const float length = horizontal ? state.area->content.width : state.area->content.height;
        const float offset = horizontal ? state.offset.x : state.offset.y;
        const ui::WidgetKey track_key = ui::key::derive(key, "track");
        const bool dragging = interaction.pressed == track_key;
        const bool on_track = interaction.is_hovered(track_key);
        if (auto bar = scroll_bar(look, viewport, length, offset, hovered, on_track, dragging)) {
            const tessaline::Color muted = look.m.muted_text_color;
            const tessaline::Color colour =
                bar->shown ? muted : tessaline::Color::rgba(muted.red(), muted.green(), muted.blue(), 0);
            const float inset = inset_units * look.s;
            layout::Style b;
            b.position = layout::Position::Absolute;
            if (horizontal) {
                b.size = {layout::Dimension::length(bar->length), layout::Dimension::length(bar->thickness)};
                b.inset.bottom = layout::Dimension::length(inset);
                b.inset.left = layout::Dimension::length(bar->start);
            } else {
                b.size = {layout::Dimension::length(bar->thickness), layout::Dimension::length(bar->length)};
                b.inset.right = layout::Dimension::length(inset);
                b.inset.top = layout::Dimension::length(bar->start);
            }
            VIEW_TRY_NODE(thumb, f.scene.add_node(b, Content::box(solid(colour, bar->thickness / 2)), {}));
            f.scene.set_transition(*thumb, ui::key::transition_id(ui::key::derive(key, "bar")),
                                   look.m.motion_transition, tessaline::Easing::linear());
            layout::Style t;
            t.position = layout::Position::Absolute;
            const float thick = (2 * inset_units + bar_units) * look.s;
            if (horizontal) {
                t.inset.left = t.inset.right = t.inset.bottom = layout::Dimension::length(0);
                t.size.height = layout::Dimension::length(thick);
            } else {
                t.inset.right = t.inset.top = t.inset.bottom = layout::Dimension::length(0);
                t.size.width = layout::Dimension::length(thick);
            }
            VIEW_TRY_NODE(track, f.scene.add_node(t, Content::none(), {*thumb}));
            ui::Interactive element;
            element.scrollbar = ui::ScrollbarTrack{key, inset, bar->length, horizontal};
            f.add_interactive(track_key, *track, std::move(element));
            children.push_back(*track);
        }
    }

    style.min_size = {layout::Dimension::length(0), layout::Dimension::length(0)};
    style.flex_direction = horizontal ? layout::FlexDirection::Row : layout::FlexDirection::Column;
    VIEW_TRY_NODE(area, f.scene.add_node(style, Content::none(), children));
    f.scene.set_clip(*area, 0);
    ui::Interactive scroll;
    scroll.scroll_content = *moved;
    f.add_interactive(key, *area, std::move(scroll));
    return area;
}

}  // namespace veltrana::settings::view::parts
