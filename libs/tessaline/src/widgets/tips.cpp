/*
 * Draws the info and search marks and shows small explanatory popups next to other widgets.
 * info_tip and tooltip decide from the interaction state whether to show, take the widget's rect
 * from there, and hand the content to parts::popup. The popup goes into the frame's overlays
 * instead of the widget's own children, so it takes no room in the layout around the widget.
 */
#include "tessaline/widgets/tips.hpp"

#include <cmath>

#include "tessaline/canvas/canvas.hpp"
#include "tessaline/canvas/path.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace tessaline::widgets {
using veltrana::base::err;
namespace {

layout::Dimension len(float v) { return layout::Dimension::length(v); }

// A circle of four cubic arcs.
std::optional<Path> circle(float cx, float cy, float r) {
    // Distance of the control points from an arc's ends, as a share of the radius, at which a
    // cubic follows a quarter circle closely. A radius of 10 puts them 5.523 away.
    constexpr float k = 0.5523f;
    Path::Builder b;
    b.move_to(cx + r, cy);
    b.cubic_to(cx + r, cy + k * r, cx + k * r, cy + r, cx, cy + r);
    b.cubic_to(cx - k * r, cy + r, cx - r, cy + k * r, cx - r, cy);
    b.cubic_to(cx - r, cy - k * r, cx - k * r, cy - r, cx, cy - r);
    b.cubic_to(cx + k * r, cy - r, cx + r, cy - k * r, cx + r, cy);
    b.close();
    return std::move(b).finish();
}

// `size` is in scaled pixels while `point_size` stays unscaled. The line height is rounded to a
// whole pixel: text size 11 at scale 1 gives 17.6, so 18.
TextStyle info_style(const UiMetrics& m, Color c) {
    TextStyle t;
    t.size = m.info_text_size * m.scale;
    t.point_size = m.info_text_size;
    t.line_height = std::round(1.6f * m.info_text_size * m.scale);
    t.color = c;
    t.family = m.family;
    t.style = m.style;
    t.wrap = true;
    return t;
}

}  // namespace

// `left`, `top`, `padding` and `max_width` must come already scaled; only the corner radius and
// border are scaled here.
Result<NodeId> parts::popup(ui::FrameScene& f, const UiMetrics& m, float left, float top, Edges padding,
                     std::optional<float> max_width, Shadow shadow, std::vector<NodeId> children) {
    layout::Style s;
    s.position = layout::Position::Absolute;
    s.inset.left = len(left);
    s.inset.top = len(top);
    // The layout style takes left, right, top, bottom, so the edges are passed by name and not in
    // their own order.
    s.padding = {padding.left, padding.right, padding.top, padding.bottom};
    if (max_width) s.max_size.width = len(*max_width);
    BoxContent box = parts::fill(m.popup_fill, m.corner_radius * m.scale);
    box.border = Border{m.scale, m.border_color};
    auto node = f.scene.add_node(s, Content::box(box), children);
    if (!node) return node;
    f.scene.set_shadows(*node, {shadow});
    // Done last, so a popup whose node could not be made never reaches the overlays.
    f.overlays.push_back(*node);
    return node;
}

void InfoMark::paint(Canvas& canvas, float x, float y, float size, Color color) const {
    const float cx = x + size / 2;
    const float stroke = 0.09f * size;
    // A stroke lies half on each side of its path, so the radius gives up half of it and the ring
    // stays within the square: at size 100 the radius is 45.5 and the outer edge 50.
    if (auto ring = circle(cx, y + size / 2, size / 2 - stroke / 2)) canvas.stroke_path(*ring, stroke, color);
    if (auto dot = circle(cx, y + 0.3f * size, 0.07f * size)) canvas.fill_path(*dot, color);
    Path::Builder line;
    line.move_to(cx, y + 0.45f * size);
    line.line_to(cx, y + 0.74f * size);
    if (auto p = std::move(line).finish()) canvas.stroke_path(*p, 0.108f * size, color);
}

void SearchMark::paint(Canvas& canvas, float x, float y, float size, Color color) const {
    const float stroke = 0.12f * size;
    const float r = 0.31f * size;
    // Puts the ring's outer edge on the square's left and top sides. At size 100 the centre is at
    // 37 and the ring spans 0 to 74.
    const float c = stroke / 2 + r;
    if (auto ring = circle(x + c, y + c, r)) canvas.stroke_path(*ring, stroke, color);
    Path::Builder handle;
    // From the ring's edge at 45 degrees to the corner.
    handle.move_to(x + c + 0.72f * r, y + c + 0.72f * r);
    // Ends half a ring stroke before the corner, as the round cap reaches beyond the end point.
    handle.line_to(x + size - stroke / 2, y + size - stroke / 2);
    if (auto p = std::move(handle).finish()) canvas.stroke_path_round(*p, stroke * 1.1f, color);
}

