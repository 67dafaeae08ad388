#pragma once
// The line walk and the byte checks shared by the readers of the table
// texts (emoji, symbol and kaomoji tables, panel catalog and keywords).

#include "veltrana-base/text/lines.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <cstddef>
#include <string_view>

namespace veltrana::core::emoji::detail {

using base::text::for_each_line;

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
