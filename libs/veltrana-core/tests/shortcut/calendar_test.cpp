/*
 * Follows time from an instant to the texts offered for it. local_at joins an instant with a zone
 * into a LocalDateTime, and the candidate functions turn that, or a typed date, into lists whose
 * order is part of the result. Most tests start from one fixed instant seen in Shanghai, so the
 * machine's clock and zone do not matter, though named zones need a time-zone database. A null
 * zone pointer stands for UTC. Typed text that is refused gives nullopt, or an empty list for
 * timestamps.
 */
#include "veltrana-core/shortcut/calendar.hpp"

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/log/capture.hpp"

#include <date/date.h>
#include <date/tz.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace veltrana::core::shortcut::calendar {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;
namespace vclock = ::veltrana::base::clock;

// A missing zone is reported as a test failure but not as a crash: the null returned is read as
// UTC by local_at, and the test goes on.
const date::time_zone* zone(std::string_view name) {
    auto z = find_zone(name);
    EXPECT_TRUE(z.has_value()) << name;
    return z.value_or(nullptr);
}

// 2024-05-01 14:05:09.123 in Shanghai, a Wednesday.
std::chrono::sys_time<std::chrono::nanoseconds> example_instant() {
    // The instant is built in UTC; Shanghai is eight hours ahead, so 06:05:09 here is 14:05:09
    // there.
    return date::sys_days{date::year{2024} / 5 / 1} + 6h + 5min + 9s + 123ms;
}

LocalDateTime example_now() { return local_at(example_instant(), zone("Asia/Shanghai")); }

// Takes off the eight hours to get UTC. For hour 0 this lands at 16:00 on 30 April, and local_at
// brings it back to 1 May.
LocalDateTime shanghai_at(int hour, int minute) {
    return local_at(date::sys_days{date::year{2024} / 5 / 1} + std::chrono::hours{hour - 8} +
                        std::chrono::minutes{minute},
                    zone("Asia/Shanghai"));
}

TEST(CalendarNow, FixedClockGivesTheExampleTime) {
    // The clock has its own duration type, so the nanosecond instant must be cast to it.
    vclock::ManualClock clock(std::chrono::time_point_cast<vclock::WallTime::duration>(example_instant()));
    vclock::ScopedOverride use(clock);
    // local_now uses the machine's zone, so only the fields that are the same in every
    // whole-second zone are checked. The wall time is read again below with Shanghai given
    // explicitly.
    const LocalDateTime local = local_now();
    EXPECT_EQ(local.unix_seconds, 1714543509);
    EXPECT_EQ(local.nanosecond, 123'000'000u);

    const LocalDateTime now = local_at(vclock::wall_now(), zone("Asia/Shanghai"));
    EXPECT_EQ(now.date, (CivilDate{2024, 5, 1}));
    EXPECT_EQ(now.hour, 14);
    EXPECT_EQ(now.minute, 5);
    EXPECT_EQ(now.second, 9);
    EXPECT_EQ(now.offset_seconds, 8 * 3600);
}

TEST(CalendarNow, UnreadableZoneFallsBackToUtcAndLogsOnce) {
    // The caller owns the flag, and it carries "already warned" from one call to the next. That is
    // why the second failure adds no line.
    std::atomic<bool> logged{false};
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    auto failing = []() -> const date::time_zone* { throw std::runtime_error("no /etc/localtime"); };
    // The exception must not get out; the failed lookup comes back as a null zone, that is UTC.
    EXPECT_EQ(detail::zone_or_utc(failing, logged), nullptr);
    EXPECT_EQ(detail::zone_or_utc(failing, logged), nullptr);
    EXPECT_THAT(capture.lines(), testing::ElementsAre(testing::HasSubstr("WARN veltrana_core::shortcut::calendar")));

    const LocalDateTime utc = local_at(example_instant(), nullptr);
    EXPECT_EQ(utc.hour, 6);
    EXPECT_EQ(utc.offset_seconds, 0);
    EXPECT_EQ(timestamp_candidates(utc, "").back(), "2024-05-01T06:05:09.123+00:00");
}

