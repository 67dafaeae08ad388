#pragma once
// The symbol panel: group pills with a close button and a key hint, a row of
// category tabs, a divider, a grid of symbol cells and a footer line; in
// translation mode a small text editor with numbered candidates takes the
// grid's place. Every length comes from the theme's panel section times the
// UI scale, so the panel's size depends on the theme, the scale and the row
// count only, never on what it shows.
//
// The panel is one root box whose children are absolutely placed boxes and
// texts; later children paint over earlier ones.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaline/scene/scene.hpp"
#include "tessaline/text/fonts.hpp"
#include "tessaline/widgets/text_field/flow.hpp"
#include "veltrana-render/renderer/hit.hpp"
#include "veltrana-render/renderer/rendered.hpp"
#include "veltrana-render/renderer/renderer.hpp"

namespace veltrana::render::renderer {

struct PanelCell {
    // The symbol, or a sequence of them.
    std::string text;
    // Shown in the footer while the cell is selected.
    std::optional<std::string> note;
};

// Mode 2 shows the symbol grid; any other value the translation box
// (1 with a selection, 0 without).
inline constexpr std::uint64_t panel_symbol_mode = 2;

struct PanelView {
    std::uint64_t mode = panel_symbol_mode;
    // ---- the translation box; character indices into `text` ----
    std::uint64_t selection_start = 0;
    std::uint64_t selection_end = 0;
    std::string text;
    // Drawn after `text` in the hint style.
    std::string placeholder;
    // The input method's composition, shown at the caret.
    std::string composition;
    std::vector<std::string> candidates;
    std::string status;
    std::uint64_t caret = 0;
    std::uint64_t selected = 0;
    // ---- the symbol panel ----
    std::vector<std::string> groups;
    std::vector<std::string> sections;
    // Reading order, row by row; an absent cell keeps its place empty.
    std::vector<std::optional<PanelCell>> cells;
    std::string hint;
    std::optional<std::string> footer;
    std::uint64_t current_group = 0;
    std::uint64_t current_section = 0;
    // 0 counts as 1, above 10 as 10.
    std::uint64_t columns = 10;
    // 0 counts as 1.
    std::uint64_t rows = 6;
    std::uint64_t selected_cell = 0;
};

namespace panel {

// The text context is the panel window's own (new_text_context). Any
// toolkit error ends the render and is returned; no image is made then.
tessaline::Result<RenderedFrame> render_symbol_panel(RenderedWindow& window, const PanelView& view,
                                                     const Renderer& renderer, float scale);

// One render's working record: its nodes become the root's children in
// creation order, its regions the frame's.
struct PanelBuild {
    tessaline::Scene scene;
    std::vector<tessaline::NodeId> nodes;
    std::vector<HitRegion> regions;
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};

// An absolutely placed node of fixed size, added to the build's nodes.
tessaline::Result<void> add_box_node(PanelBuild& build, Rect rect, tessaline::Content content);
// A text that is shortened with "…" when wider than its node.
tessaline::Result<void> add_text_node(PanelBuild& build, std::string_view text, const tessaline::TextStyle& style,
                                      Rect rect);
// A box filled as the theme says, with the corner radius and no border; an
// image that is in neither table leaves the box transparent.
tessaline::Content fill_content(const Renderer& renderer, float scale, const theme::FillSpec& fill, float radius);
std::vector<float> label_widths(tessaline::Fonts& fonts, const std::vector<std::string>& labels,
                                const tessaline::TextStyle& style);

// The panel's fonts and colours at the scale.
struct PanelStyles {
    tessaline::TextStyle label, hint, current_group, current_tab, arrow;
};
PanelStyles panel_styles(const Renderer& renderer, float scale);

// Which category tabs are shown: all when they fit the width, else a window
// around the current one between two arrows.
struct TabWindow {
    std::size_t first = 0;
    // One past the last shown; first == last when there are none.
    std::size_t last = 0;
    float offset = 0;
    bool left_arrow = false, right_arrow = false;
};
TabWindow tab_window(const std::vector<float>& widths, std::uint64_t current, float gap, float width,
                     float arrow_width);

// ---- translation mode ----

struct TranslateLayout {
    // The line that holds the caret, when the flow placed one.
    std::optional<tessaline::NodeId> caret_line;
    std::vector<tessaline::text_field::flow::FlowItem> lines;
    std::string text;
    tessaline::NodeId box;
    tessaline::NodeId column;
};

// Shifts the lines up inside the box until the caret line's bottom meets the
// box's bottom; whether anything moved (the scene then needs a new layout).
tessaline::Result<bool> align_translate_columns(const TranslateLayout& layout, tessaline::Scene& scene,
                                                tessaline::NodeId root);
// Replaces all four margins of the node by top -d and zero elsewhere.
void set_top_margin(tessaline::Scene& scene, tessaline::NodeId node, float d);

namespace translate {

struct TranslateStyles {
    const tessaline::TextStyle& current_tab;
    const tessaline::TextStyle& label;
    const tessaline::TextStyle& hint;
};

// The editor box in the grid's rectangle, the candidate row under it and the
// status line on the footer line.
tessaline::Result<TranslateLayout> build_translation_box(PanelBuild& build, const Renderer& renderer, float scale,
                                                         tessaline::Fonts& fonts, const PanelView& view,
                                                         const TranslateStyles& styles, Rect grid, float footer_top);
// After the final layout: a caret position for every click in the box.
tessaline::Result<std::vector<HitRegion>> translation_hit_regions(const TranslateLayout& layout,
                                                                  const tessaline::Scene& scene,
                                                                  tessaline::NodeId root);

}  // namespace translate
}  // namespace panel
}  // namespace veltrana::render::renderer
