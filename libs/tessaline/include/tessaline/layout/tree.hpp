#pragma once
// The layout tree: nodes with their styles, children and parent links, and
// the flex and grid layout that places them. Results are left unrounded;
// whoever makes pixmaps rounds.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "tessaline/layout/style.hpp"
#include "veltrana-base/function_ref.hpp"
#include "veltrana-base/result.hpp"

namespace tessaline::layout {

// A node of one tree: the slot index in the low half, the tree's generation
// in the high half. Every tree takes a generation of its own, so an id of
// another tree finds nothing here instead of naming an unrelated node.
struct NodeId {
    std::uint64_t value = 0;
    std::uint32_t slot() const { return static_cast<std::uint32_t>(value); }
    std::uint32_t version() const { return static_cast<std::uint32_t>(value >> 32); }
    static NodeId make(std::uint32_t slot, std::uint32_t version) {
        return {(static_cast<std::uint64_t>(version) << 32) | slot};
    }
    friend bool operator==(const NodeId&, const NodeId&) = default;
};

struct NodeIdHash {
    std::size_t operator()(NodeId id) const { return std::hash<std::uint64_t>{}(id.value); }
};

enum class LayoutError : std::uint8_t {
    UnknownNode,      // an id that this tree did not make
    ChildHasParent,   // a node may sit under one parent only
    DuplicateChild,   // the same child twice in one list
    TooDeep,          // the tree would nest deeper than max_depth
    TooManyNodes,     // more than max_nodes nodes
};
std::string_view describe(LayoutError e);

// Bounds that keep a tree built from theme data from exhausting the stack or
// memory: layout recurses once per level.
inline constexpr std::uint32_t max_depth = 128;
inline constexpr std::uint32_t max_nodes = 1u << 16;
// Grid line numbers beyond this many tracks are clamped to it.
inline constexpr std::int32_t max_grid_tracks = 1000;

// Measures a leaf that was marked as having a context: the known content-box
// dimensions where the style fixes them, and the room offered to the content
// box. Returns the content-box size.
using MeasureFn = veltrana::base::FunctionRef<Size<float>(NodeId, Size<std::optional<float>>, Size<AvailableSpace>)>;

class Tree {
public:
    Tree() : Tree(16) {}
    explicit Tree(std::size_t capacity);

    veltrana::base::Result<NodeId, LayoutError> new_leaf(Style style);
    veltrana::base::Result<NodeId, LayoutError> new_with_children(Style style, const std::vector<NodeId>& children);

    // Appends child as the last child of parent: a node without a parent
    // that is not parent itself nor above it, within the depth cap.
    veltrana::base::Result<void, LayoutError> add_child(NodeId parent, NodeId child);

    bool contains(NodeId id) const;
    std::size_t size() const { return nodes_.size(); }

    // The accessors below require an id of this tree (check with contains()).
    const Style& style(NodeId id) const;
    void set_style(NodeId id, Style style);
    const std::vector<NodeId>& children(NodeId id) const;
    std::optional<NodeId> parent(NodeId id) const;
    const Layout& layout(NodeId id) const;

    // A node with a context is measured by the measure function when it has
    // no children; one without measures as empty content.
    void set_has_context(NodeId id, bool on);
    bool has_context(NodeId id) const;

    // A changed style marks its node and the ancestors for layout.
    void mark_dirty(NodeId id);
    bool dirty(NodeId id) const;

    // Lays the tree out from root with the given room.
    veltrana::base::Result<void, LayoutError> compute_layout(NodeId root, Size<AvailableSpace> available,
                                                             MeasureFn measure);
    // The same for a tree without measured leaves.
    veltrana::base::Result<void, LayoutError> compute_layout(NodeId root, Size<AvailableSpace> available);

    // Used by the layout algorithm.
    struct CacheEntry {
        Size<std::optional<float>> known;
        Size<AvailableSpace> available;
        std::uint8_t content_only = 0;
        Size<float> result;
    };
    struct Node {
        Style style;
        std::vector<NodeId> children;
        std::optional<NodeId> parent;
        Layout layout;
        std::uint32_t height = 1;  // levels in this node's subtree, itself included
        bool has_context = false;
        bool dirty = true;
        std::vector<CacheEntry> cache;
        std::uint8_t cache_next = 0;
    };
    Node& node(NodeId id) { return nodes_[id.slot()]; }
    const Node& node(NodeId id) const { return nodes_[id.slot()]; }

private:
    veltrana::base::Result<NodeId, LayoutError> add(Style style, const std::vector<NodeId>& children);
    std::uint32_t generation_;
    std::vector<Node> nodes_;
};

}  // namespace tessaline::layout
