#pragma once
// What the user types, counted per local hour: every report is added to the
// hour's row in memory and appended to "usage-hourly.tsv" as one line at
// once, so that a crash loses at most the report being written. The file is
// rewritten whole only when the appended lines have piled up or an append
// failed. The older per-day "usage.tsv" is read into the totals and never
// written.
//
// Owned by the engine on its worker thread after start-up; nothing is locked.

#include "veltrana-core/usage/counts.hpp"

#include <date/date.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace veltrana::learning::usage_stats {

using UsageCounts = core::usage::Counters;
// A calendar date of the system time zone.
using LocalDate = date::year_month_day;
// (date, hour 0 to 23).
using HourKey = std::pair<LocalDate, std::uint8_t>;

struct UsageSummary {
    // The earliest date with any row, as YYYY-MM-DD.
    std::optional<std::string> first_day;
    UsageCounts today;
    // Today and the six days before it.
    UsageCounts week;
    UsageCounts all;
    // Dates that have a row.
    std::uint32_t days = 0;

    friend bool operator==(const UsageSummary&, const UsageSummary&) = default;
};

// Adds every counter of `from` to `into`, held at the largest value.
void add_counts(UsageCounts& into, const UsageCounts& from);

// The current date of the foundation clock in the system time zone.
LocalDate local_today();

// YYYY-MM-DD.
std::string format_date(LocalDate date);
// Exactly four digits, "-", two digits, "-", two digits, naming a real
// date; none otherwise.
std::optional<LocalDate> parse_date(std::string_view text);

class UsageStats {
public:
    // Counts in memory only and never touches a file.
    UsageStats() = default;

    // Reads "usage.tsv" and "usage-hourly.tsv" of the records folder. Never
    // fails: a file that cannot be read is logged; an unreadable hourly file
    // makes the statistics memory-only for the run, so that the file is
    // never overwritten with less than it holds.
    static UsageStats load(const std::filesystem::path& records_dir);

    // Adds one report to the current local hour and appends it to the file.
    // A report of zeros does nothing.
    void record(const UsageCounts& counts);
    // The body of record for a given hour.
    void append_row(LocalDate date, std::uint8_t hour, const UsageCounts& counts);

    // Rewrites the file when due (after a failed append, or once the file
    // holds 2000 lines beyond one per hour); a failure is logged and tried
    // again at the next save. Another engine of the user may append to the
    // same file: the rewrite, under the lock of the user's records, starts
    // from what the file holds now (every line either engine appended) and
    // adds what this one could not append, never from this engine's memory
    // alone.
    void save();
    // Whether save() would rewrite the file now.
    bool unsaved() const;

    UsageSummary summary() const;
    UsageSummary compute_summary(LocalDate today) const;

    const std::optional<std::filesystem::path>& path() const { return path_; }
    const std::map<HourKey, UsageCounts>& hourly() const { return hourly_; }
    const std::map<LocalDate, UsageCounts>& legacy_daily() const { return legacy_daily_; }
    std::uint64_t lines_on_disk() const { return lines_on_disk_; }
    bool needs_rewrite() const { return needs_rewrite_; }

private:
    std::optional<std::filesystem::path> path_;
    std::map<HourKey, UsageCounts> hourly_;
    std::map<LocalDate, UsageCounts> legacy_daily_;
    std::uint64_t lines_on_disk_ = 0;
    bool needs_rewrite_ = false;
    // Counts that are in hourly_ but not in the file: their append failed,
    // or came while a rewrite was due.
    std::map<HourKey, UsageCounts> unwritten_;
};

// The legacy days with every hourly row added to its date.
std::map<LocalDate, UsageCounts> daily_totals(const std::map<LocalDate, UsageCounts>& legacy_daily,
                                              const std::map<HourKey, UsageCounts>& hourly);

}  // namespace veltrana::learning::usage_stats
