#pragma once
// The evaluation set: one sentence a line, the pinyin without separators
// (letters a-z only), a TAB, and the expected text. Blank lines and lines
// starting with '#' are skipped; anything else that is not such a pair stops
// the reading with the line's number.

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::tools::eval {

struct EvalLine {
    std::size_t number = 0;  // in the file, from 1
    std::string pinyin;
    std::string expected;
};

// Bounds on what one line may hold; longer pinyin is no sentence a person
// types in one go, and the engines' search grows with it.
inline constexpr std::size_t max_pinyin_letters = 256;
inline constexpr std::size_t max_expected_bytes = 1024;

// "line N: ..." on the first bad line; "no sentences" for a set without any.
base::Result<std::vector<EvalLine>, std::string> parse_eval_set(std::string_view text);
// The same for a file; a file that cannot be read names its path.
base::Result<std::vector<EvalLine>, std::string> read_eval_set(const std::filesystem::path& path);

}  // namespace veltrana::tools::eval
