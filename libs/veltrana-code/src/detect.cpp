#include "veltrana-code/detect.hpp"

#include <cstddef>

namespace veltrana::code {

bool looks_like_code(std::string_view text) {
    std::size_t lines = 0;
    bool indented = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        ++lines;
        if (line.starts_with("  ") || line.starts_with('\t')) indented = true;
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    if (lines < 2) return false;
    if (indented) return true;
    std::size_t marks = 0;
    for (char c : text) {
        if (c == ';' || c == '{' || c == '}') {
            if (++marks >= 3) return true;
        }
    }
    return false;
}

}  // namespace veltrana::code
