/*
 * Walks the text once without copying it: read hands the visitor views into the caller's text, and
 * only split makes strings of its own.
 */
#include "clipboard_app/system/key_file.hpp"

namespace veltrana::clipboard_app::system::key_file {

// The carriage return goes too, so lines ending in CR LF read like the others.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

void read(std::string_view text,
          const std::function<bool(std::string_view group, std::string_view key, std::string_view value)>& visit) {
    std::string_view group;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(text.substr(pos, end - pos));
        // After a last line without a newline this puts pos past the end, which stops the loop.
        pos = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        // The first equals sign parts key and value: "A=b=c" gives "A" and "b=c".
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (!visit(group, trim(line.substr(0, eq)), trim(line.substr(eq + 1)))) return;
    }
}

std::vector<std::string> split(std::string_view list, char separator, std::size_t max) {
    std::vector<std::string> out;
    while (!list.empty() && out.size() < max) {
        const std::size_t at = list.find(separator);
        const std::string_view item = trim(list.substr(0, at));
        if (!item.empty()) out.emplace_back(item);
        // Has to come before the step past the separator: npos + 1 wraps to 0, and the last item
        // would be added again until max is reached.
        if (at == std::string_view::npos) break;
        list.remove_prefix(at + 1);
    }
    return out;
}

}  // namespace veltrana::clipboard_app::system::key_file
