#pragma once
// Three helpers of the dictionary library that feed the supplements of the
// engine's data: the reader of code tables in the headed text form (a block
// of "key: value" lines, then tab-separated rows of a word and its codes), the
// test whether a word is a compound of known words, and the least-squares line
// through (score, log frequency) pairs that turns word-list scores into
// dictionary frequencies.

#include "veltrana-dictionary/text_hash.hpp"

#include "veltrana-base/function_ref.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::dictionary::supplement {

struct SupplementEntry {
    std::string text;
    std::string code;

    friend bool operator==(const SupplementEntry&, const SupplementEntry&) = default;
};

struct SupplementTable {
    // Position of the first column named "code", if any.
    std::optional<std::size_t> code_column;
    // Position of the first column named "text", 0 when there is none.
    std::size_t text_column = 0;
    // The import_tables items, in the order read.
    std::vector<std::string> import_tables;
    // (text, code) pairs in row order; duplicates stay.
    std::vector<SupplementEntry> entries;
    std::optional<std::string> name;
    std::optional<std::string> version;

    // Every body row falls in exactly one of the last three counters.
    std::size_t rows = 0;
    std::size_t rows_with_codes = 0;
    std::size_t rows_without_code = 0;
    std::size_t rejected_rows = 0;
};

// Reads the headed text form. It never fails: lines and rows it cannot use
// are skipped or counted; whether a table without entries is an error is the
// caller's decision.
SupplementTable parse(std::string_view text);

struct HeaderColumns {
    std::optional<std::size_t> code_column;
    std::size_t text_column = 0;

    friend bool operator==(const HeaderColumns&, const HeaderColumns&) = default;
};

// The positions for the starting column list "text", "code", "weight".
HeaderColumns header_columns();

// The items of a value written "[a, 'b', ...]": trimmed, quotes removed from
// both ends, empty items dropped. None when the value is not such a list.
std::optional<std::vector<std::string>> parse_inline_list(std::string_view value);

using WordSet = TextSet;

// Whether `text` splits into consecutive pieces of at least two characters
// each, every piece a known word. An empty text is true, a single character
// false.
bool is_compound(std::string_view text, base::FunctionRef<bool(std::string_view)> is_word);
bool is_compound(std::string_view text, const WordSet& words);

struct Point {
    double x = 0;
    double y = 0;
};
struct Line {
    double intercept = 0;
    double slope = 0;
};

// The least-squares line y = intercept + slope·x, or none with fewer than 100
// points or when all x are equal.
std::optional<Line> fit_line(std::span<const Point> points);

}  // namespace veltrana::dictionary::supplement
