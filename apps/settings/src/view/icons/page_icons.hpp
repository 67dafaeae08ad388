#pragma once
// The sidebar's line icons: one per page, the search box's magnifier and
// the language button's sign.

#include <cstdint>
#include <memory>

#include "settings/ids.hpp"
#include "tessaline/scene/content.hpp"
#include "view/icons/pen.hpp"

namespace veltrana::settings::view::icons {

// The pages draw their own icons (page p the icon p); the sidebar has two
// more, numbered after the pages.
enum class SideIcon : std::uint8_t {
    Search = page_count,
    Translate = page_count + 1,
};

// The icon's paths drawn into `pen`.
void draw(Page page, IconPen& pen);
void draw(SideIcon icon, IconPen& pen);

// A painter of the scene for the icon, shared and immutable.
std::shared_ptr<const tessaline::Icon> side_icon(SideIcon icon);
std::shared_ptr<const tessaline::Icon> page_icon(Page page);

}  // namespace veltrana::settings::view::icons
