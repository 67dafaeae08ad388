/*
 * Decides which texts may serve as scheme ids and which names stay within one folder. Ids are
 * limited to lowercase ASCII letters, digits, '_' and '-', minus the reserved words and names that
 * already mean a shuangpin scheme.
 */
#include "veltrana-platform/scheme/id.hpp"

#include <algorithm>

#include "veltrana-platform/config/model.hpp"

namespace veltrana::platform::scheme {

bool is_valid_id(std::string_view text) {
    if (text.empty()) return false;
    if (text == "wubi86") return true;
    bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    if (!plain || text == "wubi") return false;
    // The input-scheme setting reads these before it ever looks for a folder.
    for (std::string_view taken : {"pinyin", "zhuyin", "off", "none"}) {
        if (text == taken) return false;
    }
    return !config::shuangpin_names::from_name(text).ok();
}

bool is_plain_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The explicit length 4 keeps the NUL in the searched set.
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

}  // namespace veltrana::platform::scheme
