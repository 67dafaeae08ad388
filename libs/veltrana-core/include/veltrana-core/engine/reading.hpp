#pragma once
// The tones of a run of a candidate's characters, found by looking the run up
// as a word: a character's tone depends on the word it belongs to, so the
// reading display covers a candidate with the longest dictionary words it
// can and falls back to the per-character tone table for the rest.

#include "veltrana-core/candidate/candidate.hpp"

#include "veltrana-dictionary/dictionary.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::engine::reading {

// The end of the run and one tone (1 to 5, 0 when the word gives none) per
// character of the run.
using RunTones = std::pair<std::size_t, std::vector<std::uint8_t>>;

// The characters `start` to `end` − 1 looked up under their syllables (one
// per character, each taken as complete) in `dictionaries`, in order: the
// first entry of that word with a tone wins; an entry of the word without
// tones gives all zeros unless a later one has tones; none when no entry has
// the word or the run does not lie inside the characters and syllables.
std::optional<RunTones> lookup_readings(std::span<const char32_t> chars, std::size_t start,
                                        std::span<const std::string> syllables,
                                        std::span<const dictionary::Dictionary* const> dictionaries,
                                        std::size_t end);

// The same over the engine's dictionaries, the main one first.
std::optional<RunTones> lookup_readings(std::span<const char32_t> chars, std::size_t start,
                                        std::span<const std::string> syllables, const Engine& engine,
                                        std::size_t end);

// The engine's reading display of a candidate (Engine::reading_of): its
// syllables with tone marks, one per character, or none. Only with tone
// display on and zhuyin off, for Chinese, Cloud and Sentence candidates with
// as many characters as syllables. From each position the longest run of up
// to eight characters that a dictionary lists as a word gives the tones;
// characters still without a tone take the per-character tone table's.
// A text shown in a traditional variant is read as its simplified source.
std::optional<std::vector<std::string>> reading_of(const Engine& engine, const Candidate& candidate);

// A translation keeps at most this many senses.
inline constexpr std::size_t max_senses = 2;

// The translation record glossary lookups hand out: the first two senses.
Translation make_translation(Language language, std::vector<Sense> senses);

}  // namespace veltrana::core::engine::reading
