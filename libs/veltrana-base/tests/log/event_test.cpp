/*
 * Sends events through the logging macros and log::write and compares the whole lines that a
 * capture collects. The fixture supplies the capture and a manual clock, so a line's time is known
 * in advance and can be part of the expected text. The tests cover the line layout, how field
 * values are shown, which events the filter lets through, and writing from several threads.
 * Several of them replace the filter while running, and the new one applies from the next event
 * on.
 */
#include "support.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace veltrana::base::log::testing;

using EventTest = LogTest;

// Puts the fixture clock's time in front of the rest of a line. The rest starts with the
// separating space and the level's padding, so "  INFO" has two spaces and " ERROR" one.
std::string stamped(std::string_view rest) { return std::string(test_stamp) + std::string(rest); }

TEST_F(EventTest, LineLayout) {
    std::string why = "第3行少了逗号";
    VLOG_WARN("veltrana_platform::config::phrases", "自定义短语有一条写错，已跳过，其余设置照常生效",
              log::field("entry", 2), log::field("reason", why));
    EXPECT_THAT(capture.lines(), ElementsAre(stamped("  WARN veltrana_platform::config::phrases: "
                                                     "自定义短语有一条写错，已跳过，其余设置照常生效 entry=2 "
                                                     "reason=第3行少了逗号")));
}

TEST_F(EventTest, LevelsAreRightAligned) {
    VLOG_ERROR("t", "m");
    VLOG_WARN("t", "m");
    VLOG_INFO("t", "m");
    VLOG_DEBUG("t", "m");
    VLOG_TRACE("t", "m");
    EXPECT_THAT(capture.lines(), ElementsAre(stamped(" ERROR t: m"), stamped("  WARN t: m"), stamped("  INFO t: m"),
                                             stamped(" DEBUG t: m"), stamped(" TRACE t: m")));
}

// Plain fields are written without quotes, even with a space in them, while debug_field quotes and
// escapes its text. Floating-point values keep a ".0" when whole, and infinity is written as inf.
// A repeated name is neither merged nor replaced: ok and n appear once for each field given, in
// call order.
TEST_F(EventTest, FieldValuesInOrderWithRepeatedNames) {
    std::string owned = "owned text";
    VLOG_INFO("veltrana_core::engine", "字段",  //
              log::field("text", "a b"), log::field("owned", owned), log::debug_field("quoted", "say \"hi\"\n"),
              log::field("neg", -12), log::field("big", std::numeric_limits<std::uint64_t>::max()),
              log::field("ms", std::int64_t{3}), log::field("half", 0.5), log::field("ratio", 1.25f),
              log::field("whole", 2.0), log::field("huge", 1e20), log::field("inf", std::numeric_limits<double>::infinity()),
              log::field("ok", true), log::field("ok", false), log::field("n", 1), log::field("n", 2),
              log::field("n", 3));
    EXPECT_THAT(capture.lines(),
                ElementsAre(stamped("  INFO veltrana_core::engine: 字段 text=a b owned=owned text "
                                    "quoted=\"say \\\"hi\\\"\\n\" neg=-12 big=18446744073709551615 ms=3 half=0.5 "
                                    "ratio=1.25 whole=2.0 huge=1e20 inf=inf ok=true ok=false n=1 n=2 n=3")));
}

// A text from outside (an application's name, a typed text) must not be
// able to end its line and start a forged one, nor colour a terminal.
TEST_F(EventTest, ControlCharactersInTextsAreEscaped) {
    struct Case {
        std::string_view text;
        std::string_view shown;
    };
    const Case cases[] = {
        {"evil.exe\n2026-12-21T20:31:00.123456Z ERROR veltrana_server: forged",
         "evil.exe\\n2026-12-21T20:31:00.123456Z ERROR veltrana_server: forged"},
        {"a\r\nb", "a\\r\\nb"},
        {"tab\there", "tab\\there"},
        {"\x1b[31mred", "\\u{1b}[31mred"},
        {std::string_view("nul\0x", 5), "nul\\0x"},
        {"del\x7f", "del\\u{7f}"},
        {"c1\u0085next", "c1\\u{85}next"},
        {"ls\u2028ps\u2029", "ls\\u{2028}ps\\u{2029}"},
        // Everything else as written: paths, spaces, Chinese.
        {"C:\\Users\\读 书 a=b \"q\"", "C:\\Users\\读 书 a=b \"q\""},
        {"", ""},
    };
    for (const Case& c : cases) {
        capture.clear();
        VLOG_WARN("t", "m", log::field("app", c.text));
        EXPECT_THAT(capture.lines(), ElementsAre(stamped("  WARN t: m app=" + std::string(c.shown))));
    }
    capture.clear();
    // The message is escaped like a field value, so a line break in it cannot split the line
    // either.
    log::write(log::Level::Info, "t", "two\nlines", {log::field("n", 1)});
    EXPECT_THAT(capture.lines(), ElementsAre(stamped("  INFO t: two\\nlines n=1")));
}

