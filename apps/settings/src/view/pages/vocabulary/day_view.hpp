#pragma once
// The vocabulary page's day view: step between days with records, the
// day's count, first-seen words and typing streak, the band of 24 hourly
// bars, and the day's records newest first, 50 a page.

#include <optional>
#include <vector>

#include "view/messages.hpp"
#include "view/parts/rows.hpp"
#include "vocabulary/state.hpp"

namespace veltrana::settings::view::pages::vocabulary {

using parts::NodeId;
using parts::Result;
namespace ui = tessaline::ui;

struct Neighbours {
    std::optional<settings::vocabulary::Day> previous;
    std::optional<settings::vocabulary::Day> next;
};
// The latest record day before the shown day and the earliest after it.
Neighbours neighbour_days(const settings::vocabulary::VocabularyState& state);
// Where the next button goes: the next record day, else today when the
// shown day is before it; none when the button is disabled.
std::optional<settings::vocabulary::Day> next_target(const settings::vocabulary::VocabularyState& state);

Result<std::vector<NodeId>> day_view(ui::FrameScene& f, const Look& look,
                                     const settings::vocabulary::VocabularyState& state, float content_width,
                                     unsigned current_hour, const Messages& messages);

}  // namespace veltrana::settings::view::pages::vocabulary
