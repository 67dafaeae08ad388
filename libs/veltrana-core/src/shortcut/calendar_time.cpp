// Instants, time zones and the timestamp mode.

#include "veltrana-core/shortcut/calendar.hpp"

#include "shortcut/common.hpp"
#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/numbers/parse.hpp"
#include "veltrana-base/text/trim.hpp"

#include <date/date.h>
#include <date/tz.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <sstream>

namespace veltrana::core::shortcut::calendar {

namespace vlog = ::veltrana::base::log;
namespace vnum = ::veltrana::base::numbers;

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

std::atomic<bool> zone_failure_logged{false};

void log_zone_failure(const char* reason, std::atomic<bool>& logged = zone_failure_logged) {
    if (logged.exchange(true)) return;
    VLOG_WARN("veltrana_core::shortcut::calendar", "读不出本地时区，日期和时间按 UTC 计算",
              vlog::field("reason", std::string_view(reason)));
}

// The zone's offset at an instant; 0 for UTC, and 0 (logged) should the
// database fail to answer.
seconds offset_at(const date::time_zone* zone, date::sys_seconds instant) {
    if (zone == nullptr) return seconds{0};
    try {
        return zone->get_info(instant).offset;
    } catch (const std::exception& e) {
        log_zone_failure(e.what());
        return seconds{0};
    }
}

struct Civil {
    CivilDate date;
    unsigned hour = 0, minute = 0, second = 0;
};

template <class Duration>
Civil civil_of(std::chrono::time_point<std::chrono::system_clock, Duration> t) {
    const auto day = date::floor<date::days>(t);
    const date::year_month_day ymd{day};
    const date::hh_mm_ss<Duration> time{t - day};
    return {CivilDate{static_cast<std::int16_t>(static_cast<int>(ymd.year())),
                      static_cast<std::uint8_t>(static_cast<unsigned>(ymd.month())),
                      static_cast<std::uint8_t>(static_cast<unsigned>(ymd.day()))},
            static_cast<unsigned>(time.hours().count()), static_cast<unsigned>(time.minutes().count()),
            static_cast<unsigned>(time.seconds().count())};
}

// Where a typed local time lands. Policy for the hour a daylight-saving
// change skips or repeats: a time inside a gap is read with the offset in
// force before the gap, so 02:30 on a day that jumps from 02:00 to 03:00
// becomes 03:30; a time inside an overlap takes the earlier of its two
// instants (the first 01:30 of a day that falls back from 02:00 to 01:00).
// Both are what the offset before the change gives, which is the library's
// `first` period in either case. This is the "compatible" rule of JavaScript
// Temporal; it never fails, so no typed time is turned down for the zone's sake.
std::optional<date::sys_time<milliseconds>> resolve_local(const date::time_zone* zone,
                                                          date::local_time<milliseconds> local) {
    if (zone == nullptr) return date::sys_time<milliseconds>{local.time_since_epoch()};
    try {
        const date::local_info info = zone->get_info(date::floor<seconds>(local));
        return date::sys_time<milliseconds>{local.time_since_epoch() - info.first.offset};
    } catch (const std::exception& e) {
        log_zone_failure(e.what());
        return std::nullopt;
    }
}

std::string three_digits(long long ms) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%03lld", ms);
    return buffer;
}

// "%Y-%m-%dT%H:%M:%S" of the whole seconds, then the milliseconds.
std::string iso_text(date::local_seconds t, long long ms) {
    std::ostringstream out;
    date::to_stream(out, "%Y-%m-%dT%H:%M:%S", t);
    return out.str() + "." + three_digits(ms);
}

// "%:z": +08:00 (this version of the library knows only %Ez for it).
std::string offset_text(seconds offset) {
    const long long total = offset.count();
    const long long magnitude = total < 0 ? -total : total;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%c%02lld:%02lld", total < 0 ? '-' : '+', magnitude / 3600,
                  magnitude % 3600 / 60);
    return buffer;
}

