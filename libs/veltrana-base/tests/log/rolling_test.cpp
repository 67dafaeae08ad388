/*
 * Drives the daily log file output inside a scratch folder, with a manual clock standing one
 * second before midnight. The fixture tests start logging through log::init, write lines, move the
 * clock over midnight where they need a second day, and then compare file contents, folder
 * listings or captured lines. Tests that compare file contents let the guard returned by init go
 * out of scope first, while those that list names keep it alive. The last test asks the sink
 * directly how it builds and recognises its file names.
 */
#include "veltrana-base/log/init.hpp"
#include "veltrana-base/log/sinks.hpp"

#include "support.hpp"

#include "veltrana-testing/scratch.hpp"

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace veltrana::base::log::testing;

using veltrana::testing::read_text;
using veltrana::testing::write_text;

void touch(const fs::path& p) { write_text(p, "old\n"); }

// Directory iteration has no fixed order, so a set makes the comparison stable. Folders are listed
// along with files.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// Registered secrets outlive a single test, so they are cleared on both sides of each one.
class RollingTest : public ::testing::Test {
protected:
    RollingTest() { log::clear_secrets(); }
    ~RollingTest() override { log::clear_secrets(); }

    log::Options options(std::string suffix = "") {
        log::Options o;
        o.program = "server";
        o.directory = dir.path() / "logs";
        o.file_suffix = std::move(suffix);
        o.console = log::Console::None;
        // With no environment variable to consult, the level comes from default_filter and not
        // from the shell the test runs in.
        o.filter_env.clear();
        o.default_filter = "info";
        return o;
    }

    veltrana::testing::ScratchDir dir;
    // One second before midnight of 2026-12-21.
    clock::ManualClock clock{std::chrono::sys_days{std::chrono::year{2026} / 12 / 22} - 1s};
    // Must be declared after the clock it refers to: members are destroyed in reverse order, so
    // the override ends while the clock still exists.
    clock::ScopedOverride use_clock{clock};
};

TEST_F(RollingTest, NewFileWhenTheDateChanges) {
    fs::path logs = dir.path() / "logs";
    {
        auto guard = log::init(options());
        // Added after init, yet it masks the line that follows, so secrets are not fixed at
        // start-up.
        log::add_secret("sk-9");
        VLOG_INFO("veltrana_server::startup", "启动", log::field("key", "sk-9"));
        VLOG_DEBUG("veltrana_server::startup", "filtered out");
        // 23:59:59 plus two seconds is 00:00:01 on the 22nd, so the next line belongs to a new
        // file.
        clock.advance(2s);
        VLOG_WARN("veltrana_server::startup", "第二天");
    }
    EXPECT_EQ(read_text(logs / "server.2026-12-21"),
              "2026-12-21T23:59:59.000000Z  INFO veltrana_server::startup: 启动 key=***\n");
    EXPECT_EQ(read_text(logs / "server.2026-12-22"), "2026-12-22T00:00:01.000000Z  WARN veltrana_server::startup: 第二天\n");

    // Once the guard is gone, lines no longer reach the files.
    log::ScopedCapture quiet(log::ScopedCapture::Others::Mute);
    VLOG_WARN("veltrana_server::startup", "after shutdown");
    EXPECT_THAT(read_text(logs / "server.2026-12-22"), Not(HasSubstr("after shutdown")));
}

TEST_F(RollingTest, AppendsToTheFileOfTheDay) {
    fs::path logs = dir.path() / "logs";
    fs::create_directories(logs);
    // The earlier line must still be there afterwards, which shows that the file is opened for
    // appending and not truncated.
    write_text(logs / "server.2026-12-21.log", "earlier\n");
    {
        auto guard = log::init(options("log"));
        VLOG_INFO("t", "again");
    }
    EXPECT_EQ(read_text(logs / "server.2026-12-21.log"), "earlier\n2026-12-21T23:59:59.000000Z  INFO t: again\n");
}

