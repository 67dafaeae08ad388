#pragma once
// Whether a word the cloud predictor suggested fits the letters it was
// suggested for; words that do not are dropped before a prediction is taken.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::prediction {

namespace fuzzy {

// The least total edit distance over every split of the typed letters
// (apostrophes removed) into one non-empty run per syllable, in order; the
// largest int64 value when there are more syllables than letters.
std::int64_t typing_distance(std::string_view typed, const std::vector<std::string>& syllables);

}  // namespace fuzzy

// The distance the engine session allows for a typed text: 0 up to three
// letters, then one more for every six (apostrophes not counted).
std::size_t word_match_limit(std::string_view typed);

// One character per syllable, every syllable a whole syllable of the list,
// and the typing distance at most `limit`.
bool word_matches_pinyin(std::string_view typed, std::size_t limit, std::string_view text,
                         const std::vector<std::string>& syllables);

}  // namespace veltrana::core::prediction
