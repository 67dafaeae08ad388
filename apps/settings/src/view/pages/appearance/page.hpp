#pragma once
// The appearance page: the live preview of the candidate window, light or
// dark, the theme grid, layout and composition placement, renderer, font,
// sizes and weight, and animations.

#include <vector>

#include "settings/edit_rules.hpp"
#include "veltrana-platform/config/config.hpp"
#include "veltrana-render/theme/library.hpp"
#include "view/messages.hpp"
#include "view/parts/rows.hpp"
#include "view/previews/previewer.hpp"

namespace veltrana::settings::view::pages::appearance {

namespace ui = tessaline::ui;

struct PageState {
    const platform::config::Config& config;
    bool system_dark = false;
    const render::theme::library::ThemeLibrary& themes;
    // Borrowed for the build; null draws no previews.
    previews::Previewer* previewer = nullptr;
    // The page column's width in pixels.
    float content_width = 0;
};

// Whether previews draw dark: the appearance setting, or the system's when it is "system".
bool preview_dark(const platform::config::GeneralConfig& general, bool system_dark);
// The sizes and weight the steppers show are the ones the shell steps from.
using settings::config::effective_candidate_weight;
using settings::config::effective_font_size;
// "13 pt", "12.5 pt".
std::string size_text(float points);

struct GridMetrics {
    std::size_t columns = 1;
    float card_width = 144;   // units
    float card_height = 76;   // units
};
// The theme grid for a page `width` units wide.
GridMetrics grid_metrics(float width);

parts::Result<std::vector<parts::NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                                const Messages& messages);

}  // namespace veltrana::settings::view::pages::appearance