TEST(CalendarNow, TheZoneIsTheOneTzNames) {
    // Without a database no name can be resolved, so the test is skipped instead of failing.
    if (!find_zone("Asia/Tokyo")) GTEST_SKIP() << "no time-zone database on this machine";
    std::atomic<bool> logged{false};
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    // TZ may hold a name, a name after ':', or a path below the zoneinfo directory. In the form
    // "CST-8" the number is what must be added to local time to reach UTC, so it means eight hours
    // ahead. The Etc names use the same sign, hence GMT-8.
    const std::pair<std::string_view, const date::time_zone*> cases[] = {
        {"Asia/Tokyo", zone("Asia/Tokyo")},
        {":Asia/Tokyo", zone("Asia/Tokyo")},
        {"/usr/share/zoneinfo/Asia/Kolkata", zone("Asia/Kolkata")},
        {"CST-8", zone("Etc/GMT-8")},
        {"EST+5", zone("Etc/GMT+5")},
        {"UTC0", nullptr},
        {"", nullptr},
        {"Nowhere/Atall", nullptr},
        {"/home/someone/zone", nullptr},
    };
    for (const auto& [tz, expected] : cases) {
        detail::ZoneSource source;
        source.tz = std::string(tz);
        EXPECT_EQ(detail::zone_of(source, logged), expected) << tz;
    }
    // Two zones of no known name, one warning.
    EXPECT_THAT(capture.lines(), testing::ElementsAre(testing::HasSubstr("TZ")));
    detail::ZoneSource shanghai_offset;
    shanghai_offset.tz = "CST-8";
    // Confirms the direction of the sign: 06:05 UTC becomes 14:05, not 22:05 of the day before.
    EXPECT_EQ(local_at(example_instant(), detail::zone_of(shanghai_offset, logged)).hour, 14);
}

TEST(CalendarNow, TheZoneIsLookedUpAgainOnlyWhenItsSourceChanged) {
    int probes = 0;
    int lookups = 0;
    detail::ZoneSource source;
    source.tz = "Asia/Tokyo";
    // The probe captures source by reference, so later changes to it are seen at the next probe.
    // The lookup returns null on purpose: a null result must be kept like any other, or the count
    // of lookups would rise at each probe.
    detail::ZoneCache cache(
        [&] {
            ++probes;
            return source;
        },
        [&](const detail::ZoneSource&) {
        ++lookups;
        return static_cast<const date::time_zone*>(nullptr);
    });
    // Time is passed in as an argument, so the test needs no sleeping.
    const auto start = std::chrono::steady_clock::time_point{} + 100s;
    cache.zone(start);
    cache.zone(start + 300ms);
    cache.zone(start + 999ms);
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(lookups, 1);
    // A second on, the source is looked at again; unchanged, the zone stays.
    cache.zone(start + 1s);
    EXPECT_EQ(probes, 2);
    EXPECT_EQ(lookups, 1);
    source.file_time = 42;
    // The source has changed, but the last probe was only 500 ms ago, so the change is not seen
    // until 2 s.
    cache.zone(start + 1500ms);
    EXPECT_EQ(lookups, 1);
    cache.zone(start + 2s);
    EXPECT_EQ(probes, 3);
    EXPECT_EQ(lookups, 2);
    // An unset TZ is a different source from one with a value, so this also leads to a new lookup.
    source.tz.reset();
    cache.zone(start + 3s);
    EXPECT_EQ(lookups, 3);
}

// The full order of the 13 texts. "01/05/2024" has the day first and "05/01/2024" the month first;
// the second last is the ISO week date.
TEST(CalendarForms, DateOfToday) {
    EXPECT_EQ(date_candidates(example_now()),
              (Texts{"2024年5月1日", "2024-05-01", "2024/05/01", "2024年5月1日 星期三", "2024-05-01 三", "2024.05.01",
                     "5月1日", "20240501", "24-05-01", "01/05/2024", "05/01/2024", "2024-W18-3",
                     "二〇二四年五月一日"}));
}

TEST(CalendarForms, ClockAndWeekday) {
    EXPECT_EQ(clock_candidates(example_now()),
              (Texts{"14:05", "14:05:09", "14点05分", "14:05:09.123", "2024-05-01 14:05:09.123", "2024-05-01 14:05:09",
                     "14点05分09秒", "下午2:05", "2:05 PM", "140509123", "140509", "1405", "20240501140509",
                     "20240501_140509"}));
    EXPECT_EQ(weekday_words(example_now()), (Texts{"星期三", "周三", "礼拜三"}));

    struct Case {
        int hour;
        std::string_view period, meridiem;
    };
    const Case cases[] = {{0, "午夜12:05", "12:05 AM"}, {9, "上午9:05", "9:05 AM"}, {12, "中午12:05", "12:05 PM"},
                          {23, "下午11:05", "11:05 PM"}};
    for (const auto& c : cases) {
        // Positions 7 and 8 are the Chinese and the English twelve-hour forms in the list above,
        // so a change of that order must be carried over here. Hours 0 and 12 both show as 12 and
        // differ by the word beside them.
        const Texts texts = clock_candidates(shanghai_at(c.hour, 5));
        EXPECT_EQ(texts[7], c.period) << c.hour;
        EXPECT_EQ(texts[8], c.meridiem) << c.hour;
    }
}

