/*
 * Checks how shortcuts reach the host as preserved keys, how they are given back, and what a press
 * does. The tests work on a service, an in-memory host and a log that come from KeysTest; the host
 * lists the keys it holds in preserved and those given back in unpreserved. Settings or a
 * configuration file drive the registering functions, which record the outcome in the service's
 * slots. A press then enters through preserved_key with a GUID, and its result says whether the
 * key was eaten. Several checks go by position in the host's lists, so the order of registration
 * counts.
 */
#include "preserved/preserved.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys_fixture.hpp"
#include "veltrana-platform/config/key_spec.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::tsf::keys_testing {
namespace {

using platform::config::ShortcutKey;
using namespace preserved;

// A text that does not parse marks the test as failed but lets it run on: an empty ShortcutKey is
// handed back, so callers need no check of their own.
ShortcutKey parsed(std::string_view text) {
    auto key = platform::config::key_spec::parse_shortcut_key(text);
    EXPECT_TRUE(key) << text;
    return key ? *key : ShortcutKey{};
}

// Settings hold a shortcut as a character plus modifiers. Building it from the same parser as the
// expected values means "ctrl+." in a setting and parsed("ctrl+.") in a check cannot drift apart.
protocol::Shortcut setting(std::string_view text) {
    const ShortcutKey key = parsed(text);
    return protocol::Shortcut{static_cast<char32_t>(key.key), key.modifiers};
}

// Counting, rather than just finding, catches a GUID that is held twice, as would happen if a
// changed shortcut were added without dropping the old one.
std::size_t count_of(const std::vector<host::MemoryHost::Preserved>& list, const host::Guid& guid) {
    std::size_t n = 0;
    for (const auto& p : list) n += p.guid == guid ? 1 : 0;
    return n;
}

// The result points into the caller's list, so it is good only until that list changes, and it is
// null when the GUID is absent.
const host::MemoryHost::Preserved* find(const std::vector<host::MemoryHost::Preserved>& list, const host::Guid& guid) {
    for (const auto& p : list) {
        if (p.guid == guid) return &p;
    }
    return nullptr;
}

// The second number of a key is a modifier mask. The rows give alt 1, ctrl 2, shift 4 and win 8,
// joined by or: ctrl+alt is 0x3, shift+ctrl is 0x6, and all four make 0xF.
TEST(PreservedKeyMapping, ShortcutsBecomeFrameworkKeys) {
    struct Case {
        const char* text;
        host::PreservedKey key;
    };
    const std::vector<Case> cases = {
        {"ctrl+.", {0xBE, 0x2}},
        {"ctrl+alt+t", {0x54, 0x3}},
        {"alt+z", {0x5A, 0x1}},
        {"shift+ctrl+a", {0x41, 0x6}},
        {"win+1", {0x31, 0x8}},
        {"win+ctrl+alt+shift+9", {0x39, 0xF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(preserved_key_of(parsed(c.text)), c.key);
    }
    // Letters map to the code of their capital, whatever their case, and digits to their own
    // character code. The full stop needs a real translation: its character is 0x2E but its
    // virtual key is 0xBE.
    EXPECT_EQ(virtual_key_of(U'.'), 0xBEu);
    EXPECT_EQ(virtual_key_of(U'a'), 0x41u);
    EXPECT_EQ(virtual_key_of(U'Z'), 0x5Au);
    EXPECT_EQ(virtual_key_of(U'0'), 0x30u);
}

// ---------------------------------------------------------------- the setting keys

TEST_F(KeysTest, SettingKeysFollowTheSettings) {
    auto settings = protocol::default_input_settings();
    settings.toggle_punctuation = setting("ctrl+.");
    settings.toggle_traditional = setting("ctrl+shift+f");
    settings.predict = setting("ctrl+alt+j");
    update_setting_keys(service, settings);

    // Positions 0, 1 and 2 are checked below, so the keys must be registered as punctuation,
    // traditional, predict.
    ASSERT_EQ(host.preserved.size(), 3u);
    EXPECT_EQ(host.preserved[0].guid, punctuation_guid);
    EXPECT_EQ(host.preserved[0].key, (host::PreservedKey{0xBE, 0x2}));
    EXPECT_EQ(host.preserved[0].description, "切换全半角标点（岚栖）");
    EXPECT_EQ(host.preserved[1].guid, traditional_guid);
    EXPECT_EQ(host.preserved[1].key, (host::PreservedKey{0x46, 0x6}));
    EXPECT_EQ(host.preserved[1].description, "切换简繁输出（岚栖）");
    EXPECT_EQ(host.preserved[2].guid, predict_guid);
    EXPECT_EQ(host.preserved[2].description, "AI 联想（岚栖）");
    // The slot keeps the shortcut in its parsed form, not as the host's pair of numbers.
    EXPECT_EQ(service.punctuation_key, parsed("ctrl+."));
    // The log spells the modifiers its own way: ctrl is written as control and alt as option,
    // unlike the texts used in the settings.
    EXPECT_TRUE(log.has("简繁切换快捷键已登记为保留键: control+shift+f"));
    EXPECT_TRUE(log.has("AI 联想快捷键已登记为保留键: control+option+j"));
    EXPECT_EQ(log.lines().size(), 2u);  // the punctuation key logs nothing

    // The same settings again register nothing.
    update_setting_keys(service, settings);
    EXPECT_EQ(host.preserved.size(), 3u);
    EXPECT_TRUE(host.unpreserved.empty());

    // Only the simplified/traditional key changes.
    settings.toggle_traditional = setting("ctrl+shift+g");
    update_setting_keys(service, settings);
    // The host gets the old pair back, 0x46 for F, although the settings already say G. The key to
    // drop must therefore come from what was registered before, not from the new settings. The two
    // unchanged shortcuts stay untouched, which is why there is just one entry.
    ASSERT_EQ(host.unpreserved.size(), 1u);
    EXPECT_EQ(host.unpreserved[0].guid, traditional_guid);
    EXPECT_EQ(host.unpreserved[0].key, (host::PreservedKey{0x46, 0x6}));
    EXPECT_EQ(count_of(host.preserved, traditional_guid), 1u);
    EXPECT_EQ(find(host.preserved, traditional_guid)->key, (host::PreservedKey{0x47, 0x6}));
    EXPECT_EQ(count_of(host.preserved, punctuation_guid), 1u);
    EXPECT_EQ(count_of(host.preserved, predict_guid), 1u);

    // A shortcut taken away is unpreserved.
    settings.predict = protocol::Shortcut{};
    // A default-built Shortcut stands for no shortcut, so this call only drops a key and leaves
    // the slot empty.
    update_setting_keys(service, settings);
    EXPECT_EQ(count_of(host.preserved, predict_guid), 0u);
    EXPECT_FALSE(service.predict_key);
}

TEST_F(KeysTest, FailedRegistrationLeavesTheSlotEmpty) {
    // The host refuses the GUIDs listed here. With all three refused, the separate log lines below
    // show that one failure does not stop the next key from being tried.
    host.fail_preserve = {punctuation_guid, traditional_guid, predict_guid};
    auto settings = protocol::default_input_settings();
    settings.toggle_punctuation = setting("ctrl+.");
    settings.toggle_traditional = setting("ctrl+shift+f");
    settings.predict = setting("ctrl+alt+j");
    update_setting_keys(service, settings);
    // The empty slot is what makes the retry below work. If the refused shortcut were stored, the
    // same settings would look unchanged and nothing would be registered.
    EXPECT_FALSE(service.punctuation_key);
    EXPECT_FALSE(service.traditional_key);
    EXPECT_FALSE(service.predict_key);
    EXPECT_TRUE(log.has("登记标点切换快捷键失败: "));
    EXPECT_TRUE(log.has("登记简繁切换键失败: "));
    EXPECT_TRUE(log.has("登记 AI 联想快捷键失败: "));

    // The host lets them through now: the next settings retry.
    host.fail_preserve.clear();
    update_setting_keys(service, settings);
    EXPECT_EQ(host.preserved.size(), 3u);
    EXPECT_TRUE(service.punctuation_key);
}

// The combination is fixed, Space (0x20) with ctrl and alt (0x3), and the setting only turns it on
// or off. The service therefore keeps a flag for it instead of a shortcut.
TEST_F(KeysTest, CtrlAltSpaceFollowsTheSwitchKeys) {
    auto settings = protocol::default_input_settings();
    settings.switch_mode.ctrl_alt_space = true;
    update_ctrl_alt_space(service, settings);
    ASSERT_EQ(host.preserved.size(), 1u);
    EXPECT_EQ(host.preserved[0].guid, ctrl_alt_space_guid);
    EXPECT_EQ(host.preserved[0].key, (host::PreservedKey{0x20, 0x3}));
    EXPECT_EQ(host.preserved[0].description, "切换中英文（岚栖）");
    EXPECT_TRUE(service.ctrl_alt_space_registered);
    EXPECT_TRUE(log.has("中英切换键 Ctrl + Alt + Space 已登记为保留键"));

    // With the flag already set, a repeated call must not register the key a second time.
    update_ctrl_alt_space(service, settings);
    EXPECT_EQ(host.preserved.size(), 1u);

    settings.switch_mode.ctrl_alt_space = false;
    update_ctrl_alt_space(service, settings);
    EXPECT_TRUE(host.preserved.empty());
    EXPECT_FALSE(service.ctrl_alt_space_registered);

    host.fail_preserve = {ctrl_alt_space_guid};
    settings.switch_mode.ctrl_alt_space = true;
    update_ctrl_alt_space(service, settings);
    // After a refusal the flag has to stay false, or the service would claim a key that the host
    // does not hold.
    EXPECT_FALSE(service.ctrl_alt_space_registered);
    EXPECT_TRUE(log.has("登记 Ctrl + Alt + Space 切换键失败: "));
}

// ---------------------------------------------------------------- the translation keys

class TranslationKeysTest : public KeysTest {
protected:
    // Runs before each test body, so the configuration is looked up in the scratch folder and not
    // in the profile of whoever runs the tests.
    TranslationKeysTest() { env.set("APPDATA", dir.path().string()); }
    void write_config(std::string_view text) { veltrana::testing::write_text(dir / "Veltrana" / "config.toml", text); }

    // Members are destroyed in reverse order, so env goes first and the folder that APPDATA names
    // is still there until then.
    veltrana::testing::ScratchDir dir;
    veltrana::testing::ScopedEnv env;
};

TEST_F(TranslationKeysTest, FromTheConfiguration) {
    const auto defaults = std::make_pair(parsed("ctrl+alt+t"), parsed("ctrl+alt+y"));
    // No file: the configuration's defaults.
    EXPECT_EQ(translation_keys_from_config(), defaults);
    EXPECT_TRUE(log.lines().empty());

    write_config("[shortcut]\ntranslate_selection = \"ctrl+shift+q\"\ntranslate_panel = \"alt+w\"\n");
    // The pair holds the selection key first and the panel key second.
    EXPECT_EQ(translation_keys_from_config(), std::make_pair(parsed("ctrl+shift+q"), parsed("alt+w")));

    // A file that does not load: the defaults, and why.
    write_config("[shortcut\n");
    // A broken file yields both defaults; nothing is taken from the part that could be read.
    EXPECT_EQ(translation_keys_from_config(), defaults);
    EXPECT_TRUE(log.has("读配置取翻译快捷键失败，用缺省: "));

    // No configuration folder at all: the defaults, quietly.
    log.clear();
    // All three variables are cleared, because one left in place could still lead to a
    // configuration folder.
    env.set("APPDATA", std::nullopt).set("XDG_CONFIG_HOME", std::nullopt).set("HOME", std::nullopt);
    EXPECT_EQ(translation_keys_from_config(), defaults);
    EXPECT_TRUE(log.lines().empty());
}

// No file is written here, so the defaults apply: T is 0x54 and Y is 0x59, both with the ctrl+alt
// mask 0x3.
TEST_F(TranslationKeysTest, RegisteredAtActivation) {
    register_translation_keys(service);
    ASSERT_EQ(host.preserved.size(), 2u);
    EXPECT_EQ(host.preserved[0].guid, translate_selection_guid);
    EXPECT_EQ(host.preserved[0].key, (host::PreservedKey{0x54, 0x3}));
    EXPECT_EQ(host.preserved[0].description, "翻译选中文字");
    EXPECT_EQ(host.preserved[1].guid, translate_panel_guid);
    EXPECT_EQ(host.preserved[1].key, (host::PreservedKey{0x59, 0x3}));
    EXPECT_EQ(host.preserved[1].description, "翻译组");
    EXPECT_TRUE(log.has("翻译选中文字快捷键已登记为保留键: control+option+t"));
    EXPECT_EQ(service.translate_panel_key, parsed("ctrl+alt+y"));
}

TEST_F(TranslationKeysTest, OneCombinationForBothRegistersOnlyTranslateSelection) {
    write_config("[shortcut]\ntranslate_selection = \"ctrl+alt+q\"\ntranslate_panel = \"ctrl+alt+q\"\n");
    register_translation_keys(service);
    ASSERT_EQ(host.preserved.size(), 1u);
    EXPECT_EQ(host.preserved[0].guid, translate_selection_guid);
    // The empty panel slot records that the shared combination belongs to the selection key alone,
    // so no second entry competes for it.
    EXPECT_FALSE(service.translate_panel_key);

    // Pressing it translates the selection.
    connect();
    // The reply asks for the selection instead of returning a frame. Its second value, 3, is the
    // request number looked for in the log below.
    answer_keys([](const protocol::Key&) { return protocol::ServerMessage{protocol::RequestSelection{4242, 3}}; });
    EXPECT_TRUE(preserved_key(service, host.document, translate_selection_guid));
    const auto keys = engine->received_of<protocol::Key>();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].event, (protocol::KeyEvent{0x51, U'q', {.ctrl = true, .alt = true}}));
    EXPECT_TRUE(log.has("translate selection: server asks to read the selection, request=3"));
}

// Both messages must appear, so a refused selection key does not keep the panel key from being
// tried.
TEST_F(TranslationKeysTest, FailuresAreLogged) {
    host.fail_preserve = {translate_selection_guid, translate_panel_guid};
    register_translation_keys(service);
    EXPECT_FALSE(service.translate_selection_key);
    EXPECT_FALSE(service.translate_panel_key);
    EXPECT_TRUE(log.has("登记翻译快捷键失败: "));
    EXPECT_TRUE(log.has("translate panel preserved key failed: "));
}

TEST_F(TranslationKeysTest, AllUnregisteredAtDeactivation) {
    register_translation_keys(service);
    auto settings = protocol::default_input_settings();
    settings.toggle_punctuation = setting("ctrl+.");
    settings.toggle_traditional = setting("ctrl+shift+f");
    settings.predict = setting("ctrl+alt+j");
    settings.switch_mode.ctrl_alt_space = true;
    update_setting_keys(service, settings);
    update_ctrl_alt_space(service, settings);
    // Two translation keys, three setting keys and the ctrl+alt+space key make six.
    ASSERT_EQ(host.preserved.size(), 6u);

    unregister_all(service);
    EXPECT_TRUE(host.preserved.empty());
    ASSERT_EQ(host.unpreserved.size(), 6u);
    // Keys are given back in a fixed order that is not the order of registration: the translation
    // keys went in first and come out last.
    const std::vector<host::Guid> order = {ctrl_alt_space_guid, traditional_guid,         punctuation_guid,
                                           predict_guid,        translate_selection_guid, translate_panel_guid};
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(host.unpreserved[i].guid, order[i]) << i;
    EXPECT_FALSE(service.ctrl_alt_space_registered);
    EXPECT_FALSE(service.translate_selection_key);
    EXPECT_FALSE(service.punctuation_key);
}

// ---------------------------------------------------------------- pressing them

class PressedKeysTest : public KeysTest {
protected:
    // The slots are filled by hand and the host registers nothing. That is enough for these tests,
    // since preserved_key goes by the slots when a GUID comes in.
    PressedKeysTest() {
        service.translate_selection_key = parsed("ctrl+alt+t");
        service.translate_panel_key = parsed("ctrl+alt+y");
        service.traditional_key = parsed("ctrl+shift+f");
        service.predict_key = parsed("ctrl+alt+j");
        service.punctuation_key = parsed("ctrl+.");
    }
};

TEST_F(PressedKeysTest, EachKeyDoesItsOwnThing) {
    connect();
    struct Case {
        const char* name;
        host::Guid guid;
        bool engine_active;
        bool eaten;
        std::optional<std::uint32_t> sent;  // the virtual key forwarded
    };
    // The engine state cuts both ways: the panel key is let through while composing, whereas the
    // AI key is eaten only then. A key that is not eaten must also send nothing.
    const std::vector<Case> cases = {
        {"translate selection", translate_selection_guid, false, true, 0x54},
        {"translation panel", translate_panel_guid, false, true, 0x59},
        {"translation panel while composing", translate_panel_guid, true, false, std::nullopt},
        {"simplified/traditional", traditional_guid, false, true, 0x46},
        {"AI suggestion while composing", predict_guid, true, true, 0x4A},
        {"AI suggestion with nothing shown", predict_guid, false, false, std::nullopt},
        {"unknown key", host::Guid{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, false, false, std::nullopt},
    };
    answer_keys([](const protocol::Key&) { return consumed(frame_of("x", {"y"})); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier keys are cleared and the engine state is set afresh for each row, so that
        // neither the count nor the reply of one row leaks into the next.
        engine->received.clear();
        state().engine_active = c.engine_active;
        EXPECT_EQ(preserved_key(service, host.document, c.guid), c.eaten);
        const auto keys = engine->received_of<protocol::Key>();
        if (c.sent) {
            ASSERT_EQ(keys.size(), 1u);
            EXPECT_EQ(keys[0].event.virtual_key, *c.sent);
            EXPECT_FALSE(keys[0].event.modifiers.caps);
        } else {
            EXPECT_TRUE(keys.empty());
        }
    }
    // The hit is logged before it is known whether the GUID means anything, as the unknown one
    // shows. Its fields are printed in zero-padded capital hex: 1, 2, 3 become 00000001-0002-0003.
    EXPECT_TRUE(log.has("保留键命中 guid=5C0A7B12-3D4E-4F60-8A91-2B3C4D5E6F70"));
    EXPECT_TRUE(log.has("保留键命中 guid=00000001-0002-0003-0405-060708090A0B"));
}

// All slots looked at here have been emptied, so a press that still arrives from the host is
// passed on and the engine hears nothing, not even for punctuation.
TEST_F(PressedKeysTest, KeysAreOnlyForwardedWhileRegistered) {
    connect();
    service.translate_selection_key.reset();
    service.traditional_key.reset();
    EXPECT_FALSE(preserved_key(service, host.document, translate_selection_guid));
    EXPECT_FALSE(preserved_key(service, host.document, traditional_guid));
    service.punctuation_key.reset();
    EXPECT_FALSE(preserved_key(service, host.document, punctuation_guid));
    EXPECT_TRUE(engine->received.empty());
}

TEST_F(PressedKeysTest, ForwardedAsTypedKeys) {
    connect();
    service.mode->english = true;
    service.mode->vietnamese = true;
    // Caps lock is on, yet the event expected below has a small f and no caps flag. The event is
    // built from the registered shortcut plus the English mode, not from the state of the caps
    // lock.
    host.toggled.insert(vk::capital);
    answer_keys([](const protocol::Key&) { return consumed(); });
    EXPECT_TRUE(preserved_key(service, host.document, traditional_guid));
    const auto keys = engine->received_of<protocol::Key>();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].event,
              (protocol::KeyEvent{0x46, U'f', {.ctrl = true, .shift = true, .english_mode = true}}));
}

TEST_F(PressedKeysTest, PunctuationToggle) {
    connect();
    // Punctuation goes out as an indicator command under the host's thread number, not as a
    // forwarded key.
    EXPECT_TRUE(preserved_key(service, host.document, punctuation_guid));
    const auto sent = engine->received_of<protocol::Indicator>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, protocol::IndicatorCommand::TogglePunctuation);
    EXPECT_EQ(sent[0].session, host.thread);

