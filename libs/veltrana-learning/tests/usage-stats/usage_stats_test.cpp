/*
 * Follows hourly input counters from a recorded event to a tab-separated file and back into memory
 * and summaries. An event with something to count appends one line, loading adds up the lines of
 * the same hour, and a save rewrites the file once enough surplus lines have gathered or an append
 * has failed. An older daily file is read beside it and counted in the summaries. The fixture
 * supplies a scratch folder, a fixed clock and a log capture; tests that need a known date in the
 * file pass it to append_row themselves.
 */
#include "veltrana-learning/usage_stats/file.hpp"
#include "veltrana-learning/usage_stats/recorder.hpp"
#include "veltrana-learning/usage_stats/usage_stats.hpp"

#include "veltrana-core/shortcut/calendar.hpp"
#include "veltrana-platform/fs_util.hpp"
#include "veltrana-testing/scratch.hpp"

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <unistd.h>

namespace veltrana::learning::usage_stats {
namespace {

namespace fs = std::filesystem;
namespace vlog = base::log;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing_dir = veltrana::testing::ScratchSubdir;
using veltrana::testing::read_text;
using veltrana::testing::write_text;

constexpr std::string_view header =
    "# 日期\t时\t汉字\t中文词\t英文词\t上屏\t选词\t首选\t删过\t打出汉字\t键数\t打字毫秒\n";

LocalDate ymd(int y, unsigned m, unsigned d) { return date::year{y} / date::month{m} / date::day{d}; }

// Fills the counters most tests need and leaves the others at zero. In a written line han is the
// third field, commits the sixth and keys the eleventh.
UsageCounts counts(std::uint64_t han, std::uint64_t commits = 0, std::uint64_t keys = 0) {
    UsageCounts c;
    c.han_chars = han;
    c.commits = commits;
    c.keys = keys;
    return c;
}

// 2025-03-04 10:30 UTC; the local date and hour follow from the system zone.
const base::clock::WallTime fixed_instant = base::clock::WallTime{std::chrono::seconds{1741084200}};

struct LocalHourOfNow {
    LocalDate date;
    std::uint8_t hour;
};

// Works out the expected date and hour through the system zone, so the tests hold wherever they
// run. The fixed instant is hour 18 of 4 March at UTC+8, but hour 0 of 5 March at UTC+14.
LocalHourOfNow local_hour_of(base::clock::WallTime instant) {
    const auto local = core::shortcut::calendar::local_at(
        std::chrono::time_point_cast<std::chrono::nanoseconds>(instant), core::shortcut::calendar::system_zone());
    return {ymd(local.date.year, local.date.month, local.date.day), local.hour};
}

class UsageStatsTest : public ::testing::Test {
protected:
    // Runs after the members below are built, so the capture is already in place when the filter
    // is set.
    void SetUp() override { vlog::set_filter("info"); }

    fs::path hourly() const { return dir / "usage-hourly.tsv"; }

