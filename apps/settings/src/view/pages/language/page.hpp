#pragma once
// The input-method switching page: Chinese/English switching and its keys,
// the third input method on a double Shift, English candidates, Shift +
// letter, the punctuation widths and options, and the floating status bar.
// Rebuilt from the configuration on every frame; each control sends one
// message.

#include <vector>

#include "tessaline/widgets/text_field/edit.hpp"
#include "veltrana-platform/config/config.hpp"
#include "view/messages.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::pages::language {

namespace ui = tessaline::ui;

struct PageState {
    const platform::config::Config& config;
    const settings::Notice& notice;
    // The system's own Ctrl+Space input-method hot key is on.
    bool system_ctrl_space = false;
    // The draft of the half-width symbols field; none leaves the field out.
    const tessaline::text_field::TextFieldState* half_width_symbols = nullptr;
};

// Three headings and three cards.
parts::Result<std::vector<parts::NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                                const Messages& messages);
parts::Result<parts::NodeId> half_width_symbols_row(ui::FrameScene& f, const Look& look, const PageState& state,
                                                    const Messages& messages);

// "Full-width" for true, "Half-width" for false.
std::string width_label(bool full);
ui::Message chinese_width_message(bool full, const Messages& messages);
ui::Message english_width_message(bool full, const Messages& messages);
// "compose" for true, "passthrough" for false.
ui::Message shift_letter_message(bool compose, const Messages& messages);

// The switch keys written after the one at `toggled` (0 shift, 1 control,
// 2 ctrl+alt+space) flips, always in that order.
std::vector<std::string> toggled_switch_keys(const platform::config::SwitchKeys& keys, std::size_t toggled);
// Whether English candidates are limited to the programs for writing: no
// entry of the list is "*" once trimmed.
bool only_in_writing_apps(const std::vector<std::string>& on);
// What a click on "Only in apps for writing" writes: the default list of
// writing programs when the list holds "*", else the single entry "*".
std::vector<std::string> toggled_writing_apps(const std::vector<std::string>& on);

}  // namespace veltrana::settings::view::pages::language
