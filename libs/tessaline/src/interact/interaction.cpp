/*
 * Turns a laid-out scene into a flat list of interactive entries with absolute rectangles, and
 * answers pointer, focus and scroll queries from it. Entries, their key index and the scroll areas
 * are rebuilt by a successful frame registration, while focus, press, hover and scroll offsets are
 * held by key and carried over. Registration reconciles that carried state with the new entries
 * and recomputes hover last. Entry positions are valid for one frame, so longer-lived state must
 * refer to keys.
 */
#include "tessaline/interact/interaction.hpp"

#include <algorithm>
#include <unordered_set>

#include "veltrana-base/log/log.hpp"

namespace tessaline::ui {
namespace log = veltrana::base::log;
namespace {



// The rectangle is in root coordinates, and the clip is the one inherited from ancestors; no value
// means nothing clips the node.
struct Walked {
    NodeId node;
    Rect rect;
    std::optional<Rect> clip;
};

// Disjoint rectangles give an empty one, not no value, which would mean unclipped. Spans 0 to 10
// and 20 to 30 give x0 = 20 and x1 = 10, so the width becomes 0 and no point is inside.
std::optional<Rect> intersect(const Rect& a, const std::optional<Rect>& b) {
    if (!b) return a;
    const float x0 = std::max(a.x, b->x), y0 = std::max(a.y, b->y);
    const float x1 = std::min(a.right(), b->right()), y1 = std::min(a.bottom(), b->bottom());
    return Rect{x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

// Depth first, a node before its children; the tree's depth cap bounds the
// recursion.
void walk(const Scene& scene, NodeId id, Point origin, const std::optional<Rect>& clip, std::vector<Walked>& out) {
    const layout::Layout& l = scene.tree().layout(id);
    const Rect rect{origin.x + l.location.x, origin.y + l.location.y, l.size.width, l.size.height};
    out.push_back({id, rect, clip});
    const NodeVisual* v = scene.visual(id);
    // A node's own clip applies to its children alone; the node itself was recorded above with the
    // inherited clip.
    const std::optional<Rect> inner = v && v->clip ? intersect(rect, clip) : clip;
    for (NodeId child : scene.tree().children(id)) walk(scene, child, {rect.x, rect.y}, inner, out);
}

// Left and top edges are inside, right and bottom are not, so of two boxes meeting at x = 10 just
// the right one contains that point.
bool contains(const Rect& r, float x, float y) { return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height; }

}  // namespace

// Content 500 high in a viewport of 200 can scroll by 300. Content that fits gives 0, never a
// negative limit, which keeps the range valid for std::clamp.
Point ScrollArea::max_offset() const {
    return {std::max(content.width - viewport.width, 0.0f), std::max(content.height - viewport.height, 0.0f)};
}

// Returns true when focus, press, hover or a clamped scroll offset changed. If the root is
// unknown, the entries and index are already empty, while the carried state and the scroll areas
// stay as they were.
Result<bool> Interaction::register_frame(const Scene& scene, NodeId root, std::vector<Registered> registrations) {
    std::unordered_map<NodeId, std::pair<WidgetKey, Interactive>, layout::NodeIdHash> by_node;
    // When a node is registered twice, the last registration wins.
    for (Registered& r : registrations) by_node.insert_or_assign(r.node, std::pair{r.key, std::move(r.interactive)});
    registrations.clear();
    entries.clear();
    index.clear();
    if (!scene.tree().contains(root)) return veltrana::base::err(Error::layout("the frame's root is not a node"));

    const NodeId layout_root = root;
    std::vector<Walked> walked;
    {
        // The root's own rectangle starts at (0, 0) whatever its layout position.
        const layout::Layout& l = scene.tree().layout(layout_root);
        // Starting at the negated location cancels it: a root at x = 8 gets -8 + 8 = 0.
        walk(scene, layout_root, {-l.location.x, -l.location.y}, std::nullopt, walked);
    }
    std::unordered_set<NodeId, layout::NodeIdHash> walked_nodes;
    std::unordered_map<NodeId, std::size_t, layout::NodeIdHash> position_of;
    for (const Walked& w : walked) {
        walked_nodes.insert(w.node);
        auto found = by_node.find(w.node);
        if (found == by_node.end()) continue;
        const WidgetKey key = found->second.first;
        const std::size_t position = entries.size();
        // A duplicate still gets an entry and takes part in hit testing by its rectangle, but
        // every lookup by key leads to the first entry.
        if (index.contains(key)) {
            VLOG_WARN("tessaline::ui::interaction", "同一帧里 key 重复，命中与状态只认第一个", log::field("key", key));
        } else {
            index.emplace(key, position);
        }
        position_of.emplace(w.node, position);
        entries.push_back({std::move(found->second.second), std::nullopt, w.node, w.rect, w.clip, key});
        by_node.erase(found);
    }
    // The parent is the nearest registered ancestor; plain nodes in between are skipped. As the
    // walk is depth first, a parent's position is lower than its child's, which ancestors() relies
    // on.
    for (KeyedNode& e : entries) {
        std::optional<NodeId> at = scene.tree().parent(e.node);
        while (at) {
            if (auto p = position_of.find(*at); p != position_of.end()) {
                e.parent = p->second;
                break;
            }
            at = scene.tree().parent(*at);
        }
    }

    bool changed = false;
    if (focused) {
        const KeyedNode* f = find_entry(*focused);
        if (!f || !f->interactive.focusable || f->interactive.disabled) {
            focused.reset();
            changed = true;
        }
    }
    // Unlike focus, a press survives the widget becoming disabled; it ends here just when the key
    // is gone.
    if (pressed && !index.contains(*pressed)) {
        pressed.reset();
        changed = true;
    }
    // Autofocus never takes focus from a widget that still holds it. The check runs after stale
    // focus was dropped, so the first eligible entry in tree order can take over in the same
    // frame.
    if (!focused) {
        for (const KeyedNode& e : entries) {
            if (e.interactive.autofocus && e.interactive.focusable && !e.interactive.disabled) {
                focused = e.key;
                changed = true;
                break;
            }
        }
    }
    scroll_areas.clear();
    bool clamped = false;
    for (const KeyedNode& e : entries) {
        if (!e.interactive.scroll_content) continue;
        const NodeId content = *e.interactive.scroll_content;
        if (!walked_nodes.contains(content)) continue;
        const auto& cl = scene.tree().layout(content);
        const ScrollArea area{{e.rect.width, e.rect.height}, {cl.size.width, cl.size.height}};
        scroll_areas.insert_or_assign(e.key, area);
        // Shrunken content pulls a stored offset back: 300 becomes 150 when content is now 250
        // high in a viewport of 100. Offsets of keys absent from this frame are kept, so an area
        // that returns resumes its position.
        if (auto stored = scroll_offsets.find(e.key); stored != scroll_offsets.end()) {
            const Point max = area.max_offset();
            const Point c{std::clamp(stored->second.x, 0.0f, max.x), std::clamp(stored->second.y, 0.0f, max.y)};
            if (!(c == stored->second)) {
                stored->second = c;
                clamped = true;
            }
        }
    }
    if (clamped) {
        ++scroll_generation;
        changed = true;
    }
    // Needed even when the pointer is still, since layout may have moved another widget under it;
    // it must follow the rebuild of entries.
    if (update_hover()) changed = true;
    return changed;
}

// The pointer refers into the entry list and dangles once the next frame is registered.
const KeyedNode* Interaction::find_entry(WidgetKey key) const {
    auto found = index.find(key);
    return found == index.end() ? nullptr : &entries[found->second];
}

bool Interaction::update_hover() {
    std::vector<WidgetKey> path;
    if (pointer) {
        // Scanning backwards meets children before parents and later siblings before earlier ones,
        // so the first hit is the topmost in tree order. The path runs from that entry outwards;
        // without a pointer it becomes empty.
        for (std::size_t i = entries.size(); i-- > 0;) {
            const KeyedNode& e = entries[i];
            if (!contains(e.rect, pointer->x, pointer->y)) continue;
            if (e.clip && !contains(*e.clip, pointer->x, pointer->y)) continue;
            for (std::size_t p : ancestors(i)) path.push_back(entries[p].key);
            break;
        }
    }
    const bool changed = path != hover_path;
    hover_path = std::move(path);
    return changed;
}

CursorKind Interaction::cursor_kind() const {
    for (WidgetKey k : hover_path) {
        const KeyedNode* e = find_entry(k);
        // Disabled widgets are passed over, so the cursor of an enclosing enabled widget can show
        // through.
        if (!e || !e->interactive.cursor || e->interactive.disabled) continue;
        return *e->interactive.cursor;
    }
    return CursorKind::Arrow;
}

std::optional<Rect> Interaction::text_input_rect() const {
    if (!focused) return std::nullopt;
    const KeyedNode* e = find_entry(*focused);
    if (!e || !e->interactive.text_handler || e->interactive.disabled) return std::nullopt;
    return e->rect;
}

bool Interaction::text_input_declines_ime() const {
    if (!focused) return false;
    const KeyedNode* e = find_entry(*focused);
    return e && e->interactive.secret;
}

// An unknown key yields the default offset and area, so callers need not check whether the area
// exists.
ScrollState Interaction::scroll_state(WidgetKey key) const {
    ScrollState s;
    if (auto o = scroll_offsets.find(key); o != scroll_offsets.end()) s.offset = o->second;
    if (auto a = scroll_areas.find(key); a != scroll_areas.end()) s.area = a->second;
    return s;
}

bool Interaction::is_hovered(WidgetKey key) const {
    return std::find(hover_path.begin(), hover_path.end(), key) != hover_path.end();
}

// The result runs from the innermost entry outwards. `skip` leaves out that many leading entries:
// 1 starts at the parent.
std::vector<std::size_t> Interaction::ancestors(std::size_t from, std::size_t skip) const {
    std::vector<std::size_t> out;
    std::optional<std::size_t> at = from;
    // Parents always come earlier in the list, so the walk ends.
    while (at && *at < entries.size()) {
        if (skip) --skip;
        else out.push_back(*at);
        const auto next = entries[*at].parent;
        // A parent that does not come earlier would make the walk loop, so it stops there.
        if (next && *next >= *at) break;
        at = next;
    }
    return out;
}

// The hover path stores keys, so positions are looked up afresh in the current entries.
std::vector<std::size_t> Interaction::hover_positions() const {
    if (hover_path.empty()) return {};
    auto found = index.find(hover_path.front());
    if (found == index.end()) return {};
    return ancestors(found->second);
}

}  // namespace tessaline::ui
