/*
 * Maps syllables, their prefixes and the initials to the digits that type them on a nine-key pad.
 * A lookup takes two steps: chunk_key() gives the key for list(), then chunk_matches() drops
 * spellings that contradict letters typed outright.
 */
#include "veltrana-core/nine_key/table.hpp"

#include <algorithm>

#include "veltrana-core/parser/trie.hpp"

namespace veltrana::core::nine_key {

char letter_digit(char c) {
    // a..z in order: abc def ghi jkl mno pqrs tuv wxyz.
    static constexpr char digits[] = "22233344455566677778889999";
    return c >= 'a' && c <= 'z' ? digits[c - 'a'] : '\0';
}

// Characters that are not lowercase letters are dropped, whereas chunk_key() keeps them: "n4"
// gives "6" here and "64" there.
std::string letters_to_digits(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (auto d = letter_digit(c)) out += d;
    }
    return out;
}

std::string chunk_key(std::string_view chunk) {
    std::string out(chunk);
    for (auto& c : out) {
        if (auto d = letter_digit(c)) c = d;
    }
    return out;
}

// Compares only the length both share, and a digit matches anything, so the result means something
// only for options found under the chunk's key.
bool chunk_matches(std::string_view chunk, std::string_view option) {
    auto n = std::min(chunk.size(), option.size());
    for (std::size_t i = 0; i < n; ++i) {
        bool digit = chunk[i] >= '0' && chunk[i] <= '9';
        if (!digit && chunk[i] != option[i]) return false;
    }
    return true;
}

NineKeyTable NineKeyTable::build() {
    NineKeyTable table;
    for (auto syllable : parser::builtin_syllables) {
        table.full[letters_to_digits(syllable)].push_back(syllable);
        // The last round adds the syllable itself, so the prefixes include every full syllable.
        // The search before adding is needed because "zha" and "zhan" both bring "zh".
        for (std::size_t len = 1; len <= syllable.size(); ++len) {
            auto prefix = syllable.substr(0, len);
            auto& list = table.prefixes[letters_to_digits(prefix)];
            if (std::find(list.begin(), list.end(), prefix) == list.end()) list.push_back(prefix);
        }
    }
    for (auto initial : parser::initials) table.initials[letters_to_digits(initial)].push_back(initial);
    return table;
}

const NineKeyTable& NineKeyTable::shared() {
    // Built on the first call and shared from then on; the language makes this initialization run
    // once even when threads race.
    static const NineKeyTable table = build();
    return table;
}

const std::vector<std::string_view>& NineKeyTable::list(const Map& map, const std::string& key) {
    // A miss needs an object that outlives the call, since the result is a reference.
    static const std::vector<std::string_view> none;
    auto it = map.find(key);
    return it == map.end() ? none : it->second;
}

std::optional<std::string_view> interjection_char(std::string_view letters) {
    if (letters == "n" || letters == "ng") return "嗯";
    if (letters == "m") return "呣";
    if (letters == "hm") return "噷";
    if (letters == "hng") return "哼";
    return std::nullopt;
}

}  // namespace veltrana::core::nine_key
