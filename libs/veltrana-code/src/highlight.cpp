#include "veltrana-code/highlight.hpp"

#include <algorithm>
#include <array>

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::code::highlight {

namespace {

// Sorted for a binary search; the words of the common languages that a
// reader recognises at a glance, compared byte for byte.
constexpr auto keywords = [] {
    std::array<std::string_view, 102> words{
        "abstract", "and", "as", "async", "await", "bool", "boolean", "break", "case", "catch", "char",
        "class", "const", "continue", "def", "default", "defer", "del", "do", "double", "elif", "else",
        "end", "enum", "except", "export", "extends", "false", "final", "finally", "float", "fn", "for",
        "from", "fun", "func", "function", "go", "if", "impl", "implements", "import", "in", "int",
        "interface", "is", "lambda", "let", "long", "loop", "match", "mod", "mut", "new", "nil", "none",
        "not", "null", "object", "or", "override", "package", "pass", "private", "protected", "pub",
        "public", "raise", "return", "select", "self", "static", "string", "struct", "super", "switch",
        "then", "this", "throw", "throws", "trait", "true", "try", "type", "typeof", "use", "val", "var",
        "void", "when", "where", "while", "with", "yield", "None", "True", "False", "Self", "String",
        "Some", "Ok", "Err"};
    std::sort(words.begin(), words.end());
    return words;
}();

constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_word(unsigned char c) { return is_letter(c) || is_digit(c) || c == '_'; }
constexpr bool is_number_part(unsigned char c) { return is_word(c) || c == '.'; }
constexpr bool is_blank_before_hash(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

unsigned char at(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

bool line_comment_starts(std::string_view text, std::size_t i) {
    std::string_view rest = text.substr(i);
    if (rest.starts_with("//") || rest.starts_with("-- ")) return true;
    return rest.starts_with('#') && (i == 0 || is_blank_before_hash(at(text, i - 1)));
}

// The end of a quoted string that opens at `i`, or none when it is left open.
std::size_t string_end(std::string_view text, std::size_t i) {
    const char quote = text[i];
    const bool multiline = quote == '`';
    std::size_t j = i + 1;
    while (j < text.size()) {
        char c = text[j];
        if (c == '\\') {
            if (!multiline && (j + 1 >= text.size() || text[j + 1] == '\n')) return std::string_view::npos;
            j += 2;
            continue;
        }
        if (c == '\n' && !multiline) return std::string_view::npos;
        if (c == quote) return j + 1;
        ++j;
    }
    return std::string_view::npos;
}

}  // namespace

bool is_keyword(std::string_view word) { return std::binary_search(keywords.begin(), keywords.end(), word); }

std::vector<HighlightSpan> spans(std::string_view text) {
    std::vector<HighlightSpan> out;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const unsigned char c = at(text, i);
        if (line_comment_starts(text, i)) {
            std::size_t end = text.find('\n', i);
            if (end == std::string_view::npos) end = n;
            out.push_back({i, end, HighlightKind::Comment});
            i = end;
            continue;
        }
        if (text.substr(i).starts_with("/*")) {
            std::size_t close = text.find("*/", i + 2);
            std::size_t end = close == std::string_view::npos ? n : close + 2;
            out.push_back({i, end, HighlightKind::Comment});
            i = end;
            continue;
        }
        if (c == '"' || c == '\'' || c == '`') {
            std::size_t end = string_end(text, i);
            if (end == std::string_view::npos) {
                ++i;
            } else {
                out.push_back({i, end, HighlightKind::String});
                i = end;
            }
            continue;
        }
        if (is_digit(c) && (i == 0 || !is_word(at(text, i - 1)))) {
            std::size_t end = i + 1;
            while (end < n && is_number_part(at(text, end))) ++end;
            out.push_back({i, end, HighlightKind::Number});
            i = end;
            continue;
        }
        if (is_letter(c) || c == '_') {
            std::size_t end = i + 1;
            while (end < n && is_word(at(text, end))) ++end;
            if (is_keyword(text.substr(i, end - i))) out.push_back({i, end, HighlightKind::Keyword});
            i = end;
            continue;
        }
        // One whole character, so that no span can start inside one.
        std::size_t step = base::text::decode_utf8(text, i).length;
        i += step == 0 ? 1 : step;
    }
    return out;
}

}  // namespace veltrana::code::highlight
