/*
 * Exercises the text box of the translation panel: editing by characters with a cursor and a
 * selection, and deciding when its text should be sent for translation. A request passes through
 * next_request, record_sent and take_result, in that order, and the id given to record_sent must
 * come back with the result. Time is an argument of these calls, so the tests move it by hand and
 * never wait.
 */
#include "veltrana-core/engine/panel/draft.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace veltrana::core::engine::panel {
namespace {

using namespace std::chrono_literals;
using Range = std::pair<std::size_t, std::size_t>;

const Instant t0{};

Draft typed(std::string_view text, Instant at = t0) {
    Draft d;
    d.insert_text(text, at);
    return d;
}

// Positions count characters, not bytes: the four Han characters take twelve bytes in UTF-8 but
// leave the cursor at 4. The edit and move calls return whether they changed anything.
TEST(PanelDraft, EditsWorkOnCharactersAndSelections) {
    Draft d = typed("你好世界");
    EXPECT_EQ(d.cursor, 4u);
    EXPECT_TRUE(d.move_to(1, false));
    EXPECT_TRUE(d.move_to(3, true));
    EXPECT_EQ(d.selection_range(), Range(1, 3));
    // Extending twice keeps the anchor where the first move started.
    EXPECT_TRUE(d.move_to(99, true));
    EXPECT_EQ(d.cursor, 4u);
    EXPECT_EQ(d.selection_range(), Range(1, 4));
    // Backspace with a selection deletes only the selection.
    EXPECT_TRUE(d.backspace(t0));
    EXPECT_EQ(d.text, "你");
    EXPECT_EQ(d.cursor, 1u);
    d.insert_text("们", t0);
    EXPECT_TRUE(d.move_to(0, false));
    // With the cursor at 0 and no selection there is nothing before it to delete.
    EXPECT_FALSE(d.backspace(t0));
    EXPECT_TRUE(d.delete_forward(t0));
    EXPECT_EQ(d.text, "们");
    EXPECT_TRUE(d.select_all());
    EXPECT_FALSE(d.select_all());
    // Typing over a selection replaces it.
    d.insert_text("ab", t0);
    EXPECT_EQ(d.text, "ab");
    EXPECT_FALSE(d.move_to(2, false));
}

TEST(PanelDraft, APlainMoveCollapsesTheSelectionToItsEdge) {
    Draft d = typed("abcdef");
    d.move_to(2, false);
    d.move_by(2, true);
    EXPECT_EQ(d.selection_range(), Range(2, 4));
    // From the selection 2 to 4 with the cursor at 4, a step left lands on the left edge, 2, and
    // not on 3.
    EXPECT_TRUE(d.move_by(-1, false));
    EXPECT_EQ(d.cursor, 2u);
    EXPECT_FALSE(d.selection_range());
    EXPECT_TRUE(d.move_by(-10, false));
    EXPECT_EQ(d.cursor, 0u);
}

TEST(PanelDraft, BackspaceOnAnEmptyDraftRecordsNoEdit) {
    Draft d;
    EXPECT_FALSE(d.backspace(t0));
    EXPECT_FALSE(d.delete_forward(t0));
    EXPECT_FALSE(d.edited_at);
}

TEST(PanelDraft, TheTargetFollowsTheScript) {
    struct Case {
        std::string_view text;
        Language tab;
        std::optional<Language> target;
    };
    // Chinese text goes to the tab's language, or to English when the tab is Chinese; the foreign
    // texts here go to Chinese instead. Kana make "你好です" count as foreign. One Han character, even
    // with spaces around it, is too little to ask about.
    const Case cases[] = {
        {"你", Language::English, std::nullopt},
        {"  你  ", Language::English, std::nullopt},
        {"hello world", Language::English, Language::Chinese},
        {"你好", Language::English, Language::English},
        {"你好", Language::German, Language::German},
        {"你好", Language::Chinese, Language::English},
        {"你好です", Language::Japanese, Language::Chinese},
    };
    for (const Case& c : cases) {
        const Draft d = typed(c.text);
        auto request = d.request_text(c.tab);
        EXPECT_EQ(request.has_value(), c.target.has_value()) << c.text;
        if (request && c.target) {
            EXPECT_EQ(request->target, *c.target) << c.text;
        }
    }
    // The text to send has its outer spaces trimmed.
    EXPECT_EQ(typed("  你好 ").request_text(Language::English)->text, "你好");
}

TEST(PanelDraft, ARequestIsDueOnlyAfterAPauseAndOnlyOnce) {
    Draft d = typed("你好");
    // Half a second after the edit is too early and 800 ms is enough, so the pause lies between
    // the two.
    EXPECT_FALSE(d.next_request(t0 + 500ms, Language::English));
    auto due = d.next_request(t0 + 800ms, Language::English);
    ASSERT_TRUE(due);
    EXPECT_EQ(d.status(Language::English), DraftStatus::Waiting);
    d.record_sent(7, *due);
    EXPECT_FALSE(d.next_request(t0 + 2s, Language::English));
    // An answer with another id is dropped and leaves request 7 in flight, so its own answer is
    // still taken below.
    EXPECT_FALSE(d.take_result(8, std::string("hi"), t0 + 2s));
    auto taken = d.take_result(7, std::string("hello"), t0 + 2s);
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, (TakenResult{"你好", Language::English, std::string("hello")}));
    EXPECT_TRUE(d.changed);
    EXPECT_EQ(d.status(Language::English), DraftStatus::Ready);
    EXPECT_FALSE(d.next_request(t0 + 5s, Language::English));
}

TEST(PanelDraft, ABlankAnswerFailsAndIsRetriedOnce) {
    Draft d = typed("你好");
    auto due = d.next_request(t0 + 1s, Language::English);
    ASSERT_TRUE(due);
    d.record_sent(1, *due);
    auto taken = d.take_result(1, std::string("  "), t0 + 1s);
    ASSERT_TRUE(taken);
    EXPECT_FALSE(taken->translation);
    EXPECT_EQ(d.status(Language::English), DraftStatus::Failed);
    // The retry counts from the failure at 1 s: one second later is too soon, two seconds later is
    // enough.
    EXPECT_FALSE(d.next_request(t0 + 2s, Language::English));
    auto retry = d.next_request(t0 + 3s, Language::English);
    ASSERT_TRUE(retry);
    d.record_sent(2, *retry);
    d.take_result(2, std::nullopt, t0 + 3s);
    // After the second failure the same text is not asked again, however long the wait; only an
    // edit makes a new request possible.
    EXPECT_FALSE(d.next_request(t0 + 10s, Language::English));
    d.insert_text("吗", t0 + 10s);
    EXPECT_TRUE(d.next_request(t0 + 11s, Language::English));
}

TEST(PanelDraft, ClearingPendingHoldsTheTextBackUntilItChanges) {
    Draft d = typed("你好");
    d.record_sent(3, *d.request_text(Language::English));
    // Dropping the edit time along with the request is what holds the text back: no pause can run
    // out until the next edit sets it again.
    d.clear_pending(Language::English);
    EXPECT_FALSE(d.in_flight);
    EXPECT_FALSE(d.edited_at);
    EXPECT_FALSE(d.next_request(t0 + 5s, Language::English));
    d.insert_text("吗", t0 + 5s);
    EXPECT_TRUE(d.next_request(t0 + 6s, Language::English));
}

}  // namespace
}  // namespace veltrana::core::engine::panel
