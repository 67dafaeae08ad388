/*
 * Hands the theme's own font files to the font library first, then looks up a system file for a
 * listed family the library still lacks.
 */
#include "veltrana-render/renderer/theme_fonts.hpp"

#include <string>
#include <vector>

#include "tessaline/text/font_library.hpp"

namespace veltrana::render::renderer {

void load_theme_fonts(tessaline::Fonts& fonts, const Renderer& theme) {
    std::vector<std::string> files;
    for (const std::filesystem::path& p : theme.theme_font_files()) files.push_back(p.string());
    if (!files.empty()) fonts.load_font_files(files);
    for (const std::string& family : theme.font_families()) {
        // Tested after the theme's files are in, so a family they supply skips the system lookup.
        if (fonts.has_family(family)) continue;
        const auto system = tessaline::fonts::system_font_file(family);
        if (!system.empty()) fonts.load_font_files(system);
    }
}

}  // namespace veltrana::render::renderer
