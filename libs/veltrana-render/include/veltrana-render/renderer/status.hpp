#pragma once
// The status bar: a row of mode cells and a settings gear, drawn from the
// theme's status section or, when the theme gives one, its own node tree.
// Besides the picture it gives the right edge of every cell, by which the
// window tells which cell was clicked.

#include <string>
#include <vector>

#include "tessaline/scene/scene.hpp"
#include "tessaline/text/fonts.hpp"
#include "veltrana-render/renderer/build.hpp"
#include "veltrana-render/renderer/rendered.hpp"

namespace veltrana::render::renderer {

struct StatusModes {
    std::string scheme;
    bool english = false;
    bool traditional = false;
    bool full_width = false;
};

struct RenderedStatusBar {
    RenderedFrame image;
    // Per cell, the x of its right edge from the bar's left edge.
    std::vector<float> cell_edges;
};

tessaline::Result<RenderedStatusBar> render_status_bar(tessaline::Fonts& fonts, const std::vector<StatusCell>& cells,
                                                       const StatusModes& modes, const Renderer& renderer,
                                                       float scale);

namespace status {

struct StatusTextContext {
    const Renderer& renderer;
    float scale;
    TextMetrics metrics;
};

tessaline::TextStyle cell_text_style(const StatusTextContext& context, bool emphasized);
tessaline::Result<tessaline::NodeId> add_status_cell(tessaline::Scene& scene, const StatusCell& cell,
                                                     const StatusTextContext& context, bool not_first,
                                                     float cell_width, float bar_height);

}  // namespace status

}  // namespace veltrana::render::renderer
