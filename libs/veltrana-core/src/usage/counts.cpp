#include "veltrana-core/usage/counts.hpp"

#include "veltrana-core/text/script.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>

namespace veltrana::core::usage {

namespace {

constexpr bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

}  // namespace

bool Counters::is_empty() const {
    const auto all = values();
    return std::all_of(all.begin(), all.end(), [](std::uint64_t v) { return v == 0; });
}

Counters count_committed_text(std::string_view text) {
    Counters out;
    out.commits = 1;
    // A word is a run of letters, apostrophes and hyphens with at least one
    // letter, so "don't" and "e-mail" are one word and a lone "-" none.
    bool run_has_letter = false;
    for (char32_t c : ::veltrana::base::text::scalars(text)) {
        if (text::is_cjk_ideograph(c)) ++out.han_chars;
        if (is_ascii_letter(c)) {
            run_has_letter = true;
        } else if (c != U'\'' && c != U'-') {
            if (run_has_letter) ++out.english_words;
            run_has_letter = false;
        }
    }
    if (run_has_letter) ++out.english_words;
    return out;
}

}  // namespace veltrana::core::usage
