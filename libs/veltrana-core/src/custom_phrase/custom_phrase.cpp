#include "veltrana-core/custom_phrase/custom_phrase.hpp"

#include "veltrana-base/numbers/parse.hpp"

#include <array>
#include <cstdint>

namespace veltrana::core::custom_phrase {

namespace vnum = ::veltrana::base::numbers;
using shortcut::calendar::LocalDateTime;

namespace {

// ISO weekday 1 (Monday) to 7 (Sunday), one character each.
constexpr std::array<std::string_view, 7> weekday_names = {"一", "二", "三", "四", "五", "六", "日"};

std::string two_digits(unsigned value) {
    std::string out = std::to_string(value);
    if (out.size() < 2) out.insert(0, 2 - out.size(), '0');
    return out;
}

// The values of the plain names; none for an unknown one.
std::optional<std::string> base_value(std::string_view name, const LocalDateTime& now) {
    if (name == "year") return std::to_string(static_cast<int>(now.date.year));
    if (name == "month") return std::to_string(static_cast<unsigned>(now.date.month));
    if (name == "day") return std::to_string(static_cast<unsigned>(now.date.day));
    if (name == "hour") return std::to_string(static_cast<unsigned>(now.hour));
    if (name == "minute") return two_digits(now.minute);
    if (name == "second") return two_digits(now.second);
    if (name == "weekday") {
        const std::uint8_t day = shortcut::calendar::weekday_of(now.date);
        if (day < 1 || day > weekday_names.size()) return std::nullopt;
        return std::string(weekday_names[day - 1]);
    }
    return std::nullopt;
}

// The N of a width "0N" or "0+N"; none for anything else or N outside
// 1 to 9. Digits only: parse_int refuses a second sign, and an N too large
// for 32 bits is just as far out of range.
std::optional<std::size_t> width_of(std::string_view spec) {
    if (!spec.starts_with('0')) return std::nullopt;
    spec.remove_prefix(1);
    if (spec.starts_with('+')) spec.remove_prefix(1);
    auto n = vnum::parse_int<std::uint32_t>(spec);
    if (!n || *n < min_width || *n > max_width) return std::nullopt;
    return *n;
}

}  // namespace

std::optional<std::string> placeholder_value(std::string_view name, const LocalDateTime& now) {
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) return base_value(name, now);
    const std::string_view base = name.substr(0, colon);
    if (base == "weekday") return std::nullopt;
    const std::optional<std::size_t> width = width_of(name.substr(colon + 1));
    if (!width) return std::nullopt;
    std::optional<std::string> value = base_value(base, now);
    if (value && value->size() < *width) value->insert(0, *width - value->size(), '0');
    return value;
}

std::string expand(std::string_view text, const LocalDateTime& now) {
    // Most phrases are plain text: no scan, no rebuilding.
    if (text.find_first_of("{}") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t brace = text.find_first_of("{}", pos);
        if (brace == std::string_view::npos) break;
        out.append(text, pos, brace - pos);
        const std::string_view rest = text.substr(brace);
        if (rest.starts_with("{{") || rest.starts_with("}}")) {
            out += rest.front();
            pos = brace + 2;
            continue;
        }
        const std::size_t close = rest.front() == '{' ? rest.find('}') : std::string_view::npos;
        if (close == std::string_view::npos) {
            // A lone brace stays as it is.
            out += rest.front();
            pos = brace + 1;
            continue;
        }
        // A placeholder: replaced when understood, else kept whole.
        if (auto value = placeholder_value(rest.substr(1, close - 1), now)) {
            out += *value;
        } else {
            out.append(rest.substr(0, close + 1));
        }
        pos = brace + close + 1;
    }
    out.append(text, pos);
    return out;
}

std::string Templates::expand(std::string_view text, const LocalDateTime& now) const {
    return custom_phrase::expand(text, now);
}

const engine::query::PhraseTemplates& templates() {
    static const Templates installed;
    return installed;
}

}  // namespace veltrana::core::custom_phrase
