#pragma once
// The statistics page's figures, read once from the files the engine writes
// (hourly input statistics, the vocabulary book, the two cloud usage files)
// each time the page opens. A snapshot: the tabs derive their sums, rates
// and speeds from it on every frame and only look rows up.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "veltrana-core/usage/counts.hpp"
#include "veltrana-learning/vocabulary_book/vocabulary_book.hpp"
#include "veltrana-platform/config/config.hpp"
#include "veltrana-predict/usage.hpp"
#include "vocabulary/state.hpp"

namespace veltrana::settings::stats {

using Day = std::chrono::year_month_day;

// The ten counters of one row of the hourly input statistics.
using InputHourRow = core::usage::Counters;

// The five counters of one row of the hourly cloud usage.
struct ApiHourRow {
    std::uint64_t requests = 0;
    std::uint64_t failures = 0;
    std::uint64_t input_tokens = 0;
    std::uint64_t output_tokens = 0;
    std::uint64_t total_tokens = 0;

    // Counter by counter, held at the largest value.
    void add(const ApiHourRow& other);
    friend bool operator==(const ApiHourRow&, const ApiHourRow&) = default;
};

struct VocabularyFigures {
    std::string language_name;
    learning::vocabulary_book::VocabularyStats stats;
};

struct UsageFigures {
    // Whether "api-usage.json" was read (a missing file is read, all zeros);
    // the totals mean nothing otherwise.
    bool api_loaded = false;
    predict::ApiUsageStats api_totals;
    std::map<Day, ApiHourRow> api_days;
    // The past 24 hours, oldest first, the current hour last.
    std::array<ApiHourRow, 24> api_hours{};
    Day today{};
    unsigned hour = 0;
    std::array<InputHourRow, 24> input_hours{};
    Day input_today{};
    unsigned input_hour = 0;
    std::map<Day, InputHourRow> input_days;
    // None when translation is set to hidden.
    std::optional<VocabularyFigures> vocabulary;
};

// What the settings model holds for the statistics page.
struct StatsFigures {
    UsageFigures figures;
};

// Slot k holds hour (hour + 1 + k) mod 24: yesterday's for the hours after
// `hour`, today's for the others, so the last slot is the current hour.
template <class Row>
std::array<Row, 24> past_day(std::span<const Row, 24> yesterday, std::span<const Row, 24> today, unsigned hour) {
    std::array<Row, 24> out{};
    for (unsigned k = 0; k < 24; ++k) {
        const unsigned h = (hour + 1 + k) % 24;
        out[k] = h > hour ? yesterday[h] : today[h];
    }
    return out;
}

// Never fails: each unreadable source leaves its part empty (logged).
UsageFigures load_figures(const platform::config::Config& config, const vocabulary::Folders& folders, Day today,
                          unsigned hour);
UsageFigures load_figures(const platform::config::Config& config);

}  // namespace veltrana::settings::stats
