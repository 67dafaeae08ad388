#pragma once
// Position helpers shared by the toml sources.

#include <cstddef>
#include <string>
#include <string_view>

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::base::toml::detail {

// Terminal columns of a character: East Asian wide and fullwidth take two.
inline std::size_t display_width(char32_t c) {
    if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
        (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
        (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
        (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD))
        return 2;
    return 1;
}

struct LineColumn {
    std::size_t line = 1;
    std::size_t column = 1;
    std::size_t line_start = 0;
    std::size_t line_end = 0;  // before the line break
};

inline LineColumn line_column(std::string_view s, std::size_t offset) {
    if (offset > s.size()) offset = s.size();
    LineColumn lc;
    for (std::size_t i = 0; i < offset; ++i) {
        if (s[i] == '\n') {
            ++lc.line;
            lc.line_start = i + 1;
        }
    }
    // Columns count characters as a lossy decoding shows them, so they match
    // the source line an error prints.
    lc.column += text::count_scalars(s.substr(lc.line_start, offset - lc.line_start));
    std::size_t end = s.find('\n', lc.line_start);
    if (end == std::string_view::npos) end = s.size();
    if (end > lc.line_start && s[end - 1] == '\r') --end;
    lc.line_end = end;
    return lc;
}

inline bool is_bare_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

}  // namespace veltrana::base::toml::detail
