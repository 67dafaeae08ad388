#pragma once
// Line splitting and the byte checks shared by the readers of the table
// texts (emoji, symbol and kaomoji tables, panel catalog and keywords).

#include "veltrana-base/text/utf8.hpp"

#include <cstddef>
#include <string_view>

namespace veltrana::core::emoji::detail {

// Calls f(number, line) for every line: lines end at LF, a CR right before
// the LF is dropped, a last line without LF counts, and nothing after the
// last LF is no line. Numbers count every line from 1. Stops when f returns
// false.
template <class F>
void for_each_line(std::string_view text, F&& f) {
    std::size_t number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (!f(++number, line)) return;
    }
}

// A line whose bytes cannot become table text: invalid UTF-8 (surrogates and
// values above U+10FFFF included), or a C0 control or DEL other than TAB.
inline bool has_bad_bytes(std::string_view line) {
    for (char byte : line) {
        auto b = static_cast<unsigned char>(byte);
        if ((b < 0x20 && b != '\t') || b == 0x7F) return true;
    }
    return !base::text::is_valid_utf8(line);
}

// A text file's leading byte-order mark is no part of its first line.
inline std::string_view strip_byte_order_mark(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

}  // namespace veltrana::core::emoji::detail
