#pragma once
// Small text functions the query code shares over typed keys and candidates.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace veltrana::core::text {

// Without its apostrophes (U+0027).
std::string strip_apostrophes(std::string_view text);
// What follows the first n characters; empty when n reaches the end.
std::string chars_to_string(std::string_view text, std::size_t n);
// The first character of every non-empty text, in order.
std::string first_chars(std::span<const std::string> texts);
std::string first_chars(std::span<const std::string_view> texts);
// Only the ASCII letters A..Z and a..z, in order.
std::string ascii_letters(std::string_view text);

}  // namespace veltrana::core::text
