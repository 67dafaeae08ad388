#pragma once
// The candidate menu (pin, delete and the like on a right click): the
// toolkit's popup list in a fixed light or dark style, the same whatever
// theme is chosen, with one hit region per entry.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "veltrana-render/renderer/rendered.hpp"

namespace veltrana::render::renderer {

tessaline::Result<RenderedFrame> render_candidate_menu(RenderedWindow& window, const std::vector<std::string>& entries,
                                                       std::optional<std::size_t> hovered, bool dark, float scale);

}  // namespace veltrana::render::renderer