    // A write that fails drops the connection.
    state().engine_active = true;
    // The write now fails while a composition is marked active. Both the connection and that mark
    // must go, or later keys would be treated as part of a composition that no engine holds.
    engine->broken = true;
    EXPECT_FALSE(preserved_key(service, host.document, punctuation_guid));
    EXPECT_TRUE(log.has("切换标点失败: "));
    EXPECT_FALSE(service.connection->connected());
    EXPECT_FALSE(state().engine_active);

    // No engine: not eaten.
    host.launch_server_with = [] { return launch::LaunchOutcome::Refused; };
    // Neither a launch nor a pipe can succeed from here on, so the attempt to reconnect fails and
    // the key is left to the application.
    host.open_pipe_with = []() -> base::Result<std::unique_ptr<pipe::Channel>, std::string> {
        return base::err(std::string("no engine here"));
    };
    EXPECT_FALSE(preserved_key(service, host.document, punctuation_guid));
}

TEST_F(PressedKeysTest, PasswordFieldGetsThemUnlessTheEngineIsActive) {
    connect();
    answer_keys([](const protocol::Key&) { return consumed(); });
    // A value of 1 in this compartment marks the document as one where the keyboard is disabled.
    host.document->compartments[host::Compartment::KeyboardDisabled] = 1;
    service.tap_state = TapState::Shift;
    EXPECT_FALSE(preserved_key(service, host.document, translate_selection_guid));
    EXPECT_TRUE(log.has("上下文禁用键盘（密码框），放行"));
    EXPECT_TRUE(engine->received.empty());
    // The disabled field is noticed before the pending tap is cancelled, so a key that is passed
    // through leaves the tap as it was.
    EXPECT_EQ(service.tap_state, TapState::Shift);

    // With a composition under way the disabled mark no longer counts, and the same key is
    // forwarded.
    state().engine_active = true;
    EXPECT_TRUE(preserved_key(service, host.document, translate_selection_guid));
    EXPECT_EQ(engine->received_of<protocol::Key>().size(), 1u);
}

