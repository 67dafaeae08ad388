#pragma once
// How well the reading of a word proposed by the cloud service fits the
// letters the user typed: the smallest total edit distance over every way of
// cutting the letters into one non-empty piece per syllable.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace veltrana::core::engine::prediction {

// The cost of a reading that no cut of the letters can fit.
inline constexpr std::uint64_t no_fit = 0x7FFFFFFFFFFFFFFF;

// Piece i of the typed letters (apostrophes left out) is matched against
// syllable i by byte-wise Levenshtein distance; the cheapest cut wins.
// no_fit when there are more syllables than letters.
std::uint64_t fuzzy_match(std::string_view typed, std::span<const std::string> syllables);

}  // namespace veltrana::core::engine::prediction
