#pragma once
// The candidate menu: which items a right click offers, and what each item
// does, for an ordinary candidate and for one of the Vietnamese input.

#include "dispatch/state.hpp"

#include "veltrana-platform/config/phrases.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::server::dispatch::key::menu {

// The candidate at a 0-based position of the highlighted page; none past
// the page, and none when `expected` names another candidate's text (the
// page changed since the window showed it).
std::optional<core::Candidate> candidate_on_page(const DispatchState& state, std::uint64_t position,
                                                 const std::optional<std::string>& expected = std::nullopt);

void open_candidate_menu(DispatchState& state, std::uint64_t position, std::int32_t x, std::int32_t y);
// `action` is the item's code + 1; anything outside 1..8 is ignored.
// `opened_on`: the text of the candidate the menu was opened on.
void run_menu_action(DispatchState& state, std::uint64_t position, std::uint32_t action,
                     const std::optional<std::string>& opened_on = std::nullopt);

// The custom phrases as the configuration file holds them now; empty when
// there is no configuration path or the file cannot be read.
std::vector<platform::CustomPhrase> load_pinned_phrases(const DispatchState& state);

}  // namespace veltrana::server::dispatch::key::menu
