#pragma once
// Vocabulary levels of one language's words, for the vocabulary statistics.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veltrana::translate {

struct LevelTable {
    std::vector<std::string> levels;
    // Words listed per level, in the order of `levels`.
    std::vector<std::size_t> level_sizes;
    // Lower-case word → position in `levels`.
    std::unordered_map<std::string, std::size_t> words;

    // The word lower-cased; a Japanese verb or adjective ending in する, な
    // or だ falls back to its stem.
    std::optional<std::size_t> level_of(std::string_view word) const;
};

}  // namespace veltrana::translate
