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
//
// A container holds its entries in one of two forms. "ENTR" is an array of
// WordListEntry. "PENT", the packed form the data build writes, keeps a
// quarter of that: typing looks codes up all over the list, so every page of
// it stays resident, and its size is what the list weighs. It relies on the
// text laying out each entry's code, then its word when it differs, right
// after the entry before (as every built list does):
//   u64 count N
//   ceil(N / 16) u32: the text offset of the first entry of each block of
//     16 entries, then zero bytes to the next multiple of 8
//   N records of 4 bytes: u8 code length (at least 1), u8 word length (0:
//     the word is the code), u16 frequency
// An entry's code starts at its block's offset plus the code and word
// lengths of the entries before it in the block.

#include "veltrana-dictionary/error.hpp"
#include "veltrana-dictionary/tables/inline_list.hpp"

#include "veltrana-format/file.hpp"

#include "veltrana-base/mmap/mapped_file.hpp"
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
inline constexpr format::file::Tag packed_entries_tag = format::file::tag("PENT");
inline constexpr std::size_t packed_block_entries = 16;
inline constexpr std::size_t packed_record_bytes = 4;

// One parsed line before building.
struct WordListRow {
    std::string code;  // already in ASCII lower case
    std::string word;
    std::uint32_t frequency = 0;
};

// Results of a lookup; short ones need no allocation.
using Completions = tables::InlineList<std::string_view, 16>;
using EntryCopies = tables::InlineList<WordListEntry, 32>;

class WordList;

// The entries of a list in code order, each read as a value (the packed form
// stores none whole).
class Entries {
public:
    class Iterator {
    public:
        using value_type = WordListEntry;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const WordList* list, std::size_t i) : list_(list), i_(i) {}
        WordListEntry operator*() const;
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++i_;
            return old;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.i_ == b.i_; }

    private:
        const WordList* list_ = nullptr;
        std::size_t i_ = 0;
    };

    Entries(const WordList* list, std::size_t size) : list_(list), size_(size) {}
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    WordListEntry operator[](std::size_t i) const;
    Iterator begin() const { return {list_, 0}; }
    Iterator end() const { return {list_, size_}; }

private:
    const WordList* list_;
    std::size_t size_;
};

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
    // A kind-5 container in either form, every entry checked once.
    static base::Result<WordList, DictionaryError> open_mapped(const std::filesystem::path& path);

    enum class TextForm : bool { Frequency, Pronunciation };
    // A container when the file starts with the magic, else the text table in
    // `form`; a file that cannot be read as text is DictionaryError::Io.
    static base::Result<WordList, DictionaryError> load_file(const std::filesystem::path& path, TextForm form);

    std::size_t entry_count() const { return packed_.count > 0 ? packed_.count : entries_.size(); }
    // Entry i in code order (i below entry_count()).
    WordListEntry entry(std::size_t i) const { return packed_.count > 0 ? packed_entry(i) : entries_[i]; }
    // The entry whose code equals `code`, if any.
    std::optional<WordListEntry> find_entry(std::string_view code) const;
    std::optional<std::string_view> word_text(std::string_view code) const;
    std::optional<std::uint32_t> frequency_of(std::string_view code) const;
    // Up to `limit` word texts of entries whose code is longer than `prefix`
    // and starts with it, by frequency (higher first), then code.
    Completions lookup_code(std::string_view prefix, std::size_t limit) const;

    // All entries in code order.
    Entries entries() const { return {this, entry_count()}; }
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
    EntryCopies collect_extensions(std::string_view prefix) const;

    // The text arena ("TEXT").
    std::string_view text() const { return text_.as_slice(); }
    bool is_mapped() const { return packed_.count > 0 || entries_.is_mapped(); }
    // Whether the entries are read from a "PENT" section.
    bool is_packed() const { return packed_.count > 0; }

    // "ENTR" for lists that older versions must read too; "PENT" where the
    // entries allow it (see above), else "ENTR".
    enum class EntryForm : bool { Plain, Packed };
    // Writes the list as a kind-5 container ("TEXT", then the entries) with
    // the caller's metadata, `entries` set to the entry count. The system
    // ships these files; data tools and tests write them.
    base::Result<void, DictionaryError> write_container(const std::filesystem::path& path,
                                                        format::file::Metadata metadata,
                                                        EntryForm form = EntryForm::Plain) const;

private:
    struct PackedRecord {
        std::uint8_t code_length;
        std::uint8_t word_length;
        std::uint16_t frequency;
    };
    static_assert(sizeof(PackedRecord) == packed_record_bytes);
    // A "PENT" section as mapped, its parts found; count 0 for the plain form.
    struct PackedEntries {
        base::mmap::MappedView section;
        const std::byte* block_offsets = nullptr;
        const PackedRecord* records = nullptr;
        std::size_t count = 0;
    };

    WordList(format::view::SectionBytes text, format::view::Table<WordListEntry> entries)
        : text_(std::move(text)), entries_(std::move(entries)) {}
    WordList(format::view::SectionBytes text, PackedEntries packed)
        : text_(std::move(text)), packed_(std::move(packed)) {}

    WordListEntry packed_entry(std::size_t i) const;
    // The entry of a record whose code starts at `offset`.
    static WordListEntry unpacked(std::uint32_t offset, const PackedRecord& r);
    // lower_bound over the packed form, with the entry there (none at the end).
    struct Bound {
        std::size_t index;
        std::optional<WordListEntry> entry;
    };
    Bound packed_lower_bound(std::string_view code) const;
    // lookup_code over the packed form.
    Completions packed_completions(std::string_view prefix, std::size_t limit) const;
    // The "PENT" bytes of the entries; none when they do not allow the form.
    std::optional<std::string> packed_bytes() const;

    format::view::SectionBytes text_;
    format::view::Table<WordListEntry> entries_;
    PackedEntries packed_;
};

inline WordListEntry Entries::Iterator::operator*() const { return list_->entry(i_); }
inline WordListEntry Entries::operator[](std::size_t i) const { return list_->entry(i); }

}  // namespace veltrana::dictionary::word_list

namespace veltrana::dictionary::english_words {

// The frequency form: word, optionally TAB key, optionally TAB frequency.
// The code is the key (or the word) in ASCII lower case; the first line of a
// code wins.
base::Result<word_list::WordList, DictionaryError> parse(std::string_view text);

}  // namespace veltrana::dictionary::english_words
