// Scroll offsets: the wheel with hand-over to enclosing areas, scroll bar
// thumbs, and scrolling a node into view.

#include <algorithm>

#include "tessaline/interact/interaction.hpp"

namespace tessaline::ui {

namespace {
// NaN becomes 0, so a bad delta cannot lodge in a stored offset.
float clamp0(float v, float max) { return v == v ? std::clamp(v, 0.0f, max) : 0.0f; }
}  // namespace

// A missing key counts as offset zero, so storing zero for it changes nothing and returns false.
// The offset is not clamped here; callers must do that first. The generation rises just on a real
// change.
bool Interaction::store_offset(WidgetKey key, Point offset) {
    auto found = scroll_offsets.find(key);
    const Point old = found == scroll_offsets.end() ? Point{} : found->second;
    if (old == offset) return false;
    scroll_offsets.insert_or_assign(key, offset);
    ++scroll_generation;
    return true;
}

// Areas are tried from the innermost outwards, and the first whose clamped offset changes takes
// the whole event. An inner area at 300 of 300 with dy = 40 stays at 300, so the enclosing area
// gets the wheel.
bool Interaction::scroll_wheel(float dx, float dy) {
    for (std::size_t p : hover_positions()) {
        const KeyedNode& e = entries[p];
        if (!e.interactive.scroll_content) continue;
        auto area = scroll_areas.find(e.key);
        if (area == scroll_areas.end()) continue;
        const Point max = area->second.max_offset();
        // A plain vertical wheel scrolls an area sideways when it has no vertical range.
        const float h = dx == 0 && max.y == 0 ? dy : dx;
        const Point old = scroll_state(e.key).offset;
        const Point next{clamp0(old.x + h, max.x), clamp0(old.y + dy, max.y)};
        if (store_offset(e.key, next)) return true;
    }
    return false;
}

// Position and length come from the scrolled area's rectangle, not from the scroll bar's own
// entry. The pointer must be known.
std::optional<Interaction::TrackGeometry> Interaction::track_geometry(WidgetKey area, bool horizontal) const {
    if (!pointer) return std::nullopt;
    const KeyedNode* e = find_entry(area);
    auto record = scroll_areas.find(area);
    if (!e || record == scroll_areas.end()) return std::nullopt;
    const Point max = record->second.max_offset();
    if (horizontal) return TrackGeometry{pointer->x - e->rect.x, e->rect.width, max.x};
    return TrackGeometry{pointer->y - e->rect.y, e->rect.height, max.y};
}

bool Interaction::press_thumb() {
    if (hover_path.empty()) return false;
    const KeyedNode* e = find_entry(hover_path.front());
    if (!e || !e->interactive.scrollbar) return false;
    const ScrollbarTrack track = *e->interactive.scrollbar;
    const auto g = track_geometry(track.area, track.horizontal);
    if (!g) return false;
    const Point offset = scroll_state(track.area).offset;
    const float start = track.thumb_start(track.horizontal ? offset.x : offset.y, g->max_offset, g->length);
    // A press on the thumb keeps the pointer's distance from its start, so the thumb does not
    // jump. A press elsewhere on the track uses half the thumb length, which centres the thumb
    // under the pointer as far as the track allows.
    if (start <= g->position && g->position <= start + track.thumb_length) thumb_grab = g->position - start;
    else thumb_grab = track.thumb_length * 0.5f;
    // drag_thumb() reads both the pressed key and the grab distance, so they must be set before
    // it. The press counts as handled even if the offset stays the same.
    pressed = e->key;
    drag_thumb();
    return true;
}

bool Interaction::drag_thumb() {
    if (!pressed) return false;
    const KeyedNode* e = find_entry(*pressed);
    if (!e || !e->interactive.scrollbar) return false;
    const ScrollbarTrack track = *e->interactive.scrollbar;
    const auto g = track_geometry(track.area, track.horizontal);
    if (!g) return false;
    const float v = track.offset_at(g->position, thumb_grab, g->max_offset, g->length);
    // Starting from the current offset preserves the other axis.
    Point next = scroll_state(track.area).offset;
    (track.horizontal ? next.x : next.y) = v;
    return store_offset(track.area, next);
}

// Moves just the nearest enclosing scroll area; outer ones stay put. Rectangles are those of the
// last registered frame, so a further call before the next registration would add the same shift
// again.
bool Interaction::scroll_into_view(WidgetKey key, float margin) {
    auto found = index.find(key);
    if (found == index.end()) return false;
    const Rect t = entries[found->second].rect;
    // Skipping the first entry keeps a target that is itself a scroll area from scrolling its own
    // content.
    for (std::size_t p : ancestors(found->second, 1)) {
        const KeyedNode& a = entries[p];
        if (!a.interactive.scroll_content) continue;
        auto record = scroll_areas.find(a.key);
        if (record == scroll_areas.end()) continue;
        // A target too long for the area between its margins aligns its start. Otherwise it moves
        // just far enough: with an area from 0 to 200 and margin 10, a target at 230 of length 30
        // ends at 260, so the shift is 260 - 190 = 70.
        const auto shift = [margin](float tp, float ts, float ap, float as) {
            if (tp < ap + margin || ts > as - 2 * margin) return tp - (ap + margin);
            if (tp + ts > ap + as - margin) return tp + ts - (ap + as - margin);
            return 0.0f;
        };
        const Point max = record->second.max_offset();
        const Point old = scroll_state(a.key).offset;
        const Point next{clamp0(old.x + shift(t.x, t.width, a.rect.x, a.rect.width), max.x),
                         clamp0(old.y + shift(t.y, t.height, a.rect.y, a.rect.height), max.y)};
        return store_offset(a.key, next);
    }
    return false;
}

}  // namespace tessaline::ui
