/*
 * Checks the text of log lines and file names, and how the files are dated, pruned and kept under
 * a size cap. Most file tests call write_log_line_in with a folder, a time and a last_day of their
 * own, so they depend on neither the real clock nor the user's folders. The function compares the
 * day of each line with last_day to see when pruning is due, so passing the same variable again
 * stands for a running process.
 */
#include "log/log.hpp"

#include "veltrana-platform/user_dirs/user_dirs.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace veltrana::tsf::log {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// The time defaults to noon, for tests where only the date counts.
LocalTime at(std::int32_t year, int month, int day, int hour = 12, int minute = 0, int second = 0, int ms = 0) {
    return LocalTime{year, month, day, hour, minute, second, ms};
}

// A set makes the comparison independent of the order in which the folder lists its entries.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

TEST(LogFormat, FileNameAndLine) {
    EXPECT_EQ(log_file_name(at(2026, 12, 15)), "tsf.2026-12-15.log");
    // The year is padded to at least four digits but not cut: 987 becomes 0987 and 12026 keeps all
    // five.
    EXPECT_EQ(log_file_name(at(987, 1, 2)), "tsf.0987-01-02.log");
    EXPECT_EQ(log_file_name(at(12026, 3, 4)), "tsf.12026-03-04.log");
    EXPECT_EQ(previous_file_name(at(2026, 12, 15)), "tsf.2026-12-15.1.log");
    EXPECT_EQ(format_line(at(2026, 12, 15, 10, 35, 12, 42), 4711, "已请求启动 veltrana-server"),
              "2026-12-15 10:35:12.042 [pid 4711] 已请求启动 veltrana-server\n");
    // An empty message still gives a full line, with the space after the bracket and the line end.
    EXPECT_EQ(format_line(at(2026, 1, 2, 3, 4, 5, 6), 1, ""), "2026-01-02 03:04:05.006 [pid 1] \n");
}

TEST(LogFormat, DayNumbers) {
    // Days are counted from 1 January 1970, and dates before it are negative.
    EXPECT_EQ(day_number(1970, 1, 1), 0);
    EXPECT_EQ(day_number(1969, 12, 31), -1);
    EXPECT_EQ(day_number(2000, 3, 1) - day_number(2000, 2, 28), 2);  // a leap year
    EXPECT_EQ(day_number(1900, 3, 1) - day_number(1900, 2, 28), 1);  // not one
    EXPECT_EQ(day_number(2027, 1, 1) - day_number(2026, 12, 31), 1);
    // From 1970 to the start of 2026 there are 56 years of 365 days plus 14 leap days, which is
    // 20454; 15 December is 348 days further on.
    EXPECT_EQ(day_number(2026, 12, 15), 20802);
}

TEST(LogFormat, FileDays) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> day;
    };
    // Month and day are only held to 1 to 12 and 1 to 31, so 31 February is accepted and counts on
    // to 3 March. A sign is allowed on the year but not on the month, a year too large for a
    // number gives no day, and the only extra part accepted before the ending is a single .1.
    const std::vector<Case> cases = {
        {"tsf.2026-12-15.log", day_number(2026, 12, 15)},
        {"tsf.2026-1-5.log", day_number(2026, 1, 5)},
        {"tsf.+2026-12-01.log", day_number(2026, 12, 1)},
        {"tsf.-5-12-01.log", day_number(-5, 12, 1)},
        {"tsf.2026-02-31.log", day_number(2026, 3, 3)},
        {"tsf.2026-13-01.log", std::nullopt},
        {"tsf.2026-00-01.log", std::nullopt},
        {"tsf.2026-12-32.log", std::nullopt},
        {"tsf.2026-12-00.log", std::nullopt},
        {"tsf.txt", std::nullopt},
        {"tsf..log", std::nullopt},
        {"tsf.2026-12.log", std::nullopt},
        {"tsf.-12-01.log", std::nullopt},
        {"tsf.2026-+1-01.log", std::nullopt},
        {"tsf.2026-12-01.log.old", std::nullopt},
        {"tsf.2026-12-15.1.log", day_number(2026, 12, 15)},
        {"tsf.2026-12-15.2.log", std::nullopt},
        {"tsf.2026-12-15.1.1.log", std::nullopt},
        {"tsf..1.log", std::nullopt},
        {"server.2026-12-01.log", std::nullopt},
        {"tsf.99999999999999999999-01-01.log", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(log_file_day(c.name), c.day);
    }
}

