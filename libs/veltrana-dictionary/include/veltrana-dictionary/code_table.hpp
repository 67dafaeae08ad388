#pragma once
// The code table of a shape-code scheme (wubi86 and the like): letter codes
// mapped to words with frequencies. The engine asks it for the best words
// whose code begins with the letters typed so far, and for the full code of a
// single character when it builds the code of a new word.
//
// A table is parsed from its text form (word TAB code [TAB frequency]), which
// is also what the "TEXT" section of a kind-8 container holds. Codes are
// folded to lower case once, while parsing; lookups compare bytes exactly.

#include "veltrana-dictionary/error.hpp"
#include "veltrana-dictionary/tables/inline_list.hpp"

#include "veltrana-format/file.hpp"

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::dictionary::code_table {

inline constexpr format::file::Tag text_tag = format::file::tag("TEXT");

struct CodeEntry {
    std::string code;  // "a" to "z", at least one letter
    std::string word;  // not empty
    // The 0-based line of the row in its source (every line counts), shifted
    // by merging; ranks one-letter codes.
    std::uint64_t order = 0;
    std::uint32_t frequency = 0;

    friend bool operator==(const CodeEntry&, const CodeEntry&) = default;
};

// One looked-up entry; word and code view the table.
struct CodeMatch {
    std::uint16_t tag = 0;
    std::string_view word;
    std::string_view code;
    std::uint32_t frequency = 0;
    std::uint32_t number = 0;
    std::uint8_t flags = 0;
    // The entry's code equals the typed letters.
    bool exact = false;

    friend bool operator==(const CodeMatch&, const CodeMatch&) = default;
};

// Results of a lookup; short ones need no allocation.
using CodeMatches = tables::InlineList<CodeMatch, 16>;

class CodeTable {
public:
    // An empty table.
    CodeTable() = default;

    // Stops at the first bad row (missing word or code, bad frequency); rows
    // whose code holds anything but ASCII letters are skipped and counted.
    static base::Result<CodeTable, DictionaryError> parse_text(std::string_view text);
    // A kind-8 container: its "TEXT" section parsed as above.
    static base::Result<CodeTable, DictionaryError> open_container(const std::filesystem::path& path);
    // A container when the file starts with the magic, else the text form; a
    // file that cannot be read as text is DictionaryError::Io.
    static base::Result<CodeTable, DictionaryError> load_file(const std::filesystem::path& path);

    // Adds the entries of `other`, which rank after this table's own among
    // one-letter codes. full_code_len stays unless this table was empty.
    void merge(CodeTable other);
    // Adds a word of 2 to 10 characters under a code of "a" to "z"; false when
    // refused or when the (code, word) pair is already there.
    bool insert(std::string_view word, std::string_view code, std::uint32_t frequency);

    // At most `limit` entries whose code starts with `typed`, best first:
    // exact codes first; two codes both equal to a one-letter typed code by
    // order, otherwise by frequency (higher first); then code, then word.
    CodeMatches lookup(std::string_view typed, std::size_t limit) const;
    // The longest code of a single-character word (the first in entry order
    // among equally long ones), or none.
    std::optional<std::string_view> char_code(char32_t c) const;

    const std::vector<CodeEntry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::uint64_t total_frequency() const { return total_frequency_; }
    // The most common code length (the longest of equally common ones); 0
    // when empty.
    std::size_t full_code_len() const { return full_code_len_; }
    std::uint64_t next_order() const { return next_order_; }

private:
    void normalise();
    void rebuild_char_codes();

    std::vector<CodeEntry> entries_;
    std::uint64_t total_frequency_ = 0;
    std::size_t full_code_len_ = 0;
    std::uint64_t next_order_ = 0;
    std::map<char32_t, std::string> char_codes_;
};

// The scheme a code-words text file belongs to, from its first line: the
// rest of a trimmed line beginning "# scheme:", trimmed (possibly empty), or
// "wubi86" for any other first line. None when the file cannot be opened or
// read, when the line is not UTF-8, or when it runs past
// scheme_header_line_limit bytes without a line end (no header is that long).
inline constexpr std::size_t scheme_header_line_limit = 64 * 1024;
std::optional<std::string> read_scheme_header(const std::filesystem::path& path);

// Writes `text` (a table in the text form) as a kind-8 container with the
// caller's metadata.
base::Result<void, DictionaryError> write_container(const std::filesystem::path& path, std::string_view text,
                                                    const format::file::Metadata& metadata);

}  // namespace veltrana::dictionary::code_table
