#pragma once
// Auxiliary-code tables: words, mostly single characters, with one or more
// short codes of "a" to "z" (stroke or shape codes). After typing pinyin the
// user presses the auxiliary-code key and types letters, and the candidates
// narrow to the words that have a code beginning with them.
//
// A table is built from (word, code) rows, from its plain text form or a
// headed supplement, or opened from a kind-7 container ("TEXT" words, "CODE"
// codes, "ENTR" entries, "HASH" index by word), validated once and then read
// in place. For a word of several characters that the table does not list,
// its word rules derive codes from the codes of the characters.

#include "veltrana-dictionary/error.hpp"
#include "veltrana-dictionary/word_rules.hpp"

#include "veltrana-format/file.hpp"

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace veltrana::dictionary::aux_code_table {

// One record of the "ENTR" section, 12 bytes, little-endian.
struct AuxCodeEntry {
    std::uint32_t word_offset = 0;
    std::uint32_t code_offset = 0;
    std::uint16_t word_length = 0;
    std::uint8_t code_length = 0;  // 1 to 8
    std::uint8_t reserved = 0;

    friend bool operator==(const AuxCodeEntry&, const AuxCodeEntry&) = default;
};
static_assert(sizeof(AuxCodeEntry) == 12);

inline constexpr format::file::Tag text_tag = format::file::tag("TEXT");
inline constexpr format::file::Tag code_tag = format::file::tag("CODE");
inline constexpr format::file::Tag entries_tag = format::file::tag("ENTR");
inline constexpr format::file::Tag hash_tag = format::file::tag("HASH");

inline constexpr std::size_t max_code_length = 8;

// A row to build from; the table copies what it keeps.
struct AuxCodePair {
    std::string_view word;
    std::string_view code;
};

// Iterates any list that offers size() and operator[] giving a string_view.
template <class List>
class CodeIterator {
public:
    using value_type = std::string_view;
    using reference = std::string_view;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    CodeIterator() = default;
    CodeIterator(const List* list, std::size_t i) : list_(list), i_(i) {}
    std::string_view operator*() const { return (*list_)[i_]; }
    CodeIterator& operator++() {
        ++i_;
        return *this;
    }
    CodeIterator operator++(int) {
        CodeIterator old = *this;
        ++i_;
        return old;
    }
    friend bool operator==(const CodeIterator& a, const CodeIterator& b) { return a.i_ == b.i_; }

private:
    const List* list_ = nullptr;
    std::size_t i_ = 0;
};

// The entries of one word, in entry order; their codes view the code arena.
class EntryRun {
public:
    EntryRun() = default;
    EntryRun(std::span<const AuxCodeEntry> entries, std::string_view codes) : entries_(entries), codes_(codes) {}

    std::span<const AuxCodeEntry> entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::string_view operator[](std::size_t i) const {
        return format::view::clamped_slice(codes_, entries_[i].code_offset, entries_[i].code_length);
    }
    CodeIterator<EntryRun> begin() const { return {this, 0}; }
    CodeIterator<EntryRun> end() const { return {this, size()}; }

private:
    std::span<const AuxCodeEntry> entries_;
    std::string_view codes_;
};

// One code of a word: a view into the table, or a code derived by the word
// rules and owned.
class AuxCode {
public:
    static AuxCode view(std::string_view code) { return AuxCode(code); }
    static AuxCode owned(std::string code) { return AuxCode(std::move(code)); }

    std::string_view text() const {
        if (const auto* v = std::get_if<std::string_view>(&code_)) return *v;
        return std::get<std::string>(code_);
    }
    bool is_owned() const { return std::holds_alternative<std::string>(code_); }

    friend bool operator==(const AuxCode& a, const AuxCode& b) { return a.text() == b.text(); }
    friend bool operator==(const AuxCode& a, std::string_view b) { return a.text() == b; }

private:
    explicit AuxCode(std::string_view code) : code_(code) {}
    explicit AuxCode(std::string code) : code_(std::move(code)) {}

    std::variant<std::string_view, std::string> code_;
};

// Every code of a word: its entries' codes as views, or its derived codes.
class AuxCodeList {
public:
    AuxCodeList() = default;
    explicit AuxCodeList(EntryRun run) : run_(run) {}
    explicit AuxCodeList(std::vector<std::string> derived) : derived_(std::move(derived)) {}

    std::size_t size() const { return run_.empty() ? derived_.size() : run_.size(); }
    bool empty() const { return size() == 0; }
    std::string_view operator[](std::size_t i) const { return run_.empty() ? derived_[i] : run_[i]; }
    // Whether the codes were derived by the word rules (and are owned).
    bool derived() const { return run_.empty() && !derived_.empty(); }
    CodeIterator<AuxCodeList> begin() const { return {this, 0}; }
    CodeIterator<AuxCodeList> end() const { return {this, size()}; }

private:
    EntryRun run_;
    std::vector<std::string> derived_;
};

// What the engine asks of an auxiliary-code source.
class AuxCodeSource {
public:
    virtual ~AuxCodeSource() = default;
    // The first code of the word that begins with `typed` (with nothing typed,
    // the first code), or none.
    virtual std::optional<AuxCode> code_with_prefix(std::string_view word, std::string_view typed) const = 0;
    // Every code of the word, or none.
    virtual AuxCodeList codes(std::string_view word) const = 0;
};

class AuxCodeTable final : public AuxCodeSource {
public:
    // An empty table: no entries, no slots, no rules.
    AuxCodeTable() = default;

    // Codes must be 1 to 8 bytes of "a" to "z" (InvalidCode otherwise); rows
    // are sorted by word, then code, and repeated (word, code) rows dropped.
    static base::Result<AuxCodeTable, DictionaryError> build(std::span<const AuxCodePair> rows);
    // The plain text form: word TAB code per line.
    static base::Result<AuxCodeTable, DictionaryError> parse_text(std::string_view text);
    // A headed supplement (first meaningful line "---" or "name:…") or the
    // plain text form.
    static base::Result<AuxCodeTable, DictionaryError> load(std::string_view text);
    // A kind-7 container, every entry and the hash index checked once.
    static base::Result<AuxCodeTable, DictionaryError> open_mapped(const std::filesystem::path& path);
    // A container when the file starts with the magic, else `load` of its
    // text; a file that cannot be read as text is DictionaryError::Io.
    static base::Result<AuxCodeTable, DictionaryError> load_file(const std::filesystem::path& path);

    // The table with its word rules replaced (see word_rules::rule_list).
    AuxCodeTable with_word_rules(std::vector<word_rules::WordRule> rules) &&;

    std::size_t len() const { return entries_.size(); }
    // Distinct words among the entries.
    std::size_t word_count() const { return words_; }
    const std::optional<format::file::Metadata>& metadata() const { return metadata_; }
    std::span<const word_rules::WordRule> word_rules() const { return rules_; }
    bool is_mapped() const { return entries_.is_mapped(); }

    // The entries whose word equals `word`, in entry order.
    EntryRun entries_of(std::string_view word) const;
    std::span<const AuxCodeEntry> entries() const { return entries_.records(); }
    std::span<const std::uint32_t> slots() const { return slots_.records(); }
    std::string_view entry_word(const AuxCodeEntry& e) const {
        return word_arena_.slice(e.word_offset, e.word_length);
    }
    std::string_view entry_code(const AuxCodeEntry& e) const {
        return code_arena_.slice(e.code_offset, e.code_length);
    }
    std::string_view word_arena() const { return word_arena_.as_slice(); }
    std::string_view code_arena() const { return code_arena_.as_slice(); }

    std::optional<AuxCode> code_with_prefix(std::string_view word, std::string_view typed) const override;
    AuxCodeList codes(std::string_view word) const override;

    // Writes the table as a kind-7 container (META with `entries` set to the
    // entry count, then "TEXT", "CODE", "ENTR", "HASH").
    base::Result<void, DictionaryError> write_container(const std::filesystem::path& path,
                                                        format::file::Metadata metadata) const;

private:
    // Whether the word rules may derive codes for `word`.
    bool derives(std::string_view word) const;

    format::view::SectionBytes word_arena_;
    format::view::SectionBytes code_arena_;
    format::view::Table<AuxCodeEntry> entries_;
    format::view::Table<std::uint32_t> slots_;
    std::vector<word_rules::WordRule> rules_;
    std::optional<format::file::Metadata> metadata_;
    std::size_t words_ = 0;
};

}  // namespace veltrana::dictionary::aux_code_table
