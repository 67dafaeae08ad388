#pragma once
// What the text tables of word lists, code tables and auxiliary-code tables
// share: the rows of a text and their tab-separated fields, the frequency
// column, and the range checks of mapped arenas.

#include "veltrana-dictionary/error.hpp"

#include "detail/text_lines.hpp"

#include "veltrana-base/result.hpp"
#include "veltrana-base/text/trim.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

namespace veltrana::dictionary::tables {

inline constexpr std::string_view bad_frequency_message = "frequency is not a non-negative integer";
inline constexpr std::string_view missing_word_message = "missing word";
inline constexpr std::string_view missing_code_message = "missing code";

// Editors on Windows start UTF-8 files with a byte-order mark. It is not
// white space, so left in place it would become part of the first row's word
// (or hide a header line) instead of being ignored.
inline std::string_view strip_byte_order_mark(std::string_view text) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.starts_with(bom)) text.remove_prefix(bom.size());
    return text;
}

// Arenas are UTF-8 sections, so a text table must be UTF-8 as a whole; the
// error reads as a failed read of a text file would.
base::Result<void, DictionaryError> require_utf8(std::string_view text);

// What a row handler returns; an error ends the walk.
using RowStatus = base::Result<void, DictionaryError>;

// Calls f(line number, trimmed line) for every line that is neither blank
// nor a comment, with lines numbered from 1 over all lines, once the text is
// known to be UTF-8. f returns a RowStatus; the first error ends the walk.
template <class F>
RowStatus for_each_row(std::string_view text, F&& f) {
    RowStatus status = require_utf8(text);
    if (!status) return status;
    std::size_t number = 0;
    detail::for_each_line(strip_byte_order_mark(text), [&](std::size_t, std::string_view raw) {
        ++number;
        std::string_view line = base::text::trim(raw);
        if (line.empty() || line.starts_with('#')) return true;
        status = f(number, line);
        return status.ok();
    });
    return status;
}

// The first N tab-separated fields of a line and whether each is present.
template <std::size_t N>
struct Fields {
    std::array<std::string_view, N> field{};
    std::size_t count = 0;

    bool has(std::size_t i) const { return i < count; }
    std::string_view operator[](std::size_t i) const { return field[i]; }
};

template <std::size_t N>
Fields<N> split_fields(std::string_view line) {
    Fields<N> out;
    std::size_t pos = 0;
    while (out.count < N) {
        std::size_t tab = line.find('\t', pos);
        out.field[out.count++] = line.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos);
        if (tab == std::string_view::npos) break;
        pos = tab + 1;
    }
    return out;
}

// A frequency field: trimmed, an optional "+", then decimal digits up to
// 4294967295.
std::optional<std::uint32_t> parse_frequency(std::string_view field);

// Whether `pos` is the start of a character of valid UTF-8 `text`, or its end.
inline bool is_char_boundary(std::string_view text, std::size_t pos) {
    if (pos == text.size()) return true;
    if (pos > text.size()) return false;
    return (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

// Whether [offset, offset + length) lies inside `text` on character boundaries.
inline bool range_on_boundaries(std::string_view text, std::uint64_t offset, std::uint64_t length) {
    if (offset > text.size() || length > text.size() - offset) return false;
    return is_char_boundary(text, offset) && is_char_boundary(text, offset + length);
}

// Whether every byte is "a" to "z".
inline bool is_lower_ascii(std::string_view code) {
    for (char c : code) {
        if (c < 'a' || c > 'z') return false;
    }
    return true;
}

}  // namespace veltrana::dictionary::tables