// An ISO week belongs to the year that holds its Thursday. Friday 2021-01-01 follows Thursday
// 2020-12-31, so it is in week 53 of 2020; Monday 2024-12-30 comes before Thursday 2025-01-02, so
// it is in week 1 of 2025. Weekdays count from Monday as 1 to Sunday as 7.
TEST(CalendarForms, IsoWeekAcrossTheYearEnd) {
    EXPECT_EQ(iso_week_of({2021, 1, 1}), (IsoWeekDate{2020, 53, 5}));
    EXPECT_EQ(iso_week_of({2024, 12, 30}), (IsoWeekDate{2025, 1, 1}));
    EXPECT_EQ(weekday_of({2024, 5, 5}), 7);
}

TEST(CalendarYears, ChineseAndPlainYears) {
    EXPECT_EQ(chinese_year(2024), "二〇二四");
    EXPECT_EQ(chinese_year(-44), "前四四");
    EXPECT_EQ(plain_year(-44), "前44");
    EXPECT_EQ(plain_year(999), "999");
    EXPECT_EQ(year_digits("1900"), "一九〇〇");
    // A field that is no number and an index past the end both give nullopt, so callers need not
    // check the length first.
    std::vector<std::string_view> fields{"10", "x", "-5"};
    EXPECT_EQ(field_value(fields, 0), 10);
    EXPECT_EQ(field_value(fields, 1), std::nullopt);
    EXPECT_EQ(field_value(fields, 2), -5);
    EXPECT_EQ(field_value(fields, 3), std::nullopt);
}

