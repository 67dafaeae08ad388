#pragma once
// The theme's font family lists. A TextStyle names its family by the index
// of a list in the table; the text system resolves each list to the first
// family installed.

#include <cstdint>
#include <string>
#include <vector>

namespace tessaline {

class FamilyTable {
public:
    explicit FamilyTable(std::vector<std::string> first) { entries_.push_back(std::move(first)); }

    // The index of the first entry equal to `list` (names byte for byte, in
    // order), appending a copy when there is none; an index past 65,535 is
    // given as 0. The table only grows.
    std::uint16_t intern(const std::vector<std::string>& list);

    const std::vector<std::vector<std::string>>& entries() const { return entries_; }

private:
    std::vector<std::vector<std::string>> entries_;
};

namespace fonts {

// Every name of the lists in order, without "system" (any ASCII case) and
// without repeats.
std::vector<std::string> flatten_family_lists(const std::vector<std::vector<std::string>>& lists);

}  // namespace fonts
}  // namespace tessaline
