#pragma once
// The hash index of keyed sections: a power-of-two array of u32 slots, each
// empty (0xFFFFFFFF) or the index of an entry, filled by linear probing. The
// index stores no keys; the caller's key_of(i) gives the bytes of entry i.
//
// The hash and the probing are part of the file format: indexes written by
// any earlier version must be found by this code, bit for bit.
//
// Entries go in by ascending index and slots are never freed, so among equal
// keys the lowest index sits first on the probe path, and lookup gives it.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace veltrana::format::hash {

inline constexpr std::uint32_t empty_slot = 0xFFFFFFFF;

// FNV-1a 64 over the bytes, then MurmurHash3's fmix64 finaliser.
constexpr std::uint64_t hash(std::string_view key) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (char c : key) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3ULL;
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

// The slots to build for n entries: the smallest power of two >= 2n, at
// least 16, so the load is at most one half and a probe always meets an
// empty slot.
std::size_t slot_count(std::size_t n);

template <class F>
concept KeyOf = requires(F f, std::uint32_t i) {
    { f(i) } -> std::convertible_to<std::string_view>;
};

// The slots for entries 0..n-1. n must be below 2^32 (a program error
// otherwise: "hash index holds at most u32::MAX entries").
template <KeyOf F>
std::vector<std::uint32_t> build(std::size_t n, F&& key_of);

// The lowest entry index whose key equals `key`, or none. The slots were
// validated when their file was opened (or built here), so a probe meets an
// empty slot; it still stops after one round, since a mapped file rewritten
// in place (or read as zeros after it shrank) may hold none. key_of must
// accept any u32 for the same reason.
template <KeyOf F>
inline std::optional<std::uint32_t> lookup(std::span<const std::uint32_t> slots, std::string_view key,
                                           F&& key_of) {
    if (slots.empty()) return std::nullopt;
    const std::size_t mask = slots.size() - 1;
    std::size_t p = static_cast<std::size_t>(hash(key)) & mask;
    for (std::size_t probes = 0; probes < slots.size(); ++probes) {
        const std::uint32_t entry = slots[p];
        if (entry == empty_slot) return std::nullopt;
        if (std::string_view(key_of(entry)) == key) return entry;
        p = (p + 1) & mask;
    }
    return std::nullopt;
}

// The shape of a slot list read from a file: a power-of-two count greater
// than n, exactly n occupied slots, each holding a distinct value below n.
// A false result is the caller's malformed-file error. Enough for lookups to
// end and stay inside the entry table.
bool validate(std::span<const std::uint32_t> slots, std::size_t n);

// validate(), and also that the slots are exactly those build() gives for
// these keys, so every entry is found by its key (the lowest of equal keys
// first) and no lookup misses an entry that is there.
template <KeyOf F>
bool validate_keys(std::span<const std::uint32_t> slots, std::size_t n, F&& key_of);

// ---- implementation ----------------------------------------------------------

namespace detail {
[[noreturn]] void too_many_entries();
inline void place(std::vector<std::uint32_t>& slots, std::uint32_t i, std::string_view key) {
    const std::size_t mask = slots.size() - 1;
    std::size_t p = static_cast<std::size_t>(hash(key)) & mask;
    while (slots[p] != empty_slot) p = (p + 1) & mask;
    slots[p] = i;
}
}  // namespace detail

template <KeyOf F>
std::vector<std::uint32_t> build(std::size_t n, F&& key_of) {
    if (n >= empty_slot) detail::too_many_entries();
    std::vector<std::uint32_t> slots(slot_count(n), empty_slot);
    for (std::uint32_t i = 0; i < n; ++i) detail::place(slots, i, key_of(i));
    return slots;
}

template <KeyOf F>
bool validate_keys(std::span<const std::uint32_t> slots, std::size_t n, F&& key_of) {
    if (!validate(slots, n)) return false;
    // Rebuilding is exact and, at a load of at most one half, about as cheap
    // as walking each entry's probe path.
    std::vector<std::uint32_t> rebuilt(slots.size(), empty_slot);
    for (std::uint32_t i = 0; i < n; ++i) detail::place(rebuilt, i, key_of(i));
    return std::equal(rebuilt.begin(), rebuilt.end(), slots.begin(), slots.end());
}

}  // namespace veltrana::format::hash
