#pragma once
// The words the user taught a shape-code scheme (wubi86 and the like), one
// code per scheme and word, and the code table of each scheme that the
// engine searches beside the scheme's installed table.
//
// A new word goes straight into its scheme's table; only a changed code or a
// removal rebuilds the scheme, and then only that scheme, from its rows. A
// rebuild that fails keeps the scheme's previous table.

#include "veltrana-dictionary/code_table.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::learning::user_tables {

// The frequency every user word and user code word carries in the tables
// derived from the user's own words.
inline constexpr std::uint32_t user_word_frequency = 100;

class CodeWordTable {
public:
    using CodeTable = dictionary::code_table::CodeTable;
    // word → code, by word bytes.
    using SchemeRows = std::map<std::string, std::string, std::less<>>;
    // scheme → its rows, by scheme bytes: (scheme, word) order.
    using Rows = std::map<std::string, SchemeRows, std::less<>>;

    // Whether the row may be stored: the scheme is made of a-z, 0-9, "_"
    // and "-"; the word has 2 to 10 characters, none of them a control
    // character (below U+0020 or U+007F to U+009F), and could be read back
    // as the first field of a table line (no white space at either end, no
    // leading "#"); the code is 1 to 10 letters a-z.
    static bool is_valid_row(std::string_view scheme, std::string_view word, std::string_view code);

    // Stores the code word; a row that breaks the rules, or that the table
    // already holds with this code, changes nothing.
    void add(std::string_view scheme, std::string_view word, std::string_view code);
    // Removes the word from every scheme and rebuilds those schemes; whether
    // anything was removed.
    bool remove_word(std::string_view word);
    // Rebuilds the scheme's table from its rows; a scheme without rows loses
    // its table.
    void rebuild_scheme(std::string_view scheme);

    // Takes over what another program changed in the file since this table
    // was read or written (see UserWordTable::merge_from), row by row;
    // rebuilds the schemes that changed. Whether anything did.
    bool merge_from(const CodeWordTable& theirs, const CodeWordTable& base);

    // The schemes that hold rows, sorted.
    std::vector<std::string> schemes() const;
    // The scheme's rows as code-table text: word TAB code TAB "100" LF, in
    // word order; empty for a scheme without rows.
    std::string scheme_rows_text(std::string_view scheme) const;
    // The scheme's table, or null.
    const CodeTable* table_for(std::string_view scheme) const;

    // Reads the body of "user-code-words.tsv" (scheme TAB word TAB code per
    // line) into the rows, a later line replacing an earlier code, then
    // rebuilds every scheme. Returns the number of bad lines: not exactly
    // three fields, or a row that breaks the rules. Leaves `changed` alone.
    std::uint64_t load_tsv(std::string_view text);

    const Rows& rows() const { return rows_; }
    std::size_t row_count() const;

    // Set by every change of the rows; only the save clears it.
    bool changed() const { return changed_; }
    void clear_changed() { changed_ = false; }

private:
    Rows rows_;
    std::map<std::string, CodeTable, std::less<>> tables_;
    bool changed_ = false;
};

}  // namespace veltrana::learning::user_tables
