#pragma once
// Controls bound to the window's state the same way on every page: a switch
// row writing one boolean key, and a single-line text field showing the
// draft of one of the window's fields, committed by Enter.

#include <optional>
#include <string>
#include <string_view>

#include "tessaline/widgets/text_field/edit.hpp"
#include "view/messages.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::parts {

// The switch keyed "section.key"; toggling writes the opposite of `checked`.
Result<NodeId> config_switch_row(ui::FrameScene& f, const Look& look, std::string title, std::optional<std::string> info,
                                 std::string_view section, std::string_view key, bool checked, bool disabled,
                                 const Messages& messages);

// The same switch with its title and information line given as catalog keys.
Result<NodeId> keyed_switch_row(ui::FrameScene& f, const Look& look, std::string_view title_key,
                                std::optional<std::string_view> info_key, std::string_view section, std::string_view key,
                                bool checked, bool disabled, const Messages& messages);

struct DraftFieldSpec {
    const tessaline::text_field::TextFieldState* draft = nullptr;
    float width = 220;  // units
    std::string placeholder;
    bool secret = false;
    bool disabled = false;
};
// Keyed ("field", id): edits go to the draft, Enter commits it, Escape puts
// the stored text back.
Result<NodeId> draft_field(ui::FrameScene& f, const Look& look, TextFieldId id, const DraftFieldSpec& spec,
                           const Messages& messages);

}  // namespace veltrana::settings::view::parts
