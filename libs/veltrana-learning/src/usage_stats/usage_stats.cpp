/*
 * Counts typing activity per local hour and sums it into daily, weekly and overall figures.
 * record() stamps counts with the current hour, and append_row() adds them to hourly_ in memory
 * before appending a line to the hourly file. Counts that could not be appended gather in
 * unwritten_ and set needs_rewrite_; save() later merges file, unwritten_ and memory into one
 * rewritten file. Per-day counts from the older file join only when a summary is computed. load()
 * decides through path_ whether anything reaches the disk: with no path set, counting goes on in
 * memory.
 */
#include "veltrana-learning/usage_stats/usage_stats.hpp"

#include "veltrana-learning/record_file.hpp"
#include "veltrana-learning/tsv_text.hpp"
#include "veltrana-learning/usage_stats/file.hpp"

#include "veltrana-core/shortcut/calendar.hpp"
#include "veltrana-platform/fs_util.hpp"

#include "veltrana-base/log/log.hpp"

#include <cstdio>
#include <limits>

#include <algorithm>
#include <array>

namespace veltrana::learning::usage_stats {

namespace fs = std::filesystem;
using base::log::field;

namespace {

constexpr std::uint64_t surplus_before_rewrite = 2000;

// Unsigned addition wraps, so a sum below either operand means overflow: the maximum plus 1 gives
// 0, which is less than a, and the maximum is returned instead.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t sum = a + b;
    return sum < a ? std::numeric_limits<std::uint64_t>::max() : sum;
}

struct LocalHour {
    LocalDate date;
    std::uint8_t hour = 0;
};

LocalHour local_hour() {
    const auto now = core::shortcut::calendar::local_now();
    return {date::year{now.date.year} / date::month{now.date.month} / date::day{now.date.day}, now.hour};
}

// Adding and merging both walk this table, so a counter left out of it would be neither summed nor
// kept by save().
constexpr std::array<std::uint64_t UsageCounts::*, 10> counters = {
    &UsageCounts::han_chars,   &UsageCounts::chinese_words,   &UsageCounts::english_words, &UsageCounts::commits,
    &UsageCounts::picks,       &UsageCounts::first_picks,     &UsageCounts::deletions,     &UsageCounts::typed_han_chars,
    &UsageCounts::keys,        &UsageCounts::typing_ms,
};

// Each counter the larger of the two.
void keep_larger(UsageCounts& into, const UsageCounts& other) {
    for (auto counter : counters) into.*counter = std::max(into.*counter, other.*counter);
}

}  // namespace

void add_counts(UsageCounts& into, const UsageCounts& from) {
    for (auto counter : counters) into.*counter = saturating_add(into.*counter, from.*counter);
}

LocalDate local_today() { return local_hour().date; }

std::string format_date(LocalDate d) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return buffer;
}

// Takes the zero-padded form format_date() writes for four-digit years: "2024-03-05" parses,
// "2024-3-5" fails on length. The final ok() turns away dates that do not exist, such as
// "2023-02-30".
std::optional<LocalDate> parse_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const std::string_view y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
    using tsv_text::all_digits, tsv_text::digits_value;
    if (!all_digits(y) || !all_digits(m) || !all_digits(d)) return std::nullopt;
    const LocalDate out{date::year{static_cast<int>(digits_value(y))}, date::month{digits_value(m)},
                        date::day{digits_value(d)}};
    if (!out.ok()) return std::nullopt;
    return out;
}

UsageStats UsageStats::load(const fs::path& records_dir) {
    UsageStats out;
    auto legacy = platform::fs_util::read_bounded(records_dir / "usage.tsv", record_file::usage_max_bytes);
    if (!legacy) {
        VLOG_WARN("veltrana_learning::usage_stats", "按天的老输入统计读不了，跳过",
                  field("error", legacy.error().to_string()));
    } else if (*legacy) {
        // These rows feed the summary alone; save() writes hourly rows and leaves this file as it
        // is.
        out.legacy_daily_ = file::parse_daily(**legacy);
    }

    const fs::path hourly_path = records_dir / "usage-hourly.tsv";
    auto hourly = platform::fs_util::read_bounded(hourly_path, record_file::usage_max_bytes);
    if (!hourly) {
        // Memory only: a rewrite from what could not be read would wipe
        // every hour the file holds.
        VLOG_WARN("veltrana_learning::usage_stats", "输入统计读不了，本次只在内存里数",
                  field("path", hourly_path.string()), field("error", hourly.error().to_string()));
        return out;
    }
    // Set only after a successful read, because append_row() and unsaved() take a path as leave to
    // write. A read that succeeds without any text still sets it, and counting starts from no
    // rows.
    out.path_ = hourly_path;
    if (*hourly) {
        auto parsed = file::parse_hourly(**hourly);
        out.hourly_ = std::move(parsed.rows);
        // Counts accepted lines, not distinct hours: several lines for one hour fold into one row,
        // and unsaved() measures that surplus.
        out.lines_on_disk_ = parsed.accepted;
    }
    return out;
}

