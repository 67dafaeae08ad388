#pragma once
// The pieces of the key handler that other handlers share: the commits of
// the highlighted candidate and of a lone question mark, the lookups by page
// position that digits and clicks use, and the typing, navigation and direct
// character rules the key handler runs for keys without modifiers.

#include "dispatch/state.hpp"

#include <cstdint>
#include <optional>

namespace veltrana::server::dispatch::key {

// The highlighted candidate, or the typed keys when there is none; a
// shape-code-only input without candidates is dropped (an empty commit).
KeyHandling commit_highlighted(DispatchState& state);
// Ends a composition that is a lone "?": the mark goes out full-width when
// the switch of the mode (`latin` for English) asks for it.
KeyHandling commit_question_mark(DispatchState& state, bool latin);

namespace input {

// The engine is composing: a non-empty composition or text in the
// Vietnamese box.
bool composing(const DispatchState& state);
// The candidates of the composed result (0 for a result without any).
std::uint64_t candidate_count(const DispatchState& state);

struct PageSlot {
    bool valid = false;
    std::uint64_t index = 0;
    friend bool operator==(const PageSlot&, const PageSlot&) = default;
};
// The n-th (1-based) candidate of the highlighted page.
PageSlot page_slot(const DispatchState& state, std::uint64_t n);
// The candidate at a 0-based position of the highlighted page.
std::optional<core::Candidate> candidate_on_page(const DispatchState& state, std::uint64_t position);

struct MouseCommit {
    bool allowed = false;
    std::optional<std::uint64_t> session;
};
// Old text services cannot take a commit outside a key reply.
MouseCommit mouse_commit_allowed(const DispatchState& state);

// A plain key without a printable character.
KeyHandling navigation_key(DispatchState& state, const protocol::KeyEvent& key);
// A printable character typed in Chinese input (or a question query).
KeyHandling type_key(DispatchState& state, const protocol::KeyEvent& key, char32_t c);
// A printable character typed with the Latin flag outside a question query.
KeyHandling type_english(DispatchState& state, const protocol::KeyEvent& key, char32_t c, bool english_candidates);
// A character outside a composition: recorded and passed on, or replaced by
// its full-width form, its pair or an automatic space.
KeyHandling direct_char(DispatchState& state, const protocol::KeyEvent& key, char32_t c);

}  // namespace input
}  // namespace veltrana::server::dispatch::key
