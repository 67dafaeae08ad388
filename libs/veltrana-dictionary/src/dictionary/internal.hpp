#pragma once
// Pieces shared by the building, opening and lookup code of the dictionary.

#include "veltrana-dictionary/dictionary.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::dictionary::detail {

using format::view::clamped_slice;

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

    // The total of a word, 0 when it has none. Asked for every character a
    // syllable's lookup finds, so it is inline.
    std::uint32_t find(std::string_view word) const {
        if (table_.empty() || word.empty() || word.size() > 4) return 0;
        const std::uint32_t key = pack(word);
        const std::size_t mask = table_.size() - 1;
        for (std::size_t at = start(key);; at = (at + 1) & mask) {
            if (table_[at].first == key) return table_[at].second;
            if (table_[at].first == empty_key) return 0;
        }
    }

    PolyphoneTotals totals;

private:
    // 0xFFFFFFFF never starts UTF-8, so it marks an empty slot.
    static constexpr std::uint32_t empty_key = 0xFFFFFFFF;
    // The word's bytes as one number. The table is built in memory with the
    // same packing, so the machine's byte order does not matter.
    static std::uint32_t pack(std::string_view word) {
        std::uint32_t key = 0;
        std::memcpy(&key, word.data(), std::min<std::size_t>(word.size(), sizeof key));
        return key;
    }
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
