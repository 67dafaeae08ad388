/*
 * Wraps content in a clipped area that shows it shifted by the current scroll offset, with a bar
 * laid over it when it overflows. scroll_bar is pure geometry along one axis; scroll_area feeds it
 * the sizes and offset held by the interaction and turns the result into nodes. The area and the
 * bar's track are registered under separate keys, so hovering the area and dragging the bar can be
 * told apart.
 */
#include "tessaline/widgets/scroll.hpp"

#include <algorithm>

#include "tessaline/interact/interaction.hpp"

namespace tessaline::widgets {

namespace {

constexpr float inset_units = 3;
constexpr float bar_units = 6;
constexpr float min_bar_units = 28;

layout::Dimension len(float v) { return layout::Dimension::length(v); }

}  // namespace

// Lengths are in scaled pixels. At scale 1, viewport 206, content 412 and offset 103 give a track
// of 200, a bar of 206 * 200 / 412 = 100, and a start of 0.5 * 100 + 3 = 53.
std::optional<ScrollBar> scroll_bar(const UiMetrics& m, float viewport, float content, float offset, bool hovered,
                                    bool dragging) {
    const float overflow = std::max(content - viewport, 0.0f);
    // Written as negated comparisons so that a NaN size also yields no bar.
    if (!(overflow > 0) || !(content > 0)) return std::nullopt;
    const float inset = inset_units * m.scale;
    const float track = viewport - 2 * inset;
    ScrollBar bar;
    // The minimum of 28 units keeps the bar easy to grab in long content; the track limit is
    // applied last, so in a very short viewport the bar shrinks to fit instead of overrunning it.
    bar.length = std::min(std::max(viewport * track / content, min_bar_units * m.scale), std::max(track, 0.0f));
    // Clamping keeps the bar on its track when the offset runs past either end.
    const float fraction = std::clamp(offset / overflow, 0.0f, 1.0f);
    bar.start = fraction * (track - bar.length) + inset;
    bar.thickness = bar_units * m.scale;
    bar.shown = hovered || dragging;
    return bar;
}

Result<NodeId> scroll_area(ui::FrameScene& f, const UiMetrics& m, layout::Style style, bool horizontal,
                           ui::WidgetKey key, NodeId content) {
    const ui::Interaction& interaction = f.interaction();
    const bool hovered = interaction.is_hovered(key);
    const ui::ScrollState state = interaction.scroll_state(key);

    layout::Style holder;
    // The content moves against the offset: an offset of 40 down places it 40 higher.
    holder.inset.left = len(-state.offset.x);
    holder.inset.top = len(-state.offset.y);
    holder.flex_direction = layout::FlexDirection::Column;
    holder.flex_grow = 0;
    // Without this the content would be squeezed into the viewport and leave nothing to scroll.
    holder.flex_shrink = 0;
    auto moved = f.scene.add_node(holder, Content::none(), {content});
    if (!moved) return moved;
    std::vector<NodeId> children{*moved};

    // Without a known area there are no sizes to work from, so the content is added without a bar.
    if (state.area) {
        const float viewport = horizontal ? state.area->viewport.width : state.area->viewport.height;
        const float length = horizontal ? state.area->content.width : state.area->content.height;
        const float offset = horizontal ? state.offset.x : state.offset.y;
        const ui::WidgetKey track_key = ui::key::derive(key, "track");
        const bool dragging = interaction.pressed == track_key;
        if (auto bar = scroll_bar(m, viewport, length, offset, hovered, dragging)) {
            const Color muted = m.muted_text_color;
            // A hidden bar keeps its node and its colour with alpha 0, so the transition fades it
            // in and out without passing through another hue.
            const Color colour = bar->shown ? muted : Color::rgba(muted.red(), muted.green(), muted.blue(), 0);
            const float inset = inset_units * m.scale;
            layout::Style b;
            b.position = layout::Position::Absolute;
            if (horizontal) {
                b.size = {len(bar->length), len(bar->thickness)};
                b.inset.bottom = len(inset);
                b.inset.left = len(bar->start);
            } else {
                b.size = {len(bar->thickness), len(bar->length)};
                b.inset.right = len(inset);
                b.inset.top = len(bar->start);
            }
            auto thumb = f.scene.add_node(b, Content::box(parts::fill(colour, bar->thickness / 2)), {});
            if (!thumb) return thumb;
            f.scene.set_transition(*thumb, ui::key::transition_id(ui::key::derive(key, "bar")), m.motion_transition,
                                   Easing::linear());
            layout::Style t;
            t.position = layout::Position::Absolute;
            // The track is 3 + 6 + 3 = 12 units thick, giving the 6 unit thumb a margin on both
            // sides that also takes the pointer.
            const float thick = (2 * inset_units + bar_units) * m.scale;
            if (horizontal) {
                t.inset.left = t.inset.right = t.inset.bottom = len(0);
                t.size.height = len(thick);
            } else {
                t.inset.right = t.inset.top = t.inset.bottom = len(0);
                t.size.width = len(thick);
            }
            auto track = f.scene.add_node(t, Content::none(), {*thumb});
            if (!track) return track;
            ui::Interactive element;
            // Names the area's key, linking a drag on the track to the area it scrolls.
            element.scrollbar = ui::ScrollbarTrack{key, inset, bar->length, horizontal};
            f.add_interactive(track_key, *track, std::move(element));
            children.push_back(*track);
        }
    }

    // Replaces the caller's minimum size: the area must be able to become smaller than its
    // content.
    style.min_size = {len(0), len(0)};
    style.flex_direction = horizontal ? layout::FlexDirection::Row : layout::FlexDirection::Column;
    auto area = f.scene.add_node(style, Content::none(), children);
    if (!area) return area;
    f.scene.set_clip(*area, 0);
    ui::Interactive scroll;
    // Points at the shifted holder, not the area, since the holder carries the content's full
    // size.
    scroll.scroll_content = *moved;
    f.add_interactive(key, *area, std::move(scroll));
    return area;
}

}  // namespace tessaline::widgets
