/*
 * Builds the code of a word from the codes of its characters. Each character is looked up first,
 * and one without a code leaves the whole word without one; then the word's length decides how
 * many leading letters each chosen character gives.
 */
#include "veltrana-core/auto_phrase/phrase_code.hpp"

#include <vector>

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::core::auto_phrase {

std::optional<std::string> phrase_code(bool allows_phrase_codes, CharCodeLookup char_code, std::string_view word) {
    if (!allows_phrase_codes || word.empty()) return std::nullopt;
    std::vector<std::string> codes;
    for (char32_t c : base::text::scalars(word)) {
        // More than ten characters never get a code; no need to look further.
        if (codes.size() > 10) return std::nullopt;
        auto code = char_code(c);
        if (!code) return std::nullopt;
        codes.emplace_back(*code);
    }
    const std::size_t n = codes.size();
    // Each (character, letters taken from its code).
    std::vector<std::pair<std::size_t, std::size_t>> takes;
    if (n == 2) {
        takes = {{0, 2}, {1, 2}};
    } else if (n == 3) {
        takes = {{0, 1}, {1, 1}, {2, 2}};
    } else if (n >= 4 && n <= 10) {
        // With five characters the fourth gives nothing: indexes 0, 1, 2 and 4 give one letter
        // each.
        takes = {{0, 1}, {1, 1}, {2, 1}, {n - 1, 1}};
    } else {
        // One character ends here, and so do eleven, which the check in the loop lets through.
        return std::nullopt;
    }
    std::string out;
    for (auto [index, letters] : takes) {
        // A code too short for its share rejects the word, so a result has exactly four bytes.
        if (codes[index].size() < letters) return std::nullopt;
        out += codes[index].substr(0, letters);
    }
    return out;
}

std::optional<std::string> phrase_code(bool allows_phrase_codes, const dictionary::code_table::CodeTable& table,
                                       std::string_view word) {
    return phrase_code(allows_phrase_codes, [&](char32_t c) { return table.char_code(c); }, word);
}

}  // namespace veltrana::core::auto_phrase
