/*
 * Checks how a key press becomes an event, is filtered, goes to the engine and ends up as text in
 * the document. The tests call the steps one at a time (build, filter, forward, apply) or run them
 * together by typing on the memory host, with an in-memory engine at the far end. The text service
 * and its composition state carry marks from one key to the next, so table-driven tests reset what
 * they touch in each round. A test that needs the engine has to connect first. Without that,
 * opening the pipe fails, and an opened grace period decides whether letters are held or passed
 * on.
 */
#include "key_sink/key_sink.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "keys_fixture.hpp"

namespace veltrana::tsf::keys_testing {
namespace {

using Kind = ForwardedKey::Kind;

// Each of these helpers sets one flag and leaves the others at their defaults, so a row that uses
// one tests that modifier alone. Combinations are spelled out in the rows.
protocol::KeyModifiers ctrl() { return {.ctrl = true}; }
protocol::KeyModifiers alt() { return {.alt = true}; }
protocol::KeyModifiers shift() { return {.shift = true}; }
protocol::KeyModifiers caps() { return {.caps = true}; }
protocol::KeyModifiers english() { return {.english_mode = true}; }
protocol::KeyModifiers vietnamese() { return {.vietnamese_mode = true}; }

protocol::Shortcut shortcut(char32_t c, platform::config::ShortcutModifiers m) { return protocol::Shortcut{c, m}; }

// ---------------------------------------------------------------- the key

TEST_F(KeysTest, BuildsTheKeyFromTheKeyboardAndTheMode) {
    struct Case {
        const char* name;
        std::uint32_t vk;
        std::vector<std::uint32_t> pressed;
        bool caps;
        std::optional<char32_t> character;
    };
    // Shift and Caps Lock cancel each other for letters: 0x5A gives 'Z' with Caps Lock alone and
    // 'z' with both. Keys that produce no text are expected to have an empty optional, not a zero
    // character.
    const std::vector<Case> cases = {
        {"letter", 0x41, {}, false, U'a'},
        {"shifted letter", 0x41, {vk::shift}, false, U'A'},
        {"letter with Caps Lock", 0x5A, {}, true, U'Z'},
        {"shifted letter with Caps Lock", 0x5A, {vk::shift}, true, U'z'},
        {"digit", 0x31, {}, false, U'1'},
        {"shifted digit", 0x31, {vk::shift}, false, U'!'},
        {"keypad digit", 0x63, {}, false, U'3'},
        {"comma", 0xBC, {}, false, U','},
        {"bracket", 0xDB, {}, false, U'['},
        {"space", 0x20, {}, false, U' '},
        {"enter has none", 0x0D, {}, false, std::nullopt},
        {"function key has none", 0x71, {}, false, std::nullopt},
        {"arrow has none", 0x25, {}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The host lives through the whole table, so both sets are emptied each round; otherwise
        // the Shift of one row would still be down in the next.
        host.pressed.clear();
        host.toggled.clear();
        for (auto k : c.pressed) host.pressed.insert(k);
        // Caps Lock counts as a toggled key, not a pressed one, so it goes into the other set.
        if (c.caps) host.toggled.insert(vk::capital);
        const auto key = key_sink::build_key_event(service, c.vk);
        EXPECT_EQ(key.virtual_key, c.vk);
        EXPECT_EQ(key.character, c.character);
        // Any pressed key is taken to be Shift here, which holds because no row presses anything
        // else. A row with another modifier would need its own expected value.
        EXPECT_EQ(key.modifiers.shift, !c.pressed.empty());
        EXPECT_EQ(key.modifiers.caps, c.caps);
    }

    host.pressed = {vk::control, vk::menu, vk::rwin};
    host.toggled.clear();
    service.mode->english = true;
    auto key = key_sink::build_key_event(service, 0x43);
    // Comparing the whole struct also shows that Shift, Caps Lock and Vietnamese mode stay off.
    // The right Windows key alone is enough to set win.
    EXPECT_EQ(key.modifiers, (protocol::KeyModifiers{.ctrl = true, .alt = true, .win = true, .english_mode = true}));

    // What the layout gives decides; a layout without a character for the key gives none.
    host.pressed.clear();
    service.mode->english = false;
    service.mode->vietnamese = true;
    // An entry holding nullopt means the layout has no character for that key. That differs from
    // having no entry, where 0xBC gave the plain ',' in the table above.
    host.layout_override[0xBC] = U'，';
    host.layout_override[0xBE] = std::nullopt;
    EXPECT_EQ(key_sink::build_key_event(service, 0xBC).character, U'，');
    EXPECT_EQ(key_sink::build_key_event(service, 0xBE).character, std::nullopt);
    // The modifiers and the mode are filled in even when the key has no character.
    EXPECT_TRUE(key_sink::build_key_event(service, 0xBE).modifiers.vietnamese_mode);
}

// ---------------------------------------------------------------- the filter

TEST_F(KeysTest, EngineFilterAndForwardRules) {
    // The two marks at the end default to false, so most rows leave them out. A row ending in
    // "false, true, false, true" has an idle engine, is forwarded, has no selection pending and
    // has the panel's text box open.
    struct Case {
        const char* name;
        protocol::KeyEvent key;
        bool engine_active;
        bool forwarded;
        bool selection_pending = false;
        bool panel_text_box = false;
    };
    // Rows often come in pairs that differ in one input. Ctrl+1 is forwarded while composing but
    // not when idle. The character counts as well as the key code: with nothing composed, 0xBC is
    // forwarded as ',' but not as '，'.
    const std::vector<Case> cases = {
        // Letters with nothing composed.
        {"letter", key_of(0x41, U'a'), false, true},
        {"Caps Lock letter", key_of(0x41, U'A', caps()), false, false},
        {"Caps Lock letter while composing", key_of(0x41, U'A', caps()), true, true},
        {"Caps Lock letter in Vietnamese", key_of(0x41, U'A', {.caps = true, .vietnamese_mode = true}), false, true},
        {"Shift+A", key_of(0x41, U'A', shift()), false, false},
        {"Shift+I", key_of(0x49, U'I', shift()), false, true},
        {"Shift+U", key_of(0x55, U'U', shift()), false, true},
        {"Shift+V", key_of(0x56, U'V', shift()), false, true},
        {"English letter, no settings yet", key_of(0x41, U'a', english()), false, true},
        // Command modifiers.
        {"Ctrl+C while composing", key_of(0x43, U'c', ctrl()), true, false},
        {"Ctrl+1 while composing", key_of(0x31, U'1', ctrl()), true, true},
        {"Ctrl+9 while composing", key_of(0x39, U'9', ctrl()), true, true},
        {"Ctrl+0 while composing", key_of(0x30, U'0', ctrl()), true, false},
        {"Alt+3 while composing", key_of(0x33, U'3', alt()), true, true},
        {"Ctrl+1 with nothing composed", key_of(0x31, U'1', ctrl()), false, false},
        {"Ctrl+A", key_of(0x41, U'a', ctrl()), false, false},
        {"Ctrl+A in the panel's text box", key_of(0x41, U'a', ctrl()), false, true, false, true},
        {"Ctrl+Alt+A in the panel's text box", key_of(0x41, U'a', {.ctrl = true, .alt = true}), false, false, false,
         true},
        {"Ctrl+V while a selection is asked for", key_of(0x56, U'v', ctrl()), false, true, true},
        // Other keys with nothing composed.
        {"comma", key_of(0xBC, U','), false, true},
        {"digit", key_of(0x31, U'1'), false, true},
        {"tilde", key_of(0xC0, U'~', shift()), false, true},
        {"space", key_of(0x20, U' '), false, false},
        {"enter", key_of(0x0D, std::nullopt), false, false},
        {"backspace", key_of(0x08, std::nullopt), false, false},
        {"full-width comma", key_of(0xBC, U'，'), false, false},
        // Other keys while composing.
        {"backspace while composing", key_of(0x08, std::nullopt), true, true},
        {"escape while composing", key_of(0x1B, std::nullopt), true, true},
        {"tab while composing", key_of(0x09, std::nullopt), true, true},
        {"page down while composing", key_of(0x22, std::nullopt), true, true},
        {"left arrow while composing", key_of(0x25, std::nullopt), true, true},
        {"delete while composing", key_of(0x2E, std::nullopt), true, false},
        {"F2 while composing", key_of(0x71, std::nullopt), true, false},
        {"full-width comma while composing", key_of(0xBC, U'，'), true, true},
        // Vietnamese mode with nothing composed.
        {"Vietnamese backspace", key_of(0x08, std::nullopt, vietnamese()), false, true},
        {"Vietnamese space", key_of(0x20, U' ', vietnamese()), false, true},
        {"Vietnamese F2", key_of(0x71, std::nullopt, vietnamese()), false, false},
        {"Vietnamese symbol", key_of(0xDE, U'\'', vietnamese()), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All three marks are written in every round because the state is shared; a pending
        // selection or an open text box left from one row would change the answer for the next.
        state().engine_active = c.engine_active;
        state().selection_pending = c.selection_pending;
        state().panel_text_box = c.panel_text_box;
        EXPECT_EQ(key_sink::should_forward(service, c.key), c.forwarded);
    }
}

// With settings applied, the same filter gives other answers: an idle Shift+A, refused above, is
// now forwarded, and an idle English letter is now refused.
TEST_F(KeysTest, SettingsShapeTheFilter) {
    protocol::InputSettings settings = protocol::default_input_settings();
    settings.shift_letter_compose = true;
    settings.english_candidates = false;
    settings.predict = shortcut(U'.', {.control = true});
    settings.single_chars = shortcut(U'd', {.control = true});
    // The shortcut stores a lower-case 'n' while the key arrives as 'N' because Shift is down, so
    // matching must ignore case. The modifiers have to match exactly: Alt+N without Shift is
    // refused, and so is Ctrl+Shift+D against Ctrl+D.
    settings.next_word = shortcut(U'n', {.alt = true, .shift = true});
    service.applied_settings = settings;

    struct Case {
        const char* name;
        protocol::KeyEvent key;
        bool engine_active;
        bool forwarded;
    };
    // The shortcuts count only while the engine composes. Ctrl+'.' is forwarded with the engine
    // active and left to the application when it is idle.
    const std::vector<Case> cases = {
        {"Shift+A composes", key_of(0x41, U'A', shift()), false, true},
        {"English letter without English candidates", key_of(0x41, U'a', english()), false, false},
        {"English letter while composing", key_of(0x41, U'a', english()), true, true},
        {"predict while composing", key_of(0xBE, U'.', ctrl()), true, true},
        {"predict with nothing composed", key_of(0xBE, U'.', ctrl()), false, false},
        {"single characters while composing", key_of(0x44, U'd', ctrl()), true, true},
        {"next word while composing", key_of(0x4E, U'N', {.shift = true, .alt = true}), true, true},
        {"next word with nothing composed", key_of(0x4E, U'N', {.shift = true, .alt = true}), false, false},
        {"next word without Shift", key_of(0x4E, U'n', alt()), true, false},
        {"Ctrl+Shift+D is no shortcut", key_of(0x44, U'D', {.ctrl = true, .shift = true}), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state().engine_active = c.engine_active;
        EXPECT_EQ(key_sink::should_forward(service, c.key), c.forwarded);
    }
}

// ---------------------------------------------------------------- a typed key

TEST_F(KeysTest, ForwardedKeyUpdatesTheMarksAndLogs) {
    connect();
    answer_keys([](const protocol::Key&) { return consumed(frame_of("ni", {"你", "尼"})); });
    // Set beforehand so that the call has an ended composition to deal with. That is why two
    // messages are expected for one key, and the mark must be cleared afterwards.
    state().terminated_by_app = true;
    const auto result = key_sink::forward_key(service, host.document, key_of(0x4E, U'n'));
    EXPECT_EQ(result.kind, Kind::Result);
    EXPECT_EQ(result.preedit, "ni");
    EXPECT_TRUE(result.consumed);
    EXPECT_EQ(state().context, host.document);
    EXPECT_TRUE(state().engine_active);
    EXPECT_FALSE(state().terminated_by_app);
    // The ended composition is let go of before the key is sent.
    ASSERT_EQ(engine->received.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<protocol::Commit>(engine->received[0].value));
    EXPECT_TRUE(std::holds_alternative<protocol::Key>(engine->received[1].value));
    // The log line names the class of the key and the lengths, not the letter typed: "ni" shows up
    // only as preedit_len=2.
    EXPECT_EQ(log.count("key letter ctrl=false alt=false shift=false caps=false en=false candidates=2 preedit_len=2 "
                        "commit_len=0 consumed=true"),
              1u);

    // A frame that leaves the engine idle clears the marks of the input.
    state().surrounding_sent = true;
    state().anchor_known = true;
    state().selection_pending = true;
    answer_keys([](const protocol::Key&) {
        // This frame has no preedit and no candidates, which is what turns engine_active off. The
        // panel_text_box mark is not cleared along with the others but follows the frame, so it
        // ends up true.
        protocol::Frame frame;
        frame.panel_text_box = true;
        frame.preedit_mode = platform::config::PreeditMode::Window;
        return passthrough("你好", frame);
    });
    const auto second = key_sink::forward_key(service, nullptr, key_of(0x20, U' '));
    EXPECT_EQ(state().context, host.document);  // no context keeps the last one
    EXPECT_FALSE(state().engine_active);
    EXPECT_FALSE(state().surrounding_sent);
    EXPECT_FALSE(state().anchor_known);
    EXPECT_FALSE(state().selection_pending);
    EXPECT_TRUE(state().panel_text_box);
    EXPECT_EQ(second.commit, std::optional<std::string>("你好"));
    EXPECT_FALSE(second.consumed);
    // The length counts characters, not bytes: "你好" takes six bytes in UTF-8 but is logged as
    // commit_len=2.
    EXPECT_TRUE(log.has("key space ctrl=false alt=false shift=false caps=false en=false candidates=0 preedit_len=0 "
                        "commit_len=2 consumed=false"));
}

TEST_F(KeysTest, InlinePreeditFollowsThePreeditMode) {
    connect();
    protocol::Frame frame = frame_of("zhong", {"中"});
    // The corrected segment must not appear in the inline text. "zhong", "x" and "'g" come out as
    // "zhong'g".
    frame.preedit.push_back({"x", protocol::SegmentKind::Corrected});
    frame.preedit.push_back({"'g", protocol::SegmentKind::Rest});
    // The frame is captured by reference, so changing its preedit mode further down alters the
    // next answer without installing a new responder.
    answer_keys([&](const protocol::Key&) { return consumed(frame); });
    EXPECT_EQ(key_sink::forward_key(service, host.document, key_of(0x47, U'g')).preedit, "zhong'g");
    frame.preedit_mode = platform::config::PreeditMode::Window;
    // In window mode the inline preedit is empty although the frame still carries the same
    // segments.
    EXPECT_EQ(key_sink::forward_key(service, host.document, key_of(0x47, U'g')).preedit, "");
}

TEST_F(KeysTest, FailedExchangePassesTheKeyAndDisconnects) {
    connect();
    state().engine_active = true;
    state().panel_text_box = true;
    // A recorded failure is planted here to show that a failed exchange forgets it, along with the
    // composing and text box marks.
    service.last_connect_failure = clock.steady_now();
    engine->broken = true;
    EXPECT_FALSE(host.type(service, 0x41));
    EXPECT_FALSE(service.connection->connected());
    EXPECT_FALSE(state().engine_active);
    EXPECT_FALSE(state().panel_text_box);
    EXPECT_FALSE(service.last_connect_failure);
    EXPECT_TRUE(log.has("forwarding the key failed, passing it through and reconnecting on the next key: codec: "));
    // The key was not eaten, so the application typed the letter itself and nothing was lost.
    EXPECT_EQ(host.document->text(), "a");

    // A closed pipe is a failure as well.
    connect();
    // The first fault is lifted before the pipe is closed, so the second failure can only come
    // from the closed pipe.
    engine->broken = false;
    engine->closed = true;
    EXPECT_EQ(key_sink::forward_key(service, host.document, key_of(0x41, U'a')).kind, Kind::Failed);
    EXPECT_FALSE(service.connection->connected());
    // The failed call dropped the connection. The host could open a new pipe by now, but
    // forward_key does not try to and reports NotConnected.
    EXPECT_EQ(key_sink::forward_key(service, host.document, key_of(0x41, U'a')).kind, Kind::NotConnected);
}

// The results are built by hand, so this covers only the last step: what goes into the document
// and whether the key is eaten.
TEST_F(KeysTest, ApplyingResults) {
    struct Case {
        const char* name;
        protocol::KeyEvent key;
        ForwardedKey result;
        bool eaten;
        std::string document;
    };
    const auto only = [](Kind kind) {
        ForwardedKey r;
        r.kind = kind;
        return r;
    };
    const auto result = [](bool consumed, std::optional<std::string> commit, std::string preedit = {}) {
        ForwardedKey r;
        r.kind = Kind::Result;
        r.consumed = consumed;
        r.commit = std::move(commit);
        r.preedit = std::move(preedit);
        return r;
    };
    // A passed-through digit is left to the application unless there is a commit to go before it:
    // "你" with '1' is inserted as "你1" and eaten. An empty commit counts as none. A passed-through
    // comma is inserted even when alone, but not while a preedit remains. With Ctrl down or no
    // character, a passed-through key inserts nothing, not even its commit.
    const std::vector<Case> cases = {
        {"failed", key_of(0x41, U'a'), only(Kind::Failed), false, ""},
        {"not connected", key_of(0x41, U'a'), only(Kind::NotConnected), false, ""},
        {"consumed commit", key_of(0x20, U' '), result(true, "你好"), true, "你好"},
        {"consumed with Ctrl", key_of(0x31, U'1', ctrl()), result(true, "一"), true, "一"},
        {"passed through with Ctrl", key_of(0x56, U'v', ctrl()), result(false, "x"), false, ""},
        {"passed through without character", key_of(0x0D, std::nullopt), result(false, "x"), false, ""},
        {"passed through while composing", key_of(0xBC, U','), result(false, std::nullopt, "ni"), false, ""},
        {"digit alone", key_of(0x31, U'1'), result(false, std::nullopt), false, ""},
        {"digit after an empty commit", key_of(0x31, U'1'), result(false, ""), false, ""},
        {"digit after a commit", key_of(0x31, U'1'), result(false, "你"), true, "你1"},
        {"comma after a commit", key_of(0xBC, U','), result(false, "你好"), true, "你好,"},
        {"full-width comma after a commit", key_of(0xBC, U'，'), result(false, "你好"), true, "你好，"},
        {"comma alone", key_of(0xBC, U','), result(false, std::nullopt), true, ","},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.document->set_text("");
        EXPECT_EQ(key_sink::apply_key_result(service, host.document, c.key, c.result), c.eaten);
        EXPECT_EQ(host.document->text(), c.document);
    }
}

TEST_F(KeysTest, CommaAfterACommitIsOneText) {
    struct Case {
        // An empty optional keeps the host's normal layout, where the key gives ','.
        std::optional<char32_t> layout;
        std::string expected;
    };
    for (const auto& c : std::vector<Case>{{std::nullopt, "你好,"}, {U'，', "你好，"}}) {
        SCOPED_TRACE(c.expected);
        host.document->set_text("");
        // The list records each insertion separately, so it must be emptied per round for the
        // one-element comparison below to mean a single insertion.
        host.document->inserted.clear();
        host.layout_override.clear();
        if (c.layout) host.layout_override[0xBC] = *c.layout;
        engine->received.clear();
        connect();
        // "nihao" is being composed; the comma commits it and is typed after it.
        state().engine_active = true;
        // The engine answers with the commit alone. The comma comes from the layout's character
        // for the key, which is why the two rounds end differently.
        answer_keys([](const protocol::Key&) { return passthrough("你好"); });
        EXPECT_TRUE(host.type(service, 0xBC));
        EXPECT_EQ(host.document->text(), c.expected);
        // The text alone would look the same if the commit and the comma went in one after the
        // other; this list would then have two entries.
        EXPECT_EQ(host.document->inserted, std::vector<std::string>{c.expected});
    }
}

TEST_F(KeysTest, CtrlVPassedThroughWhileASelectionIsAskedFor) {
    connect();
    // This mark lets Ctrl+V through the filter with nothing composed. The engine hands the key
    // back, so both the engine and the application get to see it.
    state().selection_pending = true;
    host.document->set_text("abc");
    host.pressed.insert(vk::control);
    EXPECT_FALSE(host.type(service, 0x56));
    EXPECT_EQ(keys_sent(), std::vector<std::uint32_t>{0x56});
    EXPECT_FALSE(state().selection_pending);
    EXPECT_EQ(host.document->text(), "abc");
    ASSERT_EQ(host.keys.size(), 2u);
    EXPECT_TRUE(host.keys[0].to_application);
}

TEST_F(KeysTest, SelectionRequest) {
    connect();
    answer_keys([](const protocol::Key&) { return protocol::ServerMessage{protocol::RequestSelection{4242, 7}}; });
    const auto result = key_sink::forward_key(service, host.document, key_of(0x54, U't', {.ctrl = true, .alt = true}));
    ASSERT_EQ(result.kind, Kind::SelectionRequest);
    // The number is the second value of the engine's request, carried through in the result.
    EXPECT_EQ(result.request, 7u);
    EXPECT_TRUE(log.has("translate selection: server asks to read the selection, request=7"));
    // The key passed here has no modifiers, unlike the one forwarded. The kind of the result is
    // enough for the key to be eaten.
    EXPECT_TRUE(key_sink::apply_key_result(service, host.document, key_of(0x54, U't'), result));
    // Forwarding stored the document as the context, so there is somewhere to read from and no
    // cancellation is logged.
    EXPECT_FALSE(log.has("翻译选中文字：无上下文，取消读选区"));

    // Nowhere to read from: still eaten.
    state().context.reset();
    EXPECT_TRUE(key_sink::apply_key_result(service, nullptr, key_of(0x54, U't'), result));
    EXPECT_TRUE(log.has("翻译选中文字：无上下文，取消读选区"));
}

TEST_F(KeysTest, PasswordFieldNeverReachesTheEngine) {
    for (auto which : {host::Compartment::KeyboardDisabled, host::Compartment::EmptyContext}) {
        // Cleared first so that each compartment is tried alone; either one is enough to keep the
        // keys away from the engine.
        host.document->compartments.clear();
        host.document->compartments[which] = 1;
        host.document->set_text("");
        engine->received.clear();
        log.clear();
        // The engine is connected on purpose: if no keys arrive, it is because of the compartment
        // and not because nobody was listening.
        connect();
        host.type_text(service, "a1,");
        EXPECT_TRUE(keys_sent().empty());
        EXPECT_EQ(host.document->text(), "a1,");
        // One line per key: the letter, the digit and the comma each take this way.
        EXPECT_EQ(log.count("上下文禁用键盘（密码框），放行"), 3u);
    }
    // While the engine composes, the keys still go to it.
    state().engine_active = true;
    // EmptyContext is still set from the last round, so the answer here depends on engine_active
    // alone.
    EXPECT_FALSE(key_sink::keyboard_disabled(service, host.document));
    // A compartment that is present with the value zero does not disable the keyboard. The engine
    // is set idle again below, or the previous rule would hide this one.
    host.document->compartments[host::Compartment::KeyboardDisabled] = 0;
    host.document->compartments[host::Compartment::EmptyContext] = 0;
    state().engine_active = false;
    EXPECT_FALSE(key_sink::keyboard_disabled(service, host.document));
    EXPECT_FALSE(key_sink::keyboard_disabled(service, nullptr));
}

// ---------------------------------------------------------------- digits

TEST_F(KeysTest, DigitPassedThroughInTheTestPhase) {
    connect();
    EXPECT_FALSE(host.type(service, 0x31));
    EXPECT_EQ(host.document->text(), "1");
    EXPECT_EQ(keys_sent(), std::vector<std::uint32_t>{0x31});
    EXPECT_TRUE(log.has("数字 Passthrough，Test 放行给应用（不经 InsertTextAtSelection）"));
    // The answer had nothing to insert, so no result is kept for the key-down.
    EXPECT_FALSE(service.pending_test_result);

    // The numeric keypad takes the same way.
    log.clear();
    EXPECT_FALSE(host.type(service, 0x62));
    // The text builds up across the whole test, as the document is not emptied between digits.
    EXPECT_EQ(host.document->text(), "12");
    EXPECT_TRUE(log.has("数字 Passthrough，Test 放行给应用（不经 InsertTextAtSelection）"));

    // A failed exchange passes the digit as well.
    engine->broken = true;
    EXPECT_FALSE(host.type(service, 0x33));
    EXPECT_EQ(host.document->text(), "123");
    EXPECT_FALSE(service.connection->connected());

    // With no engine at all, nothing is logged for it.
    log.clear();
    EXPECT_FALSE(host.type(service, 0x34));
    EXPECT_EQ(host.document->text(), "1234");
    EXPECT_FALSE(log.has("数字 Passthrough"));
}

TEST_F(KeysTest, DigitConsumedInTheTestPhaseIsAppliedOnKeyDown) {
    connect();
    answer_keys([](const protocol::Key&) { return consumed({}, "一"); });
    // The answer obtained in the test phase waits in pending_test_result, and the key-down applies
    // it instead of asking again. That gives one message and an empty field afterwards.
    EXPECT_TRUE(host.type(service, 0x31));
    EXPECT_EQ(keys_sent(), std::vector<std::uint32_t>{0x31});  // asked once only
    EXPECT_EQ(host.document->text(), "一");
    EXPECT_FALSE(service.pending_test_result);

    // A passed-through answer with something to show is kept as well.
    answer_keys([](const protocol::Key&) { return passthrough("你"); });
    EXPECT_TRUE(host.type(service, 0x32));
    // The digit follows its commit here as well: "你" and '2' are added after the "一" already
    // there.
    EXPECT_EQ(host.document->text(), "一你2");
    EXPECT_EQ(keys_sent().size(), 2u);
}

TEST_F(KeysTest, DigitAnswerBelongsToItsOwnKey) {
    connect();
    answer_keys([](const protocol::Key& key) {
        // Only 0x31 gets a commit, so any "一" in the document shows that the answer for that key
        // was applied.
        return consumed({}, key.event.virtual_key == 0x31 ? std::optional<std::string>("一") : std::nullopt);
    });
    // The two phases are called separately here, because typing through the host would not let
    // another key come between them.
    EXPECT_TRUE(key_sink::test_key(service, host.document, 0x31, 1));
    ASSERT_TRUE(service.pending_test_result);
    // Tested once more, the digit keeps the answer the engine acted on.
    EXPECT_TRUE(key_sink::test_key(service, host.document, 0x31, 1));
    EXPECT_EQ(keys_sent(), std::vector<std::uint32_t>{0x31});
    // Another key comes down before the digit's own key-down: the answer is
    // dropped and that key goes the usual way.
    EXPECT_TRUE(key_sink::key_down(service, host.document, 0x32, 1));
    EXPECT_FALSE(service.pending_test_result);
    EXPECT_EQ(keys_sent(), (std::vector<std::uint32_t>{0x31, 0x32}));
    // Still empty: the dropped "一" must not be inserted under the wrong key.
    EXPECT_EQ(host.document->text(), "");
    // The digit's late key-down asks again.
    EXPECT_TRUE(key_sink::key_down(service, host.document, 0x31, 1));
    EXPECT_EQ(keys_sent(), (std::vector<std::uint32_t>{0x31, 0x32, 0x31}));
    EXPECT_EQ(host.document->text(), "一");
}

TEST_F(KeysTest, DigitWhileComposingGoesTheUsualWay) {
    connect();
    state().engine_active = true;
    answer_keys([](const protocol::Key&) { return consumed({}, "二"); });
    // With a composition running, the test phase only says the key will be eaten and does not ask
    // the engine. The key-down sends it, so there is no answer to keep in between.
    EXPECT_TRUE(key_sink::test_key(service, host.document, 0x32, 1));
    EXPECT_TRUE(keys_sent().empty());
    EXPECT_FALSE(service.pending_test_result);
    EXPECT_TRUE(key_sink::key_down(service, host.document, 0x32, 1));
    EXPECT_EQ(keys_sent(), std::vector<std::uint32_t>{0x32});
    EXPECT_EQ(host.document->text(), "二");
}

// ---------------------------------------------------------------- the launch grace

TEST_F(KeysTest, LettersHeldDuringTheGraceAndTypedWhenItEnds) {
    start_grace();
    // With nothing held, Ctrl+letters, digits and punctuation pass, and so
    // do Caps Lock and English letters.
    EXPECT_FALSE(host.type_with(service, vk::control, 0x43));
    EXPECT_FALSE(host.type(service, 0x31));
    EXPECT_FALSE(host.type(service, 0xBC));
    // Ctrl+C leaves no text, so only the digit and the comma show.
    EXPECT_EQ(host.document->text(), "1,");
    service.mode->english = true;
    EXPECT_FALSE(host.type(service, 0x44));
    service.mode->english = false;
    EXPECT_EQ(host.document->text(), "1,d");
    EXPECT_TRUE(service.held_keys.empty());

    // Letters are held, and what follows them waits behind them.
    EXPECT_TRUE(host.type(service, 0x41));
    EXPECT_TRUE(host.type(service, 0x42));
    // The same kind of key passed a moment ago, when nothing was held. Now it has to wait, or the
    // '2' would land in front of the "ab" typed before it.
    EXPECT_TRUE(host.type(service, 0x32));
    EXPECT_EQ(log.count("server not connected, key swallowed: letter"), 2u);
    EXPECT_EQ(log.count("server not connected, key swallowed: digit"), 1u);
    EXPECT_EQ(service.held_keys.size(), 3u);
    EXPECT_EQ(host.document->text(), "1,d");

    // Three seconds on, letters pass, and those held go in first.
    clock.advance(std::chrono::seconds(3));
    // The clock stands exactly at the deadline, which already counts as expired.
    EXPECT_FALSE(host.type(service, 0x43));
    // The held "ab2" goes in after the earlier "1,d" and before the application types 'c'.
    EXPECT_EQ(host.document->text(), "1,dab2c");
    EXPECT_TRUE(service.held_keys.empty());
    EXPECT_FALSE(host.type(service, 0x44));
    EXPECT_EQ(host.document->text(), "1,dab2cd");
    // Two letters have passed since the deadline, yet the notice is logged once.
    EXPECT_EQ(log.count("server still not ready after the launch grace period: letters pass through until it "
                        "connects"),
              1u);
    EXPECT_TRUE(keys_sent().empty());
}

TEST_F(KeysTest, NoGraceWhenTheLaunchIsRefused) {
    // The fixture's default outcome is Skipped. A refused launch opens no grace period, so even
    // the first letter goes straight to the application.
    host.launch_server_with = [] { return launch::LaunchOutcome::Refused; };
    EXPECT_FALSE(host.type(service, 0x41));
    EXPECT_FALSE(host.type(service, 0x42));
    EXPECT_EQ(host.document->text(), "ab");
    EXPECT_FALSE(log.has("server not connected"));
    EXPECT_TRUE(service.held_keys.empty());
}

TEST_F(KeysTest, HeldLettersReplayedWhenTheEngineAnswers) {
    start_grace();
    host.type_text(service, "ni");
    EXPECT_EQ(service.held_keys.size(), 2u);

    // The connection appears between two keys and the held letters stay queued; it takes the next
    // key to send them.
    connect();
    std::string typed;
    answer_keys([&](const protocol::Key& key) {
        // The character is read without a check, so this responder suits only keys that have one.
        // The growing text makes the preedit show the order in which keys arrived.
        typed += static_cast<char>(*key.event.character);
        return consumed(frame_of(typed, {"你好"}));
    });
    EXPECT_TRUE(host.type(service, 0x48));
    EXPECT_EQ(keys_sent(), (std::vector<std::uint32_t>{0x4E, 0x49, 0x48}));
    EXPECT_TRUE(service.held_keys.empty());
    EXPECT_EQ(host.document->composition_text(), "nih");
}

TEST_F(KeysTest, HeldLettersReplayedByTheKeyThatFindsTheEngine) {
    start_grace();
    host.type_text(service, "ni");
    ASSERT_EQ(service.held_keys.size(), 2u);
    // The engine is up now; the next key connects.
    host.open_pipe_with = [this]() -> base::Result<std::unique_ptr<pipe::Channel>, std::string> {
        // Unlike connect(), this only makes opening a pipe possible. No connection is handed to
        // the service, so the typed key has to set it up itself.
        return std::unique_ptr<pipe::Channel>(std::make_unique<FakeChannel>(engine));
    };
    std::string typed;
    answer_keys([&](const protocol::Key& key) {
        typed += static_cast<char>(*key.event.character);
        return consumed(frame_of(typed, {"你好"}));
    });
    EXPECT_TRUE(host.type(service, 0x48));
    EXPECT_TRUE(service.connection->connected());
    EXPECT_TRUE(log.has("已连上 Server"));
    EXPECT_EQ(keys_sent(), (std::vector<std::uint32_t>{0x4E, 0x49, 0x48}));
    EXPECT_EQ(host.document->composition_text(), "nih");
}

TEST_F(KeysTest, HeldLettersReplayedBeforeAKeyTheyMakePartOfTheInput) {
    start_grace();
    host.type_text(service, "ni");
    connect();
    std::string typed;
    answer_keys([&](const protocol::Key& key) {
        // Space is handled before the append below, which would otherwise add it to the typed
        // letters.
        if (key.event.virtual_key == 0x20) {
            typed.clear();
            return consumed({}, "你");
        }
        typed += static_cast<char>(*key.event.character);
        return consumed(frame_of(typed, {"你"}));
    });
    // Space with nothing composed would go to the application; the held
    // letters start the input first, so it picks the candidate.
    EXPECT_TRUE(host.type(service, vk::space));
    // The replay has to come before the filter looks at the space, since an idle engine would have
    // it refused.
    EXPECT_EQ(keys_sent(), (std::vector<std::uint32_t>{0x4E, 0x49, 0x20}));
    EXPECT_EQ(host.document->text(), "你");
}

TEST_F(KeysTest, HeldLettersTypedWhenTheReplayFails) {
    start_grace();
    host.type_text(service, "ni");
    connect();
    // Broken only after connecting, so the replay starts on an open connection and fails in the
    // exchange.
    engine->broken = true;
    // The engine cannot be started again either: no new grace period.
    host.launch_server_with = [] { return launch::LaunchOutcome::Refused; };
    EXPECT_FALSE(host.type(service, 0x48));
    EXPECT_FALSE(service.connection->connected());
    EXPECT_TRUE(service.held_keys.empty());
    // The held "ni" falls back to plain text, placed ahead of the 'h' that the application types,
    // so neither letters nor order are lost.
    EXPECT_EQ(host.document->text(), "nih");
}

}  // namespace
}  // namespace veltrana::tsf::keys_testing
