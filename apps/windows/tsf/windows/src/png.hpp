#pragma once
// A PNG writer for the DLL's own icon images: the DLL links no image or
// compression library, so the file is deflated here.

#include <cstdint>
#include <span>
#include <vector>

namespace veltrana::tsf::win {

// A PNG file of `width` × `height` pixels given as straight (not
// premultiplied) RGBA rows from the top.
std::vector<std::uint8_t> png_file(int width, int height, std::span<const std::uint8_t> rgba);

}  // namespace veltrana::tsf::win
