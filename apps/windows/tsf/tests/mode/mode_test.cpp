// The input mode: switch-key taps, the system's compartments, the engine's
// ModeSync, the key-behaviour settings, focus and the notice of another
// input method.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "mode_fixture.hpp"
#include "processor/processor.hpp"

namespace veltrana::tsf::testing {
namespace {

using namespace std::chrono_literals;
using host::Compartment;


// One key event of a script. The lparam is passed on for key-downs only, since on_key_up takes
// none, so up() simply leaves it at 0.
struct KeyStep {
    bool down = true;
    std::uint32_t vk = 0;
    std::uint32_t lparam = 1;
};
KeyStep down(std::uint32_t vk, std::uint32_t lparam = 1) { return {true, vk, lparam}; }
KeyStep up(std::uint32_t vk) { return {false, vk, 0}; }
// What Windows sends for a key that is held: the bit for "was down before" together with a repeat
// count of 1. A first press has the count alone, which is the default of 1.
constexpr std::uint32_t repeat = mode::lparam_previous_down | 1;

// ---- plain taps ----------------------------------------------------------------------

TEST_F(ModeTest, PlainTapsToggleOnlyWhenTheSwitchKeyIsPressedAlone) {
    struct Case {
        const char* name;
        bool switch_shift;
        bool switch_ctrl;
        // The number of coming Shift events that the service has to ignore because it caused them
        // itself and the user did not.
        std::uint32_t injected;
        std::vector<KeyStep> steps;
        bool english;
    };
    // A tap counts only if nothing else happens between its down and its up. Auto-repeat of the
    // same key does not spoil it, another key does, even if that key is a switch key as well. With
    // two injected events the first down and up use up the counter, 2 to 1 to 0, and toggle
    // nothing; only a second pair is a real tap.
    const Case cases[] = {
        {"Shift alone", true, false, 0, {down(0x10), up(0x10)}, true},
        {"left Shift", true, false, 0, {down(0xA0), up(0xA0)}, true},
        {"right Shift", true, false, 0, {down(0xA1), up(0xA1)}, true},
        {"Shift auto-repeat", true, false, 0, {down(0x10), down(0x10, repeat), down(0x10, repeat), up(0x10)}, true},
        {"Shift+A", true, false, 0, {down(0x10), down(vk::a), up(vk::a), up(0x10)}, false},
        {"Shift and Ctrl", true, true, 0, {down(0x10), down(0x11), up(0x11), up(0x10)}, false},
        {"Ctrl tap with switch_ctrl", false, true, 0, {down(0xA2), up(0xA2)}, true},
        {"Shift tap without switch_shift", false, true, 0, {down(0x10), up(0x10)}, false},
        {"Ctrl tap without switch_ctrl", true, false, 0, {down(0x11), up(0x11)}, false},
        {"injected Shift events", true, false, 2, {down(0x10), up(0x10)}, false},
        {"injected events counted down first", true, false, 2, {down(0x10), up(0x10), down(0x10), up(0x10)}, true},
        {"key-up alone", true, false, 0, {up(0x10)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.mode->english = false;
        service.mode->switch_shift = c.switch_shift;
        service.mode->switch_ctrl = c.switch_ctrl;
        // A Shift left pending by an earlier row would turn the lone key-up of the last row into a
        // tap.
        service.tap_state = TapState::None;
        service.composition_state->injected_shift_events = c.injected;
        forget_messages();
        for (const KeyStep& step : c.steps) {
            if (step.down) {
                mode::on_key_down(service, step.vk, step.lparam);
            } else {
                mode::on_key_up(service, step.vk);
            }
        }
        EXPECT_EQ(service.mode->english, c.english);
        // Holds for rows that start at 0 and at 2 alike: each injected event is counted down once,
        // and the counter does not go below zero.
        EXPECT_EQ(service.composition_state->injected_shift_events, 0u);
        // One toggle gives one report; a sequence that toggles nothing must not send any.
        EXPECT_EQ(reports().size(), c.english ? 1u : 0u);
    }
}

TEST_F(ModeTest, ASecondTapReturnsToChineseAndEverySwitchIsAnnounced) {
    install_button();
    // Bit 0x1 stands for Chinese input, 0x8 is an unrelated bit. Starting from 9, the switch to
    // English has to leave 8, and the way back has to give 9 again.
    host.thread_compartments[Compartment::Conversion] = 0x8 | 0x1;
    host.thread_compartments[Compartment::OpenClose] = 1;

    tap_shift();
    EXPECT_EQ(mode_name(), "英");
    EXPECT_TRUE(log.has("切到英文模式"));
    EXPECT_EQ(host.thread_compartments[Compartment::Conversion], 0x8);  // other bits kept
    EXPECT_EQ(host.thread_compartments[Compartment::OpenClose], 0);

    tap_shift();
    EXPECT_EQ(mode_name(), "中");
    EXPECT_TRUE(log.has("切到中文模式"));
    EXPECT_EQ(host.thread_compartments[Compartment::Conversion], 0x9);
    EXPECT_EQ(host.thread_compartments[Compartment::OpenClose], 1);

    // One update per switch. The writes to the two compartments, which are being watched here,
    // must not lead to further updates or reports.
    EXPECT_EQ(sink->updates, (std::vector<std::uint32_t>{0x10001, 0x10001}));
    const auto sent = reports();
    ASSERT_EQ(sent.size(), 2u);
    // After the session come the english and vietnamese flags. Chinese is therefore reported as
    // two times false.
    EXPECT_EQ(sent[0], (protocol::ModeChanged{session, true, false}));
    EXPECT_EQ(sent[1], (protocol::ModeChanged{session, false, false}));
}

// ---- Vietnamese as the third mode ----------------------------------------------------------

TEST_F(ModeTest, SingleAndDoubleTapsRotateThroughTheThreeModes) {
    apply(vietnamese_settings());
    struct Step {
        bool double_tap;
        const char* after;
    };
    // A single tap does not have a fixed target. The first step goes from 中 to 英, but the last
    // goes from 中 to 越, because Vietnamese was the mode used before it. The double tap in the
    // middle reaches the third mode from 中 while the tap before it had left 英.
    const Step steps[] = {{false, "英"}, {false, "中"}, {true, "越"}, {false, "中"}, {false, "越"}};
    for (const Step& step : steps) {
        if (step.double_tap) {
            tap_shift();
            // 300 ms is inside the double-tap window of 400 ms, so the second tap completes the
            // first one and no flush is needed.
            clock.advance(300ms);
            tap_shift();
        } else {
            tap_shift();
            // 450 ms is past the window. Time alone changes nothing: it takes the flush to turn
            // the waiting tap into a single one.
            clock.advance(450ms);
            mode::flush_shift_tap(service);
        }
        EXPECT_EQ(mode_name(), step.after) << (step.double_tap ? "double" : "single");
        // No tap may stay behind after a step, or the next step's tap would be paired with it.
        EXPECT_FALSE(service.last_shift_tap.has_value());
    }
    const auto sent = reports();
    // Five steps, five reports. The double tap goes to Vietnamese directly; a switch to English
    // after its first half would add a sixth.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[2], (protocol::ModeChanged{session, false, true}));
}

TEST_F(ModeTest, ASingleShiftTapWaitsForItsDoubleTapWindow) {
    apply(vietnamese_settings());

    // While Vietnamese is available, releasing Shift only notes the time of the tap. The mode has
    // to wait, because a second tap may still give it another meaning.
    tap_shift();
    EXPECT_EQ(mode_name(), "中");
    // Together with the 1 ms further down this pins the limit: at 399 ms the tap still waits, at
    // 400 ms it is taken as a single one.
    clock.advance(399ms);
    mode::flush_shift_tap(service);
    EXPECT_EQ(mode_name(), "中");
    clock.advance(1ms);
    // This variant takes no service and uses the one registered on the thread.
    mode::flush_shift_tap_current();
    EXPECT_EQ(mode_name(), "英");

    // The next letter decides a waiting tap before it is handled.
    tap_shift();
    // No time has passed since the tap, so it is the letter that ends the wait. The switch from 英
    // to 中 comes first, so that the letter already belongs to the new mode.
    mode::on_key_down(service, vk::a, 1);
    EXPECT_EQ(mode_name(), "中");
    EXPECT_FALSE(service.last_shift_tap.has_value());
    mode::on_key_up(service, vk::a);

    // Shift held down again: the timer leaves the waiting tap alone.
    tap_shift();
    // 500 ms is well past the window, so the flush below would switch if the key were up. It is
    // the held Shift alone that keeps it from doing so.
    clock.advance(500ms);
    mode::on_key_down(service, mode::vk::shift, 1);
    mode::flush_shift_tap(service);
    EXPECT_EQ(mode_name(), "中");
    EXPECT_TRUE(service.last_shift_tap.has_value());
}

TEST_F(ModeTest, TwoTapsTooFarApartWithoutTheTimerLeaveOnlyTheSecondWaiting) {
    apply(vietnamese_settings());
    tap_shift();
    // No flush runs in these 600 ms, which stands for a timer that did not fire in time. The first
    // tap is then replaced by the second and not carried out late.
    clock.advance(600ms);
    tap_shift();
    EXPECT_EQ(mode_name(), "中");
    ASSERT_TRUE(service.last_shift_tap.has_value());
    // The wait starts anew with the second tap. Its window ends 400 ms from here, which is why the
    // flush after exactly that time takes effect.
    EXPECT_EQ(*service.last_shift_tap, clock.steady_now());
    clock.advance(400ms);
    mode::flush_shift_tap(service);
    EXPECT_EQ(mode_name(), "英");
    // A single report shows that the first tap was dropped. Had it been carried out as well, there
    // would be two switches and the mode would be 中 again.
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(ModeTest, ACtrlTapWithVietnameseSwitchesAtOnce) {
    protocol::InputSettings settings = vietnamese_settings();
    settings.switch_mode.control = true;
    apply(settings);
    mode::on_key_down(service, mode::vk::control, 1);
    mode::on_key_up(service, mode::vk::control);
    // Neither the clock nor a flush is needed: only Shift has a double tap, so a Ctrl tap has
    // nothing to wait for even with Vietnamese enabled.
    EXPECT_EQ(mode_name(), "英");
    EXPECT_FALSE(service.last_shift_tap.has_value());
}

// ---- the system's compartments -------------------------------------------------------------

TEST_F(ModeTest, ConversionChangesRightAfterActivationAreTheSystemsOwn) {
    install_button();
    // Set by hand because the fixture marks the service as active without going through the
    // activation.
    service.activation_quiet_until = clock.steady_now() + mode::activation_quiet;

    clock.advance(1s);
    // The value 0 lacks the bit for Chinese and would normally ask for English. One second after
    // the start it still falls into the quiet time and is ignored.
    host.change_compartment(Compartment::Conversion, 0);
    EXPECT_EQ(mode_name(), "中");
    EXPECT_TRUE(log.has("激活后忽略一次系统写回的转换模式（msctf 的 profile 恢复，不是用户操作）"));
    // Ignoring a change does not end the quiet time, so further writes by the system are ignored
    // until the time itself has run out.
    EXPECT_TRUE(service.activation_quiet_until.has_value());

    // Now 1.3 s after the start, past the quiet time. The same kind of value, again without the
    // Chinese bit, is taken as the user's wish.
    clock.advance(300ms);
    host.change_compartment(Compartment::Conversion, 0x8);
    EXPECT_EQ(mode_name(), "英");
    EXPECT_TRUE(log.has("转换模式变了（任务栏 / 系统快捷键），english=true"));
    EXPECT_EQ(reports().size(), 1u);
    // Not written back: the system's value stands.
    EXPECT_EQ(host.thread_compartments[Compartment::Conversion], 0x8);
}

TEST_F(ModeTest, OpenCloseValuesAskForTheirModes) {
    install_button();
    struct Case {
        const char* name;
        bool english_before;
        std::optional<std::int32_t> value;  // none: unreadable
        const char* after;
        bool logged;
    };
    // A value that cannot be read counts as open and so as Chinese. The last row asks for the mode
    // that is already set: no log line and no report.
    const Case cases[] = {
        {"0 is English", false, 0, "英", true},
        {"1 is Chinese", true, 1, "中", true},
        {"unreadable is Chinese", true, std::nullopt, "中", true},
        {"unchanged", false, 1, "中", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.mode->english = c.english_before;
        // Every row starts with a pending Shift tap, and the change has to clear it even when the
        // mode stays. Otherwise the key-up that follows would toggle the mode once more.
        service.tap_state = TapState::Shift;
        host.fail_read_compartment.clear();
        if (!c.value) host.fail_read_compartment.insert(Compartment::OpenClose);
        log.clear();
        forget_messages();
        // In the unreadable row the host gets 0, which would mean English if it were read. Ending
        // up in Chinese shows that the failed read decided.
        host.change_compartment(Compartment::OpenClose, c.value.value_or(0));
        EXPECT_EQ(mode_name(), c.after);
        EXPECT_EQ(service.tap_state, TapState::None);
        EXPECT_EQ(log.has("输入法开关变了（系统 Ctrl + Space），english="), c.logged);
        EXPECT_EQ(reports().size(), c.logged ? 1u : 0u);
    }
}

TEST_F(ModeTest, CompartmentWritesAndWatchesThatFailAreLogged) {
    // Only one of the two watches fails. The other has to be set up all the same, as the set of
    // watched compartments shows.
    host.fail_watch_compartment.insert(Compartment::Conversion);
    mode::advise_compartment_sinks(service);
    EXPECT_TRUE(log.has("监听转换模式失败: watch compartment failed"));
    EXPECT_EQ(host.watched, (std::set<Compartment>{Compartment::OpenClose}));

    // The mode changes even if neither compartment can be written: they mirror the mode for the
    // system, and the service's own state decides. Both failures are logged, so the first does not
    // keep the second write from being tried.
    host.fail_write_compartment = {Compartment::Conversion, Compartment::OpenClose};
    mode::set_english(service, true);
    EXPECT_EQ(mode_name(), "英");
    EXPECT_TRUE(log.has("设置中英指示器失败: write compartment failed"));
    EXPECT_TRUE(log.has("写输入法开关失败: write compartment failed"));

    // Unwatching has to cope with the state left above, where only one compartment is being
    // watched.
    mode::unadvise_compartment_sinks(service);
    EXPECT_TRUE(host.watched.empty());
    EXPECT_FALSE(service.compartments_watched);
}

// ---- settings ------------------------------------------------------------------------------

TEST_F(ModeTest, TheSameSettingsTwiceAreLoggedOnce) {
    protocol::InputSettings settings = protocol::default_input_settings();
    settings.switch_mode.control = true;
    mode::apply_input_settings(service, settings);
    mode::apply_input_settings(service, settings);
    // The second call finds settings equal to those in force and logs nothing. A sync may bring
    // the same settings again and again, and the log would fill up without this.
    EXPECT_EQ(log.count("按键行为设置："), 1u);
    EXPECT_TRUE(log.has("按键行为设置：中英切换键 单击 Shift、单击 Ctrl，内置英文模式 true，Shift 字母进组句 false，英文候选 true"));
    EXPECT_TRUE(service.mode->switch_ctrl);

    // Emptied first, so that the chord is the only key left. Shift and Ctrl then have to be
    // switched off in the mode state, not just the chord switched on.
    settings.switch_mode = {};
    settings.switch_mode.ctrl_alt_space = true;
    mode::apply_input_settings(service, settings);
    EXPECT_TRUE(log.has("按键行为设置：中英切换键 Ctrl + Alt + Space，"));
    EXPECT_TRUE(service.mode->switch_ctrl_alt_space);
    EXPECT_FALSE(service.mode->switch_shift);
    settings.switch_mode = {};
    mode::apply_input_settings(service, settings);
    EXPECT_TRUE(log.has("按键行为设置：中英切换键 无，"));
}

TEST_F(ModeTest, WithoutTheBuiltInEnglishModeEnglishIsRefused) {
    install_button();
    // Written directly, together with the closed compartment below, to look like an earlier switch
    // to English without leaving a report for the later check.
    service.mode->english = true;
    host.thread_compartments[Compartment::OpenClose] = 0;
    protocol::InputSettings off = protocol::default_input_settings();
    off.english_mode = false;
    mode::apply_input_settings(service, off);

    // Back to Chinese at once, without a report; the button and the sinks go.
    EXPECT_EQ(mode_name(), "中");
    EXPECT_TRUE(reports().empty());
    EXPECT_TRUE(log.has("关掉了内置英文模式：撤掉中 / 英按钮"));
    EXPECT_EQ(service.button, nullptr);
    EXPECT_TRUE(host.lang_bar_items.empty());
    EXPECT_EQ(host.removed_lang_bar_items.size(), 1u);
    EXPECT_TRUE(host.watched.empty());
    // The forced return to Chinese also opens the compartment again, from 0 to 1, so the system
    // does not go on showing English.
    EXPECT_EQ(host.thread_compartments[Compartment::OpenClose], 1);

    // Three ways to ask for English follow: the direct call, a Shift tap and the engine's own
    // mode. The log is emptied so that the count of 3 means one refusal for each of them.
    log.clear();
    mode::set_english(service, true);
    tap_shift();
    mode::apply_engine_mode(service, true, std::nullopt);
    EXPECT_EQ(log.count("内置英文模式已关闭，忽略切到英文"), 3u);
    EXPECT_EQ(mode_name(), "中");
    EXPECT_TRUE(reports().empty());

    // And on again: the button and the sinks come back.
    mode::apply_input_settings(service, protocol::default_input_settings());
    EXPECT_TRUE(log.has("打开了内置英文模式：登记中 / 英按钮"));
    ASSERT_NE(service.button, nullptr);
    EXPECT_EQ(host.lang_bar_items.size(), 1u);
    // The conversion mode and the open/close switch.
    EXPECT_EQ(host.watched.size(), 2u);
}

TEST_F(ModeTest, SettingsAppliedBeforeTheServiceIsRegisteredLeaveTheButtonAlone) {
    // The settings are applied to a service that is not the thread's current one. The off and on
    // pair below would remove and add the button if it were.
    set_current_service(nullptr);
    protocol::InputSettings off = protocol::default_input_settings();
    off.english_mode = false;
    mode::apply_input_settings(service, off);
    mode::apply_input_settings(service, protocol::default_input_settings());
    EXPECT_FALSE(log.has("打开了内置英文模式"));
    EXPECT_FALSE(log.has("关掉了内置英文模式"));
    // This test never installs a button, so the check is about the second call: switching English
    // back on must not create one.
    EXPECT_EQ(service.button, nullptr);
    EXPECT_TRUE(host.watched.empty());
}

TEST_F(ModeTest, SettingsWithoutVietnameseEndTheVietnameseMode) {
    apply(vietnamese_settings());
    service.mode->vietnamese = true;
    // The default settings do not name Vietnamese for the double tap, so the mode set just above
    // is no longer available and falls back to Chinese.
    apply(protocol::default_input_settings());
    EXPECT_EQ(mode_name(), "中");
    EXPECT_FALSE(service.mode->vietnamese_input);
}

// ---- the engine's mode ---------------------------------------------------------------------

TEST_F(ModeTest, ModeSyncRepliesAdoptTheEnginesMode) {
    struct Case {
        const char* name;
        const char* before;
        std::optional<bool> english;
        std::optional<bool> vietnamese;
        const char* after;
    };
    // The english field decides whether the reply speaks about the mode at all: in the first row
    // it is absent, and the vietnamese value of false is then ignored too. With english false, a
    // missing vietnamese keeps 越, while an explicit false ends it.
    const Case cases[] = {
        {"no english leaves the mode", "英", std::nullopt, false, "英"},
        {"english false, vietnamese absent keeps Vietnamese", "越", false, std::nullopt, "越"},
        {"english false, vietnamese false", "越", false, false, "中"},
        {"english true", "越", true, std::nullopt, "英"},
        {"vietnamese true from Chinese", "中", false, true, "越"},
        {"vietnamese true from English", "英", false, true, "越"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.mode->english = std::string(c.before) == "英";
        service.mode->vietnamese = std::string(c.before) == "越";
        protocol::ModeSync reply;
        reply.session = session;
        reply.english = c.english;
        reply.vietnamese = c.vietnamese;
        // The reply brings settings along with the mode. They have to allow Vietnamese, since the
        // default ones would end it and the rows that expect 越 would fail.
        reply.input = vietnamese_settings();
        forget_messages();
        mode::apply_mode_sync(service, reply);
        EXPECT_EQ(mode_name(), c.after);
        EXPECT_TRUE(reports().empty());  // the engine's own mode goes not back
    }
}

TEST_F(ModeTest, SyncModeAsksTheEngine) {
    engine->respond = [](const protocol::ClientMessage& m) -> std::optional<protocol::ServerMessage> {
        if (!std::holds_alternative<protocol::SyncMode>(m.value)) return std::nullopt;
        protocol::ModeSync sync;
        sync.session = m.session();
        sync.english = true;
        sync.input = protocol::default_input_settings();
        sync.indicator.status_bar = true;
        return protocol::ServerMessage{sync};
    };
    // One round trip brings the mode, the settings and the indicator, and all three are taken
    // over. The mode that comes this way is not reported back.
    mode::sync_mode(service);
    EXPECT_EQ(mode_name(), "英");
    EXPECT_TRUE(service.indicator.status_bar);
    EXPECT_EQ(engine->received_of<protocol::SyncMode>().size(), 1u);
    EXPECT_TRUE(reports().empty());
    // The settings are remembered as the ones in force; after_reconnect reads restore_mode from
    // there.
    EXPECT_EQ(service.applied_settings, protocol::default_input_settings());
}

TEST_F(ModeTest, AFailedSyncDropsTheConnectionAndAFailedReportKeepsIt) {
    engine->broken = true;
    mode::set_english(service, true);
    EXPECT_EQ(mode_name(), "英");
    EXPECT_TRUE(log.has("上报中英模式失败: codec: io: "));
    // A lost report does no more than leave the engine uninformed, so the pipe stays open. A sync
    // that fails below closes it.
    EXPECT_TRUE(service.connection->connected());

    mode::sync_mode(service);
    EXPECT_TRUE(log.has("同步中英模式失败，断开，下一键重连: codec: io: "));
    EXPECT_FALSE(service.connection->connected());
    // The failed sync changes nothing about the mode; the user's English stays.
    EXPECT_EQ(mode_name(), "英");

    // Disconnected: nothing is sent, the mode still changes.
    log.clear();
    mode::sync_mode(service);
    mode::set_english(service, false);
    EXPECT_EQ(mode_name(), "中");
    // The switch itself is the only line. Without a connection both the sync and the report are
    // skipped silently, with no failure logged.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"切到中文模式"}));
}

// ---- indicator, focus, reconnection --------------------------------------------------------

TEST_F(ModeTest, AnOpenSymbolPanelSendsTheKeysToTheEngine) {
    auto other = std::make_shared<host::MemoryDocument>();
    // A document other than the one the composition knows. Opening the panel has to take it over
    // as the context, so that the keys sent to the engine belong to the focused document.
    host.focus = other;
    protocol::IndicatorState state;
    state.symbol_panel = true;
    state.update_available = true;
    mode::apply_indicator(service, state);
    EXPECT_EQ(service.indicator, state);
    EXPECT_TRUE(service.composition_state->engine_active);
    EXPECT_EQ(service.composition_state->context, other);
    EXPECT_EQ(log.count("符号面板已打开，按键交给 Server"), 1u);

    // Already active, or a closed panel: nothing more here.
    mode::apply_indicator(service, state);
    // Closing the panel does not clear engine_active here: the flag is expected to be still true
    // after this call.
    state.symbol_panel = false;
    mode::apply_indicator(service, state);
    EXPECT_EQ(log.count("符号面板已打开，按键交给 Server"), 1u);
    EXPECT_TRUE(service.composition_state->engine_active);

    // No focused document: the context stays as it was.
    service.composition_state->engine_active = false;
    host.focus = nullptr;
    state.symbol_panel = true;
    mode::apply_indicator(service, state);
    EXPECT_EQ(service.composition_state->context, other);
}

TEST_F(ModeTest, FocusChangesResynchroniseTheMode) {
    // Leftovers from before the loss of focus. If they were kept, the next three real Shift events
    // would be taken for injected ones and swallowed.
    service.composition_state->injected_shift_events = 3;
    mode::on_thread_focus(service, false);
    EXPECT_FALSE(service.composition_state->thread_focused);
    EXPECT_EQ(service.composition_state->injected_shift_events, 0u);
    // Losing the focus sends nothing; the mode is asked for when the focus comes back.
    EXPECT_TRUE(engine->received_of<protocol::SyncMode>().empty());

    mode::on_thread_focus_current(true);
    EXPECT_TRUE(service.composition_state->thread_focused);
    EXPECT_EQ(engine->received_of<protocol::SyncMode>().size(), 1u);
    // Focused already: no second sync.
    mode::on_thread_focus(service, true);
    EXPECT_EQ(engine->received_of<protocol::SyncMode>().size(), 1u);
}

TEST_F(ModeTest, AfterAReconnectionOneSideWins) {
    struct Case {
        const char* name;
        bool focused;
        std::optional<bool> restore_mode;  // none: no settings applied
        std::size_t syncs;
        std::size_t reports;
    };
    // Either the engine is asked or our mode is reported, never both, since the two could
    // overwrite each other. Without focus neither happens, even though restore_mode is set in that
    // row.
    const Case cases[] = {
        {"restore_mode: the engine wins", true, true, 1, 0},
        {"otherwise ours", true, false, 0, 1},
        {"no settings yet: ours", true, std::nullopt, 0, 1},
        {"not focused: nothing", false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.composition_state->thread_focused = c.focused;
        // Emptied for each row, or the third would find the settings of the second and not be a
        // case without settings.
        service.applied_settings.reset();
        if (c.restore_mode) {
            service.applied_settings = protocol::default_input_settings();
            service.applied_settings->restore_mode = *c.restore_mode;
        }
        forget_messages();
        mode::after_reconnect(service);
        EXPECT_EQ(engine->received_of<protocol::SyncMode>().size(), c.syncs);
        EXPECT_EQ(reports().size(), c.reports);
    }
}

// ---- another input method ------------------------------------------------------------------

TEST_F(ModeTest, AnotherInputMethodIsAnnouncedOnAFreshConnection) {
    // A second engine, so that the messages on the new pipe can be told apart from those on the
    // service's own.
    auto fresh = std::make_shared<FakeEngine>();
    host.open_pipe_with = [&]() -> base::Result<std::unique_ptr<pipe::Channel>, std::string> {
        return std::unique_ptr<pipe::Channel>(std::make_unique<FakeChannel>(fresh));
    };

    // The first flag says whether the profile is being activated, the second whether it is this
    // input method. Only true and false together mean a switch to another one, and only then is a
    // pipe opened.
    mode::on_profile_activated(77, false, false);  // not the active one
    mode::on_profile_activated(77, true, true);    // this input method again
    EXPECT_EQ(host.pipes_opened, 0u);

    mode::on_profile_activated(77, true, false);
    EXPECT_EQ(host.pipes_opened, 1u);
    EXPECT_EQ(fresh->received, (std::vector<protocol::ClientMessage>{{protocol::ImeSwitched{77}}}));
    EXPECT_TRUE(engine->received.empty());  // the service's own pipe is left alone
    EXPECT_TRUE(log.has("切到别的输入法或键盘布局，已通知 Server 收状态条"));

    // Here the pipe cannot be opened at all. Further down it opens but sending fails. Both end in
    // the same log line, followed by the respective reason.
    host.open_pipe_with = []() -> base::Result<std::unique_ptr<pipe::Channel>, std::string> {
        return base::err(std::string("no engine"));
    };
    mode::on_profile_activated(77, true, false);
    EXPECT_TRUE(log.has("切到别的输入法或键盘布局，通知 Server 失败: no engine"));

    host.open_pipe_with = [&]() -> base::Result<std::unique_ptr<pipe::Channel>, std::string> {
        fresh->broken = true;
        return std::unique_ptr<pipe::Channel>(std::make_unique<FakeChannel>(fresh));
    };
    mode::on_profile_activated(77, true, false);
    EXPECT_TRUE(log.has("切到别的输入法或键盘布局，通知 Server 失败: codec: io: "));
}

TEST_F(ModeTest, ActivationShowsTheButtonAndWatchesTheCompartments) {
    set_current_service(nullptr);
    // The new pipe leads to the fixture's engine, whose responder then serves the activation.
    host.open_pipe_with = [&]() -> base::Result<std::unique_ptr<pipe::Channel>, std::string> {
        return std::unique_ptr<pipe::Channel>(std::make_unique<FakeChannel>(engine));
    };
    TextService fresh{host};
    // The host has to point to the service being activated and no longer to the fixture's.
    host.service = &fresh;
    host.thread_compartments[Compartment::OpenClose] = 0;  // left closed by an earlier English mode
    ASSERT_TRUE(processor::activate(fresh, 9));
    EXPECT_EQ(host.lang_bar_items.size(), 1u);
    EXPECT_EQ(host.watched.size(), 2u);
    // Activation starts in Chinese and writes that to the system: the switch goes from 0 to 1.
    EXPECT_EQ(host.thread_compartments[Compartment::OpenClose], 1);
    // Only the lowest bit is compared, since the other conversion bits are not the mode's to
    // decide.
    EXPECT_EQ(host.thread_compartments[Compartment::Conversion] & 1, 1);
    ASSERT_NE(fresh.button, nullptr);
    EXPECT_EQ(fresh.button->text(), "中");

    processor::deactivate(fresh);
    EXPECT_TRUE(host.lang_bar_items.empty());
    EXPECT_TRUE(host.watched.empty());
    // fresh is destroyed when this body ends, before the fixture is. The host must not be left
    // with a pointer to it.
    host.service = &service;
}

TEST_F(ModeTest, TheToggleEntryPointNeedsAServiceOnTheThread) {
    mode::toggle_current();
    EXPECT_EQ(mode_name(), "英");
    set_current_service(nullptr);
    // With no service registered both entry points return without effect; the mode stays 英, where
    // another toggle would give 中.
    mode::toggle_current();
    mode::flush_shift_tap_current();
    EXPECT_EQ(mode_name(), "英");
}

}  // namespace
}  // namespace veltrana::tsf::testing
