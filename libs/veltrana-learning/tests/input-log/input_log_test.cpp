#include "veltrana-learning/input_log.hpp"
#include "veltrana-learning/input_log_sink.hpp"

#include "veltrana-core/shortcut/calendar.hpp"
#include "veltrana-testing/scratch.hpp"

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>

#include <sys/resource.h>
#include <sys/stat.h>

namespace veltrana::learning::input_log {
namespace {

namespace fs = std::filesystem;
namespace vlog = base::log;
using ::testing::HasSubstr;
using ::testing::Not;
using veltrana::testing::read_text;
using veltrana::testing::ScratchDir;
using json = nlohmann::json;

constexpr std::string_view t = "2025-03-04T18:30:00+08:00";
const std::string head = R"({"t":"2025-03-04T18:30:00+08:00","event":)";

CommitEvent sample_commit() {
    CommitEvent c;
    c.id = 3;
    c.scope = "nihao";
    c.keys = "nihao";
    c.pinyin = "ni hao";
    c.corrected = false;
    c.text = "你好";
    c.source = WordSource::CloudSentence;
    c.index = 0;
    c.top = {"你好", "拟好"};
    c.scheme = "全拼";
    c.english = false;
    c.rescored = true;
    c.pages = 1;
    c.ms = 850;
    return c;
}

std::size_t count_lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(InputLogLineTest, EveryKindWritesItsMembersInOrder) {
    CommitEvent full = sample_commit();
    full.choice = ChoiceRecord{2, 5, true, 7};
    full.app = "notepad.exe";
    CommitEvent bare = sample_commit();
    bare.index.reset();
    bare.source = WordSource::FollowUp;
    CommitEvent many = sample_commit();
    many.top.clear();
    for (int i = 0; i < 15; ++i) many.top.push_back(std::to_string(i));
    many.index = 12;

    struct Case {
        InputLogEvent event;
        std::string line;
    };
    const Case cases[] = {
        {full, head + R"("commit","id":3,"scope":"nihao","keys":"nihao","pinyin":"ni hao","corrected":false,)"
                      R"("text":"你好","source":"cloud_sentence","index":0,"top":["你好","拟好"],"scheme":"全拼",)"
                      R"("english":false,"rescored":true,"choice":{"from":2,"ctx":5,"app":true,"ms":7},)"
                      R"("app":"notepad.exe","pages":1,"ms":850})"},
        {bare, head + R"("commit","id":3,"scope":"nihao","keys":"nihao","pinyin":"ni hao","corrected":false,)"
                      R"("text":"你好","source":"follow_up","index":null,"top":["你好","拟好"],"scheme":"全拼",)"
                      R"("english":false,"rescored":true,"pages":1,"ms":850})"},
        {many, head + R"("commit","id":3,"scope":"nihao","keys":"nihao","pinyin":"ni hao","corrected":false,)"
                      R"("text":"你好","source":"cloud_sentence","index":12,"top":["0","1","2","3","4","5","6","7","8"],)"
                      R"("scheme":"全拼","english":false,"rescored":true,"pages":1,"ms":850})"},
        {RetractEvent{3, "你好", "拟好"}, head + R"("retract","of":3,"text":"你好","chosen":"拟好"})"},
        {SessionEvent{1, "0.3.5", "windows", true, "全拼"},
         head + R"("session","v":1,"version":"0.3.5","platform":"windows","model":true,"scheme":"全拼"})"},
        {RetypeEvent{"你号", "你好", 4}, head + R"("retype","before":"你号","after":"你好","of":4})"},
        {PassthroughEvent{"abc"}, head + R"("passthrough","text":"abc"})"},
        {PredictionEvent{"ni", {"你", "呢"}, std::nullopt}, head + R"("prediction","scope":"ni","words":["你","呢"]})"},
        {PredictionEvent{"ni", {}, "你好吗"}, head + R"("prediction","scope":"ni","words":[],"sentence":"你好吗"})"},
        {BreakEvent{}, head + R"("break"})"},
        {BreakEvent{"word.exe"}, head + R"("break","app":"word.exe"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(event_json(c.event, t), c.line);
}

TEST(InputLogLineTest, TextsAreEscapedAndNeverBreakTheLine) {
    const std::string line = event_json(PassthroughEvent{"a\"b\\c\td\ne\r\x01/é"}, t);
    EXPECT_EQ(line, head + R"("passthrough","text":"a\"b\\c\td\ne\r\u0001/é"})");
    EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST(InputLogLineTest, MembersFromAnObjectFollowTheKindsOrder) {
    // nlohmann keeps object members sorted by name; the line must not.
    const json commit{{"id", 3},       {"scope", "nihao"}, {"keys", "nihao"},  {"pinyin", "ni hao"},
                      {"corrected", false}, {"text", "你好"}, {"source", "word"}, {"index", nullptr},
                      {"top", {"你好"}},  {"scheme", "全拼"}, {"english", false}, {"rescored", false},
                      {"choice", nullptr}, {"app", nullptr},   {"pages", 0},       {"ms", 12},
                      {"zextra", -1}};
    EXPECT_EQ(members_json("commit", commit, t),
              head + R"("commit","id":3,"scope":"nihao","keys":"nihao","pinyin":"ni hao","corrected":false,)"
                     R"("text":"你好","source":"word","index":null,"top":["你好"],"scheme":"全拼","english":false,)"
                     R"("rescored":false,"pages":0,"ms":12,"zextra":-1})");
    json with_choice = commit;
    with_choice["choice"] = json::parse(R"({"ms":7,"app":true,"ctx":5,"from":2})");
    with_choice["app"] = "notepad.exe";
    EXPECT_THAT(*members_json("commit", with_choice, t),
                HasSubstr(R"("rescored":false,"choice":{"from":2,"ctx":5,"app":true,"ms":7},"app":"notepad.exe",)"
                          R"("pages":0)"));
    EXPECT_EQ(members_json("retype", json{{"of", 2}, {"after", "b"}, {"before", "a"}}, t),
              head + R"("retype","before":"a","after":"b","of":2})");
    EXPECT_EQ(members_json("break", json::object(), t), head + R"("break"})");
    EXPECT_EQ(members_json("break", json{{"app", nullptr}}, t), head + R"("break"})");
    EXPECT_EQ(members_json("prediction", json{{"words", json::array()}, {"scope", "x"}, {"sentence", nullptr}}, t),
              head + R"("prediction","scope":"x","words":[]})");
    EXPECT_FALSE(members_json("commit", json::array(), t));
    json deep = json::array();
    for (int i = 0; i < 200; ++i) deep = json::array({deep});
    EXPECT_FALSE(members_json("passthrough", json{{"text", deep}}, t));
}

TEST(InputLogLineTest, TheTimeCarriesTheLocalOffset) {
    base::clock::ManualClock clock{base::clock::WallTime{std::chrono::seconds{1741084200}}};
    base::clock::ScopedOverride over(clock);
    const std::string stamp = local_timestamp();
    // yyyy-mm-ddThh:mm:ss±hh:mm ('9' a digit, '~' the sign).
    constexpr std::string_view shape = "9999-99-99T99:99:99~99:99";
    ASSERT_EQ(stamp.size(), shape.size()) << stamp;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = stamp[i];
        const bool fits = shape[i] == '9' ? (c >= '0' && c <= '9') : shape[i] == '~' ? (c == '+' || c == '-') : c == shape[i];
        EXPECT_TRUE(fits) << stamp << " at " << i;
    }
    const auto local = core::shortcut::calendar::local_now();
    char expected[32];
    std::snprintf(expected, sizeof expected, "%04d-%02u-%02uT%02u:%02u:%02u", static_cast<int>(local.date.year),
                  static_cast<unsigned>(local.date.month), static_cast<unsigned>(local.date.day),
                  static_cast<unsigned>(local.hour), static_cast<unsigned>(local.minute),
                  static_cast<unsigned>(local.second));
    EXPECT_TRUE(stamp.starts_with(expected)) << stamp;
}

class InputLogTest : public ::testing::Test {
protected:
    void SetUp() override { vlog::set_filter("info"); }

    fs::path log_path() const { return dir / "records" / "input-log.jsonl"; }

    ScratchDir dir;
    vlog::ScopedCapture capture{vlog::ScopedCapture::Others::Mute};
};

TEST_F(InputLogTest, LinesReachTheFileEveryTwentyAppendsOnFlushAndAtTheEnd) {
    {
        InputLog log = InputLog::open(log_path());  // the folder is made first
        ASSERT_TRUE(log.enabled());
        ASSERT_TRUE(fs::exists(log_path()));
        for (int i = 0; i < 19; ++i) log.append(PassthroughEvent{"x"});
        EXPECT_EQ(read_text(log_path()), "");
        EXPECT_EQ(log.pending(), 19u);
        log.append(PassthroughEvent{"x"});
        EXPECT_EQ(log.pending(), 0u);
        EXPECT_EQ(count_lines(read_text(log_path())), 20u);
        log.append(BreakEvent{});
        log.flush();
        EXPECT_EQ(count_lines(read_text(log_path())), 21u);
        log.append(BreakEvent{});
    }
    const std::string text = read_text(log_path());
    EXPECT_EQ(count_lines(text), 22u);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_THAT(text, HasSubstr(R"(,"event":"passthrough","text":"x"})" "\n"));

    // A later run appends after the earlier lines.
    InputLog again = InputLog::open(log_path());
    again.append(PassthroughEvent{"y"});
    again.flush();
    EXPECT_EQ(count_lines(read_text(log_path())), 23u);
}

TEST_F(InputLogTest, AFileThatCannotBeOpenedGivesAClosedLog) {
    fs::create_directories(log_path());
    InputLog log = InputLog::open(log_path());
    EXPECT_FALSE(log.enabled());
    EXPECT_THAT(capture.text(), HasSubstr("输入日志打不开，本次不记"));
    log.append(PassthroughEvent{"x"});
    log.flush();
    EXPECT_TRUE(fs::is_directory(log_path()));
    EXPECT_FALSE(InputLog{}.enabled());
}

// Writes beyond the limit fail (EFBIG), as they would on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

TEST_F(InputLogTest, AFailedFlushWarnsAndAFailedWriteClosesTheLogForGood) {
    InputLog log = InputLog::open(log_path());
    ASSERT_TRUE(log.enabled());
    FileSizeLimit full(0);
    log.append(PassthroughEvent{"x"});
    log.flush();
    EXPECT_THAT(capture.text(), HasSubstr("输入日志刷盘失败"));
    EXPECT_TRUE(log.enabled());
    EXPECT_EQ(log.pending(), 0u);

    // A line longer than the buffer goes out at once, and fails.
    log.append(PassthroughEvent{std::string(InputLog::buffer_size + 10, 'a')});
    EXPECT_FALSE(log.enabled());
    EXPECT_THAT(capture.text(), HasSubstr("输入日志写入失败，停止记录"));
    capture.clear();
    for (int i = 0; i < 30; ++i) log.append(PassthroughEvent{"x"});
    log.flush();
    EXPECT_EQ(capture.text(), "");
}

TEST_F(InputLogTest, ThePipeOrDeviceInPlaceOfTheLogIsRefusedAtOnce) {
    fs::create_directories(log_path().parent_path());
    ASSERT_EQ(::mkfifo(log_path().c_str(), 0600), 0);
    InputLog log = InputLog::open(log_path());
    EXPECT_FALSE(log.enabled());
    EXPECT_THAT(capture.text(), HasSubstr("输入日志打不开，本次不记"));
    EXPECT_EQ(fs::symlink_status(log_path()).type(), fs::file_type::fifo);

    const fs::path linked = dir / "other" / "input-log.jsonl";
    fs::create_directories(linked.parent_path());
    fs::create_symlink("/dev/null", linked);
    EXPECT_FALSE(InputLog::open(linked).enabled());
}

TEST_F(InputLogTest, TheLogIsPrivateAndRotatesToOnePreviousFileAtItsBound) {
    const mode_t old_mask = ::umask(022);
    {
        InputLog log = InputLog::open(log_path(), 300);
        ::umask(old_mask);
        ASSERT_TRUE(log.enabled());
        EXPECT_EQ(fs::status(log_path()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(fs::status(log_path().parent_path()).permissions(), fs::perms::owner_all);
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 5; ++i) log.append(PassthroughEvent{"round " + std::to_string(round)});
            log.flush();
        }
    }
    EXPECT_EQ(previous_path(log_path()), dir / "records" / "input-log.1.jsonl");
    // Each round of about 350 bytes passed the bound: the third is the log,
    // the second the previous file, the first is gone.
    const std::string now = read_text(log_path());
    const std::string before = read_text(previous_path(log_path()));
    EXPECT_THAT(now, HasSubstr("round 2"));
    EXPECT_THAT(now, Not(HasSubstr("round 1")));
    EXPECT_THAT(before, HasSubstr("round 1"));
    EXPECT_THAT(before, Not(HasSubstr("round 0")));
    EXPECT_EQ(fs::status(previous_path(log_path())).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // A log already past its bound at the start begins anew.
    InputLog next = InputLog::open(log_path(), 300);
    next.append(PassthroughEvent{"next start"});
    next.flush();
    EXPECT_THAT(read_text(previous_path(log_path())), HasSubstr("round 2"));
    EXPECT_THAT(read_text(log_path()), HasSubstr("next start"));
}

TEST_F(InputLogTest, AnotherEnginesRotationIsFollowed) {
    InputLog desk = InputLog::open(log_path(), 300);
    InputLog remote = InputLog::open(log_path(), 1 << 20);
    for (int i = 0; i < 5; ++i) desk.append(PassthroughEvent{"desk"});
    desk.flush();
    // The desk's next write finds the file past the bound and rotates it.
    desk.append(PassthroughEvent{"desk again"});
    desk.flush();
    remote.append(PassthroughEvent{"remote"});
    remote.flush();
    EXPECT_THAT(read_text(log_path()), HasSubstr("remote"));
    EXPECT_THAT(read_text(log_path()), HasSubstr("desk again"));
    EXPECT_THAT(read_text(previous_path(log_path())), Not(HasSubstr("remote")));
}

TEST_F(InputLogTest, ALineLongerThanTheBufferIsWrittenWhole) {
    InputLog log = InputLog::open(log_path());
    log.append(PassthroughEvent{"short"});
    const std::string long_text(InputLog::buffer_size * 2, 'z');
    log.append(PassthroughEvent{long_text});
    log.flush();
    const std::string text = read_text(log_path());
    EXPECT_EQ(count_lines(text), 2u);
    EXPECT_THAT(text, HasSubstr(R"("text":"short"})" "\n"));
    EXPECT_THAT(text, HasSubstr(long_text + "\"}\n"));
}

TEST_F(InputLogTest, TheEngineSinkWritesTheEnginesRecords) {
    InputLogSinkAdapter sink(InputLog::open(log_path()));
    EXPECT_TRUE(sink.enabled());
    sink.append("passthrough", json{{"text", "abc"}});
    sink.append("retype", json{{"before", "a"}, {"after", "b"}, {"of", 1}});
    sink.flush();
    const std::string text = read_text(log_path());
    // Each line's time blanked: the rest must match byte for byte.
    std::string blanked;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t open = text.find("{\"t\":\"", at);
        if (open == std::string::npos) {
            blanked += text.substr(at);
            break;
        }
        const std::size_t value = open + 6;
        const std::size_t close = text.find('"', value);
        ASSERT_NE(close, std::string::npos) << text;
        EXPECT_GT(close, value) << text;
        blanked += text.substr(at, value - at);
        at = close;
    }
    EXPECT_EQ(blanked,
              "{\"t\":\"\",\"event\":\"passthrough\",\"text\":\"abc\"}\n"
              "{\"t\":\"\",\"event\":\"retype\",\"before\":\"a\",\"after\":\"b\",\"of\":1}\n");
    EXPECT_FALSE(InputLogSinkAdapter(InputLog{}).enabled());
}

}  // namespace
}  // namespace veltrana::learning::input_log
