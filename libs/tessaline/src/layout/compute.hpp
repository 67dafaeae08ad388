#pragma once
// The shared steps of the layout algorithms: sizing a node under given
// constraints, the box arithmetic every container needs, and the placement
// of positioned children. Flex and grid containers live in flex.cpp and
// grid.cpp.

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "tessaline/layout/tree.hpp"

namespace tessaline::layout::detail {

enum class Mode { Size, Layout };

struct Context {
    Tree& tree;
    MeasureFn* measure;  // null when the tree has no measured leaves
};

using OptSize = Size<std::optional<float>>;
using Avail = Size<AvailableSpace>;

inline constexpr float inf = std::numeric_limits<float>::infinity();

// The border-box size of a node under the known dimensions and the room
// offered to its margin box minus its margins; in Layout mode the children
// are placed too (the node's own location is its parent's business).
// `content_only` leaves the node's own size out on one axis: the
// automatic minimum size of a flex item is its content's min-content size,
// whatever width or height the item is given.
enum class ContentOnly : std::uint8_t { No, Width, Height };
Size<float> compute_node(Context& c, NodeId id, OptSize known, Avail available, Mode mode,
                         ContentOnly content_only = ContentOnly::No);

Size<float> compute_flex(Context& c, NodeId id, OptSize known, Avail available, Mode mode);
Size<float> compute_grid(Context& c, NodeId id, OptSize known, Avail available, Mode mode);

// min wins over max, as in CSS.
inline float clamp_size(float v, std::optional<float> min, std::optional<float> max) {
    if (max && v > *max) v = *max;
    if (min && v < *min) v = *min;
    return v;
}

inline AvailableSpace shrink(AvailableSpace a, float by) {
    if (!a.is_definite()) return a;
    return AvailableSpace::definite(std::max(0.0f, a.value - by));
}

inline std::optional<float> minus(std::optional<float> v, float by) {
    if (!v) return std::nullopt;
    return std::max(0.0f, *v - by);
}

struct Box {
    Edges<float> pb;  // padding plus border per side
    float pb_x() const { return pb.left + pb.right; }
    float pb_y() const { return pb.top + pb.bottom; }
};

inline Box box_of(const Style& s) {
    return {{s.padding.left + s.border.left, s.padding.right + s.border.right, s.padding.top + s.border.top,
             s.padding.bottom + s.border.bottom}};
}

// Automatic margins count as zero wherever they are not resolved against
// free space.
inline Edges<float> margins_or_zero(const Style& s) {
    auto v = [](Dimension d) { return d.automatic ? 0.0f : d.value; };
    return {v(s.margin.left), v(s.margin.right), v(s.margin.top), v(s.margin.bottom)};
}

// A relatively positioned node moves by its insets after layout: left wins
// over right and top over bottom.
inline Point relative_offset(const Style& s) {
    Point p;
    if (!s.inset.left.automatic) p.x = s.inset.left.value;
    else if (!s.inset.right.automatic) p.x = -s.inset.right.value;
    if (!s.inset.top.automatic) p.y = s.inset.top.value;
    else if (!s.inset.bottom.automatic) p.y = -s.inset.bottom.value;
    return p;
}

inline bool in_flow(const Style& s) { return s.display != Display::None && s.position != Position::Absolute; }

// align-self falls back to the container's align-items; CSS normal stretches.
inline Align resolve_align(Align self, Align items) {
    Align a = self == Align::Auto ? items : self;
    return a == Align::Auto ? Align::Stretch : a;
}

// Offsets of n boxes sharing `free` pixels along an axis: the leading space
// and the space added between neighbours. Negative free space overflows at
// the end for start packing, equally on both sides for centring, and the
// spacing modes fall back as CSS says (between to start, around and evenly
// to centre).
struct Spread {
    float lead = 0;
    float between = 0;
};
Spread distribute(Distribute d, float free, std::size_t n);

// What every container keeps of a child in its flow.
struct ItemBase {
    NodeId id;
    const Style* style = nullptr;
    Edges<float> margin;  // automatic margins as zero until resolved
};

// The children that take part in a container's flow, in order: not hidden,
// not positioned absolutely.
template <class Item>
std::vector<Item> in_flow_items(Context& c, NodeId id) {
    std::vector<Item> items;
    for (NodeId child : c.tree.node(id).children) {
        const Style& cs = c.tree.node(child).style;
        if (!in_flow(cs)) continue;
        Item it;
        it.id = child;
        it.style = &cs;
        it.margin = margins_or_zero(cs);
        items.push_back(it);
    }
    return items;
}

// Zero layouts for a hidden subtree.
void hide_subtree(Context& c, NodeId id);

}  // namespace tessaline::layout::detail
