#pragma once
// Word lists: a code mapped to one word text and a frequency. The English and
// Vietnamese lists ("english.vt", "vietnamese.vt", frequency form) and the
// English pronunciation list ("english-ipa.vt", pronunciation form) are word
// lists, and so is the personal list the learning records keep.
//
// A list is either built from its text table (owned arena and entries) or
// opened from a kind-5 container, validated once and then read in place from
// the shared mapping. Lookups compare bytes exactly and never fold case:
// codes were folded to ASCII lower case once, when the list was built, and
// callers pass lower-case codes.

#include "veltrana-dictionary/error.hpp"
#include "veltrana-dictionary/tables/inline_list.hpp"

#include "veltrana-format/file.hpp"

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::dictionary::word_list {

// One record of the "ENTR" section, 16 bytes, little-endian.
struct WordListEntry {
    std::uint32_t code_offset = 0;
    std::uint32_t word_offset = 0;
    // Ranks completions; 0 in pronunciation lists.
    std::uint32_t frequency = 0;
    std::uint16_t code_length = 0;
    std::uint16_t word_length = 0;

    friend bool operator==(const WordListEntry&, const WordListEntry&) = default;
};
static_assert(sizeof(WordListEntry) == 16);

inline constexpr format::file::Tag text_tag = format::file::tag("TEXT");
inline constexpr format::file::Tag entries_tag = format::file::tag("ENTR");

// One parsed line before building.
struct WordListRow {
    std::string code;  // already in ASCII lower case
    std::string word;
    std::uint32_t frequency = 0;
};

// Results of a lookup; short ones need no allocation.
using Completions = tables::InlineList<std::string_view, 16>;
using EntryRefs = tables::InlineList<const WordListEntry*, 32>;

class WordList {
public:
    // An empty list.
    WordList() = default;

    // The pronunciation form: word TAB pronunciation per line.
    static base::Result<WordList, DictionaryError> parse_text(std::string_view text);
    // Sorts the rows by code (stable), keeps the first row of each code and
    // lays them out. A code or word above 65535 bytes fails with
    // Parse(0, too_long_message). `kind` names the list in the log.
    static base::Result<WordList, DictionaryError> from_rows(std::vector<WordListRow> rows,
                                                             std::string_view too_long_message,
                                                             std::string_view kind);
    // A kind-5 container, every entry checked once.
    static base::Result<WordList, DictionaryError> open_mapped(const std::filesystem::path& path);

    enum class TextForm : bool { Frequency, Pronunciation };
    // A container when the file starts with the magic, else the text table in
    // `form`; a file that cannot be read as text is DictionaryError::Io.
    static base::Result<WordList, DictionaryError> load_file(const std::filesystem::path& path, TextForm form);

    std::size_t entry_count() const { return entries_.size(); }
    // The entry whose code equals `code`, or null.
    const WordListEntry* find_entry(std::string_view code) const;
    std::optional<std::string_view> word_text(std::string_view code) const;
    std::optional<std::uint32_t> frequency_of(std::string_view code) const;
    // Up to `limit` word texts of entries whose code is longer than `prefix`
    // and starts with it, by frequency (higher first), then code.
    Completions lookup_code(std::string_view prefix, std::size_t limit) const;

    // All entries in code order.
    std::span<const WordListEntry> entries() const { return entries_.records(); }
    std::string_view entry_code(const WordListEntry& e) const {
        return text_.slice(e.code_offset, e.code_length);
    }
    std::string_view entry_word(const WordListEntry& e) const {
        return text_.slice(e.word_offset, e.word_length);
    }
    // Index of the first entry whose code is not less than `code`.
    std::size_t lower_bound(std::string_view code) const;
    // From the lower bound on, the entries whose code starts with `prefix`
    // and is longer, in code order.
    EntryRefs collect_extensions(std::string_view prefix) const;

    // The text arena ("TEXT").
    std::string_view text() const { return text_.as_slice(); }
    bool is_mapped() const { return entries_.is_mapped(); }

    // Writes the list as a kind-5 container ("TEXT", then "ENTR") with the
    // caller's metadata, `entries` set to the entry count. The system ships
    // these files; data tools and tests write them.
    base::Result<void, DictionaryError> write_container(const std::filesystem::path& path,
                                                        format::file::Metadata metadata) const;

private:
    WordList(format::view::SectionBytes text, format::view::Table<WordListEntry> entries)
        : text_(std::move(text)), entries_(std::move(entries)) {}

    format::view::SectionBytes text_;
    format::view::Table<WordListEntry> entries_;
};

}  // namespace veltrana::dictionary::word_list

namespace veltrana::dictionary::english_words {

// The frequency form: word, optionally TAB key, optionally TAB frequency.
// The code is the key (or the word) in ASCII lower case; the first line of a
// code wins.
base::Result<word_list::WordList, DictionaryError> parse(std::string_view text);

}  // namespace veltrana::dictionary::english_words
