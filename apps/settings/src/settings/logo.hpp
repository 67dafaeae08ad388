#pragma once
// The application's emblem, drawn by the sidebar header beside the name.

#include <memory>

#include "tessaline/image/svg.hpp"

namespace veltrana::settings {

// The emblem parsed once; null when it does not parse (logged), and the
// header then shows the name alone.
std::shared_ptr<const tessaline::SvgImage> parse_logo();

}  // namespace veltrana::settings
