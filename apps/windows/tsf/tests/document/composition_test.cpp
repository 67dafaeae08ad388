/*
 * Runs composition updates against an in-memory document and a test engine, then checks the
 * document text, the service state, the messages sent and the log. An update takes commit text,
 * preedit and an optional caret move; the commit is written before the new preedit, and the text
 * before the caret is read after the commit. State carries the composition, the anchor and several
 * flags from one update to the next, so the order of calls within a test matters. Messages to the
 * engine need connect() first. The later tests end an input through commit_on_focus_loss, go_idle,
 * reset and lose_engine, which differ in what they write and what they let go.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "candidate_list/candidate_list.hpp"
#include "composition/composition.hpp"
#include "document_fixture.hpp"

namespace document_tests {
namespace {

using tsf::composition::commit_on_focus_loss;
using CaretMove = protocol::CaretMove;

class CompositionTest : public DocumentTest {};

// ------------------------------------------------------------ commits

struct SkipCase {
    const char* name;
    // The document's whole text at the start, with the caret placed in front of it.
    const char* after_caret;
    const char* text;
    // What is written at the selection during the commit; text put into the composition does not
    // appear here.
    std::vector<std::string> inserted;
};

TEST_F(CompositionTest, SkipStepsOverAClosingCharacterThatAlreadyFollows) {
    const SkipCase cases[] = {
        {"follows", "）", "你好）", {}},
        {"absent", "", "你好）", {"）"}},
        {"other follows", "」", "你好）」", {"）"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case. The test keeps its own pointer and installs it as both the
        // host's document and its focus.
        auto document = std::make_shared<host::MemoryDocument>();
        host.document = document;
        host.focus = document;
        document->set_text(c.after_caret, 0);
        // The state outlives the loop pass, so a composition tied to the previous document must
        // not be carried into this one.
        state().composition.reset();
        ASSERT_TRUE(update(std::nullopt, "nihao"));
        ASSERT_TRUE(document->composing());
        // Forget whatever composing recorded, so that the comparison below sees the commit alone.
        document->inserted.clear();

        ASSERT_TRUE(update(std::string("你好）"), "", CaretMove::skip(U'）')));
        EXPECT_EQ(document->text(), c.text);
        EXPECT_FALSE(document->composing());
        // The two characters replace the composition; only a missing
        // parenthesis is inserted.
        EXPECT_EQ(document->inserted, c.inserted);
        // The caret ends after three characters whether the parenthesis was stepped over or
        // inserted, so the user can't tell the two paths apart.
        EXPECT_EQ(document->caret(), 3u);
    }
}

TEST_F(CompositionTest, SkipWithoutCompositionWritesNothingEmptyBeforeTheStep) {
    doc().set_text("）", 0);
    // The commit consists of nothing but the character to step over. Once that is taken off, no
    // text is left, and an empty insert must not be made: the caret just goes from 0 to 1.
    ASSERT_TRUE(update(std::string("）"), "", CaretMove::skip(U'）')));
    EXPECT_EQ(doc().text(), "）");
    EXPECT_TRUE(doc().inserted.empty());
    EXPECT_EQ(doc().caret(), 1u);
}

TEST_F(CompositionTest, SkipReadsTheControlOfATransitoryContext) {
    doc().is_transitory = true;
    // In a transitory context the following character comes from the control and not from the
    // document's text. The parenthesis is found there, so only "好" is written and the step is made
    // with one Right arrow key.
    doc().control_character = U'）';
    host.arrow_keys_move_caret = false;
    ASSERT_TRUE(update(std::string("好）"), "", CaretMove::skip(U'）')));
    EXPECT_EQ(doc().text(), "好");
    ASSERT_EQ(host.arrow_keys_sent.size(), 1u);
    EXPECT_TRUE(host.arrow_keys_sent[0].right);
    EXPECT_EQ(host.arrow_keys_sent[0].count, 1u);
}

struct BackCase {
    const char* name;
    bool browser_engine;
    bool transitory;
    bool shift_held;
    // Arrow keys expected to be sent. It is 0 where the caret can be moved through the document
    // itself, and 1 for a browser engine or a transitory context.
    std::size_t arrows;
    // Shift events added to the state's counter. An arrow key pressed while Shift is down would
    // extend the selection, so the step injects two Shift events in that case, and none when no
    // arrow is sent.
    std::uint32_t injected;
};

TEST_F(CompositionTest, BackLeavesTheCaretBetweenAPairOfQuotes) {
    const BackCase cases[] = {
        {"document", false, false, false, 0, 0},
        {"document, shift held", false, false, true, 0, 0},
        {"browser engine", true, false, false, 1, 0},
        {"browser engine, shift held", true, false, true, 1, 2},
        {"transitory context, shift held", false, true, true, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = std::make_shared<host::MemoryDocument>();
        host.document = document;
        host.focus = document;
        host.arrow_keys_sent.clear();
        host.browser_engine = c.browser_engine;
        document->is_transitory = c.transitory;
        host.pressed.clear();
        // One held key is reported under both the general and the left-hand code, yet the expected
        // count stays at 2 and does not double.
        if (c.shift_held) host.pressed = {host::vk::shift, host::vk::lshift};
        // The counter lives in the state and adds up, so each case has to start from zero.
        state().injected_shift_events = 0;

        ASSERT_TRUE(update(std::string("“”"), "", CaretMove::back(1)));
        EXPECT_EQ(document->text(), "“”");
        EXPECT_EQ(document->caret(), 1u);
        ASSERT_EQ(host.arrow_keys_sent.size(), c.arrows);
        // With no arrow expected the list is empty and must not be indexed.
        if (c.arrows > 0) {
            EXPECT_FALSE(host.arrow_keys_sent[0].right);
            EXPECT_EQ(host.arrow_keys_sent[0].count, 1u);
        }
        EXPECT_EQ(state().injected_shift_events, c.injected);
    }
}

TEST_F(CompositionTest, BackNeverReachesFurtherThanTheCommit) {
    doc().set_text("abc");
    host.browser_engine = true;
    // The step is limited to the length of the commit: two characters, so 4000000000 becomes 2 and
    // the caret goes from 5 back to 3, just behind "abc". The number is also larger than the
    // signed 32-bit offset that move_caret takes, so it could not be passed on as it is.
    ASSERT_TRUE(update(std::string("“”"), "", CaretMove::back(4000000000u)));
    ASSERT_EQ(host.arrow_keys_sent.size(), 1u);
    EXPECT_EQ(host.arrow_keys_sent[0].count, 2u);
    EXPECT_EQ(doc().caret(), 3u);
}

// ------------------------------------------------------------ preedit

TEST_F(CompositionTest, PreeditStartsUnderlinesAndEndsTheComposition) {
    // Without a position, set_text leaves the caret at the end, so the preedit is appended: "ab"
    // and "nih" put the caret at 5.
    doc().set_text("ab");
    ASSERT_TRUE(update(std::nullopt, "ni"));
    EXPECT_TRUE(doc().composing());
    EXPECT_TRUE(doc().composition_underlined());
    EXPECT_EQ(doc().composition_text(), "ni");
    EXPECT_EQ(state().preedit, "ni");

    ASSERT_TRUE(update(std::nullopt, "nih"));
    EXPECT_EQ(doc().text(), "abnih");
    EXPECT_EQ(doc().caret(), 5u);

    // Cleared so that the search below can only find a call made by the update that ends the
    // composition.
    doc().calls.clear();
    ASSERT_TRUE(update(std::nullopt, ""));
    EXPECT_FALSE(doc().composing());
    EXPECT_EQ(state().composition, nullptr);
    EXPECT_EQ(state().preedit, "");
    EXPECT_EQ(doc().text(), "ab");
    // The composition is emptied before it ends, so no preedit stays behind.
    EXPECT_NE(std::find(doc().calls.begin(), doc().calls.end(), "set_composition_text "), doc().calls.end());
}

TEST_F(CompositionTest, CommitIntoTheCompositionThenANewPreedit) {
    ASSERT_TRUE(update(std::nullopt, "nihao"));
    // The commit replaces "nihao" inside the running composition, which is why nothing is recorded
    // as inserted. The new preedit then gets a composition of its own, covering "shi" and not the
    // committed text.
    ASSERT_TRUE(update(std::string("你好"), "shi"));
    EXPECT_EQ(doc().text(), "你好shi");
    EXPECT_EQ(doc().composition_text(), "shi");
    EXPECT_TRUE(doc().inserted.empty());
}

TEST_F(CompositionTest, AFailedStartEndsTheUpdateWithItsError) {
    // The commit needs no composition and is written first; the failure comes only when the
    // preedit has to start one. The same error is logged twice, once by the session and once by
    // the request, and is also returned.
    doc().fail_start_composition = true;
    auto r = update(std::string("你"), "hao");
    ASSERT_FALSE(r);
    EXPECT_EQ(doc().text(), "你");  // what was written stays
    EXPECT_TRUE(log.has("组句更新失败: "));
    EXPECT_TRUE(log.has("requesting the composition update failed: "));
}

TEST_F(CompositionTest, NothingToDoRequestsNoSession) {
    ASSERT_TRUE(update(std::nullopt, ""));
    EXPECT_EQ(doc().edit_sessions, 0u);

    // With the engine active, even an empty update needs a session: candidates may be showing
    // without a composition and still need a place. NoAnchorWhileNothingIsShown covers what is
    // sent then.
    state().engine_active = true;
    ASSERT_TRUE(update(std::nullopt, ""));
    EXPECT_EQ(doc().edit_sessions, 1u);
}

TEST_F(CompositionTest, WithoutContextTheUpdateIsDroppedAndLogged) {
    // Dropping the update counts as success for the caller. The logged lengths are characters, not
    // bytes: "你好" is 2, although it takes 6 bytes in UTF-8.
    ASSERT_TRUE(tsf::composition::request_update(service, nullptr, std::string("你好"), "ab", std::nullopt));
    EXPECT_TRUE(log.has("no context, update dropped: commit_len=2 preedit_len=2"));
    EXPECT_EQ(doc().edit_sessions, 0u);
}

TEST_F(CompositionTest, ARefusedRequestIsLoggedAndReturned) {
    doc().fail_edit_requests = "document locked";
    auto r = update(std::string("你"), "");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "document locked");
    EXPECT_TRUE(log.has("requesting the composition update failed: document locked"));
}

TEST_F(CompositionTest, ADeferredSessionReadsTheStateWhenItRuns) {
    doc().defer_edits = true;
    // Success means here that the request was accepted, not that anything was written. The
    // composition exists, and reaches the state, only once the pending edits have run, so code
    // after a request can't rely on either.
    ASSERT_TRUE(update(std::nullopt, "ni"));
    EXPECT_FALSE(doc().composing());
    doc().run_pending_edits();
    EXPECT_TRUE(doc().composing());
    EXPECT_NE(state().composition, nullptr);
}

// An edit that breaks inside: the fault must stay in the session.
class ThrowingEdit final : public host::Edit {
public:
    veltrana::base::Result<std::shared_ptr<host::Composition>, host::HostError> start_composition(
        std::function<void()>) override {
        throw std::runtime_error("broken");
    }
    host::Status set_composition_text(host::Composition&, std::string_view) override { return host::ok(); }
    host::Status mark_composition(host::Composition&) override { return host::ok(); }
    host::Status end_composition(host::Composition&) override { return host::ok(); }
    // The call that the test below reaches: its commit has no composition to go into, so the text
    // is inserted at the selection.
    host::Status insert_at_selection(std::string_view) override { throw std::runtime_error("broken"); }
    host::Status move_caret(std::int32_t) override { return host::ok(); }
    std::optional<char32_t> next_character() override { return std::nullopt; }
    std::optional<std::u16string> text_before_caret(std::size_t) override { return std::nullopt; }
    std::optional<std::u16string> selection_text(std::size_t) override { return std::nullopt; }
    std::vector<std::int32_t> input_scopes() override { return {}; }
    std::optional<host::Rect> text_extent(host::Extent) override { return std::nullopt; }
};

class ThrowingContext final : public host::Context {
public:
    std::optional<std::int32_t> compartment(host::Compartment) override { return std::nullopt; }
    std::optional<std::uint64_t> document_id() override { return std::nullopt; }
    bool transitory() override { return false; }
    std::optional<char32_t> control_next_character() override { return std::nullopt; }
    // Runs the session at once and catches nothing, so an exception that got out of the session
    // would pass through request_edit_session and break the test.
    host::Status request_edit_session(bool, std::function<host::Status(host::Edit&)> session) override {
        ThrowingEdit edit;
        return session(edit);
    }
};

TEST_F(CompositionTest, AFaultInsideTheSessionIsContained) {
    auto context = std::make_shared<ThrowingContext>();
    auto r = tsf::composition::request_update(service, context, std::string("你"), "", std::nullopt);
    ASSERT_FALSE(r);
    // The fault turns into a failed result with a log line of its own. The ordinary failure line
    // must stay absent, so that the log tells a thrown exception from an error that was returned.
    EXPECT_TRUE(log.has("组句更新回调 panic（已兜住）"));
    EXPECT_FALSE(log.has("组句更新失败"));
}

// ------------------------------------------------------------ anchor

TEST_F(CompositionTest, TheAnchorGoesToTheEngineUnderTheComposition) {
    connect();
    doc().set_text("ab");
    ASSERT_TRUE(update(std::nullopt, "ni"));
    const auto rects = sent<protocol::PositionCandidates>();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].session, session_id);
    // The composition starts behind "ab", which this document places at x=120. The rect has no
    // width but a full height of 20, and that height is also what gets remembered.
    EXPECT_EQ(rects[0].rect, (host::Rect{120, 100, 120, 120}));
    EXPECT_TRUE(log.has("候选锚点 来源=起点 rect=(120,100,120,120)"));
    EXPECT_TRUE(state().anchor_known);
    EXPECT_EQ(tsf::composition::remembered_line_height(), 20);
}

TEST_F(CompositionTest, ASliverAfterAFullLineIsPaddedToTheLineHeight) {
    connect();
    doc().extent_mode = host::MemoryDocument::ExtentMode::Custom;
    // A height of 20 is taken as a full line and remembered for the next update.
    doc().custom_extents[host::Extent::CompositionStart] = {100, 100, 101, 120};
    ASSERT_TRUE(update(std::nullopt, "n"));
    // Only 3 high, so the bottom is moved to the top plus the remembered height: 200 + 20 = 220.
    // The other three edges stay.
    doc().custom_extents[host::Extent::CompositionStart] = {110, 200, 111, 203};
    ASSERT_TRUE(update(std::nullopt, "ni"));

    const auto rects = sent<protocol::PositionCandidates>();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[1].rect, (host::Rect{110, 200, 111, 220}));
    EXPECT_TRUE(log.has("候选锚点 来源=起点 rect=(110,200,111,220)（残片已补整行）"));
}

TEST_F(CompositionTest, AnchorHeightsThatAreNotALineStayAsTheyAre) {
    struct Case {
        const char* name;
        std::int32_t remembered;
        host::Rect extent;
        std::int32_t bottom;
        std::int32_t remembered_after;
    };
    // Without a remembered height there is nothing to pad to, so 3 stays 3 and is not learned as a
    // line either. At 300 high the extent is used as it is but does not replace the 20. A height
    // of 30 is accepted as a line and becomes the new remembered value.
    const Case cases[] = {
        {"sliver, nothing remembered", 0, {100, 100, 101, 103}, 103, 0},
        {"taller than a line", 20, {100, 100, 101, 400}, 400, 20},
        {"a new line height", 20, {100, 100, 101, 130}, 130, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The remembered height is kept apart from the state and survives an update, so each case
        // sets its own starting value.
        tsf::composition::set_remembered_line_height(c.remembered);
        doc().extent_mode = host::MemoryDocument::ExtentMode::Custom;
        doc().custom_extents[host::Extent::CompositionStart] = c.extent;
        ASSERT_TRUE(update(std::nullopt, "n"));
        EXPECT_EQ(state().anchor.bottom, c.bottom);
        EXPECT_EQ(tsf::composition::remembered_line_height(), c.remembered_after);
        // Ends the composition, so that the next case begins a new input.
        ASSERT_TRUE(update(std::nullopt, ""));
    }
}

TEST_F(CompositionTest, TheWholeCompositionIsTriedWhenItsStartHasNoExtent) {
    doc().extent_mode = host::MemoryDocument::ExtentMode::Custom;
    // A rect without width and height says nothing about the place, unlike the zero-width caret
    // rects elsewhere, which still have a height and are accepted.
    doc().custom_extents[host::Extent::CompositionStart] = {100, 100, 100, 100};  // no extent at all
    doc().custom_extents[host::Extent::Composition] = {100, 100, 130, 120};
    ASSERT_TRUE(update(std::nullopt, "ni"));
    EXPECT_EQ(state().anchor, (host::Rect{100, 100, 130, 120}));
    EXPECT_TRUE(log.has("候选锚点 来源=整段 rect=(100,100,130,120)"));
}

TEST_F(CompositionTest, AnOffMonitorExtentFallsBack) {
    connect();
    host.cursor = {300, 400};
    doc().extent_mode = host::MemoryDocument::ExtentMode::Custom;
    const host::Rect off_screen{5000, 5000, 5010, 5020};

    // At the start of an input: the mouse.
    doc().custom_extents[host::Extent::CompositionStart] = off_screen;
    // Both extents are off the monitor, so neither the start nor the whole composition can supply
    // an anchor.
    doc().custom_extents[host::Extent::Composition] = off_screen;
    ASSERT_TRUE(update(std::nullopt, "n"));
    EXPECT_TRUE(log.has("GetTextExt 返回屏幕外矩形 (5000,5000,5010,5020)，退回鼠标定位"));
    EXPECT_TRUE(log.has("候选锚点 来源=鼠标回退"));
    auto rects = sent<protocol::PositionCandidates>();
    ASSERT_EQ(rects.size(), 1u);
    // The mouse position is made into a rect with no width and a height of 16: from 400 to 416.
    EXPECT_EQ(rects[0].rect, (host::Rect{300, 400, 300, 416}));

    // Later in the same input: the anchor last reported.
    const host::Rect good{150, 100, 151, 120};
    doc().custom_extents[host::Extent::CompositionStart] = good;
    ASSERT_TRUE(update(std::nullopt, "ni"));
    doc().custom_extents[host::Extent::CompositionStart] = off_screen;
    // Drops the earlier lines, so that the source checked below belongs to the last update.
    log.clear();
    ASSERT_TRUE(update(std::nullopt, "nih"));
    EXPECT_TRUE(log.has("候选锚点 来源=沿用本段"));
    rects = sent<protocol::PositionCandidates>();
    // The kept anchor is sent once more although it has not changed: one rect from the mouse, one
    // good one, and the same good one again.
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[2].rect, good);
}

TEST_F(CompositionTest, NoAnchorWhileNothingIsShown) {
    connect();
    // A commit alone leaves no preedit and the engine is inactive, so there is nothing on screen
    // to place.
    ASSERT_TRUE(update(std::string("你"), ""));
    EXPECT_TRUE(sent<protocol::PositionCandidates>().empty());

    // The engine shows candidates without a composition: the caret's place.
    state().engine_active = true;
    doc().set_text("abc");
    ASSERT_TRUE(update(std::nullopt, ""));
    const auto rects = sent<protocol::PositionCandidates>();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].rect, (host::Rect{130, 100, 130, 120}));
}

TEST_F(CompositionTest, AnApplicationDrawingCandidatesGetsNoPosition) {
    connect();
    host.ui.show = false;
    // The element must exist before the updates, as its answer decides whether they report a
    // position. The composition is written all the same; only the position messages are left out.
    tsf::candidate_list::update_element(state().ui_element, frame_of("ni", {"你", "泥"}), host.document);
    EXPECT_TRUE(tsf::candidate_list::drawn_by_application(state().ui_element));
    ASSERT_TRUE(update(std::nullopt, "ni"));
    ASSERT_TRUE(update(std::nullopt, "nih"));
    EXPECT_TRUE(doc().composing());
    EXPECT_TRUE(sent<protocol::PositionCandidates>().empty());
    EXPECT_TRUE(log.has("应用自己画候选（UI-less），Server 不画候选窗"));
}

TEST_F(CompositionTest, UpdatesWithoutConnectionSendNothingAndStillWrite) {
    ASSERT_TRUE(update(std::nullopt, "ni"));
    EXPECT_TRUE(doc().composing());
    EXPECT_TRUE(engine->received.empty());
    // The anchor is worked out and stored even when there is no engine to send it to.
    EXPECT_TRUE(state().anchor_known);
}

TEST_F(CompositionTest, SendFailuresInsideAnUpdateNeverDisconnect) {
    connect();
    // Needed so that there is text to send; with nothing before the caret, no surrounding text
    // would go out and that failure could not occur.
    doc().set_text("前文");
    engine->broken = true;
    ASSERT_TRUE(update(std::nullopt, "ni"));
    // Both sends fail, one after the other, and neither stops the update or closes the connection.
    // Compare commit_on_focus_loss, where a failed request does disconnect.
    EXPECT_TRUE(service.connection->connected());
    EXPECT_TRUE(log.has("送光标前文失败: "));
    EXPECT_TRUE(log.has("上报候选窗口位置失败: "));
}

// ------------------------------------------------------------ text before the caret

TEST_F(CompositionTest, PrivacyIsToldOnChangeAndTheTextOncePerInput) {
    connect();
    doc().set_text("abc");
    // Makes the field a private one for this test: the engine is told so, and the text before the
    // caret is not read.
    doc().scopes = {31};
    ASSERT_TRUE(update(std::nullopt, "a"));
    auto privacy = sent<protocol::Privacy>();
    ASSERT_EQ(privacy.size(), 1u);
    EXPECT_TRUE(privacy[0].is_private);
    EXPECT_TRUE(sent<protocol::Surrounding>().empty());
    EXPECT_TRUE(log.has("输入范围: [InputScope(31)]"));
    EXPECT_TRUE(log.has("私密输入框，不读光标前文"));
    ASSERT_TRUE(update(std::nullopt, ""));

    // The input ends (a frame left the engine inactive) and the next one is
    // in a normal field.
    state().surrounding_sent = false;
    auto normal = std::make_shared<host::MemoryDocument>();
    normal->set_text("前文");
    host.document = normal;
    host.focus = normal;
    ASSERT_TRUE(update(std::nullopt, "n"));
    // The second update of the same input must add no second text; surrounding_sent holds it back.
    ASSERT_TRUE(update(std::nullopt, "ni"));
    privacy = sent<protocol::Privacy>();
    // One message for entering the private field and one for leaving it.
    ASSERT_EQ(privacy.size(), 2u);
    EXPECT_FALSE(privacy[1].is_private);
    auto surrounding = sent<protocol::Surrounding>();
    ASSERT_EQ(surrounding.size(), 1u);
    EXPECT_EQ(surrounding[0].text, "前文");
    EXPECT_EQ(surrounding[0].session, session_id);
    EXPECT_TRUE(log.has("送光标前文 2 字"));

    // A third input in a normal field: the text again, the flag not.
    ASSERT_TRUE(update(std::nullopt, ""));
    state().surrounding_sent = false;
    ASSERT_TRUE(update(std::nullopt, "a"));
    // The flag is compared with what the engine was last told, so it stays at 2 messages, while
    // the text is sent anew for each input.
    EXPECT_EQ(sent<protocol::Privacy>().size(), 2u);
    EXPECT_EQ(sent<protocol::Surrounding>().size(), 2u);
}

TEST_F(CompositionTest, TheTextBeforeTheCaretIsReadAfterTheCommit) {
    connect();
    doc().set_text("ab");
    ASSERT_TRUE(update(std::string("你"), ""));
    const auto surrounding = sent<protocol::Surrounding>();
    ASSERT_EQ(surrounding.size(), 1u);
    // Read before the commit, the text would be "ab" and the engine would miss what was just
    // written.
    EXPECT_EQ(surrounding[0].text, "ab你");
    // A fresh session with a normal field: nothing to tell about privacy.
    EXPECT_TRUE(sent<protocol::Privacy>().empty());
}

TEST_F(CompositionTest, TheCaretAtTheStartSendsNoText) {
    connect();
    doc().set_text("abc", 0);
    ASSERT_TRUE(update(std::nullopt, "n"));
    // Marked as done although no message went out, so the text is not read again on the next
    // update of this input.
    EXPECT_TRUE(state().surrounding_sent);
    EXPECT_TRUE(sent<protocol::Surrounding>().empty());
}

// ------------------------------------------------------------ focus loss

class FocusLossTest : public CompositionTest {
protected:
    // Sets the state that commit_on_focus_loss relies on, above all the context: without it the
    // committed text is dropped. A failed ASSERT in here returns from this helper only, and the
    // calling test goes on.
    void compose(const std::string& preedit) {
        state().context = host.document;
        state().engine_active = true;
        ASSERT_TRUE(update(std::nullopt, preedit));
        ASSERT_TRUE(doc().composing());
    }
    // Answers Commit with the given text and leaves the other messages to the standard responder.
    // The lambda is called after this function has returned, so it holds copies of both locals.
    void engine_commits(std::optional<std::string> text) {
        auto standard = tsf::testing::standard_responder();
        engine->respond = [standard, text](const protocol::ClientMessage& m) -> std::optional<protocol::ServerMessage> {
            if (std::holds_alternative<protocol::Commit>(m.value)) {
                return protocol::ServerMessage{protocol::Committed{m.session(), text}};
            }
            return standard(m);
        };
    }
};

TEST_F(FocusLossTest, ComposingCommitsThroughTheEngine) {
    connect();
    engine_commits("你好");
    compose("nihao");
    // Asks the engine what to commit, and the answer "你好" replaces "nihao" in the document. The
    // raw preedit is not what gets written.
    commit_on_focus_loss(service);
    EXPECT_EQ(sent<protocol::Commit>().size(), 1u);
    EXPECT_EQ(doc().text(), "你好");
    EXPECT_FALSE(doc().composing());
    EXPECT_FALSE(state().engine_active);
    EXPECT_TRUE(log.has("commit on focus loss: 2 chars"));
    EXPECT_FALSE(sent<protocol::HideCandidates>().empty());
}

TEST_F(FocusLossTest, AfterTheApplicationEndedTheCompositionNothingIsWritten) {
    connect();
    engine_commits("你好");
    compose("nihao");
    doc().terminate_composition();
    EXPECT_TRUE(state().terminated_by_app);
    EXPECT_EQ(state().composition, nullptr);
    EXPECT_TRUE(log.has("组句被应用终止，清本地状态"));
    // Counted after the application's own ending, so any further session would be due to the focus
    // loss.
    const auto sessions = doc().edit_sessions;

    commit_on_focus_loss(service);
    // The engine is still asked to commit, which finishes its side of the input, but its answer is
    // thrown away. The application has already kept "nihao" as text, and writing "你好" as well
    // would duplicate the input.
    EXPECT_EQ(sent<protocol::Commit>().size(), 1u);
    EXPECT_EQ(doc().edit_sessions, sessions);
    EXPECT_EQ(doc().text(), "nihao");
    EXPECT_FALSE(state().terminated_by_app);
}

TEST_F(FocusLossTest, NothingComposedAsksNothing) {
    connect();
    commit_on_focus_loss(service);
    EXPECT_TRUE(engine->received.empty());
}

TEST_F(FocusLossTest, APendingSelectionIsHiddenFirst) {
    connect();
    state().selection_pending = true;
    commit_on_focus_loss(service);
    EXPECT_FALSE(state().selection_pending);
    // Only the candidates are hidden. Nothing was composed, so no Commit follows.
    EXPECT_EQ(sent<protocol::HideCandidates>().size(), 1u);
    EXPECT_TRUE(sent<protocol::Commit>().empty());
}

TEST_F(FocusLossTest, WithoutConnectionTheStateIsReset) {
    compose("ni");
    // With no engine to ask, the composition is ended where it stands and "ni" stays as plain
    // text. The context is let go as well.
    commit_on_focus_loss(service);
    EXPECT_EQ(state().composition, nullptr);
    EXPECT_EQ(state().context, nullptr);
    EXPECT_FALSE(state().engine_active);
    EXPECT_FALSE(doc().composing());
    EXPECT_EQ(doc().text(), "ni");
}

TEST_F(FocusLossTest, AFailedCommitDisconnectsAndGoesIdle) {
    connect();
    compose("ni");
    // Broken only after composing, so the Commit request is the step that fails.
    engine->broken = true;
    commit_on_focus_loss(service);
    EXPECT_TRUE(log.has("commit on focus loss failed, reconnecting on the next key: "));
    EXPECT_FALSE(service.connection->connected());
    EXPECT_FALSE(state().engine_active);
    // The engine is gone with the input: what was composed stays as text.
    EXPECT_EQ(state().composition, nullptr);
    EXPECT_FALSE(doc().composing());
    EXPECT_EQ(doc().text(), "ni");
}

TEST_F(FocusLossTest, ABusyPipeKeepsTheTerminationMark) {
    connect();
    state().terminated_by_app = true;
    {
        // Holds the pipe for the length of this block, so commit_on_focus_loss finds it taken and
        // has to return without sending.
        auto borrowed = service.connection->borrow();
        commit_on_focus_loss(service);
    }
    // The mark must survive the skipped call: a later one still has to know that the application
    // ended the composition, or it would write the commit a second time.
    EXPECT_TRUE(state().terminated_by_app);
    EXPECT_TRUE(engine->received.empty());
}

TEST_F(FocusLossTest, NoContextDropsTheCommit) {
    connect();
    engine_commits("你好");
    compose("nihao");
    // Removed after composing, so the engine does answer with two characters but there is no
    // document left to write them to. They are logged as dropped, and the composition is released.
    state().context.reset();
    commit_on_focus_loss(service);
    EXPECT_TRUE(log.has("commit on focus loss has no context, dropped 2 chars"));
    EXPECT_EQ(state().composition, nullptr);
}

TEST_F(FocusLossTest, ARefusedSessionResets) {
    connect();
    engine_commits("你好");
    compose("nihao");
    // Set after compose, which needs a session of its own.
    doc().fail_edit_requests = "locked";
    commit_on_focus_loss(service);
    EXPECT_TRUE(log.has("edit session for the focus-loss commit was rejected: locked"));
    EXPECT_EQ(state().context, nullptr);
}

TEST_F(CompositionTest, ResetAndGoIdleEndTheInput) {
    connect();
    tsf::candidate_list::update_element(state().ui_element, frame_of("ni", {"你"}), host.document);
    ASSERT_TRUE(update(std::nullopt, "ni"));
    state().context = host.document;
    state().engine_active = state().panel_text_box = state().selection_pending = true;

    // Clears the flags, ends the candidate element and tells the engine to hide, but keeps the
    // composition and the context, so the document can still be worked on afterwards.
    tsf::composition::go_idle(state());
    EXPECT_FALSE(state().engine_active || state().panel_text_box || state().selection_pending);
    EXPECT_FALSE(state().surrounding_sent || state().anchor_known);
    EXPECT_EQ(state().ui_element.element, nullptr);
    EXPECT_EQ(host.ui.ended.size(), 1u);
    EXPECT_NE(state().composition, nullptr);
    EXPECT_NE(state().context, nullptr);
    EXPECT_EQ(sent<protocol::HideCandidates>().size(), 1u);

    // Only lets go of the pointers and the preedit. The document's composition goes on without an
    // owner, so code that wants it ended has to do that before calling reset.
    tsf::composition::reset(state());
    EXPECT_EQ(state().composition, nullptr);
    EXPECT_EQ(state().context, nullptr);
    EXPECT_EQ(state().preedit, "");
    EXPECT_TRUE(doc().composing());  // dropped, not ended
}

TEST_F(CompositionTest, ALostEngineEndsTheCompositionAndKeepsItsText) {
    const struct {
        const char* name;
        std::optional<std::string> refuse;
        const char* line;
    } cases[] = {
        {"ended", std::nullopt, "engine lost mid-input: the composition ends and its text stays"},
        {"session refused", "locked", "engine lost mid-input: ending the composition failed: locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc().set_text("a");
        state().context = host.document;
        state().engine_active = true;
        ASSERT_TRUE(update(std::nullopt, "ni"));
        // Set after the update, which would otherwise be refused too; an empty value lets the
        // session through.
        doc().fail_edit_requests = c.refuse;
        const auto sent_before = engine->received.size();

        tsf::composition::lose_engine(state());
        EXPECT_TRUE(log.has(c.line));
        // Let go either way: no later update writes over it.
        EXPECT_EQ(state().composition, nullptr);
        EXPECT_EQ(state().preedit, "");
        EXPECT_FALSE(state().engine_active);
        EXPECT_EQ(doc().text(), "ani");
        // When the session was refused, the document is still composing although the state has let
        // go of it.
        EXPECT_EQ(doc().composing(), c.refuse.has_value());
        // Nothing goes to an engine that is gone.
        EXPECT_EQ(engine->received.size(), sent_before);
        // Clean up for the next case: allow sessions again and end the composition that a refused
        // session left open.
        doc().fail_edit_requests.reset();
        if (doc().composing()) doc().terminate_composition();
    }
}

TEST_F(CompositionTest, HideCandidatesIsSkippedWhileThePipeIsBusy) {
    connect();
    // Kept until the end of the test. With the pipe taken, hide_candidates gives up on its message
    // instead of waiting for a pipe that this same test holds.
    auto borrowed = service.connection->borrow();
    tsf::composition::hide_candidates(state());
    EXPECT_TRUE(engine->received.empty());
}

}  // namespace
}  // namespace document_tests
