/*
 * Small helpers that build new strings by dropping or picking characters of UTF-8 text.
 */
#include "veltrana-core/composition/text.hpp"

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::core::text {

namespace {

// One body for owned strings and views. Empty texts add nothing, so the result can have fewer
// characters than there are texts.
template <class Texts>
std::string first_chars_of(const Texts& texts) {
    std::string out;
    for (std::string_view t : texts) {
        if (t.empty()) continue;
        out += t.substr(0, base::text::decode_utf8(t, 0).length);
    }
    return out;
}

}  // namespace

std::string strip_apostrophes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\'') out += c;
    }
    return out;
}

// Returns what follows the first `n` characters, not those characters: "abc" with 1 gives "bc".
// With `n` at or beyond the character count the result is empty.
std::string chars_to_string(std::string_view text, std::size_t n) {
    std::size_t seen = 0;
    for (auto it = base::text::scalars(text).begin(); it != base::text::scalars(text).end(); ++it) {
        if (seen == n) return std::string(text.substr(it.offset()));
        ++seen;
    }
    return {};
}

std::string first_chars(std::span<const std::string> texts) { return first_chars_of(texts); }
std::string first_chars(std::span<const std::string_view> texts) { return first_chars_of(texts); }

std::string ascii_letters(std::string_view text) {
    std::string out;
    for (char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) out += c;
    }
    return out;
}

}  // namespace veltrana::core::text
