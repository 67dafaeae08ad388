#pragma once
// The desktop's key files (desktop entries, icon theme indexes, GTK's
// settings.ini) line by line: "[group]" headers and key=value lines, blank
// lines and "#" comments skipped, blanks around keys and values trimmed.
// Values come as written; escapes are the caller's.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::clipboard_app::system::key_file {

std::string_view trim(std::string_view s);

// `visit` sees every key=value line with its group (empty before the first
// header) and returns false to stop.
void read(std::string_view text,
          const std::function<bool(std::string_view group, std::string_view key, std::string_view value)>& visit);

// The items of a list separated by `separator`, trimmed, empty ones left
// out, at most `max` of them.
std::vector<std::string> split(std::string_view list, char separator, std::size_t max = 1024);

}  // namespace veltrana::clipboard_app::system::key_file