TEST_F(PressedKeysTest, CtrlAltSpaceSwitchesAndCancelsATap) {
    service.tap_state = TapState::Ctrl;
    EXPECT_TRUE(preserved_key(service, host.document, ctrl_alt_space_guid));
    EXPECT_EQ(service.tap_state, TapState::None);
    EXPECT_TRUE(service.mode->english);
    // Switching the mode does not need a document, so null is accepted here. The second press
    // flips English back off.
    EXPECT_TRUE(preserved_key(service, nullptr, ctrl_alt_space_guid));
    EXPECT_FALSE(service.mode->english);
}

TEST_F(PressedKeysTest, PreservedKeyCancelsAShiftTap) {
    // Shift goes down alone, a preserved key fires, Shift comes up: no switch.
    host.key_down(service, vk::shift);
    EXPECT_EQ(service.tap_state, TapState::Shift);
    (void)preserved_key(service, host.document, translate_panel_guid);
    // The cancelled tap is what counts here; the result of the press is thrown away, since it does
    // not matter whether the panel key was eaten.
    EXPECT_EQ(service.tap_state, TapState::None);
    host.key_up(service, vk::shift);
    EXPECT_FALSE(service.mode->english);

    // Without it, the same tap switches.
    host.tap_shift(service);
    // Shows that the tap does switch on its own, so the unchanged mode above is due to the
    // preserved key.
    EXPECT_TRUE(service.mode->english);
}

}  // namespace
}  // namespace veltrana::tsf::keys_testing
