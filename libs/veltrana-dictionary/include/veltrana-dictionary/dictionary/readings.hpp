#pragma once
// Readings of words beyond single lookups: the totals of characters with
// several readings, and guessed readings of texts the dictionary lacks.

#include "veltrana-dictionary/dictionary.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veltrana::dictionary::readings {

// For every one-character word listed under at least two one-syllable keys:
// the sum of its frequencies there, saturating at 0xFFFFFFFF.
PolyphoneTotals polyphone_totals(const Dictionary& dictionary);

// Character → (reading → weight).
using ReadingWeights = std::unordered_map<char32_t, TextMap<std::uint64_t>>;

// At most four readings of `text`, syllables joined by single spaces: each
// character keeps its heaviest reading and every other one that weighs at
// least a quarter of its total, and the combinations are taken in order.
// Empty when a character has no readings; one empty reading for an empty text.
std::vector<std::string> text_readings(std::string_view text, const ReadingWeights& weights);

}  // namespace veltrana::dictionary::readings
