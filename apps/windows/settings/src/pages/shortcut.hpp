#pragma once
// The shortcut page: page keys, highlight keys, the mode letters, the
// translation commit keys and the shortcuts of the cloud features, each a
// choice or a switch over one key of [shortcut] (or general.page_keys).

#include <optional>
#include <string>
#include <vector>

#include "panel/blocks.hpp"
#include "veltrana-platform/config/key_spec.hpp"

namespace veltrana::panel {

Node shortcut_page(Ctx& c, const Settings& s);

// The labels of the six modifier sets, in the order of modifier_values().
std::vector<std::string> modifier_labels();
// The entry whose set has exactly these four flags; 0 ("Ctrl") when none has.
std::size_t modifier_index(const platform::config::ShortcutModifiers& current);
// "↑ / ↓" or "← / →".
std::string highlight_keys_label(bool leftright);

struct TraditionalChoice {
    std::vector<std::string> labels;
    std::size_t current = 0;
};
// The four fixed toggles, and a fifth item naming a custom combination
// ("control+shift+g") when one is configured.
TraditionalChoice traditional_choice(const std::optional<platform::config::ShortcutKey>& configured);

}  // namespace veltrana::panel
