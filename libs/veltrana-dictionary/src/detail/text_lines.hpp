#pragma once
// Line and word splitting shared by the text tables of the dictionary kinds.

#include "veltrana-base/text/lines.hpp"
#include "veltrana-base/text/properties.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <cstddef>
#include <string_view>

namespace veltrana::dictionary::detail {

using base::text::for_each_line;

// Calls f(word) for every run of non-white-space characters (Unicode
// White_Space), as Rust's split_whitespace. Invalid bytes belong to words.
template <class F>
void for_each_word(std::string_view text, F&& f) {
    std::size_t start = 0;
    bool in_word = false;
    auto range = base::text::scalars(text);
    for (auto it = range.begin(); it != range.end(); ++it) {
        bool space = it.valid() && base::text::is_white_space(*it);
        if (space && in_word) {
            f(text.substr(start, it.offset() - start));
            in_word = false;
        } else if (!space && !in_word) {
            start = it.offset();
            in_word = true;
        }
    }
    if (in_word) f(text.substr(start));
}

inline bool contains_white_space(std::string_view text) {
    auto range = base::text::scalars(text);
    for (auto it = range.begin(); it != range.end(); ++it) {
        if (it.valid() && base::text::is_white_space(*it)) return true;
    }
    return false;
}

}  // namespace veltrana::dictionary::detail
