/*
 * Calls the poll tick by hand and checks what reaches the fake engine, the document and the
 * service state. While the state has the engine active or a selection pending, a tick sends a Poll
 * and applies the frame and commit that come back; with neither, ticks only check the input mode,
 * on every fourth one. engine_polls chooses the answer to a Poll, and ticks takes the place of the
 * timer. Tests that talk to the engine connect first and then set the state flags by hand, because
 * those flags and the tick count decide what a tick does.
 */
#include <gtest/gtest.h>

#include "candidate_list/candidate_list.hpp"
#include "document_fixture.hpp"
#include "poll/poll.hpp"

namespace document_tests {
namespace {

class PollTest : public DocumentTest {
protected:
    // The engine answers polls with `frame` and `commit`.
    void engine_polls(protocol::Frame frame, std::optional<std::string> commit = std::nullopt) {
        // Kept as the fallback, so that messages other than Poll are still answered while a test
        // scripts the polls.
        auto standard = tsf::testing::standard_responder();
        // The lambda holds copies, so each Poll gets the same frame and the same commit again
        // until the responder is replaced. Tests that tick twice rely on this.
        engine->respond = [standard, frame, commit](const protocol::ClientMessage& m)
            -> std::optional<protocol::ServerMessage> {
            if (std::holds_alternative<protocol::Poll>(m.value)) {
                return protocol::ServerMessage{protocol::Update{m.session(), frame, commit}};
            }
            return standard(m);
        };
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tsf::poll::tick(service);
    }
};

// Creating the window registers one host timer and stores its handle in the service; destroying it
// clears both. When the host cannot start a timer, its error comes back to the caller and
// poll_timer stays empty.
TEST_F(PollTest, TheWindowIsATimerOf80Milliseconds) {
    ASSERT_TRUE(tsf::poll::create_poll_window(service));
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.timers.begin()->second.period, std::chrono::milliseconds(80));
    ASSERT_TRUE(service.poll_timer);

    // Its ticks are the service's.
    host.fire_timers();
    EXPECT_EQ(service.poll_ticks, 1u);

    tsf::poll::destroy_poll_window(service);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_FALSE(service.poll_timer);

    host.fail_start_timer = "no timers";
    auto r = tsf::poll::create_poll_window(service);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "no timers");
    EXPECT_FALSE(service.poll_timer);
}

TEST_F(PollTest, IdleTicksAskNothingBetweenModeChecks) {
    connect();
    host.foreground_kind = host::Foreground::Other;
    // Three ticks stop short of the fourth, where the mode check falls, and no flag asks for a
    // Poll.
    ticks(3);
    EXPECT_TRUE(engine->received.empty());
}

