#pragma once
// Reading the installation tables of the shape features (decomposition,
// strokes, component aliases, wubi roots): line walking and the log lines for
// rows that cannot be used. The files themselves are read by the shared
// table reader.

#include "data/table_file.hpp"

#include "veltrana-base/text/lines.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::chaizi::detail {

// Splits at every `sep`: "a  b" gives a, "", b, and "" gives one empty piece.
inline std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (true) {
        std::size_t end = s.find(sep, pos);
        out.push_back(s.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        if (end == std::string_view::npos) return out;
        pos = end + 1;
    }
}

using base::text::for_each_line;

using data::read_installed_table;
using data::read_table_file;

// Collects the rows a reader skipped: the first few are logged one by one with
// their line numbers, the rest only counted in one summary line at the end, so
// that a wholly wrong file does not flood the log.
class SkippedRows {
public:
    SkippedRows(std::string_view target, std::string_view table) : target_(target), table_(table) {}
    SkippedRows(const SkippedRows&) = delete;
    SkippedRows& operator=(const SkippedRows&) = delete;
    ~SkippedRows();

    void skip(std::size_t line, std::string_view reason);
    std::size_t count() const { return count_; }

private:
    static constexpr std::size_t logged_one_by_one = 5;

    std::string_view target_;
    std::string_view table_;
    std::size_t count_ = 0;
};

}  // namespace veltrana::core::chaizi::detail
