#pragma once
// The language profile's icon, drawn at build time into a complete ICO file.

#include <cstdint>
#include <vector>

namespace veltrana::tsf::win {

// An ICO file of 16, 20, 24, 32 and 48 pixel 32-bit images; the light
// variant is drawn for a light taskbar.
std::vector<std::uint8_t> icon_file(bool light_taskbar);

}  // namespace veltrana::tsf::win