void UsageStats::record(const UsageCounts& counts) {
    if (counts.is_empty()) return;
    const LocalHour now = local_hour();
    append_row(now.date, now.hour, counts);
}

void UsageStats::append_row(LocalDate date, std::uint8_t hour, const UsageCounts& counts) {
    if (counts.is_empty()) return;
    // Memory is updated before any file work, so the summary includes these counts even when the
    // append fails.
    add_counts(hourly_[{date, hour}], counts);
    if (!path_) return;
    // Once a rewrite is due, later rows skip the file and wait in unwritten_, where save() picks
    // them up. Each count therefore sits either in the file or in unwritten_, and adding the two
    // does not count it twice.
    if (needs_rewrite_) {
        add_counts(unwritten_[{date, hour}], counts);
        return;
    }
    // A rewrite by another engine must not come between this append and
    // the file it lands in.
    const auto lock = record_file::lock_records(path_->parent_path(), "输入统计文件锁拿不到，下次落盘整个重写");
    if (!lock.busy) {
        auto appended = file::append_line(*path_, file::format_line(date, hour, counts));
        if (appended) {
            ++lines_on_disk_;
            return;
        }
        VLOG_WARN("veltrana_learning::usage_stats", "输入统计追加失败，下次落盘整个重写",
                  field("error", appended.error().to_string()));
    }
    add_counts(unwritten_[{date, hour}], counts);
    needs_rewrite_ = true;
}

bool UsageStats::unsaved() const {
    // Appending leaves many lines per hour, and this bounds the excess. With 24 hours in memory, a
    // rewrite falls due at 2024 lines even if every append succeeded.
    return path_ && (needs_rewrite_ || lines_on_disk_ >= hourly_.size() + surplus_before_rewrite);
}

void UsageStats::save() {
    if (!unsaved()) return;
    const auto lock = record_file::lock_records(path_->parent_path(), "输入统计文件锁拿不到，下次再重写");
    if (lock.busy) return;
    auto text = platform::fs_util::read_bounded(*path_, record_file::usage_max_bytes);
    if (!text) {
        // What cannot be read is not written over.
        VLOG_WARN("veltrana_learning::usage_stats", "输入统计保存失败",
                  field("error", LearningFileError(text.error()).to_string()));
        return;
    }
    // The file holds every line either engine appended; this engine's own
    // memory knows what it could not append, and what it counted even when
    // the file lost lines meanwhile. Counts only grow, so the larger of the
    // two holds both.
    std::map<HourKey, UsageCounts> rows;
    if (*text) rows = file::parse_hourly(**text).rows;
    // This must come before the comparison with hourly_, which already includes the unwritten
    // counts. Say the file holds 5 for an hour, 3 are unwritten and memory says 6: 5 + 3 = 8, and
    // the larger of 8 and 6 is 8. In the other order it would be 6 + 3 = 9, counting some twice.
    for (const auto& [key, counts] : unwritten_) add_counts(rows[key], counts);
    for (const auto& [key, counts] : hourly_) keep_larger(rows[key], counts);
    auto written = file::write_all(*path_, rows);
    if (!written) {
        VLOG_WARN("veltrana_learning::usage_stats", "输入统计保存失败", field("error", written.error().to_string()));
        return;
    }
    // State changes only after the write succeeded; each earlier return leaves unwritten_ and
    // needs_rewrite_ as they were, so the next save() tries again. Memory now also takes in what
    // the file held from elsewhere.
    hourly_ = std::move(rows);
    unwritten_.clear();
    lines_on_disk_ = hourly_.size();
    needs_rewrite_ = false;
}

std::map<LocalDate, UsageCounts> daily_totals(const std::map<LocalDate, UsageCounts>& legacy_daily,
                                              const std::map<HourKey, UsageCounts>& hourly) {
    std::map<LocalDate, UsageCounts> out = legacy_daily;
    // A day present in both sources gets the sum: 100 from the old daily row and 30 from its hours
    // make 130.
    for (const auto& [key, counts] : hourly) add_counts(out[key.first], counts);
    return out;
}

UsageSummary UsageStats::summary() const { return compute_summary(local_today()); }

UsageSummary UsageStats::compute_summary(LocalDate today) const {
    UsageSummary out;
    const auto days = daily_totals(legacy_daily_, hourly_);
    if (!days.empty()) out.first_day = format_date(days.begin()->first);
    const date::sys_days today_days{today};
    const date::sys_days earliest{date::year::min() / date::January / 1};
    // The week is today and the six days before it: for 2024-03-10 it starts on 2024-03-04. The
    // distance is tested first so that the subtraction cannot go below the earliest date the
    // calendar type holds.
    const LocalDate week_start{today_days - earliest >= date::days{6} ? today_days - date::days{6} : earliest};
    for (const auto& [day, counts] : days) {
        add_counts(out.all, counts);
        // Days after today, which a clock set back can leave behind, stay out of the week but
        // still count in the overall total.
        if (!(day < week_start) && !(today < day)) add_counts(out.week, counts);
        if (day == today) out.today = counts;
    }
    out.days = static_cast<std::uint32_t>(days.size());
    return out;
}

}  // namespace veltrana::learning::usage_stats
