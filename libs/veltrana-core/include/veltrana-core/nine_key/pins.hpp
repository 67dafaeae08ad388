#pragma once
// Pinned spellings in nine-key input. The user pins a spelling over some of
// the digits; the candidates whose syllables agree with the most pinned
// pieces come first. Also the filter that keeps the spellings a typed
// segment allows, letters already typed having to agree.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/nine_key/shape.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::nine_key {

// The part of a pin that falls on one segment of a path.
struct PinSlice {
    std::size_t segment = 0;  // 0-based, in path order
    std::string piece;

    friend bool operator==(const PinSlice&, const PinSlice&) = default;
};

// For each segment that a pin covers (the first pin whose span of as many
// digits as its spelling has bytes holds the segment's start), the pin's
// spelling from there on, cut to at most the segment's length. A cut inside
// a character is a fault of the caller and stops the process.
std::vector<PinSlice> pin_slices(const NineKeyPath& path, std::span<const NineKeyPin> pins);

// How many slices (k, piece) the syllables agree with: syllable k exists and
// begins with the piece.
std::size_t pin_match_count(std::span<const std::string> syllables, std::span<const PinSlice> slices);

// Stably by match count, most first. Nothing moves without slices.
void pin_match_order(std::vector<Candidate>& candidates, std::span<const PinSlice> slices);

// The spellings that agree with the typed segment at every byte below the
// shorter length, a digit agreeing with any letter; copies, in list order.
std::vector<std::string> matching_spellings(std::span<const std::string_view> spellings, std::string_view typed);

}  // namespace veltrana::core::nine_key
