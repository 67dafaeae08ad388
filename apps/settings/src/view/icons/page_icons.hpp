#pragma once
// The sidebar's line icons: one per page (the icon of page p has the value
// p), the search box's magnifier and the language button's sign.

#include <cstdint>
#include <memory>

#include "settings/ids.hpp"
#include "tessaline/scene/content.hpp"
#include "view/icons/pen.hpp"

namespace veltrana::settings::view::icons {

enum class SideIcon : std::uint8_t {
    Keyboard = 0,
    Candidates = 1,
    Language = 2,
    Appearance = 3,
    Command = 4,
    Phrases = 5,
    Dictionary = 6,
    Cloud = 7,
    Stats = 8,
    Vocabulary = 9,
    Advanced = 10,
    Experimental = 11,
    About = 12,
    Search = 13,
    Translate = 14,
};

// The icon's paths drawn into `pen`.
void draw(SideIcon icon, IconPen& pen);

// A painter of the scene for the icon, shared and immutable.
std::shared_ptr<const tessaline::Icon> side_icon(SideIcon icon);
std::shared_ptr<const tessaline::Icon> page_icon(Page page);

}  // namespace veltrana::settings::view::icons
