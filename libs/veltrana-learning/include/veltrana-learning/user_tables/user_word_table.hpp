#pragma once
// The words the user taught with their pinyin, and the user dictionary built
// from them, which the engine searches like the installed dictionaries. The
// dictionary is rendered and parsed again in full whenever a word is added,
// changed or removed; while the table is empty there is no dictionary.
//
// A word the dictionary parser refuses is left out of the dictionary with a
// warning instead of failing the whole build, so one bad row cannot freeze
// the dictionary for every later word. A build that fails even so keeps the
// previous dictionary.

#include "veltrana-dictionary/dictionary.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veltrana::learning::user_tables {

class UserWordTable {
public:
    // word → pinyin (the syllables joined by single spaces), by word bytes.
    using Words = std::map<std::string, std::string, std::less<>>;

    // The pinyin stored for these syllables: joined by single spaces.
    static std::string join_syllables(std::span<const std::string> syllables);
    // Whether the word and its pinyin can be stored and read back as the
    // same row (see tsv_text::storable).
    static bool is_storable(std::string_view word, std::string_view pinyin);

    // Stores the syllables as the word's pinyin, replacing an earlier one,
    // and rebuilds the dictionary. Nothing happens, and false is returned,
    // when the word or the list is empty, when the pair cannot be stored, or
    // when the word already has this pinyin.
    bool record(std::string_view word, std::span<const std::string> syllables);
    // Removes the word and rebuilds; whether it was there.
    bool remove(std::string_view word);

    // Reads the body of "user-words.tsv" (word TAB pinyin [TAB frequency]):
    // the word must not be empty and the pinyin, trimmed, neither; further
    // fields are ignored; a later line replaces an earlier pinyin. Returns
    // the number of lines that break this. Rebuilds the dictionary
    // afterwards.
    std::uint64_t load_tsv(std::string_view text);

    // Takes over what another program changed in the file since this table
    // was read or written (`base`: the file then, `theirs`: now): words it
    // added, changed or removed, unless this table changed the same word
    // too. Rebuilds when anything changed; whether anything did.
    bool merge_from(const UserWordTable& theirs, const UserWordTable& base);

    // Builds the dictionary from the table (none when it is empty). Rows the
    // parser refuses are skipped with a warning; a failed build is logged
    // and keeps the previous dictionary.
    void rebuild();
    // What the rebuild parses: word TAB pinyin TAB "100" LF per word, in
    // word order.
    std::string text() const;

    // The user dictionary as last built, or null.
    const dictionary::Dictionary* dictionary() const { return dictionary_ ? &*dictionary_ : nullptr; }
    const Words& words() const { return words_; }
    std::optional<std::string_view> pinyin_of(std::string_view word) const;
    bool empty() const { return words_.empty(); }
    std::size_t size() const { return words_.size(); }

private:
    Words words_;
    std::optional<dictionary::Dictionary> dictionary_;
};

}  // namespace veltrana::learning::user_tables
