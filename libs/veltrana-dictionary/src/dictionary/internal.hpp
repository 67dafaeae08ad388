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

// The writer refuses what the reader would: one message for both.
inline constexpr std::string_view corrupt_model_words = "model word marks do not fit the slot table";

// Spaces plus one, so an empty key counts one syllable.
std::size_t syllable_count(std::string_view key);

// Index records grouped by the text before their first space, in index
// order: the groups are contiguous because the index is sorted. Within a
// group, the keys after its whole syllable are grouped again by their second
// syllable, so that a walk finds the ranges of its first two positions by
// comparing small numbers instead of searching key text: those two are where
// the ranges are widest and every lookup passes.
struct SyllableLevels {
    struct Group {
        std::string_view syllable;
        std::size_t lo = 0;
        std::size_t hi = 0;
    };
    std::vector<Group> groups;

    // The second level, left empty when the keys do not allow it (more
    // distinct syllables than ids, or syllables whose byte order is not
    // their keys' order). `syllables`: every distinct first or second
    // syllable in byte order, a syllable's id being its place; ids of the
    // groups' syllables ascend with the groups.
    std::vector<std::string_view> syllables;
    std::vector<std::uint16_t> group_ids;
    // group_from[id]: the first group whose id is not below `id`; one entry
    // more than there are syllables.
    std::vector<std::uint32_t> group_from;
    // Group g's second syllables are children [child_first[g],
    // child_first[g + 1]), each with its id and the first index record of
    // its keys; a child's keys end where the next child's begin, the last
    // child's where its group ends.
    std::vector<std::uint32_t> child_first;
    std::vector<std::uint16_t> child_ids;
    std::vector<std::uint32_t> child_lo;

    // The ids of the syllables that begin with `text`, and whether `text`
    // is one itself (the first of them).
    struct Ids {
        std::uint32_t lo = 0;
        std::uint32_t hi = 0;
        bool present = false;
    };
    Ids ids_of(std::string_view text) const;
    // Every beginning of a syllable, packed with its length (see pack()),
    // with its ids: what a walk asks for each alternative of its first two
    // positions, answered without comparing text. Open addressing, a power
    // of two in size; the zero key marks an empty slot.
    std::vector<std::pair<std::uint64_t, Ids>> beginnings;
    void index_beginnings();

    bool has_children() const { return !child_first.empty(); }
    std::size_t child_hi(std::size_t group, std::size_t child) const {
        return child + 1 < child_first[group + 1] ? child_lo[child + 1] : groups[group].hi;
    }
};

}  // namespace veltrana::dictionary::detail

namespace veltrana::dictionary {

// Every word of the totals is one character, at most four UTF-8 bytes, so a
// lookup by word packs it into a u32 and searches a sorted table of them.
// Results are given their totals by slot (below); the table by word serves
// the rest, which is rare.
struct Dictionary::Polyphones {
    // Only the table is kept: the totals' node map would weigh several times
    // as much, for nothing a lookup asks.
    explicit Polyphones(const PolyphoneTotals& totals);
    bool empty() const { return table_.empty(); }

    // The nonzero totals of the slots of one-syllable keys, by ascending
    // slot, once the dictionary has them (by_slot): a lookup reads them in
    // step with a run's slots, where a probe of the table by the word read
    // the word's text and a random place of the table, two cache misses per
    // result of the most asked-for keys.
    struct SlotTotal {
        std::uint32_t slot = 0;
        std::uint32_t total = 0;
    };
    std::vector<SlotTotal> slots;
    bool by_slot = false;
    // The first of `slots` at or after slot `s`.
    const SlotTotal* slots_from(std::size_t s) const {
        return std::partition_point(slots.data(), slots.data() + slots.size(),
                                    [&](const SlotTotal& t) { return t.slot < s; });
    }

    // The total of a word, 0 when it has none.
    std::uint32_t find(std::string_view word) const {
        if (table_.empty() || word.empty() || word.size() > 4) return 0;
        const std::uint32_t key = pack(word);
        const auto at = std::partition_point(table_.begin(), table_.end(), [&](const auto& e) { return e.first < key; });
        return at != table_.end() && at->first == key ? at->second : 0;
    }

private:
    // The word's bytes as one number. The table is built in memory with the
    // same packing, so the machine's byte order does not matter.
    // The bytes as a copy into a zeroed number would give them (containers
    // are little-endian only), by copies of fixed sizes: one of a variable
    // size is left as a call to memcpy where the compiler does not inline the
    // lookup around it. Three bytes are two overlapping pairs.
    static std::uint32_t pack(std::string_view word) {
        const char* p = word.data();
        const std::size_t n = std::min<std::size_t>(word.size(), 4);
        if (n == 4) {
            std::uint32_t key;
            std::memcpy(&key, p, sizeof key);
            return key;
        }
        if (n >= 2) {
            std::uint16_t low;
            std::uint16_t high;
            std::memcpy(&low, p, sizeof low);
            std::memcpy(&high, p + n - 2, sizeof high);
            return low | std::uint32_t{high} << (8 * (n - 2));
        }
        return n == 1 ? static_cast<unsigned char>(p[0]) : 0;
    }

    // By packed word, each word once.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> table_;
};

// The syllable levels of a dictionary's index.
struct Dictionary::FirstSyllables : detail::SyllableLevels {};

}  // namespace veltrana::dictionary
