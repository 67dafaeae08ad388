#pragma once
// Icon names to icon files, the freedesktop way: the user's icon theme and
// the themes it inherits, then "hicolor", then the pixmaps folders. Each
// theme is a folder under every icon base folder ($HOME/.icons, then
// <data dir>/icons for every data dir) whose index.theme lists its
// sub-folders with the size of the icons they hold; the file of the size
// nearest the one asked for wins. Only PNG and SVG files count.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::clipboard_app::system::icons {

// One sub-folder of a theme, as its index.theme describes it.
struct ThemeDir {
    enum class Type : std::uint8_t { Fixed, Scalable, Threshold };
    std::string path;
    int size = 0, min_size = 0, max_size = 0, threshold = 2, scale = 1;
    Type type = Type::Threshold;
};
struct Theme {
    std::vector<ThemeDir> dirs;
    std::vector<std::string> inherits;
};

// An index.theme's Icon Theme group and its folders' groups.
Theme parse_index(std::string_view text);

// How far a folder's icons are from `size` pixels (0: they fit).
int size_distance(const ThemeDir& dir, int size);

class ThemeLookup {
public:
    // `bases`: the icon base folders; `pixmaps`: the last-resort folders;
    // `theme`: the user's theme name (empty for none).
    ThemeLookup(std::vector<std::filesystem::path> bases, std::vector<std::filesystem::path> pixmaps, std::string theme);

    // The file of the icon `name` nearest `size` pixels, or none.
    std::optional<std::filesystem::path> find(std::string_view name, int size);

    // The folders of the environment: $HOME/.icons, $XDG_DATA_HOME/icons,
    // $XDG_DATA_DIRS/icons, and their pixmaps with /usr/share/pixmaps.
    static ThemeLookup from_environment();

private:
    const Theme* theme(const std::string& name);
    std::vector<std::string> chain();

    std::vector<std::filesystem::path> bases_, pixmaps_;
    std::string user_theme_;
    std::map<std::string, std::optional<Theme>> themes_;
    std::optional<std::vector<std::string>> chain_;
};

// The user's icon theme from GTK's settings.ini ("gtk-icon-theme-name"),
// or empty.
std::string gtk_icon_theme();

}  // namespace veltrana::clipboard_app::system::icons
