#include "mode/texts.hpp"

#include <vector>

namespace veltrana::tsf::texts {

std::string_view text(std::string_view key) { return tessaline::i18n::lookup_catalog_text(platform_catalog(), key); }

std::string switch_key_text(const platform::config::SwitchKeys& keys) {
    std::vector<std::string_view> parts;
    if (keys.shift) parts.push_back(text("switch_key.shift"));
    if (keys.control) parts.push_back(text("switch_key.control"));
    if (keys.ctrl_alt_space) parts.push_back("Ctrl + Alt + Space");
    if (parts.empty()) return std::string(text("switch_key.none"));
    const std::string_view separator = text("switch_key.separator");
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace veltrana::tsf::texts
