#pragma once
// Calendar shortcuts: today's date, the time and the weekday in ready-made
// forms, typed dates (also before the common era) and days counted from them,
// and the Unix and ISO 8601 forms of an instant.
//
// The current time is read from the injectable clock of veltrana-base, so a
// test fixes it; the time zone is the one TZ names, else the system's, or
// UTC when neither can be read (never a reason to stop).

#include "veltrana-base/function_ref.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace date {
class time_zone;
}

namespace veltrana::core::shortcut::calendar {

// Years the calendar accepts and produces.
inline constexpr int min_year = -9999;
inline constexpr int max_year = 9999;

// A proleptic Gregorian date.
struct CivilDate {
    std::int16_t year = 1970;
    std::uint8_t month = 1;
    std::uint8_t day = 1;

    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

struct IsoWeekDate {
    std::int32_t year = 1970;  // the week-numbering year
    std::uint8_t week = 1;     // 1 to 53
    std::uint8_t weekday = 1;  // Monday 1 to Sunday 7

    friend bool operator==(const IsoWeekDate&, const IsoWeekDate&) = default;
};

// Whether the fields form a date of the proleptic calendar (any int16 year).
bool is_valid_date(int year, int month, int day);
// Monday 1 to Sunday 7.
std::uint8_t weekday_of(const CivilDate& date);
IsoWeekDate iso_week_of(const CivilDate& date);
// `date` moved by `days`; none when the result leaves min_year..max_year.
std::optional<CivilDate> add_days(const CivilDate& date, std::int64_t days);

// A local date-time with its zone: the `now` of the shortcuts.
struct LocalDateTime {
    CivilDate date;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint32_t nanosecond = 0;  // within the second
    // The instant: whole Unix seconds (rounded down) and the nanoseconds past them.
    std::int64_t unix_seconds = 0;
    std::uint32_t unix_nanos = 0;
    // The zone's offset from UTC at that instant.
    std::int32_t offset_seconds = 0;
    // Null means UTC.
    const date::time_zone* zone = nullptr;
};

// The zone of that name in the system's time-zone database, or none.
std::optional<const date::time_zone*> find_zone(std::string_view name);
// The local zone: the one the TZ variable names, else the system's; null
// (UTC) when it cannot be determined, which is logged once. Looked up again
// only when TZ or the system's zone file changed, checked at most once a
// second.
const date::time_zone* system_zone();
namespace detail {
// system_zone() with the lookup passed in, so that a test can make it fail:
// an exception from `lookup` gives null (UTC), logged as a warning unless
// `failure_logged` was set already (it is set then).
const date::time_zone* zone_or_utc(::veltrana::base::FunctionRef<const date::time_zone*()> lookup,
                                   std::atomic<bool>& failure_logged);

// What the local zone is read from: the TZ variable and, when TZ leaves the
// zone to the system, the identity of the system's zone file.
struct ZoneSource {
    std::optional<std::string> tz;
    bool file_present = false;
    std::string file_link;  // where the file links to, when it is a link
    std::int64_t file_time = 0;
    std::uintmax_t file_size = 0;

    friend bool operator==(const ZoneSource&, const ZoneSource&) = default;
};

// TZ and the system's zone file as they are now.
ZoneSource current_zone_source();

// The zone of a source. TZ may be a database name ("Asia/Tokyo"), the same
// after ':', a path into a zoneinfo folder, a fixed POSIX offset ("CST-8",
// "UTC0") or empty (UTC); unset, or naming /etc/localtime, it leaves the
// zone to the system. A TZ of no known zone means UTC, as for the C
// library, logged once.
const date::time_zone* zone_of(const ZoneSource& source, std::atomic<bool>& failure_logged);

// The zone of the last source seen: the source is probed at most once per
// `recheck` and the zone resolved again only when the source changed.
class ZoneCache {
public:
    using Probe = std::function<ZoneSource()>;
    using Resolve = std::function<const date::time_zone*(const ZoneSource&)>;
    static constexpr std::chrono::seconds recheck{1};

    ZoneCache(Probe probe, Resolve resolve) : probe_(std::move(probe)), resolve_(std::move(resolve)) {}
    const date::time_zone* zone(std::chrono::steady_clock::time_point now);

private:
    Probe probe_;
    Resolve resolve_;
    std::optional<std::chrono::steady_clock::time_point> checked_;
    ZoneSource source_;
    const date::time_zone* zone_ = nullptr;
};
}  // namespace detail
// The local date-time of an instant in `zone` (null: UTC).
LocalDateTime local_at(std::chrono::sys_time<std::chrono::nanoseconds> instant, const date::time_zone* zone);
// The current clock's wall time in the system's zone.
LocalDateTime local_now();

// 13 date forms of today.
std::vector<std::string> date_candidates(const LocalDateTime& now);
// 14 time forms of now.
std::vector<std::string> clock_candidates(const LocalDateTime& now);
// 星期X, 周X, 礼拜X.
std::vector<std::string> weekday_words(const LocalDateTime& now);
// The forms of a typed date ("2024.5.1", "2024-05", "-44.3.15"); none when
// the text is no date.
std::optional<std::vector<std::string>> date_text_candidates(std::string_view text);
// A typed date, "now" or either moved by up to 9999 days ("now+1",
// "2024.5.1+10"); none when no date results.
std::optional<std::vector<std::string>> day_offset_candidates(std::string_view text, const LocalDateTime& now);
// Unix seconds, UTC ISO 8601, Unix milliseconds and local ISO 8601 of the
// typed local date-time (or of now for an empty text); empty when the text
// is no date-time.
std::vector<std::string> timestamp_candidates(const LocalDateTime& now, std::string_view text);

// 2024 → 二〇二四; -44 → 前四四.
std::string chinese_year(std::int16_t year);
// -44 → 前44.
std::string plain_year(std::int16_t year);
// Each ASCII digit by its year digit (〇 for 0).
std::string year_digits(std::string_view digits);
// Field `index` as a signed 32-bit decimal, or none when missing or not a number.
std::optional<std::int32_t> field_value(const std::vector<std::string_view>& fields, std::size_t index);

}  // namespace veltrana::core::shortcut::calendar
