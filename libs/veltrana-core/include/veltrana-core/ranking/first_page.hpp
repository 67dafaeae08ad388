#pragma once
// The last ordering the query applies before the list reaches the layout.
// For an input of several syllables a long run of multi-character words can
// push every single character off the first page; the user then has no way
// to build the sentence character by character without paging. Words the
// user has never chosen for this input make way: they move behind the run of
// single characters, each with the emoji, kaomoji and symbol candidates that
// follow it. Words chosen before, and candidates of every other kind, stay.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/candidate/candidate_list.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

namespace veltrana::core::engine {
class Engine;
class UserDataStore;
}  // namespace veltrana::core::engine

namespace veltrana::core::ranking {

// The index from which the first single character is moved forward; fixed,
// whatever the configured page size.
inline constexpr std::size_t first_page_bound = 9;

// `input` is the composition before the caret without apostrophes; a word is
// chosen before when the store counts it under some leading part of it.
// Nothing happens unless `enabled` (the query's flag: no aux code typed and
// a first reading of at least two syllables).
void first_page(std::vector<Candidate>& candidates, bool enabled, std::string_view input,
                const engine::UserDataStore& store);
// The same with the engine's learning store.
void first_page(std::vector<Candidate>& candidates, bool enabled, std::string_view input, engine::Engine& engine);
// The same on a list with words still waiting, made up to the end of the
// run of single characters, the last place the rule may move.
void first_page(CandidateList& candidates, bool enabled, std::string_view input, engine::Engine& engine);

}  // namespace veltrana::core::ranking
