#pragma once
// The grid of the symbol panel: how many columns a page of candidates gets,
// and where the highlight lands when it changes rows.

#include "veltrana-core/candidate/candidate.hpp"

#include <cstddef>
#include <optional>
#include <span>

namespace veltrana::core::layout {

// In full-width characters: 1.0 for an Emoji candidate whatever its text;
// otherwise 0 per combining mark (U+0300–U+036F) or variation selector
// (U+FE00–U+FE0F), 0.6 per ASCII character and 1.0 per other character.
float candidate_width(const Candidate& candidate);

// 10 when the widest candidate (clamped to 1.0 … 8.0; 1.0 for no candidate)
// is at most 2.2 wide, 6 when at most 5.0, else 4.
std::size_t grid_columns(std::span<const Candidate> candidates);

// One grid row as the candidate layout left it: each slot holds the index of
// its item, or nothing. Of the columns first … end (exclusive) whose slot
// exists and holds an item, the one nearest to `target`, the lower one on a
// tie; none when no column of the range is usable.
std::optional<std::size_t> nearest_usable_column(std::span<const std::optional<std::size_t>> row, std::size_t first,
                                                 std::size_t end, std::size_t target);

}  // namespace veltrana::core::layout
