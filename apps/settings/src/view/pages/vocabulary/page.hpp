#pragma once
// The vocabulary page: the view and language selectors, the word list or
// the day view, and the export and clear rows. Built from the settings
// model's VocabularyState on every frame; every change is a message.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/ids.hpp"
#include "tessaline/widgets/text_field/edit.hpp"
#include "veltrana-platform/config/config.hpp"
#include "view/messages.hpp"
#include "view/parts/rows.hpp"
#include "vocabulary/state.hpp"

namespace veltrana::settings::view::pages::vocabulary {

using parts::NodeId;
using parts::Result;
namespace ui = tessaline::ui;
using settings::vocabulary::VocabularyState;

struct PageState {
    const platform::config::Config& config;
    // None before the page was first opened.
    const VocabularyState* vocabulary = nullptr;
    // The search field's state; none when the model holds none.
    const tessaline::text_field::TextFieldState* search = nullptr;
    const Notice& notice;
    float content_width = 0;  // pixels
    unsigned current_hour = 0;
};

// (shown page, page count): the count is at least 1 and the shown page at
// most the last.
std::pair<std::uint64_t, std::uint64_t> page_of(std::uint64_t page, std::uint64_t items);

// A pill: accented (the accent on a light wash) or plain (muted on the subtle fill).
Result<NodeId> tag(ui::FrameScene& f, const Look& look, std::string text, bool accented);
// Previous and next buttons in a row titled "Page p of t".
Result<NodeId> pager(ui::FrameScene& f, const Look& look, std::uint64_t page, std::uint64_t pages,
                     const Messages& messages);

// One card of the shown page's rows (50 at most, `row` builds the one at a
// position of the whole list), the empty row when there are none, and the
// pager when there is more than one page.
Result<NodeId> paged_card(ui::FrameScene& f, const Look& look, std::uint64_t page, std::size_t items,
                          parts::RowSpec empty, const Messages& messages,
                          const std::function<Result<NodeId>(std::size_t)>& row);

Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages);

}  // namespace veltrana::settings::view::pages::vocabulary
