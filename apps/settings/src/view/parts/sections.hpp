#pragma once
// What every page is made of: a small heading over a card of rows with thin
// lines between them; and two small shared pieces of the pages, a group of
// action buttons and the choice of the code table a menu shows as chosen.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/ids.hpp"
#include "view/messages.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::platform::library {
struct LibraryEntry;
}
namespace veltrana::settings::library {
using platform::library::LibraryEntry;
}

namespace veltrana::settings::view::parts {

// The heading of a section, keyed ("section", heading): registered for the
// page search under its text, with a spot behind it while it is the hit.
Result<NodeId> section(ui::FrameScene& f, const Look& look, std::string heading);

// The card around the rows, in order, a line between each two: n rows make
// 2n - 1 children.
Result<NodeId> card(ui::FrameScene& f, const Look& look, const std::vector<NodeId>& children);

// Buttons left to right, each keyed ("action", label) and running its action;
// two on one page therefore need different labels.
Result<NodeId> action_buttons(ui::FrameScene& f, const Look& look,
                              const std::vector<std::pair<std::string, Action>>& buttons, const Messages& messages);

// The table a code-table menu shows as chosen: the option named by the
// trimmed configured name, else the first option not on the skip list;
// none when every option is skipped.
std::optional<std::string> pick_code_table(std::string_view configured, std::span<const std::string> skip,
                                           std::span<const std::string> options);
std::optional<std::string> pick_code_table(
    std::string_view configured, std::span<const std::string> skip,
    std::span<const std::reference_wrapper<const library::LibraryEntry>> options);

}  // namespace veltrana::settings::view::parts
