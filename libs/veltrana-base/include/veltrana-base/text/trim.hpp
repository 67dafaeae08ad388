#pragma once
// Trimming by the Unicode White_Space property, as Rust's str::trim: U+3000
// (the ideographic space of Chinese text) and U+00A0 go, U+200B (zero width
// space) and U+FEFF stay because they are not White_Space. Invalid bytes are
// never white space, so they stop the trim and are kept.

#include <string_view>

namespace veltrana::base::text {

std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

}  // namespace veltrana::base::text