// Estimates the width without measuring: 0.55 of the text size for an ASCII character, the full
// size for others, plus 16 for the tooltip's side padding. Four ASCII letters at size 10 and scale
// 1 give 22 + 16 = 38.
float tip_text_width(const UiMetrics& m, std::string_view text) {
    float units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto d = veltrana::base::text::decode_utf8(text, i);
        units += d.scalar < 0x80 ? 0.55f : 1.0f;
        // Moves on by at least one byte, so the loop ends even if a decode reports length 0.
        i += std::max<std::size_t>(d.length, 1);
    }
    return (units * m.info_text_size + 16) * m.scale;
}

// Returns the icon for the caller to place, even when the popup is open.
Result<NodeId> info_tip(ui::FrameScene& f, const UiMetrics& m, std::string_view key_text, std::string_view detail,
                        std::string explanation, std::optional<TipAction> action) {
    const float s = m.scale;
    const ui::WidgetKey t = ui::key::derive(f.seed, key_text, detail);
    const WidgetState st = WidgetState::of(f.interaction(), t);
    std::vector<NodeId> children;
    if (auto ring = parts::append_focus_ring(f, m, st.focus_visible, 6.5f * s, children); !ring)
        return err(ring.error());
    layout::Style is;
    is.size = {len(13 * s), len(13 * s)};
    is.flex_shrink = 0;
    is.align_items = layout::Align::Center;
    is.justify_content = layout::Distribute::Center;
    // One mark is shared by all the info tips, as paint is const and keeps no state.
    static const auto mark = std::make_shared<const InfoMark>();
    const bool open = st.hovered || st.focus_visible;
    auto icon = f.scene.add_node(is, Content::icon(mark, 13 * s, open ? m.text_color : m.muted_text_color), children);
    if (!icon) return icon;
    ui::Interactive r;
    if (action) r.click = action->message;
    // Focusable even without an action, so that the explanation can be opened from the keyboard.
    r.focusable = true;
    f.add_interactive(t, *icon, std::move(r));
    if (!open) return icon;
    // The popup is placed from the icon's recorded rect. Until there is one, the icon appears
    // alone.
    const ui::KeyedNode* at = f.interaction().find_entry(t);
    if (!at) return icon;
    std::vector<NodeId> lines;
    auto text = f.scene.add_node({}, Content::text(std::move(explanation), info_style(m, m.text_color)), {});
    if (!text) return text;
    lines.push_back(*text);
    if (action) {
        auto label = f.scene.add_node({}, Content::text(action->label, info_style(m, m.muted_text_color)), {});
        if (!label) return label;
        lines.push_back(*label);
    }
    layout::Style column;
    column.flex_direction = layout::FlexDirection::Column;
    column.gap = {4 * s, 4 * s};
    auto col = f.scene.add_node(column, Content::none(), lines);
    if (!col) return col;
    Shadow shadow;
    shadow.offset_y = 4 * s;
    shadow.blur = 12 * s;
    shadow.color = m.shadow_color;
    // The shift of 10 * s to the left equals the left padding, which brings the text back under
    // the icon's left edge. An icon at y 50 and 13 high puts the popup at 69 at scale 1.
    auto p = parts::popup(f, m, at->rect.x - 10 * s, at->rect.y + at->rect.height + 6 * s, {10 * s, 7 * s, 10 * s, 7 * s},
                   280 * s, shadow, {*col});
    if (!p) return p;
    return icon;
}

Result<void> tooltip(ui::FrameScene& f, const UiMetrics& m, ui::WidgetKey reference, ui::WidgetKey anchor,
                     std::string text) {
    const float s = m.scale;
    if (text.empty() || !f.interaction().is_hovered(anchor)) return {};
    const ui::KeyedNode* a = f.interaction().find_entry(anchor);
    if (!a) return {};
    const float c = a->rect.x + a->rect.width / 2;
    float left = c - 14 * s;
    // An anchor right of the reference's centre gets a tip that extends to the left, so it does
    // not run off that side. With a centre of 300 and a width of 80 at scale 1, it starts at 234.
    // If the reference has no entry, the tip extends to the right.
    if (const ui::KeyedNode* r = f.interaction().find_entry(reference); r && c > r->rect.x + r->rect.width / 2)
        left = c + 14 * s - tip_text_width(m, text);
    // `text` is moved only now, because the width estimate above still reads it.
    auto node = f.scene.add_node({}, Content::text(std::move(text), info_style(m, m.text_color)), {});
    if (!node) return err(node.error());
    Shadow shadow;
    shadow.offset_y = 3 * s;
    shadow.blur = 10 * s;
    shadow.color = m.shadow_color;
    auto p = parts::popup(f, m, left, a->rect.y - 34 * s, {8 * s, 5 * s, 8 * s, 5 * s}, std::nullopt, shadow, {*node});
    if (!p) return err(p.error());
    return {};
}

}  // namespace tessaline::widgets
