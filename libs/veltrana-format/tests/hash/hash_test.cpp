/*
 * Checks an index that finds keys by hash: a table of slots, each holding a key's number or
 * empty_slot, probed from the slot the hash selects and wrapping at the end. Fixed values pin hash
 * and slot_count, and hand-made tables try validate. The later tests pass the slots from build to
 * lookup and validate_keys. The table stores no keys, so these three must get the same strings
 * through key_of.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veltrana-format/hash/index.hpp"

namespace veltrana::format::hash {
namespace {

TEST(HashIndex, HashVectorsAndStartSlots) {
    struct Case {
        std::string_view key;
        std::uint64_t hash;
        std::size_t slot_of_16;
    };
    const Case cases[] = {
        {"", 0xEFD01F60BA992926ULL, 6},
        {"a", 0x82A2A958A9BECE5BULL, 11},
        {"abc", 0x33EBAF9927CBC5BDULL, 13},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hash(c.key), c.hash) << c.key;
        // The mask keeps the last hex digit, which is the start slot in a table of 16: the hash
        // ending in 5B gives B, slot 11.
        EXPECT_EQ(hash(c.key) & 15, c.slot_of_16) << c.key;
    }
    // Compiles only while hash can be evaluated at compile time.
    static_assert(hash("a") == 0x82A2A958A9BECE5BULL);
}

TEST(HashIndex, SlotCounts) {
    // Each count here is the smallest power of two that is at least 16 and at least 2n: 9 needs 18
    // and gets 32, 128 gets exactly 256, 129 needs 258 and gets 512.
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 16}, {1, 16}, {8, 16}, {9, 32}, {100, 256}, {128, 256}, {129, 512}};
    for (auto [n, m] : cases) EXPECT_EQ(slot_count(n), m) << n;
}

TEST(HashIndex, Validate) {
    const auto e = empty_slot;
    struct Case {
        const char* name;
        std::vector<std::uint32_t> slots;
        std::size_t n;
        bool valid;
    };
    // Holds 0 to 15 once each, so the lack of an empty slot is the only ground for refusal.
    std::vector<std::uint32_t> full(16);
    for (std::uint32_t i = 0; i < 16; ++i) full[i] = i;
    std::vector<std::uint32_t> two(16, e);
    two[3] = 1;
    two[9] = 0;
    // The valid tables have a power-of-two length, an empty slot and the indexes below n exactly
    // once. One slot passes too: validate does not ask for the minimum of 16 that slot_count
    // gives.
    const std::vector<Case> cases = {
        {"16 empty, n = 0", std::vector<std::uint32_t>(16, e), 0, true},
        {"two entries", two, 2, true},
        {"no empty slot", full, 16, false},
        {"24 slots", std::vector<std::uint32_t>(24, e), 0, false},
        {"no slots", {}, 0, false},
        {"one slot, n = 0", {e}, 0, true},
        {"a slot holding n", {e, 2, 0, e}, 2, false},
        {"too few occupied", {e, 1, e, e}, 2, false},
        {"too many occupied", {0, 1, e, e}, 1, false},
        {"an entry twice", {1, 1, e, e}, 2, false},
    };
    for (const auto& c : cases) EXPECT_EQ(validate(c.slots, c.n), c.valid) << c.name;
}

// A key whose probe starts at the last of 16 slots.
std::string key_at_slot_15() {
    // Ends only through the return; about one key in sixteen has 15 in its low four bits.
    for (int i = 0;; ++i) {
        std::string k = "k" + std::to_string(i);
        if ((hash(k) & 15) == 15) return k;
    }
}

TEST(HashIndex, EqualKeysGiveTheLowestIndexAcrossTheWrap) {
    const std::string k = key_at_slot_15();
    const std::vector<std::string> keys = {k, k, "other"};
    auto key_of = [&](std::uint32_t i) { return std::string_view(keys[i]); };
    const auto slots = build(keys.size(), key_of);
    ASSERT_EQ(slots.size(), 16u);
    EXPECT_EQ(slots[15], 0u);
    // Both slots are accepted because "other" may take slot 0 itself.
    EXPECT_EQ(slots[0] == 1u || slots[1] == 1u, true);  // wrapped to the front
    EXPECT_EQ(lookup(slots, k, key_of), 0u);
    EXPECT_TRUE(validate_keys(slots, keys.size(), key_of));

    // The same slots with the two equal keys swapped are well-shaped but
    // would give index 1 first: only the check with keys sees it.
    auto swapped = slots;
    std::swap(swapped[15], *std::find(swapped.begin(), swapped.end(), 1u));
    EXPECT_TRUE(validate(swapped, keys.size()));
    EXPECT_FALSE(validate_keys(swapped, keys.size(), key_of));
}

TEST(HashIndex, FindsEveryKeyAndMissesAbsentOnes) {
    std::vector<std::string> keys = {""};
    for (int i = 0; i < 999; ++i) keys.push_back("word" + std::to_string(i));
    auto key_of = [&](std::uint32_t i) { return std::string_view(keys[i]); };
    const auto slots = build(keys.size(), key_of);
    EXPECT_EQ(slots.size(), 2048u);
    // Stops the test on a bad table, since key_of indexes keys unchecked.
    ASSERT_TRUE(validate(slots, keys.size()));
    ASSERT_TRUE(validate_keys(slots, keys.size(), key_of));
    for (std::uint32_t i = 0; i < keys.size(); ++i) EXPECT_EQ(lookup(slots, keys[i], key_of), i) << keys[i];
    for (std::string_view absent : {"word", "word1000", "word01", "Word1", " "})
        EXPECT_EQ(lookup(slots, absent, key_of), std::nullopt) << absent;

    // An index whose entries sit off their probe paths misses keys; the
    // check with keys refuses it.
    auto moved = slots;
    // Moves entries one slot down, and the one in slot 0 to slot 2047. The set of indexes stays
    // the same, so validate still accepts it.
    std::rotate(moved.begin(), moved.begin() + 1, moved.end());
    EXPECT_TRUE(validate(moved, keys.size()));
    EXPECT_FALSE(validate_keys(moved, keys.size(), key_of));
}

TEST(HashIndex, EmptyIndexes) {
    auto none = [](std::uint32_t) { return std::string_view(); };
    EXPECT_EQ(lookup({}, "a", none), std::nullopt);
    const auto slots = build(0, none);
    // Element by element: comparing with a temporary vector trips a false
    // free-nonheap-object warning of GCC 12 at -O3.
    ASSERT_EQ(slots.size(), 16u);
    for (const std::uint32_t slot : slots) EXPECT_EQ(slot, empty_slot);
    EXPECT_EQ(lookup(slots, "", none), std::nullopt);
    EXPECT_TRUE(validate_keys(slots, 0, none));
}

}  // namespace
}  // namespace veltrana::format::hash
