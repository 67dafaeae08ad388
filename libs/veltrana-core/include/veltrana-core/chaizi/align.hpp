#pragma once
// Aligning typed letters with the components of one decomposition: each
// component is typed by a reading in full, by the first two or more letters of
// a reading, or by its first strokes; the best alignment is the one that
// consumes most input, then the clean complete one, then the one using fewer
// components.

#include "veltrana-core/chaizi/table.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace veltrana::core::chaizi {

struct AlignState {
    std::size_t component = 0;
    std::size_t position = 0;  // input bytes
    std::uint32_t by_strokes = 0;
    std::uint32_t by_reading = 0;   // full or abbreviated
    std::uint32_t abbreviated = 0;
};

struct Alignment {
    std::size_t consumed = 0;
    std::uint32_t by_strokes = 0;
    std::uint32_t by_reading = 0;
    std::uint32_t abbreviated = 0;
    bool complete = false;  // the last component was reached

    friend bool operator==(const Alignment&, const Alignment&) = default;
};

// Recursive calls one alignment may make. Real components have a few short
// readings and the walk stops at the first mismatch, so real alignments need
// tens of calls; the cap only keeps a hostile table from taking exponential
// time. When it runs out, the best alignment found so far stands.
inline constexpr std::size_t align_call_budget = 20000;

// Explores every way to match components[state.component...] against `input`
// from state.position and updates `best`. `budget` counts down the calls.
void align(const Table& table, std::span<const std::string_view> components,
           std::span<const std::vector<std::string_view>> readings, std::string_view input, const AlignState& state,
           std::optional<Alignment>& best, std::size_t& budget);

// A match with the entry number it ranks by.
struct RankedMatch {
    Match match;
    std::uint32_t entry = 0;
};

// Appends a whole-character stroke match (of `kind`, 2 forwards or 3
// backwards) for every item whose stroke sequence begins with `strokes`.
void match_strokes(std::span<const StrokeItem> items, std::string_view strokes, std::uint8_t kind,
                   std::vector<RankedMatch>& out);

}  // namespace veltrana::core::chaizi
