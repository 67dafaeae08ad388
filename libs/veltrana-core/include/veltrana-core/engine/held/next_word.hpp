#pragma once
// The next-word key with held selections on: of a whole-sentence candidate
// only its first word is committed (and held in the preedit), so that the
// user can go on choosing word by word over the rest of the typed letters.

#include "veltrana-core/candidate/candidate.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::engine::held {

// At most this many characters are tried as the first word.
inline constexpr std::size_t max_word_chars = 8;

// What the dictionary-prefix test reads: the candidate's characters and
// syllables (as many as characters) and the engine.
struct PrefixContext {
    std::span<const char32_t> chars;
    std::span<const std::string> syllables;
    const Engine& engine;
};

// The first k characters, spelled by the first k syllables (each taken as
// complete), are a word of the engine's dictionaries. False for a k the
// context cannot cover or beyond max_word_chars.
bool is_dictionary_prefix(const PrefixContext& context, std::size_t k);

// The text the commit of the first word produced (empty while it is held),
// or none when the key does nothing here: held selections off, not a
// sentence candidate, or a sentence that is a single word.
std::optional<std::string> next_word(Engine& engine, const Candidate& candidate);

}  // namespace veltrana::core::engine::held
