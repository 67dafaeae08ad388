#pragma once
// The freedesktop appearance setting ("color-scheme" of the settings
// portal): whether the desktop prefers dark windows.

#include <cstdint>
#include <optional>

namespace veltrana::server::ui::display {

// The portal's value: 0 no preference, 1 prefer dark, 2 prefer light; none
// when there is no session bus or no portal answers in a short while.
std::optional<std::uint32_t> read_color_scheme();

// Dark only when the portal says so; light otherwise.
bool read_prefers_dark();

}  // namespace veltrana::server::ui::display
