#pragma once
// The line walk of every text table and data file of the system.

#include <cstddef>
#include <string_view>
#include <type_traits>

namespace veltrana::base::text {

// Calls f(number, line) for every line of `text`: lines end at LF, a CR right
// before the LF is dropped, a last line without LF counts, and nothing after
// the last LF is no line. Numbers count every line from 1, blank ones
// included. When f returns a bool, false stops the walk.
template <class F>
void for_each_line(std::string_view text, F&& f) {
    std::size_t number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        ++number;
        if constexpr (std::is_same_v<std::invoke_result_t<F&, std::size_t, std::string_view>, bool>) {
            if (!f(number, line)) return;
        } else {
            f(number, line);
        }
    }
}

}  // namespace veltrana::base::text
