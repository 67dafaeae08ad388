#pragma once
// Vietnamese input: keys typed with Vietnamese mode on never touch the
// engine's composition. They fill the Vietnamese box (finished text, then
// the word being typed as its letters and their Telex conversion), and the
// candidate list is built from the Vietnamese word list with Chinese
// translations from the Vietnamese-to-Chinese glossary. Chosen words go
// into the box; the host receives the box's text when it is flushed.

#include "dispatch/state.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::server::dispatch::key::vietnamese {

// Words offered from the word list.
inline constexpr std::size_t completion_limit = 7;

// The typed letters or the finished text are not empty.
bool holds_text(const core::vietnamese::TextBox& box);

// The key the user's choices are counted under: "vi:" and the typed letters.
std::string choice_key(const DispatchState& state);

// Takes the display text out and empties the box; `composed` becomes Empty.
std::string flush(DispatchState& state);

// Puts a chosen text into the box: it replaces the finished text when it
// extends the whole display text, otherwise it is appended; a space follows
// either way. The candidates are rebuilt.
void choose(DispatchState& state, std::string_view text);

// Choosing item `index` of a Vietnamese list: an empty text, since nothing
// reaches the host yet; none when `composed` is no list or has no such item.
std::optional<std::string> commit_at(DispatchState& state, std::uint64_t index);

// Rebuilds `composed` from the box; `highlight` is left alone.
void refresh_candidates(DispatchState& state);

// Every key with Vietnamese mode on.
KeyHandling handle_key(DispatchState& state, const protocol::KeyEvent& key);

}  // namespace veltrana::server::dispatch::key::vietnamese