TEST(LogFiles, FirstLinePrunesWeekOldFiles) {
    ScratchDir scratch;
    const fs::path dir = scratch / "Veltrana" / "logs";
    // On 15 December the file of the 9th is six days old and stays, while that of the 8th is seven
    // days old and goes. Files dated ahead and names that give no day stay as well, so files of
    // other programs in this folder are not touched.
    const std::vector<std::string> kept = {"tsf.2026-12-09.log",     "tsf.2026-12-15.log", "tsf.2026-12-20.log",
                                           "tsf.txt",                "server.2026-12-01.log",
                                           "tsf.2026-13-01.log",     "tsf.2026-12-09.1.log"};
    const std::vector<std::string> removed = {"tsf.2026-12-08.log", "tsf.2026-12-01.log", "tsf.1999-1-1.log",
                                              "tsf.2026-12-08.1.log"};
    for (const auto& name : kept) testing::write_text(dir / name, "old\n");
    for (const auto& name : removed) testing::write_text(dir / name, "old\n");

    // 0 is not the day of the line, so the first write counts as a day change and prunes.
    std::atomic<std::int32_t> last_day{0};
    write_log_line_in(dir, at(2026, 12, 15, 10, 35, 12, 42), "一行", last_day);
    std::set<std::string> expected(kept.begin(), kept.end());
    EXPECT_EQ(names_in(dir), expected);
    // Today's file was already there, and the line is added after its old content.
    EXPECT_EQ(testing::read_text(dir / "tsf.2026-12-15.log"),
              "old\n" + format_line(at(2026, 12, 15, 10, 35, 12, 42), ::getpid(), "一行"));
}

TEST(LogFiles, MissingFolderIsMade) {
    ScratchDir scratch;
    const fs::path dir = scratch / "a" / "b" / "logs";
    std::atomic<std::int32_t> last_day{0};
    write_log_line_in(dir, at(2026, 12, 15), "x", last_day);
    EXPECT_EQ(names_in(dir), std::set<std::string>{"tsf.2026-12-15.log"});
}

TEST(LogFiles, MidnightStartsANewFileAndPrunesOnce) {
    ScratchDir scratch;
    const fs::path dir = scratch.path();
    std::atomic<std::int32_t> last_day{0};
    write_log_line_in(dir, at(2026, 12, 15, 23, 59, 59, 999), "before", last_day);
    // Dated 7 days before the new day: pruned by the day change only.
    testing::write_text(dir / "tsf.2026-12-09.log", "old\n");
    write_log_line_in(dir, at(2026, 12, 15, 23, 59, 59, 999), "same day", last_day);
    // Seen from the 15th this file is six days old and within the limit; for the line of the 16th
    // it is seven days old.
    EXPECT_TRUE(fs::exists(dir / "tsf.2026-12-09.log"));
    write_log_line_in(dir, at(2026, 12, 16, 0, 0, 0, 0), "after", last_day);
    EXPECT_FALSE(fs::exists(dir / "tsf.2026-12-09.log"));
    // No second prune within the day.
    testing::write_text(dir / "tsf.2026-12-01.log", "old\n");
    write_log_line_in(dir, at(2026, 12, 16, 0, 0, 1, 0), "later", last_day);
    // At 15 days old this file would fall to any prune, so its survival shows that the second line
    // of the day did not start one.
    EXPECT_TRUE(fs::exists(dir / "tsf.2026-12-01.log"));

    const auto first = testing::read_text(dir / "tsf.2026-12-15.log");
    EXPECT_NE(first.find("] before\n"), std::string::npos);
    EXPECT_NE(first.find("] same day\n"), std::string::npos);
    EXPECT_EQ(first.find("after"), std::string::npos);
    const auto second = testing::read_text(dir / "tsf.2026-12-16.log");
    // Only "after" and "later" belong to the new day.
    EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 2);
}