// One, two or three parts give the forms of a year, a month or a day. The parts must share one
// separator, and the date must exist, so 2023/2/29 is refused. There is no year 0, and years
// before it get their own shorter list with "前" or "BC".
TEST(CalendarDates, TypedDates) {
    struct Case {
        std::string_view text;
        std::optional<Texts> out;
    };
    const Case cases[] = {
        {"2024.5.1",
         Texts{"二〇二四年五月一日", "2024年5月1日", "2024-05-01", "公元2024年5月1日", "2024/05/01", "2024.05.01",
               "2024年5月1日 星期三", "2024-05-01 三", "5月1日", "20240501", "24-05-01", "01/05/2024", "05/01/2024",
               "2024-W18-3"}},
        {"-44.3.15", Texts{"前四四年三月十五日", "前44年3月15日", "-44-03-15 BC", "公元前44年3月15日"}},
        {"2024", Texts{"二〇二四年", "2024年", "2024", "公元2024年"}},
        {"2024.05", Texts{"二〇二四年五月", "2024年5月", "2024-05", "公元2024年5月", "2024/05", "2024.05", "24-05"}},
        {"-2024", Texts{"前二〇二四年", "前2024年", "-2024 BC", "公元前2024年"}},
        {"2024.2.30", std::nullopt},
        {"2023/2/29", std::nullopt},
        {"2024-05/01", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"999", std::nullopt},
        {"0.1.1", std::nullopt},
        {"10000", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".5.1", std::nullopt},
        {"2024..1", std::nullopt},
        {"abc", std::nullopt},
        {"2024.13", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(date_text_candidates(c.text), c.out) << c.text;
    // 999 is refused as a lone year, where it is more likely a plain number, but accepted once
    // month and day follow.
    auto three_parts = date_text_candidates("999.1.1");
    ASSERT_TRUE(three_parts.has_value());
    EXPECT_EQ(three_parts->front(), "九九九年一月一日");
}

TEST(CalendarDates, DaysCountedFromTodayOrADate) {
    const LocalDateTime now = example_now();
    struct Case {
        std::string_view text;
        std::optional<std::string_view> date;  // the Y-MM-DD text of the result
    };
    // "now+366" passes no 29 February, so it is 365 days to 2025-05-01 and one more. In
    // "2024-05-01-3" the last '-' could be a separator or a minus, so it is refused, while '+'
    // works there and '-' works after '/'. Results past the year 9999 are refused too.
    const Case cases[] = {
        {"now", "2024-05-01"},          {"now+1", "2024-05-02"},        {"now1", "2024-05-02"},
        {"now:1", "2024-05-02"},        {"now；：1", "2024-05-02"},      {"now-1", "2024-04-30"},
        {"now+366", "2025-05-02"},      {"now:", std::nullopt},         {"now+12345", std::nullopt},
        {"now+a", std::nullopt},        {"2024.5.1+10", "2024-05-11"},  {"2024/05/01-7", "2024-04-24"},
        {"2024-05-01+3", "2024-05-04"}, {"2024-05-01-3", std::nullopt}, {"2024-05-01", "2024-05-01"},
        {"2024.5.1+", std::nullopt},    {"2024.2.30+1", std::nullopt},  {"99.1.1+1", std::nullopt},
        {"9999.12.31+1", std::nullopt}, {"9999.12.31", "9999-12-31"},
    };
    for (const auto& c : cases) {
        auto out = day_offset_candidates(c.text, now);
        if (!c.date) {
            EXPECT_EQ(out, std::nullopt) << c.text;
            continue;
        }
        ASSERT_TRUE(out.has_value()) << c.text;
        ASSERT_GE(out->size(), 3u) << c.text;
        // Index 2 is the Y-MM-DD form, which is why at least three texts are required above.
        EXPECT_EQ((*out)[2], *c.date) << c.text;
    }
    EXPECT_EQ(add_days({9999, 12, 31}, 1), std::nullopt);
    EXPECT_EQ(add_days({-9999, 1, 1}, -1), std::nullopt);
    EXPECT_EQ(add_days({2024, 2, 28}, 1), (CivilDate{2024, 2, 29}));
    // 2^40 days is far past the year limit and past 32 bits, so the sum must be refused and not
    // wrap round to a valid date.
    EXPECT_EQ(add_days({2024, 1, 1}, 1LL << 40), std::nullopt);
}

// The texts are Unix seconds, UTC, milliseconds and local time with its offset. An empty argument
// means the given time itself; parts left out of a typed time are zero, and text after ';' is
// ignored. Half a second before midnight on 1969-12-31 in Shanghai is -28800.5 s: the seconds are
// cut towards zero to -28800, while the milliseconds keep -28800500.
TEST(CalendarTimestamps, UnixAndIsoForms) {
    const LocalDateTime now = example_now();
    struct Case {
        std::string_view text;
        Texts out;
    };
    const Case cases[] = {
        {"", {"1714543509", "2024-05-01T06:05:09.123Z", "1714543509123", "2024-05-01T14:05:09.123+08:00"}},
        {"2024-05-01-14-05-09-123",
         {"1714543509", "2024-05-01T06:05:09.123Z", "1714543509123", "2024-05-01T14:05:09.123+08:00"}},
        {"2024-5-1-10-20", {"1714530000", "2024-05-01T02:20:00.000Z", "1714530000000", "2024-05-01T10:20:00.000+08:00"}},
        {"2024.5.1", {"1714492800", "2024-04-30T16:00:00.000Z", "1714492800000", "2024-05-01T00:00:00.000+08:00"}},
        {"2024/5/1 ; x", {"1714492800", "2024-04-30T16:00:00.000Z", "1714492800000", "2024-05-01T00:00:00.000+08:00"}},
        {"1969-12-31-23-59-59-500",
         {"-28800", "1969-12-31T15:59:59.500Z", "-28800500", "1969-12-31T23:59:59.500+08:00"}},
        {"2024-05-01 10", {}},
        {"2024-5-1-24", {}},
        {"2024-5-1-1-60", {}},
        {"2024-5-1-1-1-x", {}},
        {"2024-5-1-1-1-1-1000", {}},
        {"2024-2-30", {}},
        {"2024-5", {}},
        {"1-2-3-4-5-6-7-8", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(timestamp_candidates(now, c.text), c.out) << c.text;
}

// Local times in a daylight-saving gap are read with the offset before the
// gap (02:30 becomes 03:30 EDT); in an overlap the earlier instant wins.
TEST(CalendarTimestamps, DaylightSavingGapAndOverlap) {
    // Here now supplies the zone, and the typed texts supply date and time. The offset must be
    // worked out for each typed date, as the results below show both -04:00 and -05:00.
    const LocalDateTime now = local_at(example_instant(), zone("America/New_York"));
    // 02:30 does not exist on this day. Read with the earlier offset of -05:00 it is 07:30 UTC,
    // which the clock in New York then shows as 03:30 at -04:00.
    EXPECT_EQ(timestamp_candidates(now, "2024-03-10-02-30"),
              (Texts{"1710055800", "2024-03-10T07:30:00.000Z", "1710055800000", "2024-03-10T03:30:00.000-04:00"}));
    // 01:30 comes twice on this day, first at -04:00 and an hour later at -05:00. The first is
    // 05:30 UTC and is the one taken.
    EXPECT_EQ(timestamp_candidates(now, "2024-11-03-01-30"),
              (Texts{"1730611800", "2024-11-03T05:30:00.000Z", "1730611800000", "2024-11-03T01:30:00.000-04:00"}));
    // Once the overlap is over, the time is unique again and has the winter offset.
    EXPECT_EQ(timestamp_candidates(now, "2024-11-03-02-30").back(), "2024-11-03T02:30:00.000-05:00");
}

}  // namespace
}  // namespace veltrana::core::shortcut::calendar
