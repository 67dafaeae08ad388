// The panel usage: counting directly committed texts, the 300-entry cut,
// the file "panel-usage.tsv" and its reader, failures to read or write it,
// and the engine's view of it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "veltrana-learning/panel_usage.hpp"

#include "veltrana-platform/fs_util.hpp"

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/log/capture.hpp"

#include "veltrana-testing/scratch.hpp"

#include <chrono>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace veltrana::learning::panel_usage {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using veltrana::testing::read_text;
using veltrana::testing::ScratchDir;
using veltrana::testing::ScratchSubdir;
using veltrana::testing::write_text;

TEST(PanelUsageFile, ReaderKeepsGoodRowsInOrderAndSkipsTheRest) {
    const std::string text =
        "😀\t3\t1700000000\n"
        "no tabs here\n"
        "\n"
        "# a comment\n"
        "neg\t-1\t5\n"           // a negative count
        "\t4\t5\n"               // an empty key
        "two\t4\n"               // too few fields
        "wide\t4294967296\t5\n"  // beyond 32 bits
        "plus\t+5\t+6\n"         // leading plus signs are read
        "old\t1\t-86400\r\n"     // a negative last use is read; CR LF
        "extra\t2\t9\tmore\t\n"  // further fields are ignored
        "😀\t1\t1\n"             // a repeated key stays twice
        "#\t2\t7\n";             // the panel's "#" is a key, not a comment
    // The row holds key, count, last use, but PanelUsageEntry is built as key, last use, count. So
    // "😀\t3\t1700000000" becomes {"😀", 1700000000, 3}, and "plus\t+5\t+6" gives count 5 and last
    // use 6.
    EXPECT_THAT(parse(text), ElementsAre(PanelUsageEntry{"😀", 1700000000, 3}, PanelUsageEntry{"plus", 6, 5},
                                         PanelUsageEntry{"old", -86400, 1}, PanelUsageEntry{"extra", 9, 2},
                                         PanelUsageEntry{"😀", 1, 1}, PanelUsageEntry{"#", 7, 2}));
    // The writer puts count before last use again, keeps the order it is given, and writes the
    // largest 32-bit count in full.
    EXPECT_EQ(to_text({{"a", -3, 1}, {"b", 9, 4294967295u}}), "a\t1\t-3\nb\t4294967295\t9\n");
}

TEST(PanelUsageTouch, AppendsNewTextsAndUpdatesKnownOnesInPlace) {
    ScratchSubdir dir;
    PanelUsage usage = PanelUsage::load(dir.path());
    ASSERT_TRUE(usage.path().has_value());
    EXPECT_TRUE(usage.entries().empty());

    // The caller passes the time, so these expected rows do not depend on any clock.
    ASSERT_TRUE(usage.touch("😀", 100).ok());
    ASSERT_TRUE(usage.touch("→", 101).ok());
    EXPECT_EQ(read_text(dir / "panel-usage.tsv"), "😀\t1\t100\n→\t1\t101\n");
    ASSERT_TRUE(usage.touch("😀", 200).ok());
    // The known key keeps its first place although it was used last; below the size limit a touch
    // does not sort.
    EXPECT_EQ(read_text(dir / "panel-usage.tsv"), "😀\t2\t200\n→\t1\t101\n");
    EXPECT_EQ(PanelUsage::load(dir.path()).entries(), usage.entries());
}

TEST(PanelUsageTouch, UncountableTextsChangeNothingAndWriteNothing) {
    ScratchSubdir dir;
    PanelUsage usage = PanelUsage::load(dir.path());
    // A tab or a line break inside a key would split its row, and an empty key would be skipped on
    // reading. The last text is the first two bytes of a four-byte UTF-8 sequence, so it is not
    // valid text. Refusing a text is not an error, hence ok().
    for (std::string_view text : {"", "a\tb", "line\n", "cr\r", "\xf0\x9f"}) {
        EXPECT_TRUE(usage.touch(text, 5).ok());
    }
    EXPECT_THAT(usage.entries(), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(dir / "panel-usage.tsv"));
}

TEST(PanelUsageTouch, CountStopsAtTheLargestValue) {
    // No path means no file is involved. A plain increment would wrap 4294967295 round to 0; the
    // count stays put instead, while the last use still moves from 1 to 2.
    PanelUsage usage(std::nullopt, {{"★", 1, std::numeric_limits<std::uint32_t>::max()}});
    ASSERT_TRUE(usage.touch("★", 2).ok());
    EXPECT_EQ(usage.entries()[0], (PanelUsageEntry{"★", 2, 4294967295u}));
}

// Builds e0 to e299 with last uses 1000 to 1299 and one shared count, so e0 is the oldest and one
// more key passes the limit.
std::vector<PanelUsageEntry> full_list(std::uint32_t count_of_others) {
    std::vector<PanelUsageEntry> entries;
    for (int i = 0; i < 300; ++i) entries.push_back({"e" + std::to_string(i), 1000 + i, count_of_others});
    return entries;
}

