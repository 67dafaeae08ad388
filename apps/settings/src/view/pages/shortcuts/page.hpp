#pragma once
// The shortcuts page: page keys and modes, the recorded shortcuts of the
// candidate window, the two toggles with their recorders, and Restore
// defaults. Rebuilt from the configuration on every frame; it writes nothing.

#include <optional>
#include <vector>

#include "view/messages.hpp"
#include "view/parts/rows.hpp"
#include "view/pages/shortcuts/slots.hpp"

namespace veltrana::settings::view::pages::shortcuts {

namespace ui = tessaline::ui;

struct PageState {
    const Config& config;
    std::optional<ShortcutSlot> capturing;
    const settings::Notice& notice;
};

struct RecorderSpec {
    std::string binding;
    std::string prompt;
    float width = 150;  // units
    bool capturing = false;
    bool disabled = false;
};

// The box that shows a binding and, once clicked, records the next key.
parts::Result<parts::NodeId> key_recorder(ui::FrameScene& f, const Look& look, const RecorderSpec& spec,
                                          ui::WidgetKey key, ShortcutSlot slot, const Messages& messages);
// The row of one slot: its label, the recorder, and the notice under it.
parts::Result<parts::NodeId> shortcut_row(ui::FrameScene& f, const Look& look, const PageState& state,
                                          ShortcutSlot slot, std::optional<std::string> info, bool disabled,
                                          const Messages& messages);
// The page's children in order.
parts::Result<std::vector<parts::NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                                const Messages& messages);

// "[ ]", ", .", "- =" for the three page-key pairs.
std::vector<std::string> page_key_labels();
// The extra page-key pairs as config.toml lists them, with `pair` toggled.
std::vector<std::string> toggled_extra_pairs(platform::config::ExtraPageKeys keys, std::size_t pair);

}  // namespace veltrana::settings::view::pages::shortcuts
