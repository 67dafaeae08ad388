#pragma once
// The line walk of the models' text files.

#include "veltrana-base/text/lines.hpp"
#include "veltrana-base/text/trim.hpp"

#include <cstddef>
#include <string_view>

namespace veltrana::lm::detail {

// Calls f(number, line) for every line that is neither blank nor a comment
// once trimmed: lines end at LF, a CR before the LF is dropped, and lines are
// numbered from 1 with blank and comment lines counted. `line` is the line
// as written, not trimmed: fields keep their spaces and a trailing TAB still
// separates an empty field. f returns false to stop the walk.
template <class F>
void for_each_data_line(std::string_view text, F&& f) {
    base::text::for_each_line(text, [&](std::size_t number, std::string_view line) {
        std::string_view trimmed = base::text::trim(line);
        if (trimmed.empty() || trimmed.starts_with('#')) return true;
        return static_cast<bool>(f(number, line));
    });
}

}  // namespace veltrana::lm::detail