// Eight ticks reach the mode check twice, hence 2 syncs where the host counts as being in front
// and 0 where it does not. The host's own process counts even without thread focus, while a
// packaged app frame counts only with it.
TEST_F(PollTest, TheModeIsSyncedOnlyForAForegroundHost) {
    struct Case {
        const char* name;
        host::Foreground foreground;
        bool thread_focused;
        std::size_t syncs;
    };
    const Case cases[] = {
        {"own process", host::Foreground::OwnProcess, false, 2},
        {"packaged frame, focused", host::Foreground::PackagedAppFrame, true, 2},
        {"packaged frame, not focused", host::Foreground::PackagedAppFrame, false, 0},
        {"background", host::Foreground::Other, true, 0},
        {"nothing in front", host::Foreground::None, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine->received.clear();
        connect();
        // The check goes by this counter, so each case has to start from zero to see exactly two
        // checks in eight ticks.
        service.poll_ticks = 0;
        host.foreground_kind = c.foreground;
        state().thread_focused = c.thread_focused;
        ticks(8);
        EXPECT_EQ(sent<protocol::SyncMode>().size(), c.syncs);
        EXPECT_TRUE(sent<protocol::Poll>().empty());
    }
}

TEST_F(PollTest, AFailedModeSyncDisconnects) {
    connect();
    engine->broken = true;
    // The fourth tick is the first to sync the mode, so fewer would never touch the broken engine.
    ticks(4);
    EXPECT_TRUE(log.has("同步中英模式失败，断开，下一键重连: "));
    EXPECT_FALSE(service.connection->connected());
}

TEST_F(PollTest, ABusyPipeSkipsTheTick) {
    connect();
    state().engine_active = true;
    {
        // Holding the borrowed pipe makes it unavailable to the ticks inside this block. They must
        // neither wait for it nor take its absence for a failure, which would clear engine_active.
        auto borrowed = service.connection->borrow();
        ticks(4);
    }
    EXPECT_TRUE(engine->received.empty());
    EXPECT_TRUE(state().engine_active);
}

TEST_F(PollTest, AnEmptyFrameEndsAPendingSelection) {
    connect();
    engine_polls(protocol::Frame{});
    // A pending selection is enough to make the tick poll, although engine_active is not set.
    state().selection_pending = true;
    state().surrounding_sent = true;
    ticks(1);
    EXPECT_EQ(sent<protocol::Poll>().size(), 1u);
    EXPECT_FALSE(state().selection_pending);
    EXPECT_EQ(sent<protocol::HideCandidates>().size(), 1u);
    // Only the selection ended: the marks of the input stay for its next frame.
    EXPECT_TRUE(state().surrounding_sent);
}

TEST_F(PollTest, AFrameWithCandidatesKeepsTheSelectionPending) {
    connect();
    engine_polls(frame_of("", {"译文"}));
    state().selection_pending = true;
    ticks(1);
    EXPECT_TRUE(state().selection_pending);
    // Candidates without any preedit still count as a result to show, so nothing is hidden and the
    // list element is created.
    EXPECT_TRUE(sent<protocol::HideCandidates>().empty());
    ASSERT_NE(state().ui_element.element, nullptr);
}

TEST_F(PollTest, AnEmptyFrameLeavesTheEngineInactive) {
    connect();
    engine_polls(protocol::Frame{});
    // All four marks belong to an input in progress. An empty frame with no open composition
    // clears them together.
    state().engine_active = state().surrounding_sent = state().panel_text_box = state().anchor_known = true;
    ticks(1);
    EXPECT_FALSE(state().engine_active || state().surrounding_sent || state().panel_text_box ||
                 state().anchor_known);

    // Not while a composition is open: the next key result decides.
    state().engine_active = true;
    state().context = host.document;
    // Opens a composition holding "ni", the one difference from the first half of the test.
    ASSERT_TRUE(update(std::nullopt, "ni"));
    ticks(1);
    EXPECT_TRUE(state().engine_active);
}

// The symbol panel's search text is written into the document as a composition, although no key
// result asked for it.
TEST_F(PollTest, TheSymbolPanelWritesItsPreedit) {
    connect();
    protocol::Frame panel = frame_of("搜索");
    panel.symbol_panel = true;
    panel.panel_text_box = true;
    engine_polls(panel);
    state().engine_active = true;
    state().context = host.document;
    ticks(1);
    EXPECT_TRUE(state().panel_text_box);
    EXPECT_EQ(doc().composition_text(), "搜索");
    // Remembered to show that an unchanged preedit opens no further edit session.
    const auto sessions = doc().edit_sessions;
    ticks(1);  // the same preedit again: nothing to write
    EXPECT_EQ(doc().edit_sessions, sessions);
}

// The commit has nowhere to go without a context, so it is logged and dropped, with no edit
// session tried. The log counts characters: "你好" is 2, not its 6 UTF-8 bytes.
TEST_F(PollTest, AClickedCommitWithoutContextIsDropped) {
    connect();
    engine_polls(protocol::Frame{}, std::string("你好"));
    state().engine_active = true;
    ticks(1);
    EXPECT_TRUE(log.has("clicked commit has no context, dropped 2 chars"));
    EXPECT_EQ(doc().text(), "");
    EXPECT_EQ(doc().edit_sessions, 0u);
}

TEST_F(PollTest, AClickedCommitIsWritten) {
    connect();
    state().context = host.document;
    state().engine_active = true;
    // Leaves "nihao" composed, so the commit has to replace it: the text ends as "你好", not
    // "nihao你好".
    ASSERT_TRUE(update(std::nullopt, "nihao"));
    engine_polls(protocol::Frame{}, std::string("你好"));
    ticks(1);
    EXPECT_TRUE(log.has("clicked commit: 2 chars, preedit_len=0"));
    EXPECT_EQ(doc().text(), "你好");
    EXPECT_FALSE(doc().composing());
    EXPECT_FALSE(state().engine_active);
    EXPECT_FALSE(state().anchor_known);
}

// The first tick's edit is refused and the second one's succeeds. After the refusal engine_active
// must stay set, or the next tick would not poll and the text would not be written.
TEST_F(PollTest, AClickedCommitKeepsTheRestComposed) {
    connect();
    state().context = host.document;
    state().engine_active = true;
    ASSERT_TRUE(update(std::nullopt, "nihao"));
    auto rest = frame_of("hao", {"好"});
    // A corrected segment is not part of the text to write: the preedit length is logged as 3 for
    // "hao", and no "x" reaches the document.
    rest.preedit.push_back({"x", protocol::SegmentKind::Corrected});
    engine_polls(rest, std::string("你"));
    host.document->defer_edits = true;
    host.document->fail_edit_requests = "locked";
    ticks(1);
    EXPECT_TRUE(log.has("clicked commit: 1 chars, preedit_len=3"));
    EXPECT_TRUE(log.has("edit session for the clicked commit was rejected: locked"));
    EXPECT_TRUE(state().engine_active);

    host.document->fail_edit_requests.reset();
    host.document->defer_edits = false;
    // The engine gives the same answer again, so this tick repeats the commit: "你" replaces
    // "nihao" and "hao" stays composed behind it.
    ticks(1);
    EXPECT_EQ(doc().text(), "你hao");
    EXPECT_EQ(doc().composition_text(), "hao");
}

TEST_F(PollTest, APollFailureLeavesTheStateIdle) {
    connect();
    // Puts a candidate list in place first, so that the test can see the failure take it down.
    tsf::candidate_list::update_element(state().ui_element, frame_of("ni", {"你"}), host.document);
    state().engine_active = state().panel_text_box = true;
    engine->broken = true;
    ticks(1);
    EXPECT_TRUE(log.has("云联想轮询失败，断开，下一键重连: "));
    EXPECT_FALSE(service.connection->connected());
    EXPECT_FALSE(state().engine_active || state().panel_text_box || state().selection_pending);
    EXPECT_EQ(state().ui_element.element, nullptr);

    // Idle now: the next ticks only check the mode, which reconnects.
    engine->broken = false;
    // With the failed tick these make four, so the last one reaches the mode check.
    ticks(3);
    EXPECT_TRUE(sent<protocol::Poll>().empty());
}

}  // namespace
}  // namespace document_tests
