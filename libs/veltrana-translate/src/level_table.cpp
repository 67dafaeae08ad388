/*
 * Finds a word's level index by its lower-cased form, then, only on a miss, by the form left when
 * a Japanese ending is cut off.
 */
#include "veltrana-translate/level_table.hpp"

#include "veltrana-base/text/case.hpp"

namespace veltrana::translate {

std::optional<std::size_t> LevelTable::level_of(std::string_view word) const {
    if (words.empty()) return std::nullopt;
    const std::string w = base::text::to_lower(word);
    auto find = [&](std::string_view key) -> std::optional<std::size_t> {
        auto it = words.find(std::string(key));
        if (it == words.end()) return std::nullopt;
        return it->second;
    };
    if (auto hit = find(w)) return hit;
    const std::string_view view(w);
    // Sizes count UTF-8 bytes, three to each kana: 勉強する (12 bytes) is retried as 勉強 (6), and below
    // 静かな (9) as 静か (6).
    if (view.size() >= 6 && view.ends_with("する")) {
        if (auto hit = find(view.substr(0, view.size() - 6))) return hit;
    }
    if (view.size() >= 3) {
        if (view.ends_with("な")) {
            if (auto hit = find(view.substr(0, view.size() - 3))) return hit;
        }
        if (view.ends_with("だ")) {
            if (auto hit = find(view.substr(0, view.size() - 3))) return hit;
        }
    }
    return std::nullopt;
}

}  // namespace veltrana::translate
