#pragma once
// Learning beyond the single choice: word transitions and phrases made of
// consecutive commits, shape-code words, the reading of a cloud suggestion,
// and the undo of what a wrong choice taught.

#include "veltrana-core/candidate/candidate.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::engine {

class Engine;

namespace commit {

// An automatic phrase has at most this many characters.
inline constexpr std::size_t auto_phrase_max_chars = 4;
// Pair counts that make a phrase: after a partial commit of the same input,
// and otherwise.
inline constexpr std::uint32_t continued_pair_threshold = 2;
inline constexpr std::uint32_t pair_threshold = 6;

// Records the word's transition after the chain's last two words and, when
// asked, makes the pair with the previous word a user word once it was seen
// often enough. Ends by recording the word in the chain.
void auto_phrase(Engine& engine, std::string_view word, std::span<const std::string> syllables,
                 std::uint32_t times, bool phrase_attempt, bool rest);

// Consecutive shape-code commits of Han text offered as user code words.
void make_code_words(Engine& engine, std::string_view text);

// The reading a cloud suggestion is learned under, or none.
std::optional<std::vector<std::string>> cloud_reading(Engine& engine, const Candidate& candidate);

// Takes back what an earlier commit taught when the user deleted it and
// chose something else for the same input; notes a retyped input.
void undo_wrong_learning(Engine& engine, std::string_view typed, std::string_view committed);

// Whether the character is known under the syllable, or under none of the
// built-in syllables at all.
bool word_in_dictionaries(const Engine& engine, std::string_view character, std::string_view syllable);

}  // namespace commit

}  // namespace veltrana::core::engine
