// The language-bar button: its text, icon and tooltip, its clicks, and the
// context menu with what its items send.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mode/texts.hpp"
#include "veltrana-platform/config/file.hpp"
#include "mode_fixture.hpp"

namespace veltrana::tsf::testing {
namespace {

using Command = protocol::IndicatorCommand;

// "id:text[*][~]" per item ("*" checked, "~" grayed), "-" per separator.
std::vector<std::string> shown(const std::vector<host::MenuItem>& items) {
    std::vector<std::string> out;
    for (const host::MenuItem& item : items) {
        // A separator adds just "-" and skips the rest of the loop, so its id and text never take
        // part in the comparisons below.
        if (item.separator) {
            out.emplace_back("-");
            continue;
        }
        // The star comes before the tilde when both apply. An item with id 2, text 英文, unchecked
        // and grayed, becomes "2:英文~".
        out.push_back(std::to_string(item.id) + ":" + item.text + (item.checked ? "*" : "") + (item.grayed ? "~" : ""));
    }
    return out;
}

// The engine's ModeSync answers carry this indicator and these settings,
// and leave the mode as it is.
void answer_with_indicator(FakeEngine& engine, protocol::IndicatorState indicator,
                           protocol::InputSettings input = protocol::default_input_settings()) {
    // The lambda holds copies of both arguments. A caller that changes its indicator afterwards
    // has to call this function again, or the engine keeps answering with the old values.
    engine.respond = [indicator, input](const protocol::ClientMessage& m) -> std::optional<protocol::ServerMessage> {
        // Only SyncMode gets an answer. Reports and indicator commands are one-way messages here,
        // so nullopt means that no reply is sent.
        if (!std::holds_alternative<protocol::SyncMode>(m.value)) return std::nullopt;
        protocol::ModeSync sync;
        sync.session = m.session();
        sync.input = input;
        sync.indicator = indicator;
        return protocol::ServerMessage{sync};
    };
}

TEST_F(ModeTest, TheMenuListsItsItemsForTheState) {
    using button::MenuState;
    struct Case {
        const char* name;
        MenuState state;
        std::vector<std::string> items;
    };
    // The default state is Chinese with English selectable. In the third row the first flag is set
    // but English is not available: 英文 is grayed and neither mode carries the check mark. Ids are
    // not in display order, since 7 stands before 5, and 6 appears only when there is an update.
    const Case cases[] = {
        {"Chinese",
         MenuState{},
         {"1:中文*", "2:英文", "-", "3:全角标点", "4:悬浮状态条", "-", "7:符号面板…", "5:设置…", "8:旧版设置…"}},
        {"English, punctuation and status bar on, an update",
         MenuState{true, true, true, true, true},
         {"1:中文", "2:英文*", "-", "3:全角标点*", "4:悬浮状态条*", "-", "7:符号面板…", "6:有新版本，前往下载…", "5:设置…",
          "8:旧版设置…"}},
        {"English not available",
         MenuState{true, false, false, false, false},
         {"1:中文", "2:英文~", "-", "3:全角标点", "4:悬浮状态条", "-", "7:符号面板…", "5:设置…", "8:旧版设置…"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(button::menu_items(c.state)), c.items) << c.name;
    }

    // The locale is global to the process. The fixture's constructor sets it back to zh-Hans for
    // each test, so the changes made here do not reach the next one.
    tessaline::i18n::catalog::set_locale("en");
    EXPECT_EQ(shown(button::menu_items(MenuState{})),
              (std::vector<std::string>{"1:Chinese*", "2:English", "-", "3:Full-width punctuation",
                                        "4:Floating status bar", "-", "7:Symbol panel…", "5:Settings…",
                                        "8:Legacy settings…"}));
    tessaline::i18n::catalog::set_locale("de");
    // The German step also prepares the last check: if the platform's call did not reach the menu,
    // the text would still be "Chinesisch" there.
    EXPECT_EQ(button::menu_items(MenuState{})[0].text, "Chinesisch");
    // The configuration's interface language reaches the menu too.
    platform::catalog::set_locale("en");
    EXPECT_EQ(button::menu_items(MenuState{})[0].text, "Chinese");
}

TEST_F(ModeTest, MenuIdsMapToTheirChoices) {
    struct Case {
        std::uint32_t id;
        // Three answers in one field: none means the id is no mode choice, false asks for Chinese
        // and true for English.
        std::optional<bool> english;
        std::optional<Command> command;
    };
    // Ids 1 to 8 fill exactly one of the two fields. Ids 0 and 9 lie just outside that range and
    // fill neither, so a menu that was dismissed (0) or returns an unknown id leads to no action.
    const Case cases[] = {
        {0, std::nullopt, std::nullopt},
        {1, false, std::nullopt},
        {2, true, std::nullopt},
        {3, std::nullopt, Command::TogglePunctuation},
        {4, std::nullopt, Command::ToggleStatusBar},
        {5, std::nullopt, Command::OpenSettings},
        {6, std::nullopt, Command::OpenDownload},
        {7, std::nullopt, Command::OpenSymbolPanel},
        {8, std::nullopt, Command::OpenLegacySettings},
        {9, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const button::MenuChoice choice = button::choice_of(c.id);
        EXPECT_EQ(choice.english, c.english) << c.id;
        EXPECT_EQ(choice.command, c.command) << c.id;
    }
}

TEST_F(ModeTest, TheButtonShowsTheModeAndCapsLock) {
    install_button();
    struct Case {
        bool english;
        bool vietnamese;
        bool caps;
        const char* text;
        int icon;
    };
    // Caps Lock takes precedence over the mode: the last two rows differ in english but both show
    // "A" with icon 3.
    const Case cases[] = {
        {false, false, false, "中", 0},
        {true, false, false, "英", 1},
        {false, true, false, "越", 2},
        {true, false, true, "A", 3},
        {false, false, true, "A", 3},
    };
    for (const Case& c : cases) {
        // The fields are written directly, past set_english, so no sink update comes from this
        // loop. The check of sink->updates at the end relies on that.
        service.mode->english = c.english;
        service.mode->vietnamese = c.vietnamese;
        // Cleared for each row, or Caps Lock would stay on for the rows after the one that set it.
        host.toggled.clear();
        if (c.caps) host.toggled.insert(mode::vk::capital);
        EXPECT_EQ(service.button->text(), c.text);
        EXPECT_EQ(service.button->icon_kind(), c.icon);
    }

    // Caps Lock's key-up refreshes the button.
    mode::on_key_down(service, mode::vk::capital, 1);
    // The key-down before this adds no update of its own: the list must hold exactly one entry,
    // the one from the key-up.
    mode::on_key_up(service, mode::vk::capital);
    EXPECT_EQ(sink->updates, (std::vector<std::uint32_t>{mode::lbi_icon_status}));
}

TEST_F(ModeTest, TheTooltipExplainsTheSwitchKeys) {
    install_button();
    struct Case {
        bool available;
        bool shift;
        bool ctrl;
        bool chord;
        const char* zh;
        const char* en;
    };
    // The keys are named in a fixed order, Shift, Ctrl, then the chord, joined by 、 in Chinese and
    // by a comma in English. In the last row Shift is set but English is off, and the text about
    // the missing English mode wins over the key list.
    const Case cases[] = {
        {true, true, false, false, "中 / 英（单击 Shift切换）", "Chinese / English (switch key: Tap Shift)"},
        {true, true, true, true, "中 / 英（单击 Shift、单击 Ctrl、Ctrl + Alt + Space切换）",
         "Chinese / English (switch key: Tap Shift, Tap Ctrl, Ctrl + Alt + Space)"},
        {true, false, false, true, "中 / 英（Ctrl + Alt + Space切换）",
         "Chinese / English (switch key: Ctrl + Alt + Space)"},
        {true, false, false, false, "中 / 英（未设切换键，点这里切换）",
         "Chinese / English (no switch key set; click here to switch)"},
        {false, true, false, false, "中 / 英（内置英文模式已关闭）", "Chinese / English (built-in English mode is off)"},
    };
    for (const Case& c : cases) {
        service.mode->english_mode = c.available;
        service.mode->switch_shift = c.shift;
        service.mode->switch_ctrl = c.ctrl;
        service.mode->switch_ctrl_alt_space = c.chord;
        // One button is asked under both locales in turn, so the tooltip has to be built at the
        // time of the call and not when the button is installed.
        tessaline::i18n::catalog::set_locale("zh-Hans");
        EXPECT_EQ(service.button->tooltip(), c.zh);
        tessaline::i18n::catalog::set_locale("en");
        EXPECT_EQ(service.button->tooltip(), c.en);
    }
}

TEST_F(ModeTest, ClicksToggleOrOpenTheMenu) {
    install_button();
    // The right click below fetches the engine's state before it opens the menu. This answer names
    // no mode, so the 英 set by the left click survives that sync.
    answer_with_indicator(*engine, {});
    // The first argument tells the right button from the left: false toggles the mode, true opens
    // the menu at the given coordinates.
    service.button->on_click(false, 0, 0);
    EXPECT_EQ(mode_name(), "英");
    service.button->on_click(true, 300, 400);
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0].x, 300);
    EXPECT_EQ(host.menus[0].y, 400);
    // No window is set up in this test, so the value comes from the memory host's defaults.
    EXPECT_EQ(host.menus[0].window, 0x1000u);

    // Without a service on the thread a click does nothing.
    set_current_service(nullptr);
    // The service and its button are both still alive here. What is gone is the thread's pointer
    // to the service, through which a click has to find it.
    service.button->on_click(false, 0, 0);
    service.button->on_click(true, 0, 0);
    EXPECT_EQ(mode_name(), "英");
    EXPECT_EQ(host.menus.size(), 1u);
}

TEST_F(ModeTest, TheSinkIsReplacedAndDropped) {
    install_button();
    auto second = std::make_shared<RecordingSink>();
    // There is room for one sink. Advising a second one drops the first, which therefore gets
    // nothing from the switch that follows.
    service.button->advise_sink(second);
    mode::set_english(service, true);
    EXPECT_TRUE(sink->updates.empty());
    EXPECT_EQ(second->updates.size(), 1u);
    service.button->unadvise_sink();
    // This has to be a real change, from true to false. Setting the same mode again would not show
    // that the missing update is due to the removed sink.
    mode::set_english(service, false);
    EXPECT_EQ(second->updates.size(), 1u);
    // The sink is kept in the mode state and not in the button, so this is the place where a
    // leftover would show.
    EXPECT_EQ(service.mode->item_sink, nullptr);
}

TEST_F(ModeTest, AddingAndRemovingTheButton) {
    // A value here makes the host refuse the button and give this text as the reason. It stays in
    // force until it is reset below.
    host.fail_add_lang_bar_item = "no language bar";
    button::add_button(service);
    EXPECT_TRUE(log.has("登记中英指示器失败: no language bar"));
    EXPECT_NE(service.button, nullptr);  // kept all the same
    EXPECT_TRUE(host.lang_bar_items.empty());

    host.fail_add_lang_bar_item.reset();
    // service.button still holds the button from the refused attempt. Adding again has to work
    // from that state and leave a single item on the bar.
    button::add_button(service);
    ASSERT_EQ(host.lang_bar_items.size(), 1u);
    EXPECT_EQ(host.lang_bar_items[0], service.button);
    // A second add replaces the first button on the bar.
    const auto first = service.button;
    // The old button is copied before this call, because the call puts a new one into
    // service.button and there would be nothing left to compare with.
    button::add_button(service);
    ASSERT_EQ(host.lang_bar_items.size(), 1u);
    EXPECT_NE(host.lang_bar_items[0], first);

    // Gives the removal a sink to drop. Without it the check for a null item_sink below would hold
    // even if remove_button left the field alone.
    service.button->advise_sink(sink);
    button::remove_button(service);
    EXPECT_EQ(service.button, nullptr);
    EXPECT_TRUE(host.lang_bar_items.empty());
    EXPECT_EQ(service.mode->item_sink, nullptr);
    button::remove_button(service);  // nothing left to remove
}

// ---- the context menu ----------------------------------------------------------------------

TEST_F(ModeTest, TheMenuNeedsAWindowOfThisThread) {
    struct Case {
        const char* name;
        host::MenuWindow view;
        // None stands for a foreground window that belongs to another thread.
        std::optional<std::uint64_t> foreground;
        std::optional<std::uint64_t> shown_on;  // none: no menu
    };
    using Kind = host::MenuWindow::Kind;
    // The foreground window is a fallback for an unknown view only. A view that is known to have
    // no window gets no menu, even though 0x3000 is available in that row.
    const Case cases[] = {
        {"the view's window", {Kind::Found, 0x2000}, 0x3000, 0x2000},
        {"a view without a window", {Kind::NoWindow, 0}, 0x3000, std::nullopt},
        {"no view: the foreground window", {Kind::Unknown, 0}, 0x3000, 0x3000},
        {"no view, foreground of another thread", {Kind::Unknown, 0}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.view_window = c.view;
        host.thread_foreground_window = c.foreground;
        host.menus.clear();
        // The log and the received messages are emptied for each row, so that a line or a sync
        // from an earlier row cannot satisfy the checks of this one.
        log.clear();
        forget_messages();
        button::on_right_click(service, 10, 20);
        if (c.shown_on) {
            ASSERT_EQ(host.menus.size(), 1u);
            EXPECT_EQ(host.menus[0].window, *c.shown_on);
            // The sync comes after the window has been found. When there is none, nothing at all
            // goes to the engine, as the other branch checks.
            EXPECT_EQ(engine->received_of<protocol::SyncMode>().size(), 1u);
        } else {
            EXPECT_TRUE(host.menus.empty());
            EXPECT_TRUE(log.has("右键菜单：找不到本线程的窗口，不弹"));
            EXPECT_TRUE(engine->received.empty());
        }
    }
}

TEST_F(ModeTest, TheMenuShowsTheEnginesStateFetchedFirst) {
    protocol::IndicatorState indicator;
    // The two punctuation flags are set to opposite values, so the check mark shows which of them
    // the menu has read.
    indicator.full_width_punctuation = true;
    indicator.english_full_width_punctuation = false;
    indicator.update_available = true;
    answer_with_indicator(*engine, indicator);

    button::on_right_click(service, 0, 0);
    ASSERT_EQ(host.menus.size(), 1u);
    // Nine entries as in the plain menu, two of them separators, plus the one for the update.
    // Index 3 is the punctuation item, after the two modes and a separator.
    EXPECT_EQ(host.menus[0].items.size(), 10u);
    EXPECT_TRUE(host.menus[0].items[3].checked);  // Chinese: the Chinese punctuation

    service.mode->english = true;
    indicator.update_available = false;
    // The responder works on its own copy of the indicator, so it has to be installed again for
    // the changed update flag to count.
    answer_with_indicator(*engine, indicator);
    button::on_right_click(service, 0, 0);
    ASSERT_EQ(host.menus.size(), 2u);
    EXPECT_EQ(host.menus[1].items.size(), 9u);
    EXPECT_FALSE(host.menus[1].items[3].checked);  // English: the English punctuation
}

TEST_F(ModeTest, PickingAModeSwitchesOnlyWhenItDiffers) {
    struct Case {
        const char* name;
        const char* before;
        std::uint32_t pick;
        const char* after;
        bool reported;
    };
    const Case cases[] = {
        {"Vietnamese shows 中文 checked; picking it changes nothing", "越", 1, "越", false},
        {"英文 while English", "英", 2, "英", false},
        {"英文 from Chinese", "中", 2, "英", true},
        {"中文 from English", "英", 1, "中", true},
        {"dismissed", "中", 0, "中", false},
    };
    apply(vietnamese_settings());
    // Each right click applies the settings that come with the engine's answer. With the default
    // ones Vietnamese would be switched off by that sync, before the pick is handled, and the 越
    // row would fail.
    answer_with_indicator(*engine, {}, vietnamese_settings());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.mode->english = std::string(c.before) == "英";
        service.mode->vietnamese = std::string(c.before) == "越";
        host.menus.clear();
        // The id the memory host returns as the user's pick; 0 means that the menu was closed
        // without one.
        host.menu_choice = c.pick;
        forget_messages();
        button::on_right_click(service, 0, 0);
        ASSERT_EQ(host.menus.size(), 1u);
        if (std::string(c.before) == "越") {
            EXPECT_TRUE(host.menus[0].items[0].checked);
        }
        EXPECT_EQ(mode_name(), c.after);
        // A mode pick is reported as ModeChanged, and only if the mode really changed. It never
        // goes out as an Indicator command, which the next check makes sure of.
        EXPECT_EQ(reports().size(), c.reported ? 1u : 0u);
        EXPECT_TRUE(engine->received_of<protocol::Indicator>().empty());
    }
}

TEST_F(ModeTest, PickingTheSymbolPanelSendsItAndSynchronises) {
    // The engine opens its panel on the command; its ModeSync says so.
    auto panel_open = std::make_shared<bool>(false);
    // The flag is shared between the calls of this responder: the command sets it, and a later
    // SyncMode reads it. The first sync thus answers false and the second one true.
    engine->respond = [panel_open](const protocol::ClientMessage& m) -> std::optional<protocol::ServerMessage> {
        if (auto* indicator = std::get_if<protocol::Indicator>(&m.value)) {
            if (indicator->command == Command::OpenSymbolPanel) *panel_open = true;
            return std::nullopt;
        }
        if (!std::holds_alternative<protocol::SyncMode>(m.value)) return std::nullopt;
        protocol::ModeSync sync;
        sync.session = m.session();
        sync.input = protocol::default_input_settings();
        sync.indicator.symbol_panel = *panel_open;
        return protocol::ServerMessage{sync};
    };
    host.menu_choice = 7;
    button::on_right_click(service, 0, 0);

    // The order matters: a sync before the menu opens, the command, then another sync. Only the
    // second sync can tell the service that the panel is open, because the command itself gets no
    // answer.
    ASSERT_EQ(engine->received.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<protocol::SyncMode>(engine->received[0].value));
    EXPECT_EQ(engine->received[1], (protocol::ClientMessage{protocol::Indicator{session, Command::OpenSymbolPanel}}));
    EXPECT_TRUE(std::holds_alternative<protocol::SyncMode>(engine->received[2].value));
    EXPECT_TRUE(service.indicator.symbol_panel);
    EXPECT_TRUE(service.composition_state->engine_active);
    EXPECT_TRUE(log.has("符号面板已打开，按键交给 Server"));
}

TEST_F(ModeTest, CommandsGoToTheEngine) {
    struct Case {
        std::uint32_t pick;
        Command command;
        bool foreground;
    };
    // The two toggles give no permission to take the foreground; the three commands that open
    // something do. Id 7 has a test of its own because it causes a second sync.
    const Case cases[] = {
        {3, Command::TogglePunctuation, false}, {4, Command::ToggleStatusBar, false},
        {5, Command::OpenSettings, true},       {6, Command::OpenDownload, true},
        {8, Command::OpenLegacySettings, true},
    };
    for (const Case& c : cases) {
        host.menu_choice = c.pick;
        // Set to 0 for each row, so that the value checked below comes from this row's command
        // alone.
        host.foreground_allowed = 0;
        forget_messages();
        button::on_right_click(service, 0, 0);
        // The whole list is compared, so a command that is sent twice or with another session
        // fails too.
        EXPECT_EQ(engine->received_of<protocol::Indicator>(),
                  (std::vector<protocol::Indicator>{protocol::Indicator{session, c.command}}))
            << c.pick;
        EXPECT_EQ(host.foreground_allowed, c.foreground ? 1u : 0u) << c.pick;
    }
}

TEST_F(ModeTest, ACommandWithoutTheEngineIsDroppedAndAFailedOneKeepsTheConnection) {
    engine->broken = true;
    button::send_indicator_command(service, Command::ToggleStatusBar);
    EXPECT_TRUE(log.has("右键菜单发给 Server 失败: codec: io: "));
    // A failed command leaves the pipe open. A failed sync behaves differently and closes it.
    EXPECT_TRUE(service.connection->connected());

    service.connection->close();
    button::send_indicator_command(service, Command::OpenSettings);
    EXPECT_TRUE(log.has("右键菜单：没连上 Server"));
    // Permission to take the foreground is given for OpenSettings even though the command cannot
    // be sent.
    EXPECT_EQ(host.foreground_allowed, 1u);
}

TEST_F(ModeTest, SwitchKeyTextsFollowTheUiLanguage) {
    platform::config::SwitchKeys keys;
    keys.shift = true;
    keys.control = true;
    EXPECT_EQ(texts::switch_key_text(keys), "单击 Shift、单击 Ctrl");
    // A default SwitchKeys has no key set, and that has a word of its own instead of an empty
    // text.
    EXPECT_EQ(texts::switch_key_text({}), "无");
    tessaline::i18n::catalog::set_locale("ja");
    EXPECT_EQ(texts::switch_key_text(keys), "Shift を単押し、Ctrl を単押し");
}

}  // namespace
}  // namespace veltrana::tsf::testing
