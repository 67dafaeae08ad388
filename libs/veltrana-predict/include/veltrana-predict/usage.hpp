#pragma once
// The cloud usage files beside each other in the records folder:
// "api-usage.json" (running totals), "api-usage-hourly.tsv" (one row per
// ended attempt, compacted per hour when large) and "api-usage.lock", whose
// exclusive lock serialises every update by any thread of any program.

#include "veltrana-base/result.hpp"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::predict {

struct ApiUsageStats {
    std::uint64_t requests = 0;
    std::uint64_t responses = 0;
    std::uint64_t failures = 0;
    std::uint64_t unreported_usage = 0;
    std::uint64_t input_tokens = 0;
    std::uint64_t output_tokens = 0;
    std::uint64_t total_tokens = 0;
    std::uint64_t cached_input_tokens = 0;
    std::uint64_t since_unix_secs = 0;

    friend bool operator==(const ApiUsageStats&, const ApiUsageStats&) = default;

    // Keys in any order, absent ones 0, unknown ones skipped; a key twice or
    // a value that is no non-negative 64-bit integer fails.
    static base::Result<ApiUsageStats, std::string> from_json(std::string_view text);
    // A missing file is all zeros.
    static base::Result<ApiUsageStats, std::string> read_file(const std::filesystem::path& path);
    // Pretty, two-space indent, keys in declared order, no final line end.
    std::string to_pretty_json() const;
};

namespace usage {

struct HourlyRow {
    std::string date;  // yyyy-mm-dd
    std::uint32_t hour = 0;
    std::uint64_t requests = 0;
    std::uint64_t failures = 0;
    std::uint64_t input = 0;
    std::uint64_t output = 0;
    std::uint64_t total = 0;

    friend bool operator==(const HourlyRow&, const HourlyRow&) = default;
};

inline constexpr std::string_view hourly_header = "# 日期\t时\t请求\t失败\t输入\t输出\t合计";
inline constexpr std::uintmax_t hourly_compact_bytes = 262144;
// How long an update waits for another holder of the lock before it gives
// up on this one count.
inline constexpr std::chrono::milliseconds lock_wait{2000};

std::filesystem::path lock_path(const std::filesystem::path& usage_file);
std::filesystem::path hourly_path(const std::filesystem::path& usage_file);

// Rows summed per (date, hour), ordered by date then hour; unreadable rows
// are skipped.
std::vector<HourlyRow> parse_hourly(std::string_view text);

namespace stats {

// Both never fail their caller: a failure is logged and the count dropped.
// A usage file that does not read is moved aside (".damaged" added to its
// name) with a warning, and counting starts again from zero.
void record_request(const std::filesystem::path& usage_file);
void record_usage(const std::filesystem::path& usage_file, const nlohmann::json* reply);

// Appends one row for this local hour, compacting the file past its size.
base::Result<void, std::string> append_hourly(const std::filesystem::path& hourly_file, std::uint64_t failures,
                                              std::uint64_t input, std::uint64_t output, std::uint64_t total);

}  // namespace stats

}  // namespace usage

}  // namespace veltrana::predict
