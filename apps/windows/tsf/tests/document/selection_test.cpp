/*
 * Covers the two reads the text service makes from a document: the text before the caret, and the
 * selection it sends to the engine. The surrounding text is read inside an edit session and handed
 * back with a privacy mark. The selection read opens its own session, then sends a Selection
 * message with text, request number and screen position over the connection, and sets
 * selection_pending if there is something to wait for. The document runs sessions at once here, so
 * results can be checked as soon as the request returns.
 */
#include <gtest/gtest.h>

#include "document_fixture.hpp"
#include "selection/selection.hpp"

namespace document_tests {
namespace {

using tsf::surrounding::SurroundingRead;

class SurroundingTest : public DocumentTest {
protected:
    // The session writes into a local by reference, which works only because the document runs it
    // before request_edit_session returns. With defer_edits set, the lambda would outlive result.
    SurroundingRead read() {
        SurroundingRead result;
        EXPECT_TRUE(doc().request_edit_session(true, [&](host::Edit& edit) {
            result = tsf::surrounding::read_text_before_caret(edit);
            return host::ok();
        }));
        return result;
    }
};

// One private scope among others is enough to withhold the text: each round pairs it with scope 1.
// The document holds "1234", so the missing text comes from the scope and not from an empty field.
TEST_F(SurroundingTest, PrivateScopesReadNothing) {
    doc().set_text("1234");
    for (std::int32_t scope : {31, 61, 63, 64, 65}) {
        SCOPED_TRACE(scope);
        doc().scopes = {1, scope};
        // Drops the lines of the round before, so each round has to log its own refusal. After the
        // loop the log holds only the round with scope 65.
        log.clear();
        const auto r = read();
        EXPECT_TRUE(r.is_private);
        EXPECT_EQ(r.text, std::nullopt);
        EXPECT_TRUE(log.has("私密输入框，不读光标前文"));
    }
    EXPECT_TRUE(log.has("输入范围: [InputScope(1), InputScope(65)]"));
}

// A caret of nullopt leaves it at the end of the text. With nothing before the caret the result is
// nullopt, not an empty string.
TEST_F(SurroundingTest, OtherFieldsGiveTheTextBeforeTheCaret) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> scopes;
        const char* text;
        std::optional<std::size_t> caret;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"no scopes", {}, "你好世界", 2, "你好"},
        {"normal scopes", {0, 1}, "abc", std::nullopt, "abc"},
        {"caret at the start", {}, "abc", 0, std::nullopt},
        {"empty document", {}, "", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc().scopes = c.scopes;
        doc().set_text(c.text, c.caret);
        const auto r = read();
        EXPECT_FALSE(r.is_private);
        EXPECT_EQ(r.text, c.expected);
    }
}

// The text has 32 * 2 + 1 = 65 UTF-16 units. The last 64 start in the middle of the first pair,
// whose lone half becomes U+FFFD: 1 + 31 * 2 + 1 = 64 units.
TEST_F(SurroundingTest, AtMost64UnitsWithACutPairReplaced) {
    std::string text;
    for (int i = 0; i < 32; ++i) text += "𠀀";  // two units each
    text += "c";
    doc().set_text(text);
    const auto r = read();
    std::string expected = "\xEF\xBF\xBD";
    for (int i = 0; i < 31; ++i) expected += "𠀀";
    expected += "c";
    EXPECT_EQ(r.text, expected);
}

// A read that fails must not look like a private field, so is_private stays false.
TEST_F(SurroundingTest, AFailedReadGivesNothing) {
    doc().set_text("abc");
    doc().fail_reads = true;
    const auto r = read();
    EXPECT_EQ(r.text, std::nullopt);
    EXPECT_FALSE(r.is_private);
}

class SelectionTest : public DocumentTest {
protected:
    // Returns all selections the engine has received so far, not just the new one, so callers look
    // at back() or count them.
    std::vector<protocol::Selection> request(std::uint64_t number = 9) {
        EXPECT_TRUE(tsf::selection::request_selection_read(host.document, service.composition_state, number));
        return sent<protocol::Selection>();
    }
};

// A selection over the limit is not cut to 500 units. Its text is left out, and the message still
// goes out with its request number and position, so the engine gets an answer for 501 units too.
TEST_F(SelectionTest, UpTo500UnitsAreSent) {
    connect();
    struct Case {
        std::size_t length;
        std::size_t sent;
    };
    const Case cases[] = {{1, 1}, {500, 500}, {501, 0}, {800, 0}};
    std::size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        doc().set_text(std::string(c.length, 'x'));
        doc().select(0, c.length);
        // The length doubles as the request number, which shows that each answer carries the
        // number of its own request.
        const auto selections = request(c.length);
        ASSERT_EQ(selections.size(), ++n);
        EXPECT_EQ(selections.back().text.size(), c.sent);
        EXPECT_EQ(selections.back().request, c.length);
        EXPECT_EQ(selections.back().session, session_id);
        EXPECT_EQ(selections.back().rect, (host::Rect{100, 100, 100, 120}));
    }
    EXPECT_EQ(doc().read_only_sessions, 4u);
}