TEST(LogFiles, ADayKeepsItsFileAndOnePreviousUnderTheCap) {
    ScratchDir scratch;
    const fs::path dir = scratch.path();
    constexpr std::uint64_t cap = 4096;
    std::atomic<std::int32_t> last_day{0};
    const auto time = at(2026, 12, 15, 10, 35, 12, 42);
    // About two lines a second for a while: many times the cap.
    const int lines = 1000;
    // Each line takes more than 80 bytes, so the loop writes over 80,000 bytes against a cap of
    // 4096 and the files must turn over many times.
    for (int i = 0; i < lines; ++i) {
        write_log_line_in(dir, time, "连 Server 失败（veltrana-server 没起？）: line " + std::to_string(i), last_day, cap);
    }
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"tsf.2026-12-15.log", "tsf.2026-12-15.1.log"}));
    const auto current = testing::read_text(dir / "tsf.2026-12-15.log");
    const auto previous = testing::read_text(dir / "tsf.2026-12-15.1.log");
    EXPECT_LE(current.size(), cap);
    EXPECT_LE(previous.size(), cap);
    // A file should be set aside only when the next line no longer fits, so the previous one has
    // to be well filled.
    EXPECT_GT(previous.size(), cap / 2);
    // The newest lines, whole and in order: the previous file ends where
    // the current one begins.
    EXPECT_TRUE(current.ends_with(": line " + std::to_string(lines - 1) + "\n"));
    const auto first_current = current.substr(0, current.find('\n'));
    // The search starts before the final line end, so it finds the one that closes the line before
    // the last; adding 1 steps past it.
    const auto last_previous = previous.substr(previous.rfind('\n', previous.size() - 2) + 1);
    const auto number = [](std::string_view line) { return std::stoi(std::string(line.substr(line.rfind(' ') + 1))); };
    // Consecutive numbers across the two files show that no line was lost or written twice at the
    // turnover.
    EXPECT_EQ(number(last_previous) + 1, number(first_current));

    // A line longer than the cap still goes in, whole, on its own.
    const std::string long_line(cap * 2, 'x');
    write_log_line_in(dir, time, long_line, last_day, cap);
    EXPECT_TRUE(testing::read_text(dir / "tsf.2026-12-15.log").ends_with(long_line + "\n"));
    // The long line takes 8192 bytes, twice the cap. Still only the two names remain, so the
    // oversized line does not bring a third file.
    EXPECT_EQ(names_in(dir).size(), 2u);
}

TEST(LogFiles, UnwritableFolderIsSwallowed) {
    ScratchDir scratch;
    testing::write_text(scratch / "file", "not a folder");
    std::atomic<std::int32_t> last_day{0};
    // The parent is a regular file, so no folder can be made under it. The call must come back
    // without throwing, as a log that cannot be written should not disturb its caller.
    write_log_line_in(scratch / "file" / "logs", at(2026, 12, 15), "x", last_day);
    EXPECT_EQ(testing::read_text(scratch / "file"), "not a folder");
}

TEST(WriteLogLine, UsesTheUserLogFolder) {
    ScratchDir scratch;
    testing::ScopedEnv env;
    env.set("LOCALAPPDATA", scratch.path().string());
    write_log_line("已请求启动 veltrana-server");
    const fs::path dir = scratch / "Veltrana" / "logs";
    ASSERT_TRUE(fs::is_directory(dir));
    const auto names = names_in(dir);
    // The file name depends on the real date, so the test asks for one file and reads whatever it
    // is called.
    ASSERT_EQ(names.size(), 1u);
    const auto text = testing::read_text(dir / *names.begin());
    EXPECT_TRUE(text.ends_with("[pid " + std::to_string(::getpid()) + "] 已请求启动 veltrana-server\n")) << text;
}

TEST(WriteLogLine, WithoutAFolderDoesNothing) {
    ScratchDir scratch;
    testing::ScopedEnv env;
    env.set("LOCALAPPDATA", std::nullopt).set("XDG_STATE_HOME", std::nullopt).set("HOME", std::nullopt);
    // If a folder is still found with these variables cleared, the call below would write a real
    // log line, so the test steps aside.
    if (platform::user_dirs::log_dir()) GTEST_SKIP() << "a log folder is found without the variables";
    // Nothing can be looked at afterwards; the test passes if the call returns normally.
    write_log_line("nothing");
}

TEST(DescribeKey, ClassesNeverTheCharacter) {
    struct Case {
        std::uint32_t vk;
        std::optional<char32_t> c;
        const char* text;
    };
    // The character decides the class when it is printable, even with virtual key 0. Without a
    // character, or with a control character such as U+007F or U+009F, the virtual key is given in
    // decimal, so 0x0D reads vk=13. Classes cover more than ASCII: superscript two and a circled 2
    // are digits, and the no-break and ideographic spaces are spaces.
    const std::vector<Case> cases = {
        {0x41, U'a', "letter"},    {0x31, U'1', "digit"},     {0x20, U' ', "space"},   {0xBC, U',', "symbol"},
        {0x0D, U'\r', "vk=13"},    {0x70, std::nullopt, "vk=112"}, {0x00, U'中', "letter"},
        {0x00, U'\x7F', "vk=0"},   {0x00, U'\x9F', "vk=0"},   {0x00, U'\xA0', "space"},
        {0x00, U'\xAA', "letter"}, {0x00, U'\xB2', "digit"},  {0x00, U'\xB1', "symbol"},
        {0x00, U'②', "digit"},     {0x00, U'\x3000', "space"}, {0x00, U'，', "symbol"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The whole text is compared, so no part of it can carry the typed character into a log.
        EXPECT_EQ(describe_key(c.vk, c.c), c.text);
    }
}

}  // namespace
}  // namespace veltrana::tsf::log
