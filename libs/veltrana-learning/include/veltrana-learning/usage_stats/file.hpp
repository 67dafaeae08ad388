#pragma once
// The two usage files. "usage-hourly.tsv": a header line, then lines of
// date, hour and the ten counters separated by TAB; one hour may appear on
// many lines (each appended report is one) and a reader adds them up.
// "usage.tsv": the older per-day file of date and four counters, read only.

#include "veltrana-learning/usage_stats/usage_stats.hpp"

#include "veltrana-learning/frequency_learner/learning_file_error.hpp"

#include "veltrana-base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace veltrana::learning::usage_stats::file {

// "# 日期", then the eleven column heads each after one TAB, then LF.
std::string_view header_line();

// date TAB hour TAB the ten counters separated by TAB, then LF.
std::string format_line(LocalDate date, std::uint8_t hour, const UsageCounts& counts);

struct HourlyRows {
    std::map<HourKey, UsageCounts> rows;
    // Lines that were read as data.
    std::uint64_t accepted = 0;
};

// Bad lines are skipped with a warning carrying their line number.
HourlyRows parse_hourly(std::string_view text);
// Bad lines are skipped silently; only the first four counters are filled.
std::map<LocalDate, UsageCounts> parse_daily(std::string_view text);

// Appends one formatted line: the header first into an empty file, an LF
// first after a last line that lacks one.
base::Result<void, LearningFileError> append_line(const std::filesystem::path& path, std::string_view line);

// The whole file (header and one line per hour, totals), replaced
// atomically.
base::Result<void, LearningFileError> write_all(const std::filesystem::path& path,
                                               const std::map<HourKey, UsageCounts>& rows);

}  // namespace veltrana::learning::usage_stats::file
