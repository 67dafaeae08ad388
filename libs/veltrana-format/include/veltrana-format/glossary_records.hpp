#pragma once
// The sections of a glossary container (data kind 3), as the data build
// writes them and the engine maps them: the string arena, one record per
// word, the senses of all words (each word's consecutive), and the hash
// index from word to entry. Integers are little-endian.

#include "veltrana-format/file.hpp"

#include <cstdint>

namespace veltrana::format::glossary {

struct EntryRecord {
    std::uint32_t text_offset;  // the word in the arena
    std::uint32_t first_sense;
    std::uint16_t text_len;
    std::uint16_t sense_count;
};
static_assert(sizeof(EntryRecord) == 12);

// A length of 0 means no reading, or no part of speech.
struct SenseRecord {
    std::uint32_t text_offset;
    std::uint32_t reading_offset;
    std::uint32_t pos_offset;
    std::uint16_t text_len;
    std::uint16_t reading_len;
    std::uint16_t pos_len;
    std::uint8_t reserved[2];
};
static_assert(sizeof(SenseRecord) == 20);

inline constexpr file::Tag text_tag = file::tag("TEXT");
inline constexpr file::Tag entries_tag = file::tag("ENTR");
inline constexpr file::Tag senses_tag = file::tag("SENS");
inline constexpr file::Tag hash_tag = file::tag("HASH");

}  // namespace veltrana::format::glossary
