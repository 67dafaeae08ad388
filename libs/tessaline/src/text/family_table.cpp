/*
 * Turns font family lists into small indices, so equal lists share one entry, and merges several
 * lists into one without repeats.
 */
#include "tessaline/text/family_table.hpp"

#include "veltrana-base/text/case.hpp"

#include <algorithm>

namespace tessaline {

// Lists match only with the same names in the same order; a match returns the existing position
// and adds nothing.
std::uint16_t FamilyTable::intern(const std::vector<std::string>& list) {
    auto it = std::find(entries_.begin(), entries_.end(), list);
    std::size_t index = static_cast<std::size_t>(it - entries_.begin());
    if (it == entries_.end()) entries_.push_back(list);
    return index > 0xFFFF ? 0 : static_cast<std::uint16_t>(index);
}

namespace fonts {

std::vector<std::string> flatten_family_lists(const std::vector<std::vector<std::string>>& lists) {
    std::vector<std::string> out;
    for (const auto& list : lists) {
        for (const auto& name : list) {
            // "system" is a placeholder, not a real family name.
            if (veltrana::base::text::eq_ignore_ascii_case(name, "system")) continue;
            if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
        }
    }
    return out;
}

}  // namespace fonts
}  // namespace tessaline