// An empty message leaves no extra space before the fields, and an empty target drops its colon as
// well. Off serves as a filter setting, not as a level to write at, so the third event gives no
// line.
TEST_F(EventTest, EmptyMessageAndTarget) {
    VLOG_INFO("t", "", log::field("k", 1));
    log::write(log::Level::Info, "", "bare");
    log::write(log::Level::Off, "t", "never written");
    EXPECT_THAT(capture.lines(), ElementsAre(stamped("  INFO t: k=1"), stamped("  INFO bare")));
}

TEST_F(EventTest, TimestampFromTheCurrentClockInMicroseconds) {
    // The last nanosecond of a leap day: 999999999 ns is cut to .999999. Rounding would carry into
    // the next second and so change the date to 1 March.
    clock.set_wall(std::chrono::sys_days{std::chrono::year{2028} / 2 / 29} + 23h + 59min + 59s + 999999999ns);
    VLOG_INFO("t", "m");
    // A default time is the epoch, which shows that the fraction keeps its six digits when it is
    // zero.
    clock.set_wall(clock::WallTime{});
    VLOG_INFO("t", "m");
    EXPECT_THAT(capture.lines(),
                ElementsAre("2028-02-29T23:59:59.999999Z  INFO t: m", "1970-01-01T00:00:00.000000Z  INFO t: m"));
}

TEST_F(EventTest, FilteredEventsEvaluateNothing) {
    int evaluated = 0;
    auto costly = [&] {
        ++evaluated;
        return 1;
    };
    // One call site, asked again after every filter change.
    auto site = [&] { VLOG_DEBUG("veltrana_core::engine", "m", log::field("n", costly())); };

    log::set_filter("info");
    site();
    EXPECT_EQ(evaluated, 0);
    log::set_filter("info,veltrana_core=debug");
    site();
    site();
    EXPECT_EQ(evaluated, 2);
    // The longer target wins over the bare level, so debug is refused here although the filter
    // allows it elsewhere. The count therefore stays at 2.
    log::set_filter("debug,veltrana_core::engine=info");
    site();
    EXPECT_EQ(evaluated, 2);
    log::set_filter(log::Filter(log::Level::Trace));
    site();
    EXPECT_EQ(evaluated, 3);
    // One line for each evaluation: two under the second filter and one under the last.
    EXPECT_EQ(capture.lines().size(), 3u);
}

TEST_F(EventTest, PerTargetFilteringThroughTheMacros) {
    // veltrana_core2 only shares leading letters with the directive's target, so it falls under
    // the bare warn and loses its debug event. The trace event is below even the debug level set
    // for veltrana_core.
    log::set_filter("warn,veltrana_core=debug");
    VLOG_DEBUG("veltrana_core::engine", "a");
    VLOG_DEBUG("veltrana_core2", "b");
    VLOG_INFO("veltrana_platform::config", "c");
    VLOG_WARN("veltrana_platform::config", "d");
    VLOG_TRACE("veltrana_core", "e");
    EXPECT_THAT(capture.lines(),
                ElementsAre(stamped(" DEBUG veltrana_core::engine: a"), stamped("  WARN veltrana_platform::config: d")));
    EXPECT_TRUE(log::enabled(log::Level::Debug, "veltrana_core"));
    EXPECT_FALSE(log::enabled(log::Level::Debug, "veltrana_core2"));
}

TEST_F(EventTest, InvalidDirectiveReportedOnceAsWarning) {
    // The bad directive is handed back to the caller and also logged, while the valid debug beside
    // it still takes effect, as the second event shows.
    auto invalid = log::set_filter("x=loud,debug");
    ASSERT_EQ(invalid.size(), 1u);
    VLOG_DEBUG("t", "after");
    EXPECT_THAT(capture.lines(),
                ElementsAre(stamped("  WARN veltrana_base::log: ignoring an invalid log filter directive "
                                    "directive=\"x=loud\" reason=unknown level"),
                            stamped(" DEBUG t: after")));
}

TEST_F(EventTest, LinesOfManyThreadsStayWhole) {
    // The pattern below allows one digit for the thread number, so this must not go above 10.
    constexpr int threads = 6;
    constexpr int per_thread = 200;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([t] {
            for (int i = 0; i < per_thread; ++i) {
                VLOG_INFO("veltrana_core::worker", "工作", log::field("thread", t), log::field("i", i));
            }
        });
    }
    // All writers must be done before the lines are read, or the count of 1200 could come up
    // short.
    for (auto& t : pool) t.join();
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * per_thread));
    for (const std::string& line : lines) {
        // The expected text serves as a pattern here, so the dot at index 19, right after the 19
        // characters of date and time to the second, is escaped to match only a dot. The order of
        // lines between threads is left open.
        EXPECT_THAT(line, ::testing::MatchesRegex(stamped("  INFO veltrana_core::worker: 工作 thread=[0-9] i=[0-9]+")
                                                      .replace(19, 1, "\\.")));
    }
}

TEST_F(EventTest, CaptureClearAndText) {
    VLOG_INFO("t", "one");
    VLOG_INFO("t", "two");
    // Lines are joined by newlines, with none after the last.
    EXPECT_EQ(capture.text(), stamped("  INFO t: one\n") + stamped("  INFO t: two"));
    capture.clear();
    EXPECT_THAT(capture.lines(), IsEmpty());
}

}  // namespace
