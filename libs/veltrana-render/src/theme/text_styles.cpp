#include "veltrana-render/theme/text_styles.hpp"

#include <string_view>

#include "tessaline/text/font_library.hpp"

namespace veltrana::render::theme {

namespace {

bool follows_custom_font(std::string_view style) {
    return style == "index" || style == "preedit" || style == "candidate" || style == "annotation";
}

}  // namespace

TextStyleTable build_text_styles(const TextSettings& text, bool custom_font) {
    std::vector<std::string> defaults =
        custom_font || !text.family ? tessaline::fonts::default_families() : text.family->names;
    TextStyleTable table{{}, tessaline::FamilyTable(std::move(defaults))};
    // NameMap iterates in byte order of the names, so the indexes handed out
    // do not depend on how the theme was written.
    for (const auto& [name, style] : text.styles) {
        std::uint16_t family = 0;
        if (style.family && !(custom_font && follows_custom_font(name))) {
            family = table.families.intern(style.family->names);
        }
        table.styles.emplace(name, StyleEntry{style.size, style.line_height, style.weight,
                                              style.style == FontStyle::Italic, family});
    }
    return table;
}

}  // namespace veltrana::render::theme
