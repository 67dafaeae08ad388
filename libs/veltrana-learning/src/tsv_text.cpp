/*
 * Decides which texts can stand as a field in a TAB-separated row, makes others fit, and takes
 * rows apart again. field_fault names the first rule a text breaks, while sanitized alters the
 * text until it fits or nothing is left. For reading, blank_invalid_lines empties undecodable
 * lines, split_fields cuts at TABs without trimming, and digits_value relies on a check such as
 * all_digits having been made before it.
 */
#include "veltrana-learning/tsv_text.hpp"

#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::learning::tsv_text {

std::string_view describe(FieldFault fault) {
    switch (fault) {
        case FieldFault::Empty: return "empty";
        case FieldFault::InvalidUtf8: return "not valid UTF-8";
        case FieldFault::LineBreak: return "holds a line break";
        case FieldFault::Tab: return "holds a TAB";
        case FieldFault::LeadingHash: return "starts with #";
        case FieldFault::EdgeWhitespace: return "white space at an end";
    }
    return "unknown";
}

// Only the first fault found is returned: a text that starts with # and holds a TAB is reported as
// Tab. The empty check must stay ahead of front(). A leading # is refused because a row starting
// with it would be read as a comment line.
std::optional<FieldFault> field_fault(std::string_view text) {
    if (text.empty()) return FieldFault::Empty;
    if (!base::text::is_valid_utf8(text)) return FieldFault::InvalidUtf8;
    if (text.find_first_of("\r\n") != std::string_view::npos) return FieldFault::LineBreak;
    if (text.find('\t') != std::string_view::npos) return FieldFault::Tab;
    if (text.front() == '#') return FieldFault::LeadingHash;
    if (base::text::trim(text).size() != text.size()) return FieldFault::EdgeWhitespace;
    return std::nullopt;
}

bool all_storable(std::initializer_list<std::string_view> texts) {
    for (std::string_view t : texts) {
        if (!storable(t)) return false;
    }
    return true;
}

std::optional<std::string> sanitized(std::string_view text) {
    std::string clean = base::text::from_utf8_lossy(text);
    // Replaced before trimming, so that a TAB or line break at an end goes too, while one inside
    // still parts the words.
    for (char& c : clean) {
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
    std::string_view rest = base::text::trim(clean);
    // White space is trimmed again after each #, or "# # a" would stop at the second one; it ends
    // as "a".
    while (!rest.empty() && rest.front() == '#') {
        rest.remove_prefix(1);
        rest = base::text::trim_start(rest);
    }
    if (rest.empty()) return std::nullopt;
    return std::string(rest);
}

// Empties the lines that aren't valid UTF-8 but keeps their line feeds, so the other lines keep
// their numbers. A good, a bad and a good line become good, empty, good, and 1 is returned.
std::uint64_t blank_invalid_lines(std::string& text) {
    if (base::text::is_valid_utf8(text)) return 0;
    std::uint64_t blanked = 0;
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Cutting at line feeds splits no character, as no multi-byte UTF-8 sequence contains that
        // byte.
        const std::size_t end = text.find('\n', pos);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        const std::string_view line(text.data() + pos, stop - pos);
        if (base::text::is_valid_utf8(line)) {
            out += line;
        } else {
            ++blanked;
        }
        if (end != std::string::npos) out += '\n';
        pos = stop + 1;
    }
    text = std::move(out);
    return blanked;
}

// Gives one field more than there are TABs: "a", two TABs and "b" give a, an empty field and b,
// and an empty line gives one empty field. The views point into the line's text, which must
// outlive them.
std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (true) {
        const std::size_t tab = line.find('\t', pos);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(pos));
            return fields;
        }
        fields.push_back(line.substr(pos, tab - pos));
        pos = tab + 1;
    }
}

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Expects digits only and a value that fits in unsigned; neither is checked. "203" runs through 2,
// 20 and 203, and an empty text gives 0.
unsigned digits_value(std::string_view text) {
    unsigned n = 0;
    for (char c : text) n = n * 10 + static_cast<unsigned>(c - '0');
    return n;
}

namespace detail {

std::string_view trim_line(std::string_view line) { return base::text::trim(line); }
std::string_view trim_field(std::string_view field) { return base::text::trim(field); }

}  // namespace detail

}  // namespace veltrana::learning::tsv_text
