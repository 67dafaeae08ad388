#pragma once
// Pieces shared by the building, opening and lookup code of the dictionary.

#include "veltrana-dictionary/dictionary.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::dictionary::detail {

// arena[offset, offset + length), cut to the arena; never reads outside it.
std::string_view clamped_slice(std::string_view arena, std::size_t offset, std::size_t length);

// Spaces plus one, so an empty key counts one syllable.
std::size_t syllable_count(std::string_view key);

}  // namespace veltrana::dictionary::detail

namespace veltrana::dictionary {

// Every word of the totals is one character, at most four UTF-8 bytes, so a
// lookup packs it into a u32 and probes a small open-addressing table: result
// building asks this once per one-syllable result, and a node-based map costs
// a few cache misses each time.
struct Dictionary::Polyphones {
    explicit Polyphones(PolyphoneTotals totals);

    // The total of a word, 0 when it has none.
    std::uint32_t find(std::string_view word) const;

    PolyphoneTotals totals;

private:
    // 0xFFFFFFFF never starts UTF-8, so it marks an empty slot.
    static constexpr std::uint32_t empty_key = 0xFFFFFFFF;
    static std::uint32_t pack(std::string_view word);
    std::size_t start(std::uint32_t key) const { return (key * 0x9E3779B1u) >> shift_; }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> table_;
    unsigned shift_ = 32;
};

// Index records grouped by the text before their first space, in index
// order: the groups are contiguous because the index is sorted.
struct Dictionary::FirstSyllables {
    struct Group {
        std::string_view syllable;
        std::size_t lo = 0;
        std::size_t hi = 0;
    };
    std::vector<Group> groups;
};

}  // namespace veltrana::dictionary
