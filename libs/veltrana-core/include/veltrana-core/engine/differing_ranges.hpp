#pragma once
// Where one candidate differs from another of the same length: the frame
// marks those characters so that near-identical sentences can be told apart
// at a glance.

#include "veltrana-core/candidate/candidate.hpp"

#include <cstddef>
#include <vector>

namespace veltrana::core::engine::extras {

// Bytes [start, end) of a text.
struct ByteRange {
    std::size_t start = 0;
    std::size_t end = 0;

    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The byte ranges of `other`'s characters that differ from `reference`'s at
// the same position, neighbours merged. Empty unless both are sentence-like
// candidates (Chinese, Cloud, Sentence, Generated), the reference has at
// least 4 characters, both have as many, and at least one character agrees.
std::vector<ByteRange> differing_ranges(const Candidate& reference, const Candidate& other);

}  // namespace veltrana::core::engine::extras
