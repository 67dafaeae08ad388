// The layout tree's bookkeeping and the entry points of layout: node
// creation with its bounds, the per-pass size cache, leaves, and positioned
// children, which flex and grid containers place alike.

#include <atomic>
#include <cassert>
#include <cmath>

#include "compute.hpp"

namespace tessaline::layout {

using veltrana::base::err;
using veltrana::base::Result;

// The switch has no default label, so a compiler that checks enum switches can point out an
// enumerator added without a text here.
std::string_view describe(LayoutError e) {
    switch (e) {
        case LayoutError::UnknownNode: return "unknown node";
        case LayoutError::ChildHasParent: return "child already has a parent";
        case LayoutError::DuplicateChild: return "child listed twice";
        case LayoutError::TooDeep: return "tree nested too deep";
        case LayoutError::TooManyNodes: return "too many nodes";
    }
    // Reached only by a value that matches none of the cases, such as one cast from a bad integer.
    return "layout error";
}

namespace {

// Each Tree takes one number from this counter at construction and stamps it into its ids, which
// is how contains tells its own ids from another tree's. Relaxed order is enough because only the
// uniqueness of the number matters, not its order against other memory.
std::atomic<std::uint32_t> next_generation{1};

// Theme numbers reach styles unchecked: a non-finite or enormous length
// would turn sums into infinities and NaN, so lengths are kept finite and
// within ten million pixels, sizes and box widths non-negative.
constexpr float length_cap = 1e7f;
// The finiteness test has to come first, since std::clamp would hand a NaN straight through.
// Infinity becomes 0 rather than the cap, while 2e7 becomes 1e7.
float finite(float v) { return std::isfinite(v) ? std::clamp(v, -length_cap, length_cap) : 0.0f; }
float non_negative(float v) { return std::max(0.0f, finite(v)); }
// A non-finite dimension turns automatic instead of 0, so a broken width falls back to content
// sizing and does not collapse the node. Insets and margins may be negative; sizes may not.
void clean(Dimension& d, bool allow_negative) {
    if (d.automatic) return;
    if (!std::isfinite(d.value)) d = Dimension::auto_();
    else d.value = allow_negative ? finite(d.value) : non_negative(d.value);
}
void clean(Track& t) {
    clean(t.min, false);
    t.max = non_negative(t.max);
}
// Both add and set_style pass styles through here, so the layout code can do arithmetic on the
// listed fields without testing for NaN or infinity. A new numeric style field must join one of
// these lists to get the same guarantee.
Style sanitized(Style s) {
    for (Dimension* d : {&s.inset.left, &s.inset.right, &s.inset.top, &s.inset.bottom, &s.margin.left,
                         &s.margin.right, &s.margin.top, &s.margin.bottom})
        clean(*d, true);
    for (Dimension* d : {&s.size.width, &s.size.height, &s.min_size.width, &s.min_size.height, &s.max_size.width,
                         &s.max_size.height, &s.flex_basis})
        clean(*d, false);
    for (float* f : {&s.padding.left, &s.padding.right, &s.padding.top, &s.padding.bottom, &s.border.left,
                     &s.border.right, &s.border.top, &s.border.bottom, &s.gap.width, &s.gap.height, &s.flex_grow,
                     &s.flex_shrink})
        *f = non_negative(*f);
    for (auto* list : {&s.grid_template_columns, &s.grid_template_rows, &s.grid_auto_rows, &s.grid_auto_columns})
        for (Track& t : *list) clean(t);
    return s;
}

}  // namespace

Tree::Tree(std::size_t capacity) : generation_(next_generation.fetch_add(1, std::memory_order_relaxed)) {
    // The capacity is only a hint for the reservation; the limit on nodes is enforced in add.
    nodes_.reserve(std::min<std::size_t>(capacity, max_nodes));
}

// The generation is compared as well as the slot, because an id from another tree may well have a
// slot that is in range here.
bool Tree::contains(NodeId id) const { return id.version() == generation_ && id.slot() < nodes_.size(); }

Result<NodeId, LayoutError> Tree::new_leaf(Style style) { return add(std::move(style), {}); }

Result<NodeId, LayoutError> Tree::new_with_children(Style style, const std::vector<NodeId>& children) {
    return add(std::move(style), children);
}

// Children must exist before their parent, so a tree made this way grows from the leaves up. All
// checks run before the first write, and a refused call leaves the tree as it was.
Result<NodeId, LayoutError> Tree::add(Style style, const std::vector<NodeId>& children) {
    if (nodes_.size() >= max_nodes) return err(LayoutError::TooManyNodes);
    // Height counts levels down to the deepest leaf: a leaf has 1, and a node over children of
    // heights 1 and 3 has 4.
    std::uint32_t height = 1;
    for (NodeId child : children) {
        if (!contains(child)) return err(LayoutError::UnknownNode);
        if (node(child).parent) return err(LayoutError::ChildHasParent);
        height = std::max(height, node(child).height + 1);
    }
    // Scenes are rebuilt every frame, so the check for a child listed twice
    // allocates only for long lists.
    if (children.size() <= 32) {
        // At most 32 * 31 / 2 = 496 comparisons.
        for (std::size_t i = 1; i < children.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (children[i] == children[j]) return err(LayoutError::DuplicateChild);
    } else {
        // The sort works on a copy of the raw ids, because the order of the children themselves
        // matters to layout and must not change.
        std::vector<std::uint64_t> sorted;
        sorted.reserve(children.size());
        for (NodeId child : children) sorted.push_back(child.value);
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return err(LayoutError::DuplicateChild);
    }
    if (height > max_depth) return err(LayoutError::TooDeep);
    // The new node's slot is the current length, so the id has to be made before the push_back.
    NodeId id = NodeId::make(static_cast<std::uint32_t>(nodes_.size()), generation_);
    Node n;
    n.style = sanitized(std::move(style));
    n.children = children;
    n.height = height;
    nodes_.push_back(std::move(n));
    // Parent links are set only after the push_back, which may move the nodes; node() looks each
    // child up afresh.
    for (NodeId child : children) node(child).parent = id;
    return id;
}

// Works in two walks up from the parent: the first only checks, the second raises the stored
// heights. Merging them would leave some heights changed when a higher ancestor turns out too
// deep.
Result<void, LayoutError> Tree::add_child(NodeId parent, NodeId child) {
    if (!contains(parent) || !contains(child)) return err(LayoutError::UnknownNode);
    if (node(child).parent) return err(LayoutError::ChildHasParent);
    // Heights bound the walk up: no chain of parents is longer than max_depth.
    std::uint32_t height = node(child).height + 1;
    // A child without a parent can appear on this chain only as its topmost node, or as the parent
    // itself; linking it would close a cycle. The height grows by one per level: a child of height
    // 3 asks for 4 at the parent and 5 at the grandparent.
    for (std::optional<NodeId> at = parent; at; at = node(*at).parent, ++height) {
        if (*at == child) return err(LayoutError::ChildHasParent);
        if (std::max(height, node(*at).height) > max_depth) return err(LayoutError::TooDeep);
    }
    node(parent).children.push_back(child);
    node(child).parent = parent;
    height = node(child).height + 1;
    for (std::optional<NodeId> at = parent; at; at = node(*at).parent, ++height) {
        // An ancestor may already be taller through another branch, so its height is raised but
        // never lowered.
        node(*at).height = std::max(node(*at).height, height);
    }
    mark_dirty(parent);
    return {};
}

// The id must belong to this tree, which is only asserted. The reference points into the node
// storage, so do not hold it across a call that adds nodes.
const Style& Tree::style(NodeId id) const { assert(contains(id)); return node(id).style; }

void Tree::set_style(NodeId id, Style style) {
    assert(contains(id));
    node(id).style = sanitized(std::move(style));
    mark_dirty(id);
}

const std::vector<NodeId>& Tree::children(NodeId id) const { assert(contains(id)); return node(id).children; }
std::optional<NodeId> Tree::parent(NodeId id) const { assert(contains(id)); return node(id).parent; }
const Layout& Tree::layout(NodeId id) const { assert(contains(id)); return node(id).layout; }

// Counts as a change of content: compute_leaf asks the measure function only about nodes with this
// flag set.
void Tree::set_has_context(NodeId id, bool on) {
    assert(contains(id));
    node(id).has_context = on;
    mark_dirty(id);
}
bool Tree::has_context(NodeId id) const { assert(contains(id)); return node(id).has_context; }

// Ancestors are marked too, since their sizes may depend on this node. The flag does not decide
// what compute_layout recomputes, as that clears all caches anyway.
void Tree::mark_dirty(NodeId id) {
    // Parents are below max_depth levels up, so the walk is bounded.
    for (std::optional<NodeId> at = id; at; at = node(*at).parent) node(*at).dirty = true;
}
bool Tree::dirty(NodeId id) const { assert(contains(id)); return node(id).dirty; }

Result<void, LayoutError> Tree::compute_layout(NodeId root, Size<AvailableSpace> available) {
    // With a measure function that answers zero, leaves without a set size come out at their
    // padding and border, or at their minimum size if that is larger.
    return compute_layout(root, available, [](NodeId, Size<std::optional<float>>, Size<AvailableSpace>) {
        return Size<float>{};
    });
}

Result<void, LayoutError> Tree::compute_layout(NodeId root, Size<AvailableSpace> available, MeasureFn measure) {
    if (!contains(root)) return err(LayoutError::UnknownNode);
    // Sizes found in an earlier pass may rest on measurements that changed
    // since, so every pass starts with empty caches.
    for (Node& n : nodes_) {
        n.cache.clear();
        // Must go back to 0 together with the cleared cache, so that the oldest entry is again the
        // first one replaced once the cache is full.
        n.cache_next = 0;
    }
    // A definite room that is not a finite, non-negative number is refused
    // as such: NaN counts as no limit (max-content), below zero as zero.
    for (AvailableSpace* a : {&available.width, &available.height})
        if (a->is_definite()) *a = std::isnan(a->value) ? AvailableSpace::max_content()
                                                        : AvailableSpace::definite(non_negative(a->value));
    detail::Context c{*this, &measure};
    Node& r = node(root);
    Edges<float> margin = detail::margins_or_zero(r.style);
    // The root's margins come out of the room first: 800 wide with margins of 10 on both sides
    // leaves 780.
    Size<AvailableSpace> room{detail::shrink(available.width, margin.left + margin.right),
                              detail::shrink(available.height, margin.top + margin.bottom)};
    detail::compute_node(c, root, {}, room, detail::Mode::Layout);
    // The root sits at its margins, moved by its own relative insets.
    Point rel = r.style.position == Position::Absolute ? Point{} : detail::relative_offset(r.style);
    // compute_node stores a size but leaves the location to whoever places the node; the root has
    // no parent to do so.
    r.layout.location = {margin.left + rel.x, margin.top + rel.y};
    r.layout.margin = margin;
    for (Node& n : nodes_) n.dirty = false;
    return {};
}

namespace detail {

namespace {

constexpr std::size_t cache_slots = 8;

// Guards the numbers the measure function returns, which no style check has seen: NaN, infinity
// and negatives become 0.
float sane(float v) { return std::isfinite(v) && v > 0 ? std::min(v, 1e7f) : 0.0f; }

// Returns a size that includes padding and border. With a known width of 100 and 20 of horizontal
// padding and border, the measure function is told 80; a measured height of 30 with 10 vertically
// gives 40.
Size<float> compute_leaf(Context& c, NodeId id, OptSize known, Avail available) {
    const Tree::Node& n = c.tree.node(id);
    Box b = box_of(n.style);
    Size<float> content{};
    // Only a leaf that carries content is asked; its known dimensions and
    // the room are those of its content box.
    if (n.has_context && c.measure && (!known.width || !known.height)) {
        OptSize k{minus(known.width, b.pb_x()), minus(known.height, b.pb_y())};
        Avail room{shrink(available.width, b.pb_x()), shrink(available.height, b.pb_y())};
        Size<float> m = (*c.measure)(id, k, room);
        content = {sane(m.width), sane(m.height)};
    }
    const Style& s = n.style;
    auto side = [&](std::optional<float> k, float measured, float pb, Dimension mn, Dimension mx) {
        // A known side is returned untouched because compute_node has already clamped it.
        if (k) return *k;
        // Padding and border win over the maximum: 30 measured plus 10 with a maximum of 6 is
        // clamped to 6, then raised to 10.
        return std::max(clamp_size(measured + pb, mn.resolved(), mx.resolved()), pb);
    };
    return {side(known.width, content.width, b.pb_x(), s.min_size.width, s.max_size.width),
            side(known.height, content.height, b.pb_y(), s.min_size.height, s.max_size.height)};
}

// Positioned children are placed against the padding box of their parent;
// a side given both insets stretches between them, else the node takes its
// own or its content's size and sits at the inset it has, or at the
// content edge when it has none. Automatic margins count as zero.
void layout_absolute(Context& c, NodeId parent, Size<float> parent_size) {
    const Style& ps = c.tree.node(parent).style;
    float cb_x = ps.border.left, cb_y = ps.border.top;
    float cb_w = std::max(0.0f, parent_size.width - ps.border.left - ps.border.right);
    float cb_h = std::max(0.0f, parent_size.height - ps.border.top - ps.border.bottom);
    for (NodeId child : c.tree.node(parent).children) {
        const Style& s = c.tree.node(child).style;
        if (s.display == Display::None || s.position != Position::Absolute) continue;
        Edges<float> m = margins_or_zero(s);
        auto l = s.inset.left.resolved(), r = s.inset.right.resolved();
        auto t = s.inset.top.resolved(), bo = s.inset.bottom.resolved();
        Box b = box_of(s);
        OptSize known{s.size.width.resolved(), s.size.height.resolved()};
        // With a padding box 196 wide, insets 10 and 20 and no margins, the width is 166. Large
        // insets can make this negative; fix then lifts it to at least padding and border.
        if (!known.width && l && r) known.width = cb_w - *l - *r - m.left - m.right;
        if (!known.height && t && bo) known.height = cb_h - *t - *bo - m.top - m.bottom;
        auto fix = [&](std::optional<float>& k, Dimension mn, Dimension mx, float pb) {
            if (k) k = std::max(clamp_size(*k, mn.resolved(), mx.resolved()), pb);
        };
        fix(known.width, s.min_size.width, s.max_size.width, b.pb_x());
        fix(known.height, s.min_size.height, s.max_size.height, b.pb_y());
        Avail room{AvailableSpace::definite(std::max(0.0f, cb_w - l.value_or(0) - r.value_or(0) - m.left - m.right)),
                   AvailableSpace::definite(std::max(0.0f, cb_h - t.value_or(0) - bo.value_or(0) - m.top - m.bottom))};
        // A side still open is first sized to its content within the room, so that the layout call
        // below runs with both sides settled.
        if (!known.width || !known.height) {
            Size<float> fit = compute_node(c, child, known, room, Mode::Size);
            known = {fit.width, fit.height};
        }
        Size<float> size = compute_node(c, child, known, room, Mode::Layout);
        // The left inset wins when both are given. A right inset alone needs the final width: cb_x
        // 2, cb_w 196, inset 10 and width 50 without margins give x = 138.
        float x = l ? cb_x + *l + m.left
                    : r ? cb_x + cb_w - *r - m.right - size.width : ps.border.left + ps.padding.left + m.left;
        float y = t ? cb_y + *t + m.top
                    : bo ? cb_y + cb_h - *bo - m.bottom - size.height : ps.border.top + ps.padding.top + m.top;
        Layout& out = c.tree.node(child).layout;
        out.location = {x, y};
        out.margin = m;
    }
}

}  // namespace

// Zeroes the results of an earlier pass, so that nodes no longer shown do not keep their old
// rectangles.
void hide_subtree(Context& c, NodeId id) {
    Tree::Node& n = c.tree.node(id);
    n.layout = {};
    for (NodeId child : n.children) hide_subtree(c, child);
}

// Gives the offset before the first item and the extra space between neighbours. Free space of 60
// over 3 items yields 0 and 30 for SpaceBetween, 10 and 20 for SpaceAround, 15 and 15 for
// SpaceEvenly. When free is negative, End and Center give negative offsets, SpaceBetween packs at
// the start, and the other two centre the overflow.
Spread distribute(Distribute d, float free, std::size_t n) {
    if (n == 0) return {};
    switch (d) {
        case Distribute::End: return {free, 0};
        case Distribute::Center: return {free / 2, 0};
        case Distribute::SpaceBetween:
            if (free > 0 && n > 1) return {0, free / static_cast<float>(n - 1)};
            return {0, 0};
        case Distribute::SpaceAround:
            if (free > 0) return {free / static_cast<float>(n) / 2, free / static_cast<float>(n)};
            return {free / 2, 0};
        case Distribute::SpaceEvenly:
            if (free > 0) return {free / static_cast<float>(n + 1), free / static_cast<float>(n + 1)};
            return {free / 2, 0};
        case Distribute::Normal:
        case Distribute::Start:
        case Distribute::Stretch: return {0, 0};
    }
    return {};
}

// The common entry for sizing any node, called again for children. Size mode only finds a size and
// remembers it; Layout mode also stores the size and places positioned children. content_only
// makes the style's own size count for nothing on one axis, so that the content decides there.
Size<float> compute_node(Context& c, NodeId id, OptSize known, Avail available, Mode mode, ContentOnly content_only) {
    Tree::Node& n = c.tree.node(id);
    const Style& s = n.style;
    if (s.display == Display::None) {
        if (mode == Mode::Layout) hide_subtree(c, id);
        return {};
    }
    // Layout mode never answers from the cache, because a cached size would leave the layouts of
    // the descendants unwritten.
    if (mode == Mode::Size) {
        for (const Tree::CacheEntry& e : n.cache)
            if (e.known == known && e.available == available &&
                e.content_only == static_cast<std::uint8_t>(content_only))
                return e.result;
    }
    // Where the caller does not fix a dimension the style's size does,
    // clamped to the min and max sizes and never below padding and border.
    Box b = box_of(s);
    auto resolve = [](std::optional<float> k, Dimension size, Dimension mn, Dimension mx, float pb, bool own) {
        std::optional<float> v = k ? k : own ? size.resolved() : std::nullopt;
        if (v) v = std::max(clamp_size(*v, mn.resolved(), mx.resolved()), pb);
        return v;
    };
    OptSize fixed{resolve(known.width, s.size.width, s.min_size.width, s.max_size.width, b.pb_x(),
                          content_only != ContentOnly::Width),
                  resolve(known.height, s.size.height, s.min_size.height, s.max_size.height, b.pb_y(),
                          content_only != ContentOnly::Height)};
    bool has_visible_child = false;
    // Positioned children count as visible, so a container holding nothing else still goes to grid
    // or flex and not to compute_leaf.
    for (NodeId child : n.children) has_visible_child |= c.tree.node(child).style.display != Display::None;
    Size<float> result;
    if (!has_visible_child) {
        result = compute_leaf(c, id, fixed, available);
        if (mode == Mode::Layout)
            for (NodeId child : n.children) hide_subtree(c, child);
    } else if (s.display == Display::Grid) {
        result = compute_grid(c, id, fixed, available, mode);
    } else {
        result = compute_flex(c, id, fixed, available, mode);
    }
    Tree::Node& again = c.tree.node(id);
    if (mode == Mode::Layout) {
        again.layout.size = result;
        // Runs last, since insets from the right and bottom need the node's final size.
        layout_absolute(c, id, result);
    } else {
        // The key holds the known sizes as the caller passed them, not the resolved ones, because
        // the lookup above compares before resolving.
        Tree::CacheEntry e{known, available, static_cast<std::uint8_t>(content_only), result};
        if (again.cache.size() < cache_slots) {
            again.cache.push_back(e);
        } else {
            // Once all slots are taken, entries are replaced in turn, the oldest first.
            again.cache[again.cache_next] = e;
            again.cache_next = static_cast<std::uint8_t>((again.cache_next + 1) % cache_slots);
        }
    }
    return result;
}

}  // namespace detail
}  // namespace tessaline::layout
