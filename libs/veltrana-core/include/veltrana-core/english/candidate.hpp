#pragma once
// The one constructor of English candidates, with the word's pronunciation
// when the user has pronunciations shown, and the exact-word lookup built on
// it.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/english/words.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace veltrana::core::english {

// What the pronunciation lookup reads of the engine.
struct Pronunciations {
    bool shown = false;
    // The English pronunciation list, when loaded.
    const WordList* list = nullptr;
};

// The engine's switch and list.
Pronunciations pronunciations_of(const engine::Engine& engine);
// The personal English list (when the user-data store keeps one), then the
// engine's list, each when present.
Sources sources_of(const engine::Engine& engine);
// The user's personal English word list, or null.
const WordList* personal_words(const engine::Engine& engine);

std::optional<std::string> pronunciation(const Pronunciations& pronunciations, std::string_view word);
Candidate make_candidate(const Pronunciations& pronunciations, std::string_view word);
std::optional<Candidate> word_exact(const Sources& sources, const Pronunciations& pronunciations,
                                    std::string_view typed);

}  // namespace veltrana::core::english

namespace veltrana::core::engine::query {

// The pronunciation of `word` looked up with A to Z lowered (other
// characters, É included, unchanged); none when pronunciations are hidden,
// no list is loaded or the list lacks the word.
std::optional<std::string> english_pronunciation(const Engine& engine, std::string_view word);
// An English candidate of `word`: no syllables, translation or aux code; the
// pronunciation as its reading.
Candidate english_candidate(const Engine& engine, std::string_view word);
// The English candidate of the stored text (unchanged case) of the first
// source that holds the lower-cased typed text as a word.
std::optional<Candidate> english_word_exact(const Engine& engine, std::string_view typed);

}  // namespace veltrana::core::engine::query