TEST_F(RollingTest, KeepsTheNewestSevenOfItsOwnNames) {
    fs::path logs = dir.path() / "logs";
    fs::create_directories(logs);
    // Days below ten get a leading zero, since a one-digit day is not one of the sink's own names.
    for (int day = 1; day <= 10; ++day) touch(logs / ("server.2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day)));
    // Each of these misses the pattern in one way, such as month 13, 30 February, another program
    // or an extra suffix. They must neither be removed nor count towards the seven.
    const std::set<std::string> strangers = {
        "server.txt",         "server.2026-13-01", "server.2026-02-30",    "server.2026-12-1", "server.2026-12-01.log",
        "client.2026-12-01",  "xserver.2026-12-01", "server.2026-12-01.bak", "server..2026-12-01", "server.20261201xx",
    };
    for (const std::string& name : strangers) touch(logs / name);
    // By name this would be the oldest log and the first to go.
    fs::create_directories(logs / "server.2026-11-30");  // a folder is never removed

    auto guard = log::init(options());
    VLOG_INFO("t", "m");
    std::set<std::string> want = strangers;
    want.insert("server.2026-11-30");
    // Ten old files and today's make eleven. Keeping seven leaves the 21st and the 10th down to
    // the 5th, so the 1st to the 4th go.
    for (const char* kept : {"server.2026-12-21", "server.2026-12-10", "server.2026-12-09", "server.2026-12-08",
                             "server.2026-12-07", "server.2026-12-06", "server.2026-12-05"}) {
        want.insert(kept);
    }
    EXPECT_EQ(names_in(logs), want);

    // Pruning happens at the change of day too: the 22nd would be the eighth file, so the 5th
    // goes.
    clock.advance(2s);
    VLOG_INFO("t", "m");
    want.erase("server.2026-12-05");
    want.insert("server.2026-12-22");
    EXPECT_EQ(names_in(logs), want);
}

TEST_F(RollingTest, SuffixedNamesArePrunedByTheirOwnPattern) {
    fs::path logs = dir.path() / "logs";
    fs::create_directories(logs);
    for (int day = 1; day <= 9; ++day) {
        touch(logs / ("server.2026-12-0" + std::to_string(day) + ".log"));
        touch(logs / ("server.2026-12-0" + std::to_string(day)));
    }
    auto guard = log::init(options("log"));
    VLOG_INFO("t", "m");
    auto names = names_in(logs);
    for (int day = 1; day <= 9; ++day) {
        std::string date = "2026-12-0" + std::to_string(day);
        // Nine old files and the 21st make ten with the suffix, so the three oldest go and day 4
        // is the first one kept. The names without a suffix are strangers to this sink and all
        // stay.
        EXPECT_EQ(names.count("server." + date + ".log"), day >= 4 ? 1u : 0u) << date;
        EXPECT_EQ(names.count("server." + date), 1u) << date;
    }
    EXPECT_EQ(names.count("server.2026-12-21.log"), 1u);
}

TEST_F(RollingTest, UnopenableFileIsReportedOnceAndOtherSinksGoOn) {
    // The log folder's place is taken by a file.
    touch(dir.path() / "logs");
    log::ScopedCapture capture;
    ::testing::internal::CaptureStderr();
    {
        auto guard = log::init(options());
        VLOG_INFO("t", "one");
        VLOG_INFO("t", "two");
        // The new date gives a new file name, but that must not bring a second report.
        clock.advance(2s);
        VLOG_INFO("t", "three");
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("ERROR veltrana_base::log: cannot open the log file; the other log outputs go on "
                               "path=\""));
    // The first and the last match are at the same place, so the text occurs just once.
    EXPECT_EQ(err.find("cannot open"), err.rfind("cannot open")) << err;
    // One, two and three arrive here; the error report is not among the captured lines.
    EXPECT_EQ(capture.lines().size(), 3u);
}

TEST(RollingNames, DatesOfItsOwnNames) {
    log::RollingFileSink plain("/nonexistent", "server", "", 7);
    log::RollingFileSink suffixed("/nonexistent", "tsf", "log", 7);
    EXPECT_EQ(plain.file_name("2026-12-21"), "server.2026-12-21");
    EXPECT_EQ(suffixed.file_name("2026-12-21"), "tsf.2026-12-21.log");
    struct Case {
        const log::RollingFileSink& sink;
        const char* name;
        std::optional<std::string_view> date;
    };
    // The dates are checked against the calendar: 29 February passes in 2024 and fails in 2026. A
    // sign in place of a digit is refused, and so is a wrong character where the dot before the
    // suffix belongs.
    const Case cases[] = {
        {plain, "server.2026-12-21", "2026-12-21"},
        {plain, "server.2024-02-29", "2024-02-29"},
        {plain, "server.2026-02-29", std::nullopt},
        {plain, "server.2026-00-10", std::nullopt},
        {plain, "server.2026-12-32", std::nullopt},
        {plain, "server.2026/12/21", std::nullopt},
        {plain, "server.2026-12-21.log", std::nullopt},
        {plain, "Server.2026-12-21", std::nullopt},
        {plain, "server-2026-12-21", std::nullopt},
        {plain, "server.+026-12-21", std::nullopt},
        {suffixed, "tsf.2026-12-15.log", "2026-12-15"},
        {suffixed, "tsf.2026-12-15", std::nullopt},
        {suffixed, "tsf.2026-12-15xlog", std::nullopt},
        {suffixed, "tsf.2026-12-15.txt", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.sink.date_of(c.name), c.date) << c.name;
    // No line has been written through this sink, so it has no current file.
    EXPECT_EQ(plain.current_path(), std::nullopt);
}

}  // namespace