TEST(PanelUsageTouch, PastThreeHundredTheLeastUsedOldestEntryGoes) {
    struct Case {
        std::string_view why;
        std::uint32_t others;
        // An entry set to count 1 and an old last use, or none.
        std::optional<int> weak;
        std::string_view dropped;
    };
    // The touched text enters with count 1 and last use 5000, then the list is cut. With others at
    // 2 it is the lowest count and goes despite being the latest. With e7 at count 1 and last use
    // 1, the tie falls on e7. With all at 1, e0 goes because its last use, 1000, is the smallest.
    const Case cases[] = {
        {"every other entry counts 2: the new text itself goes", 2, std::nullopt, "new"},
        {"an old entry of count 1 goes before the new one", 2, 7, "e7"},
        {"among equal counts the oldest goes", 1, std::nullopt, "e0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto entries = full_list(c.others);
        if (c.weak) entries[*c.weak] = {"e" + std::to_string(*c.weak), 1, 1};
        PanelUsage usage(std::nullopt, entries);
        ASSERT_TRUE(usage.touch("new", 5000).ok());
        ASSERT_EQ(usage.entries().size(), max_entries);
        for (const auto& e : usage.entries()) EXPECT_NE(e.key, c.dropped);
        // Sorted by count, then by last use, latest first.
        for (std::size_t i = 1; i < usage.entries().size(); ++i) {
            const auto& a = usage.entries()[i - 1];
            const auto& b = usage.entries()[i];
            EXPECT_TRUE(a.count > b.count || (a.count == b.count && a.last_used >= b.last_used)) << i;
        }
    }
}

TEST(PanelUsageTouch, ThreeHundredEntriesKeepTheirOrder) {
    auto entries = full_list(1);
    entries.pop_back();
    PanelUsage usage(std::nullopt, entries);
    // The list had 299 entries, so this makes exactly 300 and no cut runs. A sort would have put
    // e298, the latest, in front; e0 staying there shows that the order is left alone.
    ASSERT_TRUE(usage.touch("new", 1).ok());
    ASSERT_EQ(usage.entries().size(), 300u);
    EXPECT_EQ(usage.entries().front().key, "e0");
    EXPECT_EQ(usage.entries().back().key, "new");
}

TEST(PanelUsageLoad, AnOverlongFileIsCutAsATouchWouldCutIt) {
    ScratchSubdir dir;
    std::string text;
    for (int i = 0; i < 302; ++i) {
        // Only e5 gets count 1, so it must go although e0 to e4 were used longer ago. That leaves
        // 301 rows, and e0 goes as the oldest of the rest.
        text += "e" + std::to_string(i) + (i == 5 ? "\t1\t" : "\t2\t") + std::to_string(i) + "\n";
    }
    write_text(dir / "panel-usage.tsv", text);
    PanelUsage usage = PanelUsage::load(dir.path());
    ASSERT_EQ(usage.entries().size(), max_entries);
    // Count 2 first, latest first; e0 (oldest of count 2) and e5 (count 1) go.
    EXPECT_EQ(usage.entries().front(), (PanelUsageEntry{"e301", 301, 2}));
    EXPECT_EQ(usage.entries().back(), (PanelUsageEntry{"e1", 1, 2}));
}

TEST(PanelUsageLoad, AnUnreadableFileIsNeverOverwritten) {
    ScratchSubdir dir;
    // A folder where the file should be: it exists but cannot be read.
    std::filesystem::create_directories(dir / "panel-usage.tsv");
    // The capture has to exist before load runs, because the warning is logged during loading.
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    PanelUsage usage = PanelUsage::load(dir.path());
    EXPECT_THAT(capture.text(), HasSubstr("WARN veltrana_learning::panel_usage: 面板使用记录读不了，本次只在内存里记"));
    // Dropping the path is what protects the file: later touches have nowhere to write, so they
    // succeed and count in memory.
    EXPECT_FALSE(usage.path().has_value());
    ASSERT_TRUE(usage.touch("😀", 1).ok());
    EXPECT_EQ(usage.entries().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "panel-usage.tsv"));
}

