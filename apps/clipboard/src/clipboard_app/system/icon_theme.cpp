/*
 * Finds the picture file for an icon name by trying the themes of a chain one after another and,
 * within a theme, the folder whose size is nearest. parse_index turns an index.theme into the
 * folder list that size_distance rates, and find brings the two together through theme and chain.
 * Parsed themes and the finished chain stay in the ThemeLookup, so the same object does not notice
 * when an index it has already looked for changes on disk.
 */
#include "clipboard_app/system/icon_theme.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "clipboard_app/system/desktop_entry.hpp"
#include "clipboard_app/system/key_file.hpp"
#include "veltrana-base/file/read.hpp"

namespace veltrana::clipboard_app::system::icons {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t max_index_bytes = 256 * 1024;
constexpr std::size_t max_theme_dirs = 1024;
constexpr std::size_t max_chain = 8;

// The whole text has to be a number that fits an int: "48" gives 48, while "48px", an empty text
// or an overflow gives the fallback.
int number(std::string_view v, int fallback) {
    int out = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && end == v.data() + v.size() ? out : fallback;
}

// A name that stays one file inside its folder.
bool plain_name(std::string_view name) {
    // The name becomes a part of a path, where a slash or ".." would lead to another folder and a
    // NUL would cut the path short in a system call.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

// A folder's group may stand before or after the list that names it, so both are gathered first
// and joined at the end. Only folders that are listed and have a positive size get into the
// result, in the order of the list, which find relies on to settle ties.
Theme parse_index(std::string_view text) {
    Theme theme;
    std::vector<std::string> listed;
    std::map<std::string, ThemeDir, std::less<>> described;
    key_file::read(text, [&](std::string_view group, std::string_view key, std::string_view value) {
        if (group == "Icon Theme") {
            if (key == "Directories" || key == "ScaledDirectories") {
                for (std::string& d : key_file::split(value, ',', max_theme_dirs))
                    if (listed.size() < max_theme_dirs) listed.push_back(std::move(d));
            } else if (key == "Inherits") {
                theme.inherits = key_file::split(value, ',', max_chain);
            }
            return true;
        }
        // Keys before the first header belong to no folder. Past the limit further folder keys are
        // passed over, but the read goes on, since the Icon Theme group may still follow.
        if (group.empty() || described.size() > max_theme_dirs) return true;
        ThemeDir& dir = described[std::string(group)];
        if (key == "Size") dir.size = number(value, 0);
        else if (key == "Scale") dir.scale = number(value, 1);
        else if (key == "MinSize") dir.min_size = number(value, 0);
        else if (key == "MaxSize") dir.max_size = number(value, 0);
        else if (key == "Threshold") dir.threshold = number(value, 2);
        else if (key == "Type")
            dir.type = value == "Fixed" ? ThemeDir::Type::Fixed
                       : value == "Scalable" ? ThemeDir::Type::Scalable
                                             : ThemeDir::Type::Threshold;
        return true;
    });
    for (const std::string& name : listed) {
        auto found = described.find(name);
        if (found == described.end() || found->second.size <= 0) continue;
        ThemeDir dir = found->second;
        dir.path = name;
        // Absent or unusable limits become the size itself: Size=48 alone gives a range of 48 to
        // 48.
        if (dir.min_size <= 0) dir.min_size = dir.size;
        if (dir.max_size <= 0) dir.max_size = dir.size;
        if (dir.scale <= 0) dir.scale = 1;
        theme.dirs.push_back(std::move(dir));
    }
    return theme;
}

// At scale 1, a Scalable folder from 16 to 256 asked for 300 is 44 away. A Threshold folder of 48
// with threshold 2 fits 46 to 50; asked for 40 it is 8 away, measured from the min_size of 48 that
// parse_index filled in.
int size_distance(const ThemeDir& dir, int size) {
    // Folders for screens of another scale count as their pixel size.
    const int scaled = dir.size * dir.scale;
    switch (dir.type) {
    case ThemeDir::Type::Fixed: return std::abs(scaled - size);
    case ThemeDir::Type::Scalable:
        if (size < dir.min_size * dir.scale) return dir.min_size * dir.scale - size;
        if (size > dir.max_size * dir.scale) return size - dir.max_size * dir.scale;
        return 0;
    case ThemeDir::Type::Threshold:
        if (size < (dir.size - dir.threshold) * dir.scale) return dir.min_size * dir.scale - size;
        if (size > (dir.size + dir.threshold) * dir.scale) return size - dir.max_size * dir.scale;
        return 0;
    }
    return std::numeric_limits<int>::max();
}

ThemeLookup::ThemeLookup(std::vector<fs::path> bases, std::vector<fs::path> pixmaps, std::string theme)
    : bases_(std::move(bases)), pixmaps_(std::move(pixmaps)), user_theme_(std::move(theme)) {}

// Reads a theme once and remembers the outcome, failure included, so a missing theme is not
// searched for again. The pointer stays valid as long as the map, because map nodes do not move
// when others are added and nothing is erased.
const Theme* ThemeLookup::theme(const std::string& name) {
    if (auto found = themes_.find(name); found != themes_.end()) return found->second ? &*found->second : nullptr;
    std::optional<Theme> read;
    if (plain_name(name)) {
        for (const fs::path& base : bases_) {
            auto text = base::file::read_regular(base / name / "index.theme", max_index_bytes);
            // The first base folder with a readable index describes the theme; find still looks
            // for icon files under the other bases too.
            if (!text) continue;
            read = parse_index(*text);
            break;
        }
    }
    auto [at, inserted] = themes_.emplace(name, std::move(read));
    return at->second ? &*at->second : nullptr;
}

std::vector<std::string> ThemeLookup::chain() {
    if (chain_) return *chain_;
    // The user's theme and what it inherits, breadth first, each once;
    // hicolor always last.
    std::vector<std::string> order;
    std::vector<std::string> queue;
    if (!user_theme_.empty() && user_theme_ != "hicolor") queue.push_back(user_theme_);
    // The queue grows while it is walked, hence the index and the copied name: a push_back may
    // move the strings. If A inherits B and C, and B inherits D, the order becomes A, B, C, D,
    // hicolor.
    for (std::size_t i = 0; i < queue.size() && order.size() < max_chain; ++i) {
        const std::string name = queue[i];
        // Skipping names already taken also ends a cycle of themes that inherit each other.
        if (name == "hicolor" || std::find(order.begin(), order.end(), name) != order.end()) continue;
        const Theme* t = theme(name);
        if (!t) continue;
        order.push_back(name);
        for (const std::string& parent : t->inherits)
            if (queue.size() < 4 * max_chain) queue.push_back(parent);
    }
    order.push_back("hicolor");
    chain_ = order;
    return order;
}

// A theme is searched to the end before the next one is tried, so a poor size in the user's theme
// beats an exact one in a parent.
std::optional<fs::path> ThemeLookup::find(std::string_view name, int size) {
    if (!plain_name(name)) return std::nullopt;
    static constexpr const char* extensions[] = {".png", ".svg"};
    for (const std::string& theme_name : chain()) {
        const Theme* t = theme(theme_name);
        if (!t) continue;
        std::optional<fs::path> best;
        int best_distance = std::numeric_limits<int>::max();
        for (const ThemeDir& dir : t->dirs) {
            const int distance = size_distance(dir, size);
            // Strictly nearer only: on a tie the folder listed first stays, and folders that
            // cannot win cost no file checks.
            if (distance >= best_distance) continue;
            for (const fs::path& base : bases_) {
                bool found = false;
                for (const char* ext : extensions) {
                    fs::path file = base / theme_name / dir.path / (std::string(name) + ext);
                    if (!base::file::is_regular(file)) continue;
                    best = std::move(file);
                    best_distance = distance;
                    found = true;
                    break;
                }
                if (found) break;
            }
            if (best_distance == 0) break;
        }
        if (best) return best;
    }
    for (const fs::path& dir : pixmaps_)
        for (const char* ext : extensions) {
            fs::path file = dir / (std::string(name) + ext);
            if (base::file::is_regular(file)) return file;
        }
    return std::nullopt;
}

ThemeLookup ThemeLookup::from_environment() {
    std::vector<fs::path> bases, pixmaps;
    if (const char* home = std::getenv("HOME"); home && *home == '/') bases.push_back(fs::path(home) / ".icons");
    for (const fs::path& dir : desktop::data_dirs()) {
        bases.push_back(dir / "icons");
        pixmaps.push_back(dir / "pixmaps");
    }
    if (std::find(pixmaps.begin(), pixmaps.end(), fs::path("/usr/share/pixmaps")) == pixmaps.end())
        pixmaps.emplace_back("/usr/share/pixmaps");
    return ThemeLookup(std::move(bases), std::move(pixmaps), gtk_icon_theme());
}

std::string gtk_icon_theme() {
    fs::path config;
    // A relative or empty XDG_CONFIG_HOME counts as unset and leads to $HOME/.config.
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c == '/') config = c;
    else if (const char* home = std::getenv("HOME"); home && *home == '/') config = fs::path(home) / ".config";
    else return {};
    auto text = base::file::read_regular(config / "gtk-3.0" / "settings.ini", 64 * 1024);
    if (!text) return {};
    std::string theme;
    key_file::read(*text, [&](std::string_view, std::string_view key, std::string_view value) {
        if (key != "gtk-icon-theme-name") return true;
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (plain_name(value)) theme = value;
        // The first matching key in any group decides, even if its value is refused and the result
        // stays empty.
        return false;
    });
    return theme;
}

}  // namespace veltrana::clipboard_app::system::icons