TEST_F(SelectionTest, BlankTextIsSentButLeavesNothingPending) {
    connect();
    struct Case {
        const char* text;
        bool pending;
    };
    const Case cases[] = {{"   ", false}, {"\xE3\x80\x80\t", false}, {" hello ", true}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A round that ends pending would otherwise carry its mark into the next one.
        state().selection_pending = false;
        doc().set_text(c.text);
        doc().select(0, doc().size());
        const auto selections = request();
        ASSERT_FALSE(selections.empty());
        EXPECT_EQ(selections.back().text, c.text);
        EXPECT_EQ(state().selection_pending, c.pending);
    }
}

TEST_F(SelectionTest, WithoutSelectionTheMouseAndNoText) {
    connect();
    host.cursor = {640, 480};
    doc().set_text("abc");
    doc().has_selection = false;
    const auto selections = request();
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0].text, "");
    // The place taken from the mouse is a caret of no width, 16 high: from 480 to 496.
    EXPECT_EQ(selections[0].rect, (host::Rect{640, 480, 640, 496}));
}

// Only the position falls back to the mouse. The selected text is still read and sent, and the
// selection becomes pending as usual.
TEST_F(SelectionTest, ASelectionWithoutExtentIsPlacedAtTheMouse) {
    connect();
    host.cursor = {10, 20};
    doc().set_text("hello");
    doc().select(1, 4);
    doc().extent_mode = host::MemoryDocument::ExtentMode::None;
    const auto selections = request();
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0].text, "ell");
    EXPECT_EQ(selections[0].rect, (host::Rect{10, 20, 10, 36}));
    EXPECT_TRUE(log.has("候选锚点 来源=鼠标回退"));
    EXPECT_TRUE(state().selection_pending);
}

TEST_F(SelectionTest, AFailedAnswerIsLogged) {
    // A broken write keeps the connection for the next key to find out; an
    // answer that missed its deadline would be taken for the next
    // request's, so the pipe goes, and nothing waits for the engine again
    // until it answers.
    const struct {
        const char* name;
        bool stalled;
        const char* line;
        bool connected;
    } cases[] = {
        {"broken", false, "回选区给 Server 失败: codec: io: ", true},
        {"missed its deadline", true, "回选区给 Server 失败: codec: io: timed out waiting for the engine", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round needs a fresh engine, as broken, stalled and deadlines_missed would carry
        // over. connect() then builds its channel on the new one.
        engine = std::make_shared<FakeEngine>();
        engine->respond = tsf::testing::standard_responder();
        connect();
        doc().set_text("hello");
        doc().select(0, 5);
        engine->broken = !c.stalled;
        engine->stalled = c.stalled;
        // The request itself succeeds, since the document granted the session. The failed send
        // shows only in the log and in the connection.
        EXPECT_TRUE(tsf::selection::request_selection_read(host.document, service.composition_state, 1));
        EXPECT_TRUE(log.has(c.line));
        EXPECT_EQ(service.connection->connected(), c.connected);
        EXPECT_EQ(service.connection->stalled(), c.stalled);
        EXPECT_EQ(engine->deadlines_missed, c.stalled ? 1u : 0u);
        EXPECT_FALSE(state().selection_pending);
    }
}

TEST_F(SelectionTest, NothingIsSentWhileDisconnectedOrBusy) {
    doc().set_text("hello");
    doc().select(0, 5);
    // There is no connection yet. The read is still granted and reports success, but nothing is
    // sent.
    EXPECT_TRUE(tsf::selection::request_selection_read(host.document, service.composition_state, 1));
    connect();
    {
        // Now the pipe exists but is in use, which has to end the same way as having none.
        auto borrowed = service.connection->borrow();
        EXPECT_TRUE(tsf::selection::request_selection_read(host.document, service.composition_state, 1));
    }
    EXPECT_TRUE(engine->received.empty());
    EXPECT_FALSE(state().selection_pending);
}

// Unlike a failed send, a refused edit session is reported to the caller with the document's own
// error. A null document gives an error as well.
TEST_F(SelectionTest, ARefusedRequestIsReturned) {
    doc().fail_edit_requests = "locked";
    auto r = tsf::selection::request_selection_read(host.document, service.composition_state, 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "locked");
    EXPECT_FALSE(tsf::selection::request_selection_read(nullptr, service.composition_state, 1));
}

}  // namespace
}  // namespace document_tests
