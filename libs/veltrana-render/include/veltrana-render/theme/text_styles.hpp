#pragma once
// A theme's named text styles resolved against one table of font family
// lists, so a text style names its family by a 16-bit index.

#include <cstdint>
#include <string>

#include "tessaline/text/family_table.hpp"
#include "veltrana-render/theme/file.hpp"

namespace veltrana::render::theme {

struct StyleEntry {
    float size = 0;
    float line_height = 0;
    std::uint16_t weight = 400;
    bool italic = false;
    std::uint16_t family = 0;  // into TextStyleTable::families

    friend bool operator==(const StyleEntry&, const StyleEntry&) = default;
};

struct TextStyleTable {
    NameMap<StyleEntry> styles;
    // Entry 0 is the default family list.
    tessaline::FamilyTable families{{}};
};

// With `custom_font` the default list is "system" and the styles "index",
// "preedit", "candidate" and "annotation" use it whatever they name. Indexes
// are handed out in the order of the style names.
TextStyleTable build_text_styles(const TextSettings& text, bool custom_font);

}  // namespace veltrana::render::theme
