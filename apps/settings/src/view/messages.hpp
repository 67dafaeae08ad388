#pragma once
// The messages the pages' controls send, made by the application: a page
// names what should happen (write this key, start recording that slot) and
// the application supplies the message its update step understands. Pages
// therefore never depend on the application's message type.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessaline/interact/input.hpp"
#include "settings/ids.hpp"

namespace veltrana::settings::view {

// The application keeps one for the life of the window: key handlers made
// in a frame call it when a key arrives later.
class Messages {
public:
    virtual ~Messages() = default;

    // One key of config.toml, written as a plain value.
    virtual tessaline::ui::Message set_text(std::string_view section, std::string_view key, std::string value) const = 0;
    virtual tessaline::ui::Message set_bool(std::string_view section, std::string_view key, bool value) const = 0;
    virtual tessaline::ui::Message set_number(std::string_view section, std::string_view key, std::int64_t value) const = 0;
    virtual tessaline::ui::Message set_list(std::string_view section, std::string_view key,
                                            std::vector<std::string> value) const = 0;

    // "expression" or "question"; the application swaps the two when they would clash.
    virtual tessaline::ui::Message set_mode_key(std::string_view which, char32_t key) const = 0;
    virtual tessaline::ui::Message reset_shortcuts() const = 0;
    virtual tessaline::ui::Message start_shortcut_capture(ShortcutSlot slot) const = 0;
    virtual tessaline::ui::Message stop_shortcut_capture() const = 0;
    virtual tessaline::ui::Message capture_shortcut_key(const tessaline::ui::KeyInput& key,
                                                        ShortcutSlot slot) const = 0;

    virtual tessaline::ui::Message open_menu(MenuId menu) const = 0;
    // which: 0 candidate text, 1 translation text.
    virtual tessaline::ui::Message step_font_size(std::int32_t step, std::uint8_t which) const = 0;
    virtual tessaline::ui::Message step_font_weight(std::int32_t step) const = 0;
    virtual tessaline::ui::Message reset_font_sizes() const = 0;

    virtual tessaline::ui::Message run_action(Action action) const = 0;
    virtual tessaline::ui::Message check_update() const = 0;
    // Shows or hides the data sources of the about page.
    virtual tessaline::ui::Message toggle_sources() const = 0;
};

}  // namespace veltrana::settings::view
