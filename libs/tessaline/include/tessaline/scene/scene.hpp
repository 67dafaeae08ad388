#pragma once
// The retained description of one frame: a layout tree whose nodes carry a
// NodeVisual each. A view adds nodes children first, sets their visual
// attributes, and lays the scene out once from a root; painting walks it and
// the stage keeps it as the previous frame, matching nodes of consecutive
// frames by their transition keys (ids mean something only in their scene).

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessaline/error.hpp"
#include "tessaline/geometry.hpp"
#include "tessaline/layout/tree.hpp"
#include "tessaline/pixmap.hpp"
#include "tessaline/scene/content.hpp"
#include "veltrana-base/function_ref.hpp"

namespace tessaline {

using NodeId = layout::NodeId;

// Measures a text for layout: the text, its style and the wrap width.
using MeasureText = veltrana::base::FunctionRef<TextSize(std::string_view, const TextStyle&, std::optional<float>)>;

// The key of the scene's image caches: kind (0 shadow image, 1 box image,
// 2 layer image), detail (the shadow's index for kind 0), node, position,
// size and the canvas size.
struct ImageKey {
    std::uint64_t kind = 0;
    std::uint64_t detail = 0;
    std::uint64_t node = 0;
    float x = 0, y = 0, width = 0, height = 0;
    std::uint32_t canvas_width = 0, canvas_height = 0;
    bool operator==(const ImageKey&) const = default;
};
struct ImageKeyHash {
    std::size_t operator()(const ImageKey& k) const;
};

struct CachedImage {
    Pixmap pixmap;
    std::int32_t x = 0, y = 0;
};

// Range painting: whether it runs, its range of paint positions, and the
// next position to hand out.
struct SplitState {
    bool active = false;
    std::uint64_t first = 0, last = 0, counter = 0;
};

struct PopupListRequest;
struct PopupListStyle;
struct PopupList;

struct SplitEntry {
    NodeId node;
    std::uint64_t position = 0;
    float offset_x = 0, offset_y = 0;
};

struct RenderedImage;  // scene/paint.hpp

class Scene {
public:
    Scene();

    // A style with static positioning is stored as relative. The content is
    // dropped with a layout error when the tree refuses the node.
    Result<NodeId> add_node(layout::Style style, Content content, const std::vector<NodeId>& children);

    // A popup list's panel and rows (tessaline/widgets/popup_list.hpp). The
    // first error of the tree ends it; nodes added before stay unattached.
    Result<PopupList> add_popup_list(const PopupListRequest& request, const PopupListStyle& style);

    // Appends a node without a parent as the last child of another.
    Result<void> add_child(NodeId parent, NodeId child);

    // Setters given an id of no node of this scene do nothing.
    void set_style(NodeId id, layout::Style style);
    void set_shadows(NodeId id, std::vector<Shadow> shadows);
    void set_opacity(NodeId id, float opacity);
    void set_clip(NodeId id, float radius);
    void set_transition(NodeId id, std::string key, Duration duration, Easing easing);
    void set_animation(NodeId id, Animation animation);
    void set_transform(NodeId id, std::optional<NodeTransform> transform);
    void set_transition_state(NodeId id, std::optional<TransitionState> state);

    // Replaces the node's grid placement and, with `stretch`, sets its own
    // alignment on both axes to stretch (the cell alignment of tables).
    Result<void> restyle_node(NodeId id, layout::GridPlacement row, layout::GridPlacement column, bool stretch);

    // Members of a group are aligned on their first text baselines by
    // compute_layout; lists of fewer than two are dropped.
    void add_node_group(std::vector<NodeId> members);
    const std::vector<std::vector<NodeId>>& groups() const { return groups_; }

    // The node's laid-out rectangle relative to the ancestor's origin, and
    // the offset of its parent's origin.
    Result<Rect> offset_to_ancestor(NodeId id, NodeId ancestor) const;
    Result<Point> parent_offset_to_ancestor(NodeId id, NodeId ancestor) const;

    // Lays the scene out from root under max-content room, measuring texts,
    // then aligns the baseline groups (at most one more layout). The root's
    // laid-out size.
    Result<Size> compute_layout(NodeId root, Fonts& fonts);
    Result<Size> compute_layout(NodeId root, MeasureText measure);

    const NodeVisual* visual(NodeId id) const;
    NodeVisual* visual(NodeId id);
    const layout::Tree& tree() const { return tree_; }
    // How many layout passes the last compute_layout ran (1 or 2).
    int layout_passes() const { return layout_passes_; }

    // What painting asks of the tree (defined with the painting code).
    // Widens `rect` by everything the node's subtree paints at the offset.
    void paint_bounds(NodeId id, float offset_x, float offset_y, Edges& rect) const;
    // How far the node's own drawing reaches beyond its rectangle (shadows,
    // a text's outline); none for a plain container without shadows.
    std::optional<float> overflow_margin(NodeId id) const;
    // The largest reach of the node's outer shadows beyond its rectangle.
    float shadow_reach(NodeId id) const;
    // Whether something in the subtree may move outside its painted bounds.
    bool needs_full_layer(NodeId id) const;
    // Whether the node may be drawn as a layer of its own over static layers.
    bool can_repaint_alone(NodeId id) const;
    // The subtree painted into an image of its own, large enough for its
    // shadows; origin is where the node's origin lies in it.
    static Result<RenderedImage> render_node_image(Fonts& fonts, Scene& scene, NodeId id, float content_width,
                                                          float content_height, float scale);

    // Painting's caches and range state.
    std::unordered_map<ImageKey, shadow::ShadowMask, ImageKeyHash> shadow_cache;
    std::unordered_map<ImageKey, CachedImage, ImageKeyHash> image_cache;
    SplitState split;
    std::vector<SplitEntry> split_entries;

private:
    std::optional<float> first_baseline(NodeId id, int depth) const;

    layout::Tree tree_;
    std::vector<std::optional<NodeVisual>> visuals_;  // by slot
    std::vector<std::vector<NodeId>> groups_;
    // Measured texts of the current compute_layout: width, height, baseline.
    std::unordered_map<NodeId, TextSize, layout::NodeIdHash> measured_;
    int layout_passes_ = 0;
};

}  // namespace tessaline
