#pragma once
// The phrases page: one row per custom phrase (switch, weight, a preview of
// the text, Edit), the add row and the import and export row; and the edit
// card drawn above the page while a phrase is being edited.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/app.hpp"
#include "view/messages.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::pages::phrases {

using parts::NodeId;
using parts::Result;
namespace ui = tessaline::ui;

struct PageState {
    const platform::config::Config& config;
    const Notice& notice;
    const std::optional<PhraseEditor>& editor;
    const std::map<TextFieldId, tessaline::text_field::TextFieldState>& fields;
};

// The first line, at most 24 characters, and "…" when anything was left out.
std::string preview(std::string_view text);

Result<NodeId> secondary_text(ui::FrameScene& f, const Look& look, std::string text);
// The card on the overlay list, centred over the window; none when no edit
// is open or a field state is missing.
Result<std::optional<NodeId>> edit_card(ui::FrameScene& f, const Look& look, const PageState& state,
                                        const Messages& messages);

Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages);

}  // namespace veltrana::settings::view::pages::phrases
