#pragma once
// The window's popup choice menus as data: for each menu the button it
// opens from, its options (label and the value choosing one writes), the
// configuration key written, the option marked as current and the one that
// cannot be chosen. The root view draws the open one; the pages' buttons use
// the same labels.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/app.hpp"
#include "veltrana-base/toml/edit.hpp"

namespace veltrana::platform::library {
struct LibraryEntry;
}
namespace veltrana::settings::library {
using platform::library::LibraryEntry;
}

namespace veltrana::settings::view::menus {

struct MenuOption {
    std::string label;
    base::toml::Value value;
};

struct ChoiceMenu {
    // The element id of the button the menu hangs from.
    std::string_view button;
    std::string_view section;
    std::string_view key;
    std::vector<MenuOption> options;
    std::optional<std::size_t> current;
    std::optional<std::size_t> disabled;
};

// The menu with this id for the window's state; none for an unknown id.
std::optional<ChoiceMenu> choice_menu(MenuId menu, const App& app);

// Labels of the option lists the pages' buttons show.
// "Hidden" for 0, "Up to n" otherwise.
std::string count_label(std::uint8_t count);
// The translation languages in the menu's order, "off" last.
const std::vector<std::string_view>& translation_codes();
// The stored language's name for one of the codes, else the stored text.
std::string translation_label(std::string_view stored);
// The traditional-output variants in the menu's order ("off" first).
const std::vector<std::string_view>& traditional_variants();
// The name of the code table a menu or the input page shows as chosen
// (its display name), none when there is no table to choose.
std::optional<std::string> chosen_code_table(const platform::config::AuxCodeConfig& aux,
                                             const library::Library* library);
// A code table as menus and rows name it: its name, else its id.
std::string code_table_label(const library::LibraryEntry& entry);

// Where a menu opens beside its button, in pixels. The panel hangs below
// the button when there is room for half the tallest menu, else on the
// side with more room; it is at least 200 scaled units wide and keeps
// 12 units from the window's right edge, never past its left edge.
struct Placement {
    float left = 0;
    float width = 0;
    float max_height = 0;
    bool upwards = false;
    // Downwards: the panel's top. Upwards: its bottom edge's distance from
    // the window's bottom.
    float offset = 0;
};
Placement place_menu(float x, float y, float w, float h, float window_width, float window_height, float scale);

}  // namespace veltrana::settings::view::menus
