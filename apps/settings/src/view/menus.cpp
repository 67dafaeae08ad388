#include "view/menus.hpp"

#include <algorithm>

#include "veltrana-platform/scheme/labels.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::menus {

std::string_view scheme_id(platform::config::SchemeChoice scheme) {
    switch (static_cast<std::uint8_t>(scheme)) {
        case 0: return "xiaohe";
        case 1: return "ziranma";
        case 2: return "microsoft";
        case 3: return "sogou";
        case 4: return "abc";
        case 5: return "xiaolang";
        case 6: return "shoudao";
        case 7: return "jiajia";
        case 8: return "ziguang";
        case 9: return "pinyin";
        case 11: return "custom";
        case 12: return "zhuyin";
        case 13: return "none";
        default: return {};
    }
}

std::vector<std::pair<std::string, std::string_view>> scheme_entries(
    std::span<const platform::config::SchemeChoice> schemes) {
    std::vector<std::pair<std::string, std::string_view>> out;
    out.reserve(schemes.size());
    for (platform::config::SchemeChoice s : schemes) {
        const std::string_view id = scheme_id(s);
        if (id.empty()) continue;
        out.emplace_back(platform::scheme::label_entry(s), id);
    }
    return out;
}

std::vector<std::string> third_input_labels(std::span<const std::uint8_t> values) {
    std::vector<std::string> out;
    out.reserve(values.size());
    for (std::uint8_t v : values) out.emplace_back(text(v == 1 ? "third_input.vietnamese" : "third_input.off"));
    return out;
}

std::vector<std::string> phrase_length_labels() {
    std::vector<std::string> out;
    out.reserve(9);
    for (int n = 2; n <= 10; ++n) out.push_back(text_with("input.phrase_chars", {{"n", n}}));
    return out;
}

std::size_t phrase_length_index(std::int64_t max_chars) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(max_chars, 2, 10) - 2);
}

}  // namespace veltrana::settings::view::menus

namespace veltrana::settings::view {

std::vector<std::string> licence_display(std::string_view licence) {
    std::vector<std::string> parts;
    constexpr std::string_view separator = " AND ";
    while (true) {
        const std::size_t at = licence.find(separator);
        const std::string_view part = licence.substr(0, at);
        if (part.starts_with("CC-")) {
            const std::string_view rest = part.substr(3);
            const std::size_t dash = rest.rfind('-');
            if (dash == std::string_view::npos) {
                parts.push_back("CC " + std::string(rest));
            } else {
                parts.push_back("CC " + std::string(rest.substr(0, dash)) + " " + std::string(rest.substr(dash + 1)));
            }
        } else {
            parts.emplace_back(part);
        }
        if (at == std::string_view::npos) break;
        licence.remove_prefix(at + separator.size());
    }
    return parts;
}

std::string licence_text(std::string_view licence) {
    std::string out;
    for (const std::string& part : licence_display(licence)) {
        if (!out.empty()) out += " / ";
        out += part;
    }
    return out;
}

}  // namespace veltrana::settings::view
