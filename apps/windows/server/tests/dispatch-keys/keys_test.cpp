// The key handler over a real engine: typing, committing, navigating, the
// commit-key settings, the shortcut keys and what the windows are sent.

#include "../support/dispatch_rig.hpp"
#include "veltrana-platform/virtual_keys.hpp"

#include "dispatch/key/input.hpp"
#include "dispatch/key/navigation.hpp"
#include "dispatch/key/shortcut.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::server::dispatch {
namespace {

using testing::DispatchRig;
using Kind = KeyHandling::Kind;
using platform::config::CommitKey;
namespace vk = platform::vk;

// Letters and digits use the rule that their virtual-key code equals the upper-case ASCII code.
// Shift is set for capitals alone, so '(' and '?' arrive without it and share one virtual key with
// the other symbols. Tests using them therefore depend on the character field to tell them apart.
protocol::KeyEvent char_key(char32_t c) {
    protocol::KeyEvent key;
    key.character = c;
    if (c >= U'a' && c <= U'z') {
        // For example U'n' (0x6E) becomes 0x6E - 0x61 + 0x41 = 0x4E, the code of the N key, while
        // the character stays lower case.
        key.virtual_key = c - U'a' + U'A';
    } else if (c >= U'A' && c <= U'Z') {
        key.virtual_key = c;
        key.modifiers.shift = true;
    } else if (c == U' ' || (c >= U'0' && c <= U'9')) {
        key.virtual_key = c;
    } else {
        key.virtual_key = 0xBA;  // some OEM key
    }
    return key;
}

// For keys that type nothing, such as arrows, Escape or Enter. The character keeps its default, so
// whatever handles such an event has to go by the virtual key.
protocol::KeyEvent vk_key(std::uint32_t vk, bool shift = false) {
    protocol::KeyEvent key;
    key.virtual_key = vk;
    key.modifiers.shift = shift;
    return key;
}

// Works on its own copy of the event. Shift is overwritten, not merged: a capital from char_key
// loses its Shift here unless the second argument is true.
protocol::KeyEvent with_ctrl(protocol::KeyEvent key, bool shift = false) {
    key.modifiers.ctrl = true;
    key.modifiers.shift = shift;
    return key;
}

// What the message handling does with a key: a commit queries again.
KeyHandling press(DispatchState& state, const protocol::KeyEvent& key) {
    // handle_key is called on its own by tests that must keep a hand-made candidate list, because
    // the recompose below would query the engine again and replace it.
    KeyHandling handling = key::handle_key(state, key);
    // Commit also covers the handling without text, which is what a typed letter returns, so
    // candidates are refreshed after every letter. Keep and Pass skip the query, and a moved
    // highlight is still there for the next key.
    if (handling.kind == Kind::Commit && !key.modifiers.vietnamese_mode) state.recompose();
    return handling;
}

// Expects each character to be absorbed into the composition with no text for the host. It is
// unsuitable for a capital outside a composition, which passes. The helper must return void for
// ASSERT_EQ, and a failure leaves the helper alone: the calling test runs on.
void type(DispatchState& state, std::string_view letters, bool english = false) {
    for (char c : letters) {
        protocol::KeyEvent key = char_key(static_cast<char32_t>(c));
        key.modifiers.english_mode = english;
        const KeyHandling handling = press(state, key);
        ASSERT_EQ(handling, KeyHandling::commit()) << "typing " << c;
    }
}

std::string candidate_text(const DispatchState& state, std::uint64_t index) {
    const auto c = state.candidate_at(index);
    return c ? c->text : std::string("<none>");
}

// A composition "nihao" whose result is replaced by the given candidates.
void compose_with(DispatchState& state, std::vector<core::Candidate> candidates) {
    // Callers use this several times on one state, and a key answered with keep leaves the letters
    // in place. Without the reset a second call would extend the old composition to "nihaonihao".
    state.engine.reset_composition();
    type(state, "nihao");
    // The layout is replaced after typing because each typed letter recomposes. For the same
    // reason, a later press that yields a Commit drops the given candidates again.
    state.composed.kind = ComposedResult::Kind::Ready;
    state.composed.query = QueryLayout{0,
                                       {},
                                       CandidateLayout(std::move(candidates), state.options.page_size, 0),
                                       std::nullopt,
                                       0,
                                       std::make_shared<QueryResult>(),
                                       0};
    // The highlight is an index into the list just replaced, so it starts again at the first
    // candidate.
    state.highlight = 0;
}

// An empty sense list leaves the translation unset, so the candidate has no translation at all,
// which is different from having one with zero senses.
core::Candidate with_senses(std::string text, std::vector<std::string> senses) {
    core::Candidate c;
    c.text = std::move(text);
    if (!senses.empty()) {
        core::Translation t;
        t.language = core::Language::English;
        // The senses were taken by value, so moving the strings out here does not touch the
        // caller's data.
        for (auto& s : senses) t.senses.push_back(core::Sense{std::nullopt, std::move(s), std::nullopt, std::nullopt, false});
        c.translation = std::move(t);
    }
    return c;
}

// ---- typing and committing ----

TEST(KeyTyping, LettersComposeAndSpaceCommitsTheHighlightedWord) {
    DispatchRig rig;
    auto& state = rig.state;
    type(state, "nihao");
    EXPECT_EQ(state.engine.composition.text(), "nihao");
    ASSERT_TRUE(state.composed.has_layout());
    EXPECT_EQ(candidate_text(state, 0), "你好");

    // Space takes candidate 0, the word, whereas Enter commits the typed letters themselves.
    EXPECT_EQ(press(state, char_key(U' ')), KeyHandling::commit("你好"));
    EXPECT_TRUE(state.engine.composition.empty());
    // press has queried again by now, so the finished word's candidates must not linger as a
    // result that later keys could select from.
    EXPECT_EQ(state.composed.kind, ComposedResult::Kind::Empty);
}

TEST(KeyTyping, DigitsSelectOnTheHighlightedPage) {
    DispatchRig rig;
    auto& state = rig.state;
    type(state, "nihao");
    // Read before the digit is pressed, since the commit empties the composition and its
    // candidates. Digits count from 1, so '2' stands for index 1.
    const std::string second = candidate_text(state, 1);
    ASSERT_NE(second, "<none>");
    EXPECT_EQ(press(state, char_key(U'2')), KeyHandling::commit(second));
    EXPECT_TRUE(state.engine.composition.empty());

    // A digit past the candidates selects nothing and is typed.
    type(state, "zhongguo");
    const std::uint64_t count = key::input::candidate_count(state);
    // With nine or more candidates the digit 9 could name a real one and commit it, and the check
    // below would no longer cover the typed case.
    ASSERT_LT(count, 9u);
    EXPECT_EQ(press(state, char_key(U'9')), KeyHandling::commit());
    EXPECT_EQ(state.engine.composition.text(), "zhongguo9");
}

TEST(KeyTyping, EscapeEnterAndBackspace) {
    DispatchRig rig;
    auto& state = rig.state;
    type(state, "nihao");
    // commit() without text means the key was used up and the composition changed, but nothing
    // goes to the host. Backspace and Escape both answer this way while letters are present.
    EXPECT_EQ(press(state, vk_key(vk::back)), KeyHandling::commit());
    EXPECT_EQ(state.engine.composition.text(), "niha");
    EXPECT_EQ(press(state, vk_key(vk::escape)), KeyHandling::commit());
    EXPECT_TRUE(state.engine.composition.empty());
    EXPECT_EQ(state.composed.kind, ComposedResult::Kind::Empty);

    type(state, "nihao");
    // Enter sends the raw letters, not the highlighted candidate 你好.
    EXPECT_EQ(press(state, vk_key(vk::enter)), KeyHandling::commit("nihao"));
    EXPECT_TRUE(state.engine.composition.empty());
}

TEST(KeyTyping, KeysOutsideACompositionGoToTheHost) {
    DispatchRig rig;
    auto& state = rig.state;
    type(state, "nihao");
    ASSERT_EQ(press(state, char_key(U' ')), KeyHandling::commit("你好"));
    // Guards the back() calls below, which are undefined on an empty container. The snapshot comes
    // from the commit just made.
    ASSERT_FALSE(state.engine.edit_snapshots.empty());
    // Copied before the Backspace, so the check measures an increase of one and does not depend on
    // the starting count.
    const auto deleted = state.engine.edit_snapshots.back().deleted_chars;

    // Backspace on an empty composition counts one deleted host character.
    EXPECT_EQ(press(state, vk_key(vk::back)), KeyHandling::pass());
    EXPECT_EQ(state.engine.edit_snapshots.back().deleted_chars, deleted + 1);
    EXPECT_EQ(press(state, vk_key(vk::enter)), KeyHandling::pass());
    EXPECT_EQ(press(state, vk_key(vk::left)), KeyHandling::pass());
    // A Ctrl key that is no shortcut passes even while composing.
    type(state, "ni");
    EXPECT_EQ(press(state, with_ctrl(char_key(U'c'))), KeyHandling::pass());
    EXPECT_EQ(state.engine.composition.text(), "ni");
}

TEST(KeyTyping, PunctuationOutsideACompositionPairsAndMovesTheCaret) {
    DispatchRig rig;
    auto& state = rig.state;
    // One key yields both brackets. The pending caret move of one step back then puts the caret
    // between them.
    EXPECT_EQ(press(state, char_key(U'(')), KeyHandling::commit("（）"));
    ASSERT_TRUE(state.pending_caret);
    EXPECT_EQ(*state.pending_caret, protocol::CaretMove::back(1));

    // press does not take the pending move, so it is cleared by hand. Otherwise the comma check
    // below could see the one left by the bracket.
    state.pending_caret.reset();
    EXPECT_EQ(press(state, char_key(U',')), KeyHandling::commit("，"));
    EXPECT_FALSE(state.pending_caret);

    // The option is changed on the live state and applies to the very next key: the same comma now
    // goes to the host instead of being replaced.
    state.options.full_width_punctuation = false;
    EXPECT_EQ(press(state, char_key(U',')), KeyHandling::pass());
}

// A capital is not composed. With nothing typed the host gets the key itself; with "ni" pending,
// letters and capital leave as the single text "niB". Passing the key separately would risk the
// order of the two.
TEST(KeyTyping, CapitalLetterPassesAndCommitsTheCompositionFirst) {
    DispatchRig rig;
    auto& state = rig.state;
    EXPECT_EQ(press(state, char_key(U'A')), KeyHandling::pass());
    type(state, "ni");
    EXPECT_EQ(press(state, char_key(U'B')), KeyHandling::commit("niB"));
    EXPECT_TRUE(state.engine.composition.empty());
}

TEST(KeyTyping, AutoSpaceBeforeALetterAfterChinese) {
    DispatchRig rig;
    auto& state = rig.state;
    state.engine.auto_space = true;
    type(state, "nihao");
    ASSERT_EQ(press(state, char_key(U' ')), KeyHandling::commit("你好"));
    protocol::KeyEvent a = char_key(U'a');
    a.modifiers.english_mode = true;
    // With English candidates off, the letter is not gathered into a composition but sent at once.
    // The last committed text was Chinese, so the space travels in the same commit, giving " a".
    state.options.english_candidates = false;
    EXPECT_EQ(press(state, a), KeyHandling::commit(" a"));
}

// In English mode letters compose too once candidates are enabled, and a comma ends the word. The
// comma stays half-width here, unlike the one typed in Chinese mode.
TEST(KeyTyping, EnglishCandidatesComposeAndACommaCommitsThem) {
    options::EngineOptions o;
    o.english_candidates = true;
    o.english_candidates_on = {"*"};
    DispatchRig rig(o);
    auto& state = rig.state;
    type(state, "hello", true);
    EXPECT_EQ(state.engine.composition.text(), "hello");
    EXPECT_TRUE(state.engine.english_typing);
    protocol::KeyEvent comma = char_key(U',');
    comma.modifiers.english_mode = true;
    const KeyHandling handling = press(state, comma);
    ASSERT_EQ(handling.kind, Kind::Commit);
    ASSERT_TRUE(handling.text);
    // Checks the ending alone, because the word before the comma depends on what the engine offers
    // for "hello".
    EXPECT_TRUE(handling.text->ends_with(",")) << *handling.text;
    EXPECT_TRUE(state.engine.composition.empty());
}

TEST(KeyTyping, LoneQuestionMarkCommitsBeforeTheNextKey) {
    DispatchRig rig;
    auto& state = rig.state;
    // With this mode key on, a question mark opens a composition instead of being committed as
    // punctuation, so its meaning is settled by the key that follows.
    state.engine.mode_keys.question_mark = true;
    EXPECT_EQ(press(state, char_key(U'?')), KeyHandling::commit());
    EXPECT_EQ(state.engine.composition.text(), "?");
    // The digit shows that the mark stood alone: it turns full-width and leaves together with the
    // 1 in one commit. Backspace, tried below, removes the mark and sends nothing.
    EXPECT_EQ(press(state, char_key(U'1')), KeyHandling::commit("？1"));
    EXPECT_TRUE(state.engine.composition.empty());

    EXPECT_EQ(press(state, char_key(U'?')), KeyHandling::commit());
    EXPECT_EQ(press(state, vk_key(vk::back)), KeyHandling::commit());
    EXPECT_TRUE(state.engine.composition.empty());
}

// Fills the box directly, then sends keys whose vietnamese_mode flag is off. Text still waiting in
// the box must reach the host before the new key takes effect, or it would be lost or end up out
// of order.
TEST(KeyTyping, VietnameseTextGoesOutFirstWhenTheModeIsOff) {
    DispatchRig rig;
    auto& state = rig.state;
    for (char c : std::string_view("xin")) state.vietnamese_box.push_letter(static_cast<char32_t>(c));
    // Taken before the key is pressed, because the commit empties the box. The test compares with
    // whatever the box displays and assumes no particular spelling.
    const std::string shown = state.vietnamese_box.display();
    ASSERT_FALSE(shown.empty());
    // An arrow key commits only the box's text.
    EXPECT_EQ(press(state, vk_key(vk::left)), KeyHandling::commit(shown));
    EXPECT_TRUE(state.vietnamese_box.display().empty());

    for (char c : std::string_view("xin")) state.vietnamese_box.push_letter(static_cast<char32_t>(c));
    // A letter commits the text and starts a composition of its own.
    EXPECT_EQ(press(state, char_key(U'n')), KeyHandling::commit(shown));
    EXPECT_EQ(state.engine.composition.text(), "n");
}

TEST(KeyTyping, TheWholeRoadThroughTheMessageHandling) {
    DispatchRig rig;
    auto& state = rig.state;
    // The session is opened first, and the keys below carry the same id, 7.
    dispatch_message(state, protocol::ClientMessage{protocol::OpenSession{7, "notepad.exe", 9}});
    // Wraps a key in a message and unwraps the reply. A lambda returning a value cannot use ASSERT
    // macros, so the condition is tested a second time to return an empty result instead of
    // letting std::get throw.
    auto send = [&](protocol::KeyEvent key) -> protocol::KeyResult {
        auto reply = dispatch_message(state, protocol::ClientMessage{protocol::Key{7, key}});
        EXPECT_TRUE(reply && std::holds_alternative<protocol::KeyResult>(reply->value));
        if (!reply || !std::holds_alternative<protocol::KeyResult>(reply->value)) return {};
        return std::get<protocol::KeyResult>(reply->value);
    };
    for (char c : std::string_view("nihao")) {
        const protocol::KeyResult r = send(char_key(static_cast<char32_t>(c)));
        EXPECT_EQ(r.outcome, protocol::KeyOutcome::Consumed);
        // A letter is consumed without a commit: this is how the handling without text looks to
        // the client.
        EXPECT_FALSE(r.commit);
    }
    ASSERT_FALSE(rig.calls->shown.empty());
    ASSERT_FALSE(rig.calls->shown.back().frame.candidates.items.empty());
    EXPECT_EQ(rig.calls->shown.back().frame.candidates.items.front().text, "你好");

    const protocol::KeyResult done = send(char_key(U' '));
    EXPECT_EQ(done.outcome, protocol::KeyOutcome::Consumed);
    EXPECT_EQ(done.commit, std::optional<std::string>("你好"));
    // The reply to the committing key already carries an empty frame, and the remembered frame is
    // cleared with it, so no finished candidates stay on display.
    EXPECT_TRUE(done.frame.candidates.items.empty());
    EXPECT_FALSE(state.shown_frame);

    // With the composition gone, Backspace belongs to the host again, and the handler's pass
    // arrives as Passthrough.
    EXPECT_EQ(send(vk_key(vk::back)).outcome, protocol::KeyOutcome::Passthrough);
}

TEST(KeyTyping, NumpadDigitsSelectOrAreTyped) {
    struct Case {
        options::NumpadDigit setting;
        bool selects;
    };
    // Each setting gets a fresh rig, so neither case inherits text or candidates from the other.
    for (const Case& c : {Case{options::NumpadDigit::Select, true}, Case{options::NumpadDigit::Direct, false}}) {
        DispatchRig rig;
        auto& state = rig.state;
        state.options.numpad_digit = c.setting;
        protocol::KeyEvent one = char_key(U'1');
        // The character remains '1', so the virtual key is the one thing that separates this event
        // from the digit in the top row.
        one.virtual_key = 0x61;
        // Outside a composition a keypad digit goes to the host as typed.
        EXPECT_EQ(press(state, one), KeyHandling::pass());
        type(state, "nihao");
        // The same key gives two results: Select takes candidate 1, which is 你好, while Direct
        // appends the digit to the letters as "nihao1".
        const KeyHandling handling = press(state, one);
        if (c.selects) {
            EXPECT_EQ(handling, KeyHandling::commit("你好"));
        } else {
            EXPECT_EQ(handling, KeyHandling::commit());
            EXPECT_EQ(state.engine.composition.text(), "nihao1");
        }
    }
}

// ---- commit keys ----

TEST(KeyCommitKeys, SettingsMoveTheCommitsAwayFromSpaceAndEnter) {
    // Once the candidate commit is moved to ';', Space is swallowed with keep: it neither commits
    // nor reaches the composition. The semicolon in turn loses its role as punctuation while
    // composing.
    options::EngineOptions o;
    o.commit_keys.candidate = CommitKey::symbol_key(U';');
    o.commit_keys.raw = CommitKey::enter();
    DispatchRig rig(o);
    auto& state = rig.state;
    type(state, "nihao");
    EXPECT_EQ(press(state, char_key(U' ')), KeyHandling::keep());
    EXPECT_EQ(state.engine.composition.text(), "nihao");
    EXPECT_EQ(press(state, char_key(U';')), KeyHandling::commit("你好"));

    // Swaps the settings on the running state, after the previous commit has emptied the
    // composition. The raw commit now requires Shift+Enter, and plain Enter is swallowed with the
    // letters left in place.
    state.options.commit_keys.candidate = CommitKey::space();
    state.options.commit_keys.raw = CommitKey::enter(true);
    type(state, "nihao");
    EXPECT_EQ(press(state, vk_key(vk::enter)), KeyHandling::keep());
    EXPECT_EQ(press(state, vk_key(vk::enter, true)), KeyHandling::commit("nihao"));
}

// ---- pages and the highlight ----

TEST(KeyNavigation, PageKeysAndTabTurnPages) {
    options::EngineOptions o;
    // One candidate per page makes a page turn equal to one highlight step. The keys below
    // therefore walk through 0, 1, 2, 1, 0, 1.
    o.page_size = 1;
    DispatchRig rig(o);
    auto& state = rig.state;
    type(state, "nihao");
    // Two turns forward reach index 2, so at least three candidates must exist, or the second turn
    // would have nowhere to go.
    ASSERT_GE(key::input::candidate_count(state), 3u);
    EXPECT_EQ(press(state, char_key(U']')), KeyHandling::keep());
    EXPECT_EQ(state.highlight, 1u);
    EXPECT_TRUE(state.navigated);
    EXPECT_EQ(press(state, vk_key(vk::next)), KeyHandling::keep());
    EXPECT_EQ(state.highlight, 2u);
    // Both brackets come from char_key with the same virtual key, so the direction is decided by
    // the character. For Tab it is decided by Shift.
    EXPECT_EQ(press(state, char_key(U'[')), KeyHandling::keep());
    EXPECT_EQ(state.highlight, 1u);
    EXPECT_EQ(press(state, vk_key(vk::tab, true)), KeyHandling::keep());
    EXPECT_EQ(state.highlight, 0u);
    EXPECT_EQ(press(state, vk_key(vk::tab)), KeyHandling::keep());
    EXPECT_EQ(state.highlight, 1u);
    // Space commits what the page shows.
    const std::string shown = candidate_text(state, 1);
    EXPECT_EQ(press(state, char_key(U' ')), KeyHandling::commit(shown));
}

TEST(KeyNavigation, UpAndDownInAVerticalList) {
    DispatchRig rig;
    auto& state = rig.state;
    type(state, "nihao");
    ASSERT_GE(key::input::candidate_count(state), 2u);
    // Highlight moves answer keep, not commit(), so press does not query again and the new
    // position survives.
    EXPECT_EQ(press(state, vk_key(vk::down)), KeyHandling::keep());
    EXPECT_EQ(state.highlight, 1u);
    EXPECT_TRUE(state.navigated);
    EXPECT_EQ(press(state, vk_key(vk::up)), KeyHandling::keep());
    EXPECT_EQ(state.highlight, 0u);
    // At the top the highlight stays; the digits count from its page.
    EXPECT_EQ(press(state, vk_key(vk::up)), KeyHandling::keep());
    EXPECT_EQ(state.highlight, 0u);
    // Left and Right move the cursor in the typed keys.
    EXPECT_EQ(press(state, vk_key(vk::left)), KeyHandling::commit());
    EXPECT_EQ(state.engine.composition.cursor(), 4u);
    EXPECT_EQ(press(state, vk_key(0x24)), KeyHandling::commit());
    EXPECT_EQ(state.engine.composition.cursor(), 0u);
    EXPECT_EQ(press(state, vk_key(0x23)), KeyHandling::commit());
    EXPECT_EQ(state.engine.composition.cursor(), 5u);
}

// With these highlight keys, letters and candidates form one line. Right at the end of the letters
// steps to candidate 1, Left returns to 0, and a further Left falls back into the letters, moving
// the cursor from 5 to 4.
TEST(KeyNavigation, LeftRightHighlightFlowsBetweenKeysAndCandidates) {
    options::EngineOptions o;
    o.highlight_keys = options::HighlightKeys::LeftRight;
    DispatchRig rig(o);
    auto& state = rig.state;
    type(state, "nihao");
    ASSERT_GE(key::input::candidate_count(state), 2u);
    // The cursor is at the end: Right moves into the candidate row.
    EXPECT_EQ(press(state, vk_key(vk::right)), KeyHandling::keep());
    EXPECT_EQ(state.highlight, 1u);
    EXPECT_EQ(press(state, vk_key(vk::left)), KeyHandling::keep());
    EXPECT_EQ(state.highlight, 0u);
    // On the first candidate Left goes back into the typed keys.
    EXPECT_EQ(press(state, vk_key(vk::left)), KeyHandling::commit());
    EXPECT_EQ(state.engine.composition.cursor(), 4u);
    // Up and Down do not move the highlight with these keys.
    state.navigated = true;
    EXPECT_EQ(press(state, vk_key(vk::down)), KeyHandling::keep());
    EXPECT_EQ(state.highlight, 0u);
}

TEST(KeyNavigation, HorizontalLeftRightRowsHideAndShowTheHighlight) {
    options::EngineOptions o;
    o.layout = options::LayoutMode::Horizontal;
    o.highlight_keys = options::HighlightKeys::LeftRight;
    DispatchRig rig(o);
    auto& state = rig.state;
    type(state, "nihao");
    ASSERT_GE(key::input::candidate_count(state), 2u);
    EXPECT_EQ(press(state, vk_key(vk::right)), KeyHandling::keep());
    EXPECT_EQ(state.highlight, 1u);
    // Up on the only row hides the highlight; Left then moves the cursor.
    EXPECT_EQ(press(state, vk_key(vk::up)), KeyHandling::keep());
    EXPECT_FALSE(state.highlight_shown);
    // The hidden state reaches the window as the special value no_highlight in the frame, not as a
    // missing candidate list.
    EXPECT_EQ(state.build_frame().highlight, no_highlight);
    // Shows that hiding changes what Left means: with the highlight visible at 1 it would step to
    // 0, but here it moves the cursor to 4.
    EXPECT_EQ(press(state, vk_key(vk::left)), KeyHandling::commit());
    EXPECT_EQ(state.engine.composition.cursor(), 4u);
    // The recompose keeps it hidden until a step down shows it.
    EXPECT_EQ(press(state, vk_key(vk::down)), KeyHandling::keep());
    EXPECT_TRUE(state.highlight_shown);
}

TEST(KeyNavigation, HorizontalGridOpensWithDownAndEscapeClosesIt) {
    options::EngineOptions o;
    o.layout = options::LayoutMode::Horizontal;
    o.horizontal_grid = true;
    // A page of one candidate gives rows of one, so Down both opens the grid and moves the
    // highlight by exactly one, from 0 to 1.
    o.page_size = 1;
    DispatchRig rig(o);
    auto& state = rig.state;
    type(state, "nihao");
    ASSERT_GE(key::input::candidate_count(state), 2u);
    EXPECT_EQ(press(state, vk_key(vk::down)), KeyHandling::keep());
    ASSERT_TRUE(state.grid_row);
    EXPECT_EQ(state.highlight, 1u);
    EXPECT_EQ(press(state, vk_key(vk::up)), KeyHandling::keep());
    EXPECT_EQ(state.highlight, 0u);
    // Escape works in two stages. The first closes the grid and keeps the letters, hence keep; the
    // second finds no grid and discards the composition.
    EXPECT_EQ(press(state, vk_key(vk::escape)), KeyHandling::keep());
    EXPECT_FALSE(state.grid_row);
    EXPECT_EQ(state.engine.composition.text(), "nihao");
    EXPECT_EQ(press(state, vk_key(vk::escape)), KeyHandling::commit());
    EXPECT_TRUE(state.engine.composition.empty());
}

TEST(KeyNavigation, TabTakesTheWholeSentenceSuggestion) {
    DispatchRig rig;
    auto& state = rig.state;
    type(state, "nihao");
    // Set after typing, so that no later query can come between the suggestion and the key. Tab
    // would otherwise turn the page; while a suggestion is present it commits that and clears it.
    state.cloud_sentence = "你好";
    const KeyHandling handling = press(state, vk_key(vk::tab));
    EXPECT_EQ(handling, KeyHandling::commit("你好"));
    EXPECT_FALSE(state.cloud_sentence);
}

TEST(KeyNavigation, StepsClampToTheCandidates) {
    DispatchRig rig;
    auto& state = rig.state;
    compose_with(state, {with_senses("甲", {}), with_senses("乙", {}), with_senses("丙", {})});
    // Over three candidates a step of 10 stops at the last index, 2, and a step of -10 stops at 0.
    // Neither wraps around.
    composed::navigation::step_highlight(state, 10);
    EXPECT_EQ(state.highlight, 2u);
    composed::navigation::step_highlight(state, -10);
    EXPECT_EQ(state.highlight, 0u);
    // A step that cannot move must not count as navigation, so the flag is cleared first and has
    // to stay false.
    state.navigated = false;
    composed::navigation::step_highlight(state, -1);
    EXPECT_FALSE(state.navigated);
    // Without a layout the old index 4 points at nothing, and a step resets it to 0 instead of
    // keeping it.
    state.composed = ComposedResult{};
    state.highlight = 4;
    composed::navigation::step_horizontal(state, 1);
    EXPECT_EQ(state.highlight, 0u);
}

// ---- page lookups and mouse commits ----

TEST(KeyPageLookups, SlotsAndCandidatesOfTheHighlightedPage) {
    options::EngineOptions o;
    // Three candidates in pages of two give {0, 1} and {2}. Highlight 2 selects the second page,
    // so slot 1 there maps to index 2 and slot 2 would be index 3, past the end.
    o.page_size = 2;
    DispatchRig rig(o);
    auto& state = rig.state;
    compose_with(state, {with_senses("甲", {}), with_senses("乙", {}), with_senses("丙", {})});
    state.highlight = 2;
    EXPECT_EQ(key::input::page_slot(state, 1), (key::input::PageSlot{true, 2}));
    EXPECT_FALSE(key::input::page_slot(state, 2).valid);  // past the candidates
    EXPECT_FALSE(key::input::page_slot(state, 3).valid);  // past the page
    EXPECT_FALSE(key::input::page_slot(state, 0).valid);
    // candidate_on_page counts from 0, whereas page_slot and page_candidate count from 1 like the
    // digit keys. The same 丙 is therefore position 0 here and slot 1 there.
    ASSERT_TRUE(key::input::candidate_on_page(state, 0));
    EXPECT_EQ(key::input::candidate_on_page(state, 0)->text, "丙");
    EXPECT_FALSE(key::input::candidate_on_page(state, 1));
    EXPECT_FALSE(key::input::candidate_on_page(state, 2));
    // A window position near the top of the range must not wrap onto the page.
    EXPECT_FALSE(key::input::candidate_on_page(state, std::numeric_limits<std::uint64_t>::max()));
    ASSERT_TRUE(key::shortcut::page_candidate(state, 1));
    EXPECT_EQ(key::shortcut::page_candidate(state, 1)->text, "丙");
    EXPECT_FALSE(key::shortcut::page_candidate(state, 0));
    EXPECT_FALSE(key::shortcut::page_candidate(state, 2));
}

TEST(KeyPageLookups, MouseCommitsNeedANewEnoughClient) {
    DispatchRig rig;
    auto& state = rig.state;
    // No session is active yet, so there is no client to receive a commit.
    EXPECT_FALSE(key::input::mouse_commit_allowed(state).allowed);
    state.active_session = 4;
    // Session 4 is active but has no entry in the session table. That counts as allowed, and the
    // result names the session the commit is for.
    auto unknown = key::input::mouse_commit_allowed(state);
    EXPECT_TRUE(unknown.allowed);
    EXPECT_EQ(unknown.session, std::optional<std::uint64_t>(4));
    // The limit lies between these two values: protocol 7 is refused and 8 accepted.
    state.sessions[4].protocol = 7;
    EXPECT_FALSE(key::input::mouse_commit_allowed(state).allowed);
    state.sessions[4].protocol = 8;
    EXPECT_TRUE(key::input::mouse_commit_allowed(state).allowed);
}

// Pending text belongs to one session at a time. A second commit for session 1 is appended, giving
// 你好; one for session 2 replaces it, so text never crosses to another client. An empty commit
// leaves no pending text at all, not an empty string.
TEST(KeyPageLookups, QueuedCommitsJoinPerSession) {
    DispatchRig rig;
    auto& state = rig.state;
    state.queue_commit(1, "你");
    state.queue_commit(1, "好");
    EXPECT_EQ(state.pending_commit.session, 1u);
    EXPECT_EQ(state.pending_commit.text, std::optional<std::string>("你好"));
    state.queue_commit(2, "中");
    EXPECT_EQ(state.pending_commit.session, 2u);
    EXPECT_EQ(state.pending_commit.text, std::optional<std::string>("中"));
    state.queue_commit(3, "");
    EXPECT_FALSE(state.pending_commit.text);
}

// ---- presentation ----

TEST(KeyPresent, SendsOnlyWhatChanged) {
    DispatchRig rig;
    auto& state = rig.state;
    auto& calls = *rig.calls;
    // With nothing composed and nothing shown before, there is no frame to send.
    state.present();
    EXPECT_TRUE(calls.shown.empty());
    type(state, "nihao");
    state.present();
    ASSERT_EQ(calls.shown.size(), 1u);
    EXPECT_EQ(calls.shown.back().frame, state.build_frame());
    state.present();
    EXPECT_EQ(calls.shown.size(), 1u);  // the same frame is not sent again

    // The frame is unchanged, but a new anchor alone is reason enough to send it again.
    state.anchor = protocol::ScreenRect{1, 2, 3, 4};
    state.present();
    ASSERT_EQ(calls.shown.size(), 2u);
    EXPECT_EQ(calls.shown.back().anchor, state.anchor);

    press(state, vk_key(vk::down));
    state.present();
    EXPECT_EQ(calls.shown.size(), 3u);

    // Hides are counted from here, so the test does not depend on earlier ones. Ending the
    // composition gives exactly one hide, and a repeated present adds none because the remembered
    // frame is already gone.
    const int hides = calls.hides;
    press(state, vk_key(vk::escape));
    state.present();
    EXPECT_EQ(calls.hides, hides + 1);
    EXPECT_FALSE(state.shown_frame);
    EXPECT_FALSE(state.anchor);
    state.present();
    EXPECT_EQ(calls.hides, hides + 1);

    // A window closed without a commit leaves no sightings for the next one.
    state.engine.vocabulary_seen.emplace_back(1, "hello");
    state.present();
    EXPECT_TRUE(state.engine.vocabulary_seen.empty());
}

TEST(KeyPresent, ShownTranslationsBecomeSightingsOnce) {
    DispatchRig rig;
    auto& state = rig.state;
    protocol::Frame frame;
    protocol::Candidate c;
    c.text = "你好";
    c.translation = protocol::Translation{protocol::Language::English, {protocol::Sense{}, protocol::Sense{}}};
    c.translation->senses[0].text = "hello";
    c.translation->senses[1].text = "hi";
    // The same candidate twice offers four senses, but repeated pairs are dropped, leaving two
    // entries in the order first shown.
    frame.candidates.items = {c, c};
    state.note_shown_translations(frame);
    const std::vector<std::pair<std::uint8_t, std::string>> expected{{1, "hello"}, {1, "hi"}};
    EXPECT_EQ(state.engine.vocabulary_seen, expected);
}

// ---- shortcut keys ----

TEST(KeyShortcuts, ModifiedDigitsCommitTranslations) {
    DispatchRig rig;
    auto& state = rig.state;
    // In ModifierSet the first flag is Ctrl and the second Shift, as the keys below show.
    // Ctrl+digit thus asks for the first sense and Ctrl+Shift+digit for the second.
    state.options.translation_modifiers = options::ModifierSet{true, false, false, false};
    state.options.translation_second_modifiers = options::ModifierSet{true, true, false, false};
    const std::vector<core::Candidate> list{with_senses("你", {"you"}), with_senses("你好", {"hello", "hi"}),
                                            with_senses("泥", {}), with_senses("拟", {})};

    // The list is built anew before each key that may commit. Keys answered with keep or pass
    // leave it intact, so the checks after the last rebuild share one list.
    compose_with(state, list);
    EXPECT_EQ(key::handle_key(state, with_ctrl(char_key(U'2'))), KeyHandling::commit("hello"));
    compose_with(state, list);
    EXPECT_EQ(key::handle_key(state, with_ctrl(char_key(U'2'), true)), KeyHandling::commit("hi"));
    compose_with(state, list);
    EXPECT_EQ(key::handle_key(state, with_ctrl(char_key(U'1'), true)), KeyHandling::keep());  // one sense only
    // Candidate 3 exists but has no translation. The key is swallowed, so a stray digit reaches
    // neither the composition nor the host.
    EXPECT_EQ(key::handle_key(state, with_ctrl(char_key(U'3'))), KeyHandling::keep());
    EXPECT_EQ(key::handle_key(state, with_ctrl(char_key(U'5'))), KeyHandling::keep());  // no fifth
    protocol::KeyEvent alt = char_key(U'2');
    alt.modifiers.alt = true;
    // Alt matches neither configured set, so the digit goes to the host instead of selecting a
    // candidate.
    EXPECT_EQ(key::handle_key(state, alt), KeyHandling::pass());
    EXPECT_EQ(state.engine.composition.text(), "nihao");
}

TEST(KeyShortcuts, SingleCharsNextWordAndTraditional) {
    DispatchRig rig;
    auto& state = rig.state;
    // Here the second flag is Shift and the third Ctrl, an order different from ModifierSet.
    // Swapping them would make the keys below miss.
    state.options.single_chars = options::Shortcut{U'd', false, false, true, false};
    state.options.next_word = options::Shortcut{U'n', false, false, true, false};
    state.options.toggle_traditional = options::Shortcut{U'f', false, true, true, false};

    // Outside a composition the single-chars key is no shortcut.
    EXPECT_EQ(press(state, with_ctrl(char_key(U'd'))), KeyHandling::pass());
    type(state, "nihao");
    // The key is a toggle on the composition, so a second press restores the normal mode.
    // handle_key is called directly, which is why the test recomposes by hand afterwards.
    EXPECT_EQ(key::handle_key(state, with_ctrl(char_key(U'd'))), KeyHandling::commit());
    EXPECT_TRUE(state.engine.composition.single_chars());
    EXPECT_EQ(key::handle_key(state, with_ctrl(char_key(U'd'))), KeyHandling::commit());
    EXPECT_FALSE(state.engine.composition.single_chars());
    state.recompose();
    // Held selections are off in the rig: the next-word key does nothing.
    EXPECT_EQ(key::handle_key(state, with_ctrl(char_key(U'n'))), KeyHandling::keep());
    EXPECT_EQ(key::handle_key(state, with_ctrl(char_key(U'f'), true)), KeyHandling::commit());
    EXPECT_EQ(state.engine.composition.text(), "nihao");
}

TEST(KeyShortcuts, VirtualKeyMatch) {
    const options::Shortcut ctrl_d{U'd', false, false, true, false};
    EXPECT_TRUE(key::shortcut::matches_key(ctrl_d, with_ctrl(char_key(U'd'))));
    // Modifiers must agree exactly: an extra Shift breaks the match just as a missing Ctrl does.
    EXPECT_FALSE(key::shortcut::matches_key(ctrl_d, with_ctrl(char_key(U'd'), true)));
    EXPECT_FALSE(key::shortcut::matches_key(ctrl_d, char_key(U'd')));
    // An unset shortcut must match nothing, not even an event whose fields are all at their
    // defaults and so look equal to it.
    EXPECT_FALSE(key::shortcut::matches_key(options::Shortcut{}, protocol::KeyEvent{}));
    const options::Shortcut ctrl_dot{U'.', false, false, true, false};
    // The event has a virtual key but no character. The predict match recognises the dot from that
    // code, while the general match does not accept it.
    EXPECT_TRUE(key::shortcut::matches_predict_key(ctrl_dot, with_ctrl(vk_key(0xBE))));
    EXPECT_FALSE(key::shortcut::matches_key(ctrl_dot, with_ctrl(vk_key(0xBE))));
}

TEST(KeyShortcuts, RestoreModePerApplication) {
    options::EngineOptions o;
    o.english_mode = true;
    o.remember_mode_per_app = true;
    o.default_english = true;
    DispatchRig rig(o);
    auto& state = rig.state;
    // The two names differ only in case and must share one record, stored under the lower-case
    // name.
    state.sessions[1].app = "Notepad.EXE";
    state.sessions[2].app = "notepad.exe";
    state.sessions[3] = SessionInfo{};

    // Nothing is remembered for this application yet, so the default applies and English comes on.
    state.restore_mode(1);
    EXPECT_EQ(state.mode_session, std::optional<std::uint64_t>(1));
    EXPECT_TRUE(state.english);
    EXPECT_FALSE(state.vietnamese);
    // Overwrites the record with values opposite to the current mode, so restoring through the
    // other session visibly changes both flags.
    state.app_modes["notepad.exe"] = AppMode{false, true};
    state.restore_mode(2);  // the same record, whatever the case
    EXPECT_FALSE(state.english);
    EXPECT_TRUE(state.vietnamese);
    EXPECT_EQ(state.app_modes.size(), 1u);

    state.restore_mode(3);  // no name: the session's own memory, filled in
    EXPECT_TRUE(state.english);
    EXPECT_EQ(state.sessions[3].english, std::optional<bool>(true));
    EXPECT_EQ(state.sessions[3].vietnamese, std::optional<bool>(false));
    state.restore_mode(99);  // unknown session
    EXPECT_TRUE(state.english);

    state.options.remember_mode_per_app = false;
    // Set against the default of true: if the default were still applied with remembering off, the
    // flag would flip back.
    state.english = false;
    state.restore_mode(1);  // nothing remembered: the mode stays
    EXPECT_FALSE(state.english);

    // With English mode switched off as a feature, restoring clears both flags, whatever they held
    // before.
    state.options.english_mode = false;
    state.english = true;
    state.vietnamese = true;
    state.restore_mode(1);
    EXPECT_FALSE(state.english);
    EXPECT_FALSE(state.vietnamese);
}

}  // namespace
}  // namespace veltrana::server::dispatch
