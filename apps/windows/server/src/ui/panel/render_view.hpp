#pragma once
// The symbol panel's content as the theme renderer takes it: the
// dispatch's view with the group names, the grid's cells in reading order
// and the hint line of the page shown.

#include "ui/panel_view.hpp"

#include "veltrana-render/renderer/panel.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace veltrana::server::ui::panel {

// The key hint under the group pills: the translation page's or the
// symbol categories'.
std::string_view hint_line(bool translation);

// A group pill's text for a category kind.
std::string group_label(std::uint8_t kind);

render::renderer::PanelView render_view(const PanelView& view);

}  // namespace veltrana::server::ui::panel
