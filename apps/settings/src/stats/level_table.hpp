#pragma once
// The text form of a vocabulary level table ("levels-en.tsv" and so on):
// an optional header "# levels" TAB name TAB name …, comments starting with
// "#", and word TAB level lines.

#include <cstddef>
#include <string>
#include <string_view>

#include "veltrana-base/result.hpp"
#include "veltrana-translate/level_table.hpp"

namespace veltrana::settings::stats::level_table {

struct ParseError {
    // 1-based, every line counted.
    std::size_t line = 0;
    std::string message;
};

// A level name the header does not list becomes a new level; a word listed
// twice takes the later level and counts once, for the first.
base::Result<translate::LevelTable, ParseError> parse(std::string_view text);

}  // namespace veltrana::settings::stats::level_table
