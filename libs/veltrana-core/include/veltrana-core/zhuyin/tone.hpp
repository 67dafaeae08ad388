#pragma once
// The per-character tone table: for each character its toned readings, from
// which the reading display and the tone checks learn the tone of a character
// in a given syllable. The table is installation data, one line per
// character: the character, a TAB, then readings such as "de5 di4" separated
// by single spaces (5 is the neutral tone).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "veltrana-base/result.hpp"

namespace veltrana::core::zhuyin::tone {

struct ToneEntry {
    std::string first_syllable;
    std::uint8_t first_tone = 0;
    // One element per distinct syllable in order of first appearance; bit t of
    // the mask is set for every tone digit t seen with it.
    std::vector<std::pair<std::string, std::uint8_t>> readings;
};

struct ToneTable {
    std::unordered_map<char32_t, ToneEntry> entries;
    // 1-based numbers of the lines that were rejected (no TAB after one character).
    std::vector<std::size_t> rejected_lines;

    const ToneEntry* find(char32_t ch) const;
    // 1..5, or 0 when the table does not settle the tone.
    std::uint8_t tone_of(char32_t ch, std::string_view syllable) const;
};

ToneTable load_table(std::string_view text);

// Where the installation keeps the table, under the installation root.
inline constexpr std::string_view table_file = "data/generated/tones.tsv";

// Reads and parses a table file; an unreadable file is an error text.
base::Result<std::shared_ptr<const ToneTable>, std::string> load_file(const std::filesystem::path& file);

// The process-wide table: the installed one, else (once, on first use) the
// one read from the running program's installation, else an empty table.
std::shared_ptr<const ToneTable> shared_table();
// Replaces the process-wide table (start-up, tests); nullptr: an empty table.
void install_table(std::shared_ptr<const ToneTable> table);

// shared_table()->tone_of.
std::uint8_t tone_of(char32_t ch, std::string_view syllable);

}  // namespace veltrana::core::zhuyin::tone
