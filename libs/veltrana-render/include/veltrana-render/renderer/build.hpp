#pragma once
// Theme node trees become toolkit scene nodes: `when` tests, components
// used and repeated, layout boxes, opacity, shadows, motion, leaves (texts,
// icons, the composition, annotations) and frames (plain, candidate table,
// candidate grid). Every length of the theme is multiplied by the UI scale;
// theme numbers that size bitmaps or clocks are bounded first.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "tessaline/scene/scene.hpp"
#include "tessaline/text/fonts.hpp"
#include "veltrana-render/renderer/context.hpp"
#include "veltrana-render/renderer/hit.hpp"
#include "veltrana-render/renderer/renderer.hpp"

namespace veltrana::render::renderer {

// How deep components may use components. A component that uses itself,
// directly or through others, stops here instead of overflowing the stack.
inline constexpr int max_component_depth = 32;

// Text and icon sizes in pixels stay within this: a glyph or icon is
// rasterised at its size, and a theme's 1e30 must not ask for that bitmap.
inline constexpr float max_glyph_pixels = 1024;
// Within 0..max_glyph_pixels; a non-finite size is 0.
float bounded_glyph_size(float pixels);

// The fill that a material backdrop puts in place of the window root's own.
struct PendingRootFill {
    std::optional<theme::ColorSpec> tint;
    std::optional<float> radius_override;
};

struct BuildState {
    BuildState(tessaline::Scene& scene, const Renderer& renderer, tessaline::Fonts& fonts, float scale);

    tessaline::Scene& scene;
    const Renderer& renderer;
    tessaline::Fonts& fonts;
    float scale = 1;

    std::vector<std::pair<std::size_t, tessaline::NodeId>> candidate_nodes;
    std::vector<std::optional<tessaline::NodeId>> cell_nodes;
    // Slot index, sense number, node.
    std::vector<std::tuple<std::size_t, std::size_t, tessaline::NodeId>> sense_nodes;
    std::vector<std::pair<HitTarget, tessaline::NodeId>> hit_nodes;
    // The preedit node and the x offsets of its caret stops.
    std::optional<std::pair<tessaline::NodeId, std::vector<float>>> caret;

    std::optional<PendingRootFill> pending_root_fill;
    // The window root's corner radius in pixels, when a material took its fill.
    float root_radius = 0;
    // Components being expanded around the node now built.
    int component_depth = 0;
};

// A theme font resolved, in theme units.
struct TextMetrics {
    float size = 16;
    float line_height = 19;
    std::uint16_t weight = 400;
    std::uint16_t family = 0;
    bool italic = false;
    bool operator==(const TextMetrics&) const = default;
};

// ---- theme values in a context ----

tessaline::Color resolve_color(const theme::ColorSpec& spec, const NodeContext& context, const Renderer& renderer);
// Outside any node (status bar, key hint, panel) no condition is evaluated:
// a switch gives its "else" colour.
tessaline::Color section_color(const theme::ColorSpec& spec, const Renderer& renderer);

// The metrics of a theme text style (the user's candidate weight replacing
// the "candidate" style's); none when the theme defines no such style.
std::optional<TextMetrics> style_metrics(const Renderer& renderer, std::string_view name);
std::optional<float> text_style_size(const Renderer& renderer, std::string_view name);
// The user's font-size setting as a factor of the theme's size.
float font_scale(const Renderer& renderer, std::string_view name);
TextMetrics resolve_font(const Renderer& renderer, const theme::FontRef& font);

// The toolkit text style of metrics, colour and optional outline (already
// resolved), at the scale, with the theme's gamma for the appearance.
tessaline::TextStyle text_style(const Renderer& renderer, const TextMetrics& metrics, tessaline::Color color,
                                float scale, std::optional<std::pair<float, tessaline::Color>> outline = std::nullopt,
                                std::uint8_t decoration = 2);

// ---- boxes ----

// A box filled with one colour.
tessaline::Content solid_box(tessaline::Color color, float radius = 0);

// An absolutely placed box: the insets given, the others automatic, and a
// fixed size when one is given.
tessaline::layout::Style placed_style(std::optional<float> left, std::optional<float> right, std::optional<float> top,
                                      std::optional<std::pair<float, float>> size);

theme::BoxSpec merge_override(const theme::BoxSpec& own, const theme::BoxSpec& over);
tessaline::layout::Style style_from_box(const theme::BoxSpec& box, float scale);
// Opacity and shadows of an added node.
void finish_box(BuildState& state, tessaline::NodeId id, const theme::BoxSpec& box, const NodeContext& context);
std::vector<tessaline::Shadow> shadows_of(const std::vector<theme::EffectSpec>& effects, const NodeContext& context,
                                          const Renderer& renderer, float scale);
// The shadows of a window section (status bar, key hint, panel): outside
// any node, a conditional colour takes its "else" colour.
std::vector<tessaline::Shadow> section_shadows(const std::vector<theme::EffectSpec>& effects, const Renderer& renderer,
                                               float scale);
void attach_motion(BuildState& state, const theme::NodeSpec& node, tessaline::NodeId id);

// ---- the tree ----

// The tree's first node; an empty node when the root made none.
tessaline::Result<tessaline::NodeId> build_tree(BuildState& state, const theme::NodeSpec& root,
                                                const NodeContext& context);
tessaline::Result<void> build_node(BuildState& state, const theme::NodeSpec& node, const NodeContext& context,
                                   const theme::BoxSpec& override_box, std::vector<tessaline::NodeId>& children);
// Text, icon, preedit and annotation nodes; none when there is nothing to show.
tessaline::Result<std::optional<tessaline::NodeId>> build_leaf(BuildState& state, const theme::NodeSpec& node,
                                                               const NodeContext& context,
                                                               const theme::BoxSpec& box);
tessaline::Result<void> build_frame(BuildState& state, const theme::NodeSpec& node, const theme::BoxSpec& box,
                                    const NodeContext& context, std::vector<tessaline::NodeId>& children);
tessaline::Fill resolve_fill(const Renderer& renderer, float scale, const theme::FillSpec& fill,
                             const NodeContext& context);
// A window section's fill: colours as section_color gives them.
tessaline::Fill section_fill(const Renderer& renderer, float scale, const theme::FillSpec& fill);

// The new text of an item, keeping only the changed ranges that end within
// the common prefix of the old and new text, on a character boundary.
void replace_text(RenderItem& item, std::string text);
// Copies of the items with their texts shortened to their grid column.
std::vector<RenderItem> fit_grid_items(const std::vector<RenderItem>& items, std::size_t columns,
                                       const std::vector<float>& column_ems);

}  // namespace veltrana::render::renderer