// `floor_instant` is the instant rounded down to the millisecond, which the
// civil times show; `whole_ms` is the same instant truncated toward zero,
// which the Unix numbers show (before 1970 -1.5 s is -1 and -1500).
std::vector<std::string> instant_texts(date::sys_time<milliseconds> floor_instant, long long whole_ms,
                                       const date::time_zone* zone) {
    const auto utc = date::floor<seconds>(floor_instant);
    const long long ms = (floor_instant - utc).count();
    const seconds offset = offset_at(zone, utc);
    const date::local_seconds local{utc.time_since_epoch() + offset};
    return {std::to_string(whole_ms / 1000), iso_text(date::local_seconds{utc.time_since_epoch()}, ms) + "Z",
            std::to_string(whole_ms), iso_text(local, ms) + offset_text(offset)};
}

}  // namespace

std::optional<const date::time_zone*> find_zone(std::string_view name) {
    try {
        return date::locate_zone(std::string(name));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

const date::time_zone* detail::zone_or_utc(::veltrana::base::FunctionRef<const date::time_zone*()> lookup,
                                           std::atomic<bool>& failure_logged) {
    try {
        return lookup();
    } catch (const std::exception& e) {
        log_zone_failure(e.what(), failure_logged);
    } catch (...) {
        log_zone_failure("unknown error", failure_logged);
    }
    return nullptr;
}

namespace {

// The system's zone file, which the database reads when TZ says nothing.
constexpr const char* system_zone_file = "/etc/localtime";

// TZ without its optional ':'.
std::string_view tz_body(std::string_view tz) { return tz.starts_with(':') ? tz.substr(1) : tz; }

bool leaves_zone_to_system(const std::optional<std::string>& tz) {
    return !tz || tz_body(*tz) == system_zone_file;
}

// A POSIX zone without daylight rules ("CST-8", "UTC0", "EST+5") as the
// database's fixed-offset zone; its sign is POSIX's too (west is positive).
// "" for an offset of zero (UTC), none for other texts.
std::optional<std::string> fixed_offset_zone(std::string_view tz) {
    std::size_t letters = 0;
    while (letters < tz.size() && shortcut::detail::is_ascii_letter(static_cast<unsigned char>(tz[letters]))) ++letters;
    if (letters < 3) return std::nullopt;
    std::string_view rest = tz.substr(letters);
    char sign = '+';
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        sign = rest.front();
        rest.remove_prefix(1);
    }
    auto hours = vnum::parse_int<std::uint8_t>(rest);
    if (rest.empty() || rest.size() > 2 || !hours || *hours > 14) return std::nullopt;
    if (*hours == 0) return std::string();
    return "Etc/GMT" + std::string(1, sign) + std::to_string(*hours);
}

}  // namespace

namespace detail {

ZoneSource current_zone_source() {
    ZoneSource source;
    if (const char* tz = std::getenv("TZ")) source.tz = tz;
    if (!leaves_zone_to_system(source.tz)) return source;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file(system_zone_file);
    const fs::file_status status = fs::symlink_status(file, ec);
    if (ec || !fs::exists(status)) return source;
    source.file_present = true;
    if (fs::is_symlink(status)) source.file_link = fs::read_symlink(file, ec).string();
    if (const auto time = fs::last_write_time(file, ec); !ec) source.file_time = time.time_since_epoch().count();
    if (const auto size = fs::file_size(file, ec); !ec) source.file_size = size;
    return source;
}

const date::time_zone* zone_of(const ZoneSource& source, std::atomic<bool>& failure_logged) {
    if (leaves_zone_to_system(source.tz)) return zone_or_utc([] { return date::current_zone(); }, failure_logged);
    const std::string_view tz = tz_body(*source.tz);
    if (tz.empty()) return nullptr;
    constexpr std::string_view zoneinfo = "zoneinfo/";
    std::optional<std::string> name;
    if (tz.starts_with('/')) {
        if (const std::size_t folder = tz.find(zoneinfo); folder != std::string_view::npos) {
            name = std::string(tz.substr(folder + zoneinfo.size()));
        }
    } else if (auto found = find_zone(tz)) {
        return *found;
    } else if ((name = fixed_offset_zone(tz)) && name->empty()) {
        return nullptr;
    }
    if (name) {
        if (auto found = find_zone(*name)) return *found;
    }
    if (!failure_logged.exchange(true)) {
        VLOG_WARN("veltrana_core::shortcut::calendar", "TZ 指的时区不认识，日期和时间按 UTC 计算",
                  vlog::debug_field("tz", *source.tz));
    }
    return nullptr;
}

const date::time_zone* ZoneCache::zone(std::chrono::steady_clock::time_point now) {
    if (checked_ && now - *checked_ < recheck) return zone_;
    const bool first = !checked_;
    checked_ = now;
    ZoneSource source = probe_();
    if (first || source != source_) {
        source_ = std::move(source);
        zone_ = resolve_(source_);
    }
    return zone_;
}

}  // namespace detail

const date::time_zone* system_zone() {
    // Per thread, so that no lock is taken on the way of a key press.
    thread_local detail::ZoneCache cache(detail::current_zone_source, [](const detail::ZoneSource& source) {
        return detail::zone_of(source, zone_failure_logged);
    });
    return cache.zone(::veltrana::base::clock::steady_now());
}

LocalDateTime local_at(std::chrono::sys_time<nanoseconds> instant, const date::time_zone* zone) {
    const auto whole = date::floor<seconds>(instant);
    const seconds offset = offset_at(zone, whole);
    const Civil civil = civil_of(instant + offset);
    LocalDateTime out;
    out.date = civil.date;
    out.hour = static_cast<std::uint8_t>(civil.hour);
    out.minute = static_cast<std::uint8_t>(civil.minute);
    out.second = static_cast<std::uint8_t>(civil.second);
    out.nanosecond = static_cast<std::uint32_t>((instant - whole).count());
    out.unix_seconds = whole.time_since_epoch().count();
    out.unix_nanos = out.nanosecond;
    out.offset_seconds = static_cast<std::int32_t>(offset.count());
    out.zone = zone;
    return out;
}

LocalDateTime local_now() {
    return local_at(std::chrono::time_point_cast<nanoseconds>(::veltrana::base::clock::wall_now()), system_zone());
}

std::vector<std::string> timestamp_candidates(const LocalDateTime& now, std::string_view text) {
    text = ::veltrana::base::text::trim(text);
    if (text.empty()) {
        const long long ns = now.unix_nanos;
        const long long floor_ms = now.unix_seconds * 1000 + ns / 1'000'000;
        const long long whole_ms = floor_ms < 0 && ns % 1'000'000 != 0 ? floor_ms + 1 : floor_ms;
        return instant_texts(date::sys_time<milliseconds>{milliseconds{floor_ms}}, whole_ms, now.zone);
    }

    auto fields = shortcut::detail::split_trimmed(text, U".-/:;\uFF1B");
    if (fields.size() < 3 || fields.size() > 7) return {};
    auto year = vnum::parse_int<std::int16_t>(fields[0], vnum::PlusSign::Allowed);
    auto month = vnum::parse_int<std::int8_t>(fields[1], vnum::PlusSign::Allowed);
    auto day = vnum::parse_int<std::int8_t>(fields[2], vnum::PlusSign::Allowed);
    if (!year || !month || !day) return {};
    const std::int32_t hour = field_value(fields, 3).value_or(0);
    const std::int32_t minute = field_value(fields, 4).value_or(0);
    std::int32_t second = 0, millisecond = 0;
    if (fields.size() >= 6) {
        auto s = field_value(fields, 5);
        if (!s) return {};
        second = *s;
    }
    if (fields.size() == 7) {
        auto m = field_value(fields, 6);
        if (!m) return {};
        millisecond = *m;
    }
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return {};
    if (*year < min_year || *year > max_year || !is_valid_date(*year, *month, *day)) return {};

    const date::local_days local_day{date::year{*year} / date::month{static_cast<unsigned>(*month)} /
                                     date::day{static_cast<unsigned>(*day)}};
    const date::local_time<milliseconds> local = local_day + std::chrono::hours{hour} +
                                                 std::chrono::minutes{minute} + seconds{second} +
                                                 milliseconds{millisecond};
    auto instant = resolve_local(now.zone, local);
    if (!instant) return {};
    return instant_texts(*instant, instant->time_since_epoch().count(), now.zone);
}

}  // namespace veltrana::core::shortcut::calendar
