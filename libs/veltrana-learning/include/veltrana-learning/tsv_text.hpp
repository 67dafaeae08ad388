#pragma once
// The text rules shared by every tab-separated record file of the learning
// records: which texts may be stored as a field, and how a file is read
// back.
//
// The readers cut lines at LF, trim each line of Unicode white space and
// skip a line that is then empty or starts with "#"; the fields are then cut
// at TAB. A text holding a TAB, CR or LF, starting with "#", carrying white
// space at either end or holding bytes that are not UTF-8 would therefore
// come back as other rows, other fields or nothing at all, or even plant
// rows of its own. Every recorder refuses (or, for texts it must keep,
// sanitises) such a text before it reaches a table, so that what a file
// holds always reads back as exactly what was accepted.

#include "veltrana-base/numbers/parse.hpp"
#include "veltrana-base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::learning::tsv_text {

// Why a text cannot be a field, in the order they are checked.
enum class FieldFault {
    Empty,
    InvalidUtf8,
    LineBreak,       // CR or LF
    Tab,
    LeadingHash,     // "#" first: the reader takes the row for a comment
    EdgeWhitespace,  // the reader trims it away
};

// "empty", "not valid UTF-8", "holds a line break", "holds a TAB",
// "starts with #", "white space at an end".
std::string_view describe(FieldFault fault);

// The first fault of the text as a field; none when it may be stored.
std::optional<FieldFault> field_fault(std::string_view text);

// Whether the text may be stored as a field of any record file.
inline bool storable(std::string_view text) { return !field_fault(text).has_value(); }

// Whether every text may be stored.
bool all_storable(std::initializer_list<std::string_view> texts);

// For texts that must be kept even when they arrive malformed (translations
// from a cloud reply, for instance): bytes that are not UTF-8 become U+FFFD,
// every TAB, CR and LF becomes a space, white space is trimmed at both ends
// and leading "#" are dropped (trimming again after them). None when nothing
// is left. The result is always storable.
std::optional<std::string> sanitized(std::string_view text);

// Calls f(number, line) for every line of a record file that holds data:
// the line cut at LF with a CR before the LF dropped and trimmed of Unicode
// white space, skipping lines that are then empty or start with "#".
// Numbers count every line of the file from 1.
template <class F>
void for_each_record(std::string_view text, F&& f);

// Empties every line of the text that is not valid UTF-8 (its LF stays, so
// that the other lines keep their numbers) and returns how many there were:
// such a line cannot be read as the text it was written as, and is left out
// rather than read with U+FFFD in place of its bytes.
std::uint64_t blank_invalid_lines(std::string& text);

// The fields of a record line cut at every TAB (an empty line gives one
// empty field). The views point into `line`.
std::vector<std::string_view> split_fields(std::string_view line);

// A number field: trimmed, then unsigned decimal with an optional leading
// "+"; empty, a lone sign, any other character or a value beyond T is an
// error.
template <class T>
base::Result<T, base::numbers::ParseIntError> parse_number(std::string_view field);

// A number field read as it stands, nothing trimmed: unsigned decimal with
// an optional leading "+"; none for anything else or a value beyond T.
template <class T>
std::optional<T> untrimmed_number(std::string_view field);

// For the fixed-width parts of date and time fields: whether the text is
// one or more ASCII digits, and the value of such a text (short enough for
// an unsigned).
bool all_digits(std::string_view text);
unsigned digits_value(std::string_view text);

// ---- implementation ----

namespace detail {
std::string_view trim_line(std::string_view line);
std::string_view trim_field(std::string_view field);
}  // namespace detail

template <class F>
void for_each_record(std::string_view text, F&& f) {
    std::size_t number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        ++number;
        line = detail::trim_line(line);
        if (line.empty() || line.front() == '#') continue;
        f(number, line);
    }
}

template <class T>
base::Result<T, base::numbers::ParseIntError> parse_number(std::string_view field) {
    return base::numbers::parse_int<T>(detail::trim_field(field), base::numbers::PlusSign::Allowed);
}

template <class T>
std::optional<T> untrimmed_number(std::string_view field) {
    auto n = base::numbers::parse_int<T>(field, base::numbers::PlusSign::Allowed);
    if (!n) return std::nullopt;
    return *n;
}

}  // namespace veltrana::learning::tsv_text
