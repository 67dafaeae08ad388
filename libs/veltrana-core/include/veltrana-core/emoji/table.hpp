#pragma once
// A compact read-only map from a name (开心, happy) to an ordered list of
// texts (emoji, symbols or kaomoji). Every candidate of a query is looked up
// in up to three of these, so a table is one text buffer, one offset array
// and one hash index: a lookup is one probe plus slicing.
//
// Two line syntaxes feed it. Built-in texts: "name⇥value", the value being
// everything after the first TAB (spaces and further TABs included). Emoji
// data files: the line is trimmed, '#' starts a comment, and the part after
// the TAB holds several texts separated by spaces.
//
// Lines are data from outside the program: a line that is not valid UTF-8 or
// that holds a control character other than TAB (NUL, a stray CR, ESC...) is
// malformed, like a line without TAB, so that every stored text is made of
// valid characters.

#include "veltrana-dictionary/text_hash.hpp"

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::emoji {

// The intermediate form: each name's texts in insertion order, no text twice
// under one name.
using NameMap = dictionary::TextMap<std::vector<std::string>>;

enum class Syntax : std::uint8_t {
    // "name⇥value": untrimmed, no comments.
    Builtin,
    // "name⇥text text ...": trimmed, '#' comments, texts split at spaces.
    DataFile,
};

// A rejected line; lines count from 1, blank and comment lines included.
struct LineError {
    std::size_t line = 0;

    friend bool operator==(const LineError&, const LineError&) = default;
};

// "built-in symbols table line 3: malformed entry".
std::string builtin_line_message(std::string_view table_name, LineError error);
// "emoji table line 3: malformed entry".
std::string file_line_message(LineError error);

// The entries of one name: entry numbers first to end, end exclusive.
struct EntryRange {
    std::uint32_t first = 0;
    std::uint32_t end = 0;

    std::uint32_t size() const { return end - first; }
    bool empty() const { return first == end; }
    friend bool operator==(const EntryRange&, const EntryRange&) = default;
};

// A table read with its bad lines left out, and which lines those were.
struct Skipping;

class Table {
public:
    // An empty table: no names, no entries.
    Table();

    // The whole text or the first malformed line.
    static base::Result<Table, LineError> parse_builtin(std::string_view text);
    static base::Result<Table, LineError> from_file_text(std::string_view text);
    // The table of the good lines, with the numbers of the lines left out.
    static Skipping read_skipping(std::string_view text, Syntax syntax);

    // Names are laid out in the map's iteration order. A map whose texts
    // would not fit the 32-bit offsets (4 GiB of text) keeps the names that
    // fit and drops the rest; inputs of the data folder are far smaller.
    static Table from_map(NameMap map);
    NameMap into_map() &&;

    // This table's texts first under each name, then the other's new ones.
    void merge(Table other);
    // Keeps only texts holding an emoji; names left without any go.
    void rebuild();

    // `i` must be below entry_count().
    std::string_view entry_text(std::uint32_t i) const;
    // Exact, byte-wise: no case folding, no trimming.
    std::optional<EntryRange> get(std::string_view name) const;
    // The texts of a name in order; empty for an unknown name.
    std::vector<std::string_view> texts(std::string_view name) const;

    std::size_t name_count() const { return names_.size(); }
    std::uint32_t entry_count() const { return static_cast<std::uint32_t>(offsets_.size() - 1); }
    bool empty() const { return names_.empty(); }

private:
    // A name's bytes in name_text_ and its entries. Names sit in one buffer
    // under a slot index: a node and a string per name took a megabyte of
    // heap for the emoji table alone.
    struct Name {
        std::uint32_t at = 0;
        std::uint32_t size = 0;
        EntryRange range;
    };
    std::string_view name_at(std::uint32_t i) const;
    void reserve(std::size_t count, std::size_t bytes, std::size_t names, std::size_t name_bytes);
    // One name and its texts at the end; nothing past the 32-bit limits.
    void append(std::string_view name, const std::vector<std::string_view>& texts);
    // The hash index over the names appended.
    void index_names();

    std::string text_;
    std::vector<std::uint32_t> offsets_;
    std::string name_text_;
    std::vector<Name> names_;
    std::vector<std::uint32_t> name_slots_;
};

struct Skipping {
    Table table;
    std::vector<std::size_t> bad_lines;
};

// Whether one character is an emoji character by the rules of
// contains_emoji. Surrogates and values above U+10FFFF are not characters and
// never count.
bool is_emoji_char(char32_t c);
// True at the first character that is U+200D, U+20E3 or U+FE0F, at or above
// U+1F000, or in the Emoji property ranges from U+00A9 to U+3299 (ASCII
// digits, '#' and '*' excluded). Invalid bytes are no character.
bool contains_emoji(std::string_view text);

}  // namespace veltrana::core::emoji
