#pragma once
// Nine-key (phone keypad) input: 2 = abc, 3 = def, 4 = ghi, 5 = jkl, 6 = mno,
// 7 = pqrs, 8 = tuv, 9 = wxyz. The table says which syllables, syllable
// beginnings and initials a digit string can stand for.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veltrana::core::nine_key {

// The digit of a lower-case ASCII letter, 0 for any other character.
char letter_digit(char c);

// The digits of the text's lower-case ASCII letters; everything else dropped.
std::string letters_to_digits(std::string_view text);
// Every lower-case ASCII letter replaced by its digit, everything else kept.
std::string chunk_key(std::string_view chunk);

// Digits are wildcards, letters must agree, over the shorter of the two.
bool chunk_matches(std::string_view chunk, std::string_view option);

struct NineKeyTable {
    using Map = std::unordered_map<std::string, std::vector<std::string_view>>;
    Map full;      // digits of a whole syllable -> the syllables, in list order
    Map prefixes;  // digits of a syllable beginning -> the distinct beginnings
    Map initials;  // digits of an initial -> the initials

    static NineKeyTable build();
    // The one process-wide table, built on first use.
    static const NineKeyTable& shared();

    // The list of a key, empty when the map has none.
    static const std::vector<std::string_view>& list(const Map& map, const std::string& key);
};

// "n" and "ng" 嗯, "m" 呣, "hm" 噷, "hng" 哼; none for anything else.
std::optional<std::string_view> interjection_char(std::string_view letters);

}  // namespace veltrana::core::nine_key
