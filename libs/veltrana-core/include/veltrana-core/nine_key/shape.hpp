#pragma once
// A nine-key input cut into chunks of one to six keys, each standing for the
// syllables (in the last chunk: syllable beginnings; elsewhere, failing whole
// syllables: bare initials) it can be; the twelve best paths per position.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-core/nine_key/table.hpp"

namespace veltrana::core::nine_key {

inline constexpr std::size_t max_paths = 12;
inline constexpr std::size_t max_chunk = 6;

struct NineKeySegment {
    std::vector<std::string> options;  // best first
    std::size_t start = 0;             // byte position in the input
    std::size_t length = 0;            // one byte per key
    bool complete = false;             // a whole syllable (or the interjection) matches
    bool loose = false;                // the options are beginnings or bare initials

    friend bool operator==(const NineKeySegment&, const NineKeySegment&) = default;
};

using NineKeyPath = std::vector<NineKeySegment>;

struct NineKeySegmentation {
    std::vector<NineKeyPath> paths;  // best first
    std::string rest;                // after the furthest position any path reached
};

// Letters the user pinned from `start` (a byte position in the digit input) on.
struct NineKeyPin {
    std::size_t start = 0;
    std::string text;
};

std::optional<NineKeySegment> segment_options(const NineKeyTable& table, std::string_view chunk, std::size_t start,
                                              bool is_last, bool at_boundary);

NineKeySegmentation segment(std::string_view input);

// Appends, sorts (stably) by fewer segments, fewer incomplete ones, longer
// segments first; keeps the best 12.
void merge_paths(std::vector<NineKeyPath>& at_position, std::vector<NineKeyPath> new_paths);

// The syllables that can begin at `start`, longest chunk first, each once.
std::vector<std::string> syllables_at(const NineKeyTable& table, std::string_view input, std::size_t start);

// The syllable bar: the options of the path's first segment that has several,
// ordered by the candidates that use them, followed by other syllables that
// can begin there. `candidate_syllables` holds each candidate's syllables,
// in candidate order.
std::vector<std::string> syllable_choices(std::string_view input, const NineKeyPath* path,
                                          std::span<const std::vector<std::string>> candidate_syllables);

// The shown option of every segment (offset added to its start) under the pins.
std::vector<std::string_view> pinned_texts(const NineKeyPath& path, std::span<const NineKeyPin> pins,
                                           std::size_t offset);

}  // namespace veltrana::core::nine_key
