#pragma once
// Word rules of an auxiliary-code scheme: for each word length, which letter
// of which character's code makes up each letter of a word's code. The rule
// text "AaBaCaZa" reads: first letter of the first character's code, first
// of the second's, first of the third's, first of the last character's.
// Codes of a word that the table does not list are derived from the codes of
// its characters under these rules.

#include "veltrana-dictionary/error.hpp"

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::dictionary::aux_code_table {
class AuxCodeTable;
}

namespace veltrana::dictionary::word_rules {

// One letter of a derived code.
struct RulePosition {
    // The character index counts from the last character.
    bool char_from_end = false;
    std::size_t char_index = 0;
    // The letter index counts from the last letter of that character's code.
    bool letter_from_end = false;
    std::size_t letter_index = 0;

    friend bool operator==(const RulePosition&, const RulePosition&) = default;
};

// The rule for words of `length` characters (and longer ones, when no rule
// of a greater length up to theirs exists).
struct WordRule {
    std::size_t length = 0;
    std::vector<RulePosition> positions;  // at least one

    friend bool operator==(const WordRule&, const WordRule&) = default;
};

// At most this many codes per character enter a derivation, and at most this
// many distinct codes come out of it.
inline constexpr std::size_t max_codes_per_char = 16;
inline constexpr std::size_t max_derived_codes = 16;
// The letters a derivation may build at most, over all combinations it
// tries; bounds the work for rules that read many characters of many codes.
inline constexpr std::size_t max_derivation_letters = 1 << 16;

// The positions of a rule text in text order: after trimming, pairs of a
// character letter ("A"–"T" from the start, "U"–"Z" from the end) and a code
// letter ("a"–"t", "u"–"z"). None when the text is empty, of odd length or
// holds any other character.
std::optional<std::vector<RulePosition>> parse(std::string_view text);

// A scheme's rules as (word length, rule text), in file order.
struct RuleText {
    std::size_t length = 0;
    std::string text;
};

// The rule list a table carries: sorted by length, the first rule of each
// length kept. A length below 2 or a text that does not parse rejects the
// whole list with DictionaryError::InvalidWordRule ("<length> = <text>").
base::Result<std::vector<WordRule>, DictionaryError> rule_list(std::span<const RuleText> texts);

// The codes of `word` under the last rule whose length is at most the word's
// character count, from the codes the table lists for each character: at most
// max_derived_codes distinct codes in the order first built; none when no
// rule applies or a character has no code. Only the characters the rule
// reads are combined, which gives the same codes in the same order as
// combining all of them.
std::vector<std::string> derive_codes(std::span<const WordRule> rules, std::string_view word,
                                      const aux_code_table::AuxCodeTable& table);

}  // namespace veltrana::dictionary::word_rules