    testing_dir dir;
    // Member order matters: the override refers to the clock, so the clock must be built before it
    // and destroyed after it.
    base::clock::ManualClock clock{fixed_instant};
    base::clock::ScopedOverride clock_override{clock};
    vlog::ScopedCapture capture{vlog::ScopedCapture::Others::Mute};
};

TEST(UsageFileTest, HeaderIsTheFixedHundredAndOneBytes) {
    EXPECT_EQ(file::header_line(), header);
    // The size is in bytes, not characters: 29 Chinese characters of 3 bytes make 87, and "# ", 11
    // tabs and the LF add 14.
    EXPECT_EQ(file::header_line().size(), 101u);
    UsageCounts c;
    // Each counter gets its own value from 1 to 10, so two swapped columns would show in the line.
    c.han_chars = 1, c.chinese_words = 2, c.english_words = 3, c.commits = 4, c.picks = 5;
    c.first_picks = 6, c.deletions = 7, c.typed_han_chars = 8, c.keys = 9, c.typing_ms = 10;
    EXPECT_EQ(file::format_line(ymd(2025, 3, 4), 7, c), "2025-03-04\t7\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\n");
}

TEST(UsageFileTest, DatesReadOnlyInTheirOneForm) {
    struct Case {
        std::string_view text;
        bool ok;
    };
    // The form is exactly four, two and two digits joined by hyphens, and the day must exist: 29
    // February passes in 2024, a leap year, but not in 2025. "+025-03-04" has the right length, so
    // a sign has to be refused on its own account.
    const Case cases[] = {{"2025-03-04", true}, {"2024-02-29", true}, {"2025-02-29", false}, {"2025-13-01", false},
                          {"2025-3-04", false}, {"25-03-04", false},  {"2025/03/04", false}, {"", false},
                          {"2025-03-04 ", false}, {"+025-03-04", false}};
    for (const auto& c : cases) EXPECT_EQ(parse_date(c.text).has_value(), c.ok) << c.text;
    // Years below 1000 are padded to four digits, or the written date could not be read back.
    EXPECT_EQ(format_date(*parse_date("0999-01-09")), "0999-01-09");
}

TEST_F(UsageStatsTest, HourlyLinesOfOneHourAddUpAndBadLinesAreSkippedWithTheirNumber) {
    const std::string text = std::string(header) +
                             "2025-03-04\t9\t1\t0\t0\t1\t0\t0\t0\t0\t0\t0\n"      // 2
                             "\n"                                                   // 3
                             "# a comment\n"                                        // 4
                             "2025-03-04\t+9\t+7\t0\t0\t1\t0\t0\t0\t0\t0\t0\r\n"  // 5: "+" taken, CR dropped
                             "2025-03-04\t24\t1\t0\t0\t1\t0\t0\t0\t0\t0\t0\n"     // 6: hour 24
                             "2025-03-04\t9\t1\t0\t0\t1\t0\t0\t0\t0\t0\n"         // 7: eleven fields
                             "2025-03-04\t9\t1a\t0\t0\t1\t0\t0\t0\t0\t0\t0\n"     // 8: letter
                             "2025-03-04\t9\t18446744073709551616\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"  // 9: beyond 64 bits
                             "2025-03-04\t9\t-1\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"     // 10: negative
                             "2025-03-04\t9\t 1\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"     // 11: fields are not trimmed
                             "2025-03-05\t0\t2\t0\t0\t0\t0\t0\t0\t0\t0\t5\textra\n";  // 12: extra field ignored
    const auto parsed = file::parse_hourly(text);
    EXPECT_EQ(parsed.accepted, 3u);
    ASSERT_EQ(parsed.rows.size(), 2u);
    const UsageCounts nine = parsed.rows.at({ymd(2025, 3, 4), 9});
    EXPECT_EQ(nine.han_chars, 8u);
    EXPECT_EQ(nine.commits, 2u);
    EXPECT_EQ(parsed.rows.at({ymd(2025, 3, 5), 0}).typing_ms, 5u);
    const std::string log = capture.text();
    for (int line : {6, 7, 8, 9, 10, 11}) {
        EXPECT_THAT(log, HasSubstr("输入统计有坏行，跳过 line=" + std::to_string(line))) << line;
    }
    EXPECT_THAT(log, ::testing::Not(HasSubstr("line=5")));
}

TEST_F(UsageStatsTest, TwoEventsInOneHourAppendTwoLinesAndReloadAsTheirSum) {
    auto stats = UsageStats::load(dir.path());
    ASSERT_TRUE(stats.path());
    stats.record(counts(2, 1, 5));
    stats.record(counts(3, 1, 4));
    stats.record(UsageCounts{});  // nothing at all
    const auto now = local_hour_of(fixed_instant);
    const std::string line_prefix = format_date(now.date) + "\t" + std::to_string(now.hour) + "\t";
    EXPECT_EQ(read_text(hourly()), std::string(header) + line_prefix + "2\t0\t0\t1\t0\t0\t0\t0\t5\t0\n" +
                                       line_prefix + "3\t0\t0\t1\t0\t0\t0\t0\t4\t0\n");
    // The header does not count as a line here, and the event of zeros added none.
    EXPECT_EQ(stats.lines_on_disk(), 2u);

    // Fewer than 2000 surplus lines: the save leaves the file as it is.
    const std::string before = read_text(hourly());
    stats.save();
    EXPECT_EQ(read_text(hourly()), before);

    const auto reloaded = UsageStats::load(dir.path());
    ASSERT_EQ(reloaded.hourly().size(), 1u);
    // Both events fall in the hour of the fixed clock, so they load as one row: 2 + 3 characters,
    // 1 + 1 commits, 5 + 4 keys.
    EXPECT_EQ(reloaded.hourly().at({now.date, now.hour}), counts(5, 2, 9));
    EXPECT_EQ(reloaded.hourly(), stats.hourly());
    EXPECT_EQ(reloaded.lines_on_disk(), 2u);
}

TEST_F(UsageStatsTest, AnEventOfZerosCreatesNoFile) {
    auto stats = UsageStats::load(dir.path());
    stats.record(UsageCounts{});
    stats.save();
    EXPECT_FALSE(fs::exists(hourly()));
    EXPECT_THAT(stats.hourly(), IsEmpty());
}

TEST_F(UsageStatsTest, AppendAddsTheHeaderToAnEmptyFileAndAnLfAfterAnUnfinishedLine) {
    // The file exists but has no bytes; the header depends on the content being empty, not on the
    // file being absent.
    write_text(hourly(), "");
    auto stats = UsageStats::load(dir.path());
    stats.append_row(ymd(2025, 1, 2), 3, counts(1));
    EXPECT_EQ(read_text(hourly()), std::string(header) + "2025-01-02\t3\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\n");

    // The last line has no LF. Without one added first, the new row would run on from the final
    // "0" as "02025-01-02", spoiling the old row's last field and losing the new row.
    write_text(hourly(), std::string(header) + "2025-01-02\t3\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0");
    stats = UsageStats::load(dir.path());
    stats.append_row(ymd(2025, 1, 2), 4, counts(2));
    EXPECT_EQ(read_text(hourly()), std::string(header) + "2025-01-02\t3\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\n" +
                                       "2025-01-02\t4\t2\t0\t0\t0\t0\t0\t0\t0\t0\t0\n");
    EXPECT_EQ(UsageStats::load(dir.path()).hourly().size(), 2u);
}

TEST_F(UsageStatsTest, TwoThousandSurplusLinesAreCompactedAtTheNextSave) {
    auto stats = UsageStats::load(dir.path());
    // The hour alternates between 0 and 1, so each gets 1000 lines.
    for (int i = 0; i < 2000; ++i) stats.append_row(ymd(2025, 1, 2), static_cast<std::uint8_t>(i % 2), counts(1));
    // 2000 lines for 2 hours: 1998 surplus, not yet due.
    stats.save();
    EXPECT_EQ(stats.lines_on_disk(), 2000u);
    // These two bring the file to 2002 lines for 2 hours, a surplus of 2000, which makes the
    // rewrite due. Each hour then holds 1001.
    stats.append_row(ymd(2025, 1, 2), 0, counts(1));
    stats.append_row(ymd(2025, 1, 2), 1, counts(1));
    stats.save();
    EXPECT_EQ(stats.lines_on_disk(), 2u);
    EXPECT_EQ(read_text(hourly()), std::string(header) + "2025-01-02\t0\t1001\t0\t0\t0\t0\t0\t0\t0\t0\t0\n" +
                                       "2025-01-02\t1\t1001\t0\t0\t0\t0\t0\t0\t0\t0\t0\n");
    EXPECT_EQ(UsageStats::load(dir.path()).hourly(), stats.hourly());
}

TEST_F(UsageStatsTest, AFailedAppendCountsInMemoryUntilTheNextSaveRewrites) {
    auto stats = UsageStats::load(dir.path());
    stats.append_row(ymd(2025, 1, 2), 3, counts(1));
    // Something other than a file now stands in the way.
    fs::remove(hourly());
    fs::create_directory(hourly());
    stats.append_row(ymd(2025, 1, 2), 3, counts(2));
    EXPECT_TRUE(stats.needs_rewrite());
    EXPECT_THAT(capture.text(), HasSubstr("输入统计追加失败，下次落盘整个重写"));
    fs::remove(hourly());
    // The path is free again, but after a failed append the file is left alone until a save. A
    // single appended line would make a file that lacks hour 3.
    stats.append_row(ymd(2025, 1, 2), 4, counts(4));  // memory only
    EXPECT_FALSE(fs::exists(hourly()));
    stats.save();
    EXPECT_FALSE(stats.needs_rewrite());
    // Hour 3 holds 1 + 2: the count whose append failed is there as well.
    EXPECT_EQ(read_text(hourly()), std::string(header) + "2025-01-02\t3\t3\t0\t0\t0\t0\t0\t0\t0\t0\t0\n" +
                                       "2025-01-02\t4\t4\t0\t0\t0\t0\t0\t0\t0\t0\t0\n");
}

TEST_F(UsageStatsTest, AFailedRewriteKeepsItsStateForTheNextSave) {
    auto stats = UsageStats::load(dir.path());
    // Placed after the load, so the statistics keep their path and the append fails. Had the
    // folder been there before, loading would have dropped the path and nothing would be left to
    // rewrite.
    fs::create_directory(hourly());
    stats.append_row(ymd(2025, 1, 2), 3, counts(1));
    ASSERT_TRUE(stats.needs_rewrite());
    stats.save();  // a folder cannot be replaced by a file
    EXPECT_TRUE(stats.needs_rewrite());
    EXPECT_THAT(capture.text(), HasSubstr("输入统计保存失败 error=failed to read or write user learning file: "));
    fs::remove(hourly());
    stats.save();
    EXPECT_FALSE(stats.needs_rewrite());
    EXPECT_EQ(UsageStats::load(dir.path()).hourly(), stats.hourly());
}

TEST_F(UsageStatsTest, AnUnreadableFileMakesTheStatisticsMemoryOnly) {
    fs::create_directory(hourly());
    // The daily file is read on its own, so the hourly file being unreadable does not lose its 5
    // characters.
    write_text(dir / "usage.tsv", "2025-01-01\t5\t1\t0\t1\n");
    auto stats = UsageStats::load(dir.path());
    EXPECT_FALSE(stats.path());
    EXPECT_THAT(capture.text(), HasSubstr("输入统计读不了，本次只在内存里数"));
    stats.record(counts(1));
    stats.save();
    EXPECT_TRUE(fs::is_directory(hourly()));
    // 5 from the daily file plus 1 recorded in memory. The recorded day, in March, lies after the
    // "today" passed in, yet the overall total includes it.
    EXPECT_EQ(stats.compute_summary(ymd(2025, 1, 1)).all.han_chars, 6u);
}

TEST_F(UsageStatsTest, ACrashBeforeTheRenameLeavesTheOldFile) {
    const std::string old_text = std::string(header) + "2025-01-02\t3\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";
    write_text(hourly(), old_text);
    // What a rewrite that died before its rename leaves beside the target.
    write_text(platform::fs_util::temp_path(hourly()), std::string(header) + "2025-01-02\t3\t9");
    auto stats = UsageStats::load(dir.path());
    EXPECT_EQ(stats.hourly().at({ymd(2025, 1, 2), 3}).han_chars, 1u);
    EXPECT_EQ(read_text(hourly()), old_text);
}

TEST_F(UsageStatsTest, LegacyDaysCountInTheSummaryAndAreNeverWritten) {
    // The daily fields are date, characters, Chinese words, English words and commits, with no
    // hour. The two good rows share a day and add up to 15, 2, 1 and 2; "bad" and the row with "x"
    // are skipped.
    const std::string legacy =
        "2025-02-26\t10\t2\t1\t1\n2025-02-26\t5\t0\t0\t1\r\n\r\n# note\nbad\n2025-02-27\tx\t0\t0\t0\n";
    write_text(dir / "usage.tsv", legacy);
    write_text(hourly(), std::string(header) + "2025-03-04\t9\t1\t0\t0\t1\t1\t1\t0\t1\t3\t400\n" +
                             "2025-03-10\t9\t1\t0\t0\t1\t0\t0\t0\t0\t0\t0\n" +  // after "today"
                             "2025-02-20\t9\t100\t0\t0\t1\t0\t0\t0\t0\t0\t0\n");  // before the week
    auto stats = UsageStats::load(dir.path());
    ASSERT_EQ(stats.legacy_daily().size(), 1u);
    UsageCounts day = counts(15, 2);
    day.chinese_words = 2;
    day.english_words = 1;
    EXPECT_EQ(stats.legacy_daily().at(ymd(2025, 2, 26)), day);
    const auto s = stats.compute_summary(ymd(2025, 3, 4));
    EXPECT_EQ(s.first_day, "2025-02-20");
    // Days from both files count, later ones too: 02-20, 02-26, 03-04 and 03-10.
    EXPECT_EQ(s.days, 4u);
    EXPECT_EQ(s.today.han_chars, 1u);
    EXPECT_EQ(s.today.typing_ms, 400u);
    // 4 March 2025 is a Tuesday, so counting 02-26 means that the week reaches back from today and
    // does not start on a Monday.
    EXPECT_EQ(s.week.han_chars, 16u);  // 02-26 and 03-04; 03-10 lies after today
    // 15 from the daily file plus 1, 1 and 100 from the hourly one.
    EXPECT_EQ(s.all.han_chars, 117u);
    EXPECT_EQ(s.all.commits, 5u);

    stats.append_row(ymd(2025, 3, 4), 10, counts(1));
    // Enough lines for one hour to force a rewrite. The daily rows must stay out of it: they are
    // still read from their own file, so copying them would count them twice at the next load.
    for (int i = 0; i < 2100; ++i) stats.append_row(ymd(2025, 3, 4), 11, counts(1));
    stats.save();
    EXPECT_EQ(read_text(dir / "usage.tsv"), legacy);
    EXPECT_THAT(read_text(hourly()), ::testing::Not(HasSubstr("2025-02-26")));
}

TEST(UsageSummaryTest, NoRowsGiveAnEmptySummary) {
    const UsageStats stats;
    const auto s = stats.compute_summary(ymd(2025, 3, 4));
    EXPECT_FALSE(s.first_day);
    EXPECT_EQ(s.days, 0u);
    EXPECT_TRUE(s.all.is_empty());
    EXPECT_TRUE(s.week.is_empty());
    EXPECT_TRUE(s.today.is_empty());
}

TEST(UsageSummaryTest, CountersSaturate) {
    UsageStats stats;
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    stats.append_row(ymd(2025, 1, 1), 0, counts(max - 1));
    // Plain 64-bit addition would wrap to 3; the sum stops at the largest value instead, both in
    // the row and in the summary.
    stats.append_row(ymd(2025, 1, 1), 0, counts(5));
    EXPECT_EQ(stats.hourly().at({ymd(2025, 1, 1), 0}).han_chars, max);
    EXPECT_EQ(stats.compute_summary(ymd(2025, 1, 1)).all.han_chars, max);
}

TEST_F(UsageStatsTest, TheEngineRecorderRecordsNowAndSummarisesTodayAndAll) {
    UsageStatsRecorder recorder(UsageStats::load(dir.path()));
    recorder.record(counts(4, 1));
    recorder.save();
    const auto summary = recorder.summary();
    ASSERT_TRUE(summary);
    // The recorder takes "today" from the overridden clock, so an event recorded now falls in it.
    // Its summary calls the overall sum total, where compute_summary calls it all.
    EXPECT_EQ(summary->today.han_chars, 4u);
    EXPECT_EQ(summary->total.commits, 1u);
    EXPECT_EQ(local_today(), local_hour_of(fixed_instant).date);
    EXPECT_EQ(UsageStats::load(dir.path()).hourly(), recorder.stats().hourly());
}

TEST_F(UsageStatsTest, ACompactionKeepsWhatAnotherEngineAppended) {
    auto desk = UsageStats::load(dir.path());
    // Both load before any line exists, so remote's memory knows nothing of the hour desk is about
    // to append.
    auto remote = UsageStats::load(dir.path());
    desk.append_row(ymd(2025, 1, 2), 5, counts(7));
    for (int i = 0; i < 2001; ++i) remote.append_row(ymd(2025, 1, 2), 6, counts(1));
    // 2001 lines for one hour make the rewrite due. It has to take in what the file holds now,
    // because writing remote's memory alone would lose desk's 7 characters.
    remote.save();
    EXPECT_EQ(read_text(hourly()), std::string(header) + "2025-01-02\t5\t7\t0\t0\t0\t0\t0\t0\t0\t0\t0\n" +
                                       "2025-01-02\t6\t2001\t0\t0\t0\t0\t0\t0\t0\t0\t0\n");
    // After the save remote's memory also holds desk's hour, so it agrees with the file.
    EXPECT_EQ(remote.hourly(), UsageStats::load(dir.path()).hourly());
}

}  // namespace
}  // namespace veltrana::learning::usage_stats
