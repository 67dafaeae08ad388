#pragma once
// Cuts a text into the spans that a code preview paints in colour: keywords
// of many languages, string literals, comments and numbers. Everything
// between the spans is plain. One pass from the start, no state kept.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace veltrana::code {

enum class HighlightKind : std::uint8_t { Keyword = 0, String = 1, Comment = 2, Number = 3 };

// Byte offsets into the UTF-8 text, [start, end), on character boundaries.
struct HighlightSpan {
    std::size_t start = 0;
    std::size_t end = 0;
    HighlightKind kind = HighlightKind::Keyword;

    friend bool operator==(const HighlightSpan&, const HighlightSpan&) = default;
};

namespace highlight {

// The spans in increasing order of start, never overlapping.
std::vector<HighlightSpan> spans(std::string_view text);

// Whether a whole word is one of the highlighted keywords (case-sensitive).
bool is_keyword(std::string_view word);

}  // namespace highlight

}  // namespace veltrana::code
