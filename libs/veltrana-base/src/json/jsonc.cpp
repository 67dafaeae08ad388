#include "veltrana-base/json/jsonc.hpp"

#include <cstddef>

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::base::json {

namespace {

// Where the comment starting at `at` (which is a `/`) ends, exclusive, or
// npos when no comment starts there. `complete` tells whether a block comment
// found its `*/` and a line comment its line feed.
struct Comment {
    std::size_t end = std::string_view::npos;
    bool complete = false;
};

Comment comment_at(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size()) return {};
    if (text[at + 1] == '/') {
        std::size_t lf = text.find('\n', at + 2);
        if (lf == std::string_view::npos) return {text.size(), false};
        return {lf, true};
    }
    if (text[at + 1] == '*') {
        // The closing star lies at least two bytes after the opening slash,
        // so "/*/" does not close itself but "/**/" is a whole comment.
        std::size_t close = text.find("*/", at + 2);
        if (close == std::string_view::npos) return {text.size(), false};
        return {close + 2, true};
    }
    return {};
}

bool closes_after(std::string_view text, std::size_t from) {
    std::size_t i = from;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c == '/') {
            Comment comment = comment_at(text, i);
            if (comment.end == std::string_view::npos || !comment.complete) return false;
            i = comment.end;
            continue;
        }
        return c == ']' || c == '}';
    }
    return false;
}

}  // namespace

std::string strip_jsonc(std::string_view text) {
    std::string out(text);
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') {
            std::size_t j = i + 1;
            bool closed = false;
            while (j < text.size()) {
                if (text[j] == '\\') {
                    j += 2;
                    continue;
                }
                if (text[j] == '"') {
                    closed = true;
                    break;
                }
                ++j;
            }
            if (!closed) break;
            i = j + 1;
            continue;
        }
        if (c == '/') {
            Comment comment = comment_at(text, i);
            if (comment.end != std::string_view::npos) {
                for (std::size_t k = i; k < comment.end; ++k) {
                    if (out[k] != '\r' && out[k] != '\n') out[k] = ' ';
                }
                i = comment.end;
                continue;
            }
        } else if (c == ',' && closes_after(text, i + 1)) {
            out[i] = ' ';
        }
        ++i;
    }
    if (!base::text::validate_utf8(out)) return std::string(text);
    return out;
}

}  // namespace veltrana::base::json