TEST(PanelUsageWrite, AFailedWriteKeepsTheChangeAndTheOldFile) {
    ScratchSubdir dir;
    write_text(dir / "panel-usage.tsv", "😀\t1\t100\n");
    PanelUsage usage = PanelUsage::load(dir.path());
    // The temporary file's place is taken, so the write stops before the
    // rename: the state a crash between write and rename would leave.
    std::filesystem::create_directories(platform::fs_util::temp_path(dir / "panel-usage.tsv") / "x");
    // The count in memory goes from 1 to 2 before the write is tried, and the error does not take
    // it back.
    auto written = usage.touch("😀", 200);
    ASSERT_FALSE(written.ok());
    EXPECT_THAT(written.error().to_string(), HasSubstr("failed to read or write user learning file: "));
    EXPECT_EQ(read_text(dir / "panel-usage.tsv"), "😀\t1\t100\n");
    EXPECT_EQ(usage.entries()[0], (PanelUsageEntry{"😀", 200, 2}));

    {
        base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
        // Unlike touch, record_use hands back no result to check here; the failure shows up as a
        // warning that carries the same error text.
        usage.record_use("→");
        EXPECT_THAT(capture.text(), HasSubstr("WARN veltrana_learning::panel_usage: 面板使用记录写不进去"));
        EXPECT_THAT(capture.text(), HasSubstr("failed to read or write user learning file: "));
    }
    // Once the write can go through, it carries every change kept meanwhile.
    std::filesystem::remove_all(platform::fs_util::temp_path(dir / "panel-usage.tsv"));
    ASSERT_TRUE(usage.touch("★", 300).ok());
    // The file now holds 😀 with count 2, → from record_use and ★, although the first two changes
    // had failed to reach it when they were made.
    EXPECT_EQ(PanelUsage::load(dir.path()).entries(), usage.entries());
    EXPECT_EQ(usage.entries().size(), 3u);
}

TEST(PanelUsageWrite, AStaleTemporaryFileDoesNotDisturbReadingOrWriting) {
    ScratchSubdir dir;
    write_text(dir / "panel-usage.tsv", "😀\t1\t100\n");
    write_text(platform::fs_util::temp_path(dir / "panel-usage.tsv"), "half a li");
    PanelUsage usage = PanelUsage::load(dir.path());
    EXPECT_THAT(usage.entries(), ElementsAre(PanelUsageEntry{"😀", 100, 1}));
    // The leftover temporary file is neither read as data nor an obstacle: the next write goes
    // through over it.
    ASSERT_TRUE(usage.touch("😀", 101).ok());
    EXPECT_EQ(read_text(dir / "panel-usage.tsv"), "😀\t2\t101\n");
}

TEST(PanelUsageRecord, TakesTheClocksSecondAndWhatIsAcceptedReadsBack) {
    ScratchSubdir dir;
    // The 999 milliseconds check that the time is cut to whole seconds; rounding would give
    // 1700000001.
    base::clock::ManualClock clock(base::clock::WallTime{std::chrono::milliseconds(1'700'000'000'999)});
    // Declared after the clock, so it is destroyed first and the override does not outlive the
    // clock it refers to.
    base::clock::ScopedOverride use(clock);
    PanelUsageRecorder recorder(PanelUsage::load(dir.path()));
    const std::vector<std::string> offered = {"😀", "a\tb", "x\ny", "#", " ", "\u3000", "#tag", "cr\r", "→", "😀"};
    for (const std::string& text : offered) recorder.record(text);

    const auto& entries = recorder.usage().entries();
    // Of ten offered texts, three hold a tab, LF or CR and are refused, and 😀 comes twice, which
    // leaves six keys. "#tag" is among them, so a row is not taken for a comment just because it
    // begins with "#".
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0], (PanelUsageEntry{"😀", 1'700'000'000, 2}));
    EXPECT_EQ(PanelUsage::load(dir.path()).entries(), entries);

    auto seen = recorder.most_used();
    ASSERT_EQ(seen.size(), 6u);
    // The engine's entry type takes text, count, last use, a different order from the
    // PanelUsageEntry of this namespace.
    EXPECT_EQ(seen[0], (core::engine::PanelUsageEntry{"😀", 2, 1'700'000'000}));
    // A lone space must survive as a key, so nothing on the way may trim it. Keys with equal count
    // and second keep their order: 😀, "#", then the space.
    EXPECT_EQ(seen[2].text, " ");
}

TEST(PanelUsageRecord, MemoryOnlyCountsWithoutWriting) {
    // A default-built object has no path, so record_use counts without a file.
    PanelUsage usage;
    usage.record_use("😀");
    EXPECT_EQ(usage.entries().size(), 1u);
    EXPECT_EQ(usage.entries()[0].count, 1u);
}

TEST(PanelUsageTouch, TwoEnginesOfOneUserAddTheirCounts) {
    ScratchSubdir dir;
    PanelUsage desk = PanelUsage::load(dir.path());
    PanelUsage remote = PanelUsage::load(dir.path());
    ASSERT_TRUE(desk.touch("😀", 100).ok());
    // remote loaded before desk wrote, so its own list is still empty. To reach count 2 the touch
    // has to take in the file's current rows first; writing from memory alone would put 1 in place
    // of desk's count.
    ASSERT_TRUE(remote.touch("😀", 200).ok());
    ASSERT_TRUE(remote.touch("→", 210).ok());
    ASSERT_TRUE(desk.touch("→", 300).ok());
    const auto both = PanelUsage::load(dir.path()).entries();
    EXPECT_THAT(both, ElementsAre(PanelUsageEntry{"😀", 200, 2}, PanelUsageEntry{"→", 300, 2}));
    // desk's last touch also brought in remote's use of 😀 at 200, so its memory matches the file
    // and not just its own two touches.
    EXPECT_EQ(desk.entries(), both);
}

}  // namespace
}  // namespace veltrana::learning::panel_usage
