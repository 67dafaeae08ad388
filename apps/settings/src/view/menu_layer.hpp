#pragma once
// The open choice menu drawn over the whole window: a layer that closes the
// menu on any click outside it, holding the panel of options beside the
// button the menu opened from.

#include <optional>

#include "settings/app.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view {

namespace ui = tessaline::ui;

// None when no menu is open, or when its button was not laid out in the
// previous frame (another page, or a row not shown): the menu then stays
// open in the window's state but is not drawn.
parts::Result<std::optional<parts::NodeId>> menu_layer(ui::FrameScene& f, const Look& look, const App& app,
                                                       std::uint32_t width, std::uint32_t height);

}  // namespace veltrana::settings::view
