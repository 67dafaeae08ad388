#pragma once
// The word list of the vocabulary page: the summary, the filter, order and
// search card, and the listed words 50 a page with their two buttons.

#include <string>
#include <vector>

#include "tessaline/widgets/text_field/edit.hpp"
#include "view/messages.hpp"
#include "view/parts/rows.hpp"
#include "vocabulary/state.hpp"

namespace veltrana::settings::view::pages::vocabulary::words {

using parts::NodeId;
using parts::Result;
namespace ui = tessaline::ui;

// "Seen 3 times · Committed 1 time · Last 3/8".
std::string counts_line(const settings::vocabulary::VocabEntry& entry);
// The line above the list: the language's totals, or that it has none.
std::string summary(const settings::vocabulary::VocabularyState& state);

Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look,
                                  const settings::vocabulary::VocabularyState& state,
                                  const tessaline::text_field::TextFieldState* search, const Messages& messages);

}  // namespace veltrana::settings::view::pages::vocabulary::words
