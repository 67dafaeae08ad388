#pragma once
// How large an X desktop wants its windows drawn: the DPI its Xft.dpi
// resource sets, else the one its screen's (or monitor's) physical size
// gives. X reports no scale of its own to windows, so every program that
// draws for X (the engine's windows, the clipboard panel) reads it here.

#include <cstdint>
#include <string_view>

namespace tessaline::host {

// The DPI of an Xft.dpi resource line ("Xft.dpi:\t120\n..."), else of a
// screen or monitor `pixels` wide and `millimetres` wide; at least 96.
std::uint32_t dpi_from(std::string_view resources, std::int32_t pixels, std::int32_t millimetres);

// Physical pixels per logical pixel at that DPI (96 is 1).
inline float scale_of_dpi(std::uint32_t dpi) { return static_cast<float>(dpi) / 96.0f; }

}  // namespace tessaline::host
