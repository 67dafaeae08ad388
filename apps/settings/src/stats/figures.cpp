/*
 * Gathers one snapshot of usage figures from files on disk, for a given day and hour. load_figures
 * fixes the day and hour first, then runs three loaders that each fill their own part of the same
 * UsageFigures, so a source that cannot be read leaves the other parts intact. Both the input and
 * the cloud loader sort hourly rows into a yesterday and a today array, which past_day joins into
 * a window of 24 hours.
 */
#include "stats/figures.hpp"

#include <limits>
#include <memory>
#include <vector>

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-learning/usage_stats/usage_stats.hpp"
#include "veltrana-platform/config/model.hpp"
#include "veltrana-platform/fs_util.hpp"
#include "veltrana-translate/level_table_text.hpp"
#include "vocabulary/timeline.hpp"

#define LOG_TARGET "veltrana_settings::stats"

namespace veltrana::settings::stats {

namespace fs = std::filesystem;
namespace log = base::log;
namespace usage_stats = learning::usage_stats;
namespace vocabulary_book = learning::vocabulary_book;

namespace {

// The hourly cloud file is compacted past a quarter megabyte; a file many
// times that size is damaged or not ours.
constexpr std::size_t max_api_hourly_bytes = std::size_t{16} << 20;

// Compares before adding, because an unsigned sum would wrap round. With a one below the maximum
// and b = 3, a is greater than maximum - 3, so the maximum is returned.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

using translate::level_table::TableLevels;

// Without a records folder the bare name is used, which is a path relative to the working
// directory.
fs::path in_records(const vocabulary::Folders& folders, std::string_view name) {
    return folders.records ? *folders.records / name : fs::path(name);
}

// A missing, unreadable or malformed table leaves the levels out, silently:
// the counts are still worth showing.
std::shared_ptr<const TableLevels> level_table(const vocabulary::Folders& folders, core::Language language) {
    if (!folders.resources) return nullptr;
    return translate::level_table::read_table_levels(*folders.resources / "assets" / "levels" /
                                                     translate::level_table::file_name(language));
}

// The day map merges the older daily records with the hourly ones, while the 24-hour window is
// built from hourly rows alone. A day known only from the daily records therefore appears in
// input_days but not in input_hours.
void load_input(UsageFigures& out, const vocabulary::Folders& folders, Day yesterday) {
    const auto stats = usage_stats::UsageStats::load(folders.records.value_or(fs::path{}));
    for (const auto& [date, counts] : usage_stats::daily_totals(stats.legacy_daily(), stats.hourly())) {
        out.input_days[vocabulary::day_of(date)] = counts;
    }
    std::array<InputHourRow, 24> before{};
    std::array<InputHourRow, 24> now{};
    const auto first = vocabulary::book_date(yesterday);
    // Rows are sorted by date and hour, so the walk starts at yesterday's hour 0 and ends at the
    // first row that is neither yesterday nor today. Hours above 23 are skipped before they can
    // index the arrays of 24.
    for (auto it = stats.hourly().lower_bound({first, 0}); it != stats.hourly().end(); ++it) {
        const Day day = vocabulary::day_of(it->first.first);
        if (it->first.second > 23) continue;
        if (day == yesterday) before[it->first.second] = it->second;
        else if (day == out.today) now[it->first.second] = it->second;
        else break;
    }
    // At hour 14, slot 0 is yesterday's 15:00, slot 8 yesterday's 23:00, slot 9 today's 0:00 and
    // slot 23 today's 14:00.
    out.input_hours = past_day<InputHourRow>(before, now, out.hour);
}

void load_vocabulary(UsageFigures& out, const platform::config::Config& config, const vocabulary::Folders& folders) {
    // Returning here leaves vocabulary empty, which is how the page can tell hidden translation
    // from a book with no words.
    if (platform::config::general::learning_language_off(config.general)) return;
    const core::Language language =
        core::language::parse(config.general.learning_language).value_or(core::Language::English);
    auto book = vocabulary_book::VocabularyBook::load(folders.book_path());
    // The table has to be attached before stats is called below for the levels to be part of the
    // result.
    if (auto table = level_table(folders, language)) book.with_level_table(language, std::move(table));
    out.vocabulary = VocabularyFigures{vocabulary::language_name(language), book.stats(language, vocabulary::book_date(out.today))};
}

// Reads two files independently: when the totals fail, that is logged and the hourly file is still
// tried. api_loaded speaks for the totals only.
void load_api(UsageFigures& out, const vocabulary::Folders& folders, Day yesterday) {
    const fs::path usage_file = in_records(folders, "api-usage.json");
    auto totals = predict::ApiUsageStats::read_file(usage_file);
    if (totals) {
        out.api_loaded = true;
        out.api_totals = *totals;
    } else {
        VLOG_WARN(LOG_TARGET, "API 用量统计读取失败", log::field("path", usage_file.string()),
                  log::field("error", totals.error()));
    }

    auto text = platform::fs_util::read_bounded(predict::usage::hourly_path(usage_file), max_api_hourly_bytes);
    if (!text) {
        VLOG_WARN(LOG_TARGET, "按小时的 API 用量读取失败", log::field("error", text.error().to_string()));
        return;
    }
    // The read can succeed and still hold no text; the daily and hourly figures then stay empty
    // and nothing is logged.
    if (!*text) return;
    std::array<ApiHourRow, 24> before{};
    std::array<ApiHourRow, 24> now{};
    for (const auto& row : predict::usage::parse_hourly(**text)) {
        const auto date = usage_stats::parse_date(row.date);
        if (!date || row.hour > 23) continue;
        const Day day = vocabulary::day_of(*date);
        const ApiHourRow counts{row.requests, row.failures, row.input, row.output, row.total};
        // Rows are added up, so several rows for one hour count together. Every valid date goes
        // into api_days, but only yesterday and today reach the hourly arrays.
        out.api_days[day].add(counts);
        if (day == yesterday) before[row.hour].add(counts);
        if (day == out.today) now[row.hour].add(counts);
    }
    out.api_hours = past_day<ApiHourRow>(before, now, out.hour);
}

}  // namespace

// Each counter saturates by itself; total_tokens is summed from the rows' own totals, not worked
// out from input and output.
void ApiHourRow::add(const ApiHourRow& other) {
    requests = saturating_add(requests, other.requests);
    failures = saturating_add(failures, other.failures);
    input_tokens = saturating_add(input_tokens, other.input_tokens);
    output_tokens = saturating_add(output_tokens, other.output_tokens);
    total_tokens = saturating_add(total_tokens, other.total_tokens);
}

UsageFigures load_figures(const platform::config::Config& config, const vocabulary::Folders& folders, Day today,
                          unsigned hour) {
    UsageFigures out;
    out.today = today;
    // Set before the loaders run, since they read today and hour from out. The remainder keeps the
    // hour within 0 to 23, the range past_day compares against: 25 becomes 1.
    out.hour = hour % 24;
    out.input_today = out.today;
    out.input_hour = out.hour;
    const Day yesterday = vocabulary::day_before(today);
    load_input(out, folders, yesterday);
    load_vocabulary(out, config, folders);
    load_api(out, folders, yesterday);
    return out;
}

UsageFigures load_figures(const platform::config::Config& config) {
    // Day and hour come from one reading of the clock, so they cannot fall on different sides of
    // midnight.
    const auto now = vocabulary::timeline::local_now();
    return load_figures(config, vocabulary::Folders::locate(), now.day, now.hour);
}

}  // namespace veltrana::settings::stats
