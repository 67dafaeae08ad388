#pragma once
// The language profile's icon, drawn into a complete ICO file when the DLL
// registers.

#include <cstdint>
#include <vector>

namespace veltrana::tsf::win {

// An ICO file of eight images, 16 to 48 pixels as 32-bit bitmaps and 64,
// 128 and 256 pixels as PNG; the light variant is drawn for a light taskbar.
std::vector<std::uint8_t> icon_file(bool light_taskbar);

}  // namespace veltrana::tsf::win
