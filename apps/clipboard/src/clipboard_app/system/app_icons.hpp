#pragma once
// The icon of the program an item was copied from, for the card's badge:
// the program's desktop entry names an icon, the icon theme has its file,
// and the PNG or SVG file becomes a box fill. Looked up once per program
// for the life of the process (the desktop entries are read at the first
// lookup); at most `capacity` programs are kept.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "clipboard_app/system/desktop_entry.hpp"
#include "clipboard_app/system/icon_theme.hpp"
#include "tessaline/paint/box.hpp"

namespace veltrana::clipboard_app::system {

// The pixel size asked of the theme: the badge is 18 units, drawn sharp
// up to scale 2 from a 32-pixel file (the common "large" icon size).
inline constexpr int source_icon_size = 32;

// A PNG (at most 1 MB, 1024 pixels a side) or SVG (at most 1 MB) icon file
// as a fill; none for anything else.
std::optional<tessaline::Fill> load_icon_file(const std::filesystem::path& file);

class AppIcons {
public:
    static constexpr std::size_t capacity = 256;

    // The folders of the environment, read at the first lookup.
    AppIcons() = default;

    // The icon of the executable at `program`, looked up the first time.
    const tessaline::Fill* icon(const std::string& program);
    // Only what was looked up before.
    const tessaline::Fill* cached(const std::string& program) const;

private:
    std::optional<tessaline::Fill> look_up(const std::filesystem::path& program);

    std::unique_ptr<desktop::Index> index_;
    std::unique_ptr<icons::ThemeLookup> theme_;
    std::map<std::string, std::optional<tessaline::Fill>> cache_;
};

}  // namespace veltrana::clipboard_app::system
