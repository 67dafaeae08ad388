#include "veltrana-platform/logs/composition.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "veltrana-base/log/capture.hpp"

namespace composition = veltrana::platform::logs::composition;
namespace vpipe = veltrana::platform::pipe;
using composition::CompositionLog;
using composition::KeyMark;
using composition::Record;
using Clock = CompositionLog::Clock;

namespace {

vpipe::ClientMessageView key(std::uint32_t vk, std::optional<char32_t> c = std::nullopt) {
    return {vpipe::ClientMessageKind::Key, vpipe::KeyView{vk, c, false, false, false, false}};
}
vpipe::ClientMessageView message(vpipe::ClientMessageKind kind) { return {kind, {}}; }

vpipe::ReplyView key_result(std::optional<std::string> commit = std::nullopt, bool passthrough = false) {
    return {vpipe::ServerMessageKind::KeyResult, std::move(commit), passthrough};
}

vpipe::ReplyView reply(vpipe::ServerMessageKind kind, std::string commit) { return {kind, std::move(commit), false}; }

// One message through the log, as the dispatcher hands it on.
struct Step {
    vpipe::ClientMessageView message;
    bool was_open;
    bool is_open;
    std::optional<vpipe::ReplyView> reply;
};

std::vector<Record> run(const std::vector<Step>& steps, CompositionLog& log, std::chrono::milliseconds each) {
    std::vector<Record> records;
    Clock::time_point now{};
    for (const Step& s : steps) {
        auto r =
            log.track(s.was_open, s.is_open, composition::end_reason(s.message), s.reply, "notepad.exe", true, now);
        if (r) records.push_back(*r);
        now += each;
    }
    return records;
}

}  // namespace

TEST(CompositionLog, EndReasons) {
    using K = vpipe::ClientMessageKind;
    struct Case {
        vpipe::ClientMessageView message;
        KeyMark mark;
        const char* reason;
    };
    const Case cases[] = {
        {key(8), KeyMark::Backspace, "backspace"},
        {key(9, U'\t'), KeyMark::Key, "tab"},
        {key(13, U'\r'), KeyMark::Key, "enter"},
        {key(27), KeyMark::Key, "esc"},
        {key(32, U' '), KeyMark::Key, "space"},
        {key(0x31, U'1'), KeyMark::Key, "digit"},
        {key(0x41, U'a'), KeyMark::Key, "letter"},
        {key(0x41, U'A'), KeyMark::Key, "letter"},
        {key(0xBA, U';'), KeyMark::Key, "punct"},
        {key(0xDB, U'['), KeyMark::Key, "punct"},
        {key(0xC0, U'`'), KeyMark::Key, "punct"},
        {key(0xC0, U'~'), KeyMark::Key, "punct"},
        {key(0xBC, U'，'), KeyMark::Key, "other"},
        {key(0xE5, U'é'), KeyMark::Key, "other"},
        {key(0x10), KeyMark::Key, "other"},
        {message(K::Commit), KeyMark::NotKey, "focus-out"},
        {message(K::HideCandidates), KeyMark::NotKey, "focus-out"},
        {message(K::CloseSession), KeyMark::NotKey, "focus-out"},
        {message(K::Poll), KeyMark::NotKey, "click"},
        {message(K::OpenSession), KeyMark::NotKey, "other"},
        {message(K::Selection), KeyMark::NotKey, "other"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(composition::end_reason(c.message), (composition::EndReason{c.mark, c.reason})) << c.reason;
    }
}

TEST(CompositionLog, TypedWordCommittedBySpace) {
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    CompositionLog log;
    auto records = run(
        {
            {key(0x4E, U'n'), false, true, key_result()},
            {key(0x49, U'i'), true, true, key_result()},
            {key(8), true, true, key_result()},
            {key(0x49, U'i'), true, true, key_result()},
            {key(32, U' '), true, false, key_result("你好")},
        },
        log, std::chrono::milliseconds(150));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], (Record{"notepad.exe", true, 5, 1, 2, "space", true, 600}));
    EXPECT_FALSE(log.tracking());
    EXPECT_THAT(capture.lines(),
                ::testing::ElementsAre(::testing::EndsWith(
                    " INFO veltrana_platform::logs::composition: composition ended app=notepad.exe preedit=true "
                    "keys=5 backspaces=1 inserted=2 end=space consumed=true ms=600")));
}

TEST(CompositionLog, WhatEndsAComposition) {
    using K = vpipe::ClientMessageKind;
    using S = vpipe::ServerMessageKind;
    veltrana::base::log::ScopedCapture quiet(veltrana::base::log::ScopedCapture::Others::Mute);
    struct Case {
        const char* what;
        Step last;
        const char* end;
        bool consumed;
        std::uint64_t inserted;
    };
    const Case cases[] = {
        {"focus loss", {message(K::Commit), true, false, reply(S::Committed, "ni")}, "focus-out", true, 2},
        {"click collected by poll", {message(K::Poll), true, false, reply(S::Update, "你")}, "click", true, 1},
        {"key let through", {key(27), true, false, key_result(std::nullopt, true)}, "esc", false, 0},
        {"digit selects", {key(0x32, U'2'), true, false, key_result("泥")}, "digit", true, 1},
        {"full-width key", {key(0xBC, U'，'), true, false, key_result("你，")}, "other", true, 2},
        {"no reply", {message(K::CloseSession), true, false, std::nullopt}, "focus-out", true, 0},
    };
    for (const Case& c : cases) {
        CompositionLog log;
        auto records = run({{key(0x4E, U'n'), false, true, key_result()}, c.last}, log, std::chrono::milliseconds(1));
        ASSERT_EQ(records.size(), 1u) << c.what;
        EXPECT_EQ(records[0].end, c.end) << c.what;
        EXPECT_EQ(records[0].consumed, c.consumed) << c.what;
        EXPECT_EQ(records[0].inserted, c.inserted) << c.what;
        EXPECT_EQ(records[0].keys, c.last.message.kind == vpipe::ClientMessageKind::Key ? 2u : 1u) << c.what;
    }
}

TEST(CompositionLog, EndedElsewhereAndUntracked) {
    veltrana::base::log::ScopedCapture quiet(veltrana::base::log::ScopedCapture::Others::Mute);
    CompositionLog log;
    // Opening and closing within one message leaves no record.
    EXPECT_TRUE(run({{key(0x41, U'a'), false, false, key_result("a")}}, log, {}).empty());
    EXPECT_FALSE(log.tracking());

    // A composition open before the first message seen is tracked from it.
    auto first = run({{key(0x41, U'a'), true, true, key_result()}}, log, {});
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(log.tracking());

    // The next message finds none open: the tracked one ended elsewhere and
    // takes this reply's characters; a new one starts with this key.
    auto records = run({{key(0x42, U'b'), false, true, key_result("啊")}}, log, {});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], (Record{"notepad.exe", true, 1, 0, 1, "elsewhere", true, 0}));
    EXPECT_TRUE(log.tracking());
    EXPECT_EQ(log.keys(), 1u);
    EXPECT_EQ(log.inserted(), 0u);

    // Finishing with nothing tracked writes nothing; an unknown app shows "-".
    auto last = log.finish(std::nullopt, false, "other", true);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->app, "-");
    EXPECT_FALSE(log.finish(std::nullopt, false, "other", true));
}
