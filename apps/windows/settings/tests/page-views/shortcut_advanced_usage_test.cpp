// The shortcut, advanced and usage pages: their tables of labels and
// values, the worked examples through the update step, clicks on the built
// page, and a picture of each.

#include <gtest/gtest.h>

#include "page_host.hpp"
#include "pages/advanced.hpp"
#include "pages/shortcut.hpp"
#include "pages/usage.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::panel {
namespace {

using testing::PageView;
using testing::Rig;
namespace pc = platform::config;

// Elements made by the pages themselves sit under the "legacy" scope; the switches below are
// looked up by their bare name without it.
ui::WidgetKey element(std::string_view key) { return ui::key::derive(0, "legacy", key); }

// Covers the change of unit at ten thousand and at a hundred million, and the rounding to one
// decimal.
TEST(UsagePage, CountTexts) {
    struct Case {
        std::uint64_t n;
        const char* grouped;
        const char* chars;
    };
    // 9,999 is still written out, while 10,000 becomes "1 万字" with no ".0". 1,234,567 divided by
    // 10,000 is 123.4567 and shows as 123.5; 123,456,789 divided by 100,000,000 is about 1.23 and
    // shows as 1.2.
    for (const Case& c : {Case{0, "0", "0 字"}, Case{999, "999", "999 字"}, Case{9'999, "9,999", "9,999 字"},
                          Case{10'000, "10,000", "1 万字"}, Case{15'000, "15,000", "1.5 万字"},
                          Case{1'234'567, "1,234,567", "123.5 万字"}, Case{100'000'000, "100,000,000", "1 亿字"},
                          Case{123'456'789, "123,456,789", "1.2 亿字"}}) {
        EXPECT_EQ(group_thousands(c.n), c.grouped);
        EXPECT_EQ(char_count_text(c.n), c.chars);
    }
    // From 10 upwards the ratio is a whole number, so 10.4 gives 10 and 10.5 gives 11. Below that
    // it has one decimal: 9.96 rounds to 10.0 and loses the zero, and 2.25, which is exact in
    // binary, gives 2.2 and not 2.3.
    for (auto [ratio, text] : std::vector<std::pair<double, const char*>>{
             {9.96, "10"}, {10.4, "10"}, {10.5, "11"}, {0.3, "0.3"}, {1.0, "1"}, {12.0, "12"}, {2.25, "2.2"}}) {
        EXPECT_EQ(book_ratio_text(ratio), text) << ratio;
    }
    EXPECT_EQ(one_decimal(12.0), "12");
    EXPECT_EQ(one_decimal(1.5), "1.5");
}

// Checks the setting's way to the heading in two steps, first the language, then its text. Case
// doesn't matter for "off", "jp" and "japanese" mean the same, and "fr", which has no heading of
// its own here, falls back to English.
TEST(UsagePage, LearningLanguageHeading) {
    for (auto [value, heading] : std::vector<std::pair<const char*, const char*>>{
             // The engine's own rule: blanks around "off" are not off, and then English.
             {"  OFF ", "词汇（英语）"}, {"OFF", "词汇（学习语言已关）"}, {"off", "词汇（学习语言已关）"}, {"jp", "词汇（日语）"},
             {"japanese", "词汇（日语）"}, {"fr", "词汇（英语）"}, {"de", "词汇（德语）"}, {"zh", "词汇（中文）"}}) {
        pc::GeneralConfig g;
        g.learning_language = value;
        EXPECT_EQ(vocabulary_heading(vocabulary_language(g)), heading) << value;
    }
}

TEST(ShortcutPage, ModifierAndTraditionalChoices) {
    const auto mods = modifier_labels();
    // Labels and values are parallel lists: the index of a chosen label picks the value, so an
    // entry added to one needs its partner at the same place in the other.
    ASSERT_EQ(mods.size(), modifier_values().size());
    struct Case {
        pc::ShortcutModifiers set;
        std::size_t want;
    };
    // A set must match an entry exactly. Control with command is no entry either and shows the
    // first one, just as all three modifiers together do.
    for (const Case& c : {Case{{.control = true}, 0}, Case{{.alt = true}, 1}, Case{{.shift = true}, 2},
                          Case{{.shift = true, .control = true}, 3}, Case{{.alt = true, .control = true}, 4},
                          Case{{.alt = true, .shift = true}, 5},
                          Case{{.alt = true, .shift = true, .control = true}, 0},  // no entry: Ctrl shown
                          Case{{.control = true, .command = true}, 0}}) {
        EXPECT_EQ(modifier_index(c.set), c.want);
    }
    EXPECT_EQ(highlight_keys_label(false), "↑ / ↓");
    EXPECT_EQ(highlight_keys_label(true), "← / →");

    auto shortcut = [](const char* text) { return pc::key_spec::parse_shortcut_key(text).value(); };
    // No shortcut set is the first of the four fixed items.
    EXPECT_EQ(traditional_choice(std::nullopt).current, 0u);
    EXPECT_EQ(traditional_choice(std::nullopt).labels.size(), 4u);
    EXPECT_EQ(traditional_choice(shortcut("ctrl+alt+f")).current, 2u);
    EXPECT_EQ(traditional_choice(shortcut("shift+alt+f")).current, 3u);
    // A shortcut outside the fixed items gets a fifth one for itself, so the box can show what is
    // stored. Its label is spelled by the program, hence "control" where the text said "ctrl".
    const TraditionalChoice custom = traditional_choice(shortcut("ctrl+shift+g"));
    ASSERT_EQ(custom.labels.size(), 5u);
    EXPECT_EQ(custom.labels[4], "control+shift+g");
    EXPECT_EQ(custom.current, 4u);
}

TEST(ShortcutPage, WorkedExamplesThroughTheUpdate) {
    // Both shortcuts are given so that the first choice can be seen to swap modifiers only, and
    // the second to meet a combination that has no fixed item.
    Rig rig("[shortcut]\npredict = \"ctrl+alt+k\"\ntoggle_traditional = \"ctrl+shift+g\"\n");
    // "Alt + Shift" is the sixth modifier entry.
    ASSERT_EQ(modifier_labels()[5], "Alt + Shift");
    // Only the modifiers are replaced: "ctrl+alt+k" turns into "shift+alt+k" and keeps its "k".
    rig.state.update(SettingsMessage::choice(Msg::PredictShortcut, 5));
    EXPECT_NE(rig.read().find("predict = \"shift+alt+k\""), std::string::npos) << rig.read();
    // Choosing the custom fifth item again writes nothing.
    const std::string before = rig.read();
    rig.state.update(SettingsMessage::choice(Msg::ToggleTraditional, 4));
    // The whole file is compared, so rewriting the same shortcut in another spelling would fail as
    // well.
    EXPECT_EQ(rig.read(), before);
}

TEST(ShortcutPage, ExtraPageKeyBoxesAndPunctuationSwitchSendTheirMessages) {
    // Only the ",." pair is on. A click sends the opposite of what the box shows, so "[]" asks for
    // true and ",." for false.
    Rig rig("[shortcut]\nextra_page_keys = [\",.\"]\n");
    PageView view(shortcut_page, rig.state);
    view.frame();
    EXPECT_EQ(view.click(element("extra:[]")),
              std::vector<SettingsMessage>{SettingsMessage::named(Msg::ExtraPageKeys, "[]", true)});
    EXPECT_EQ(view.click(element("extra:,.")),
              std::vector<SettingsMessage>{SettingsMessage::named(Msg::ExtraPageKeys, ",.", false)});
    // The switch isn't set in the file, and its click asks for true, so it is off by default.
    EXPECT_EQ(view.click(ui::key::derive(0, "toggle_punctuation")),
              std::vector<SettingsMessage>{SettingsMessage::toggle(Msg::TogglePunctuation, true)});
    view.shoot("shortcut.png");
}

TEST(AdvancedPage, SwitchesShowTheFileAndButtonsSendTheirActions) {
    // The "info" level shows as an off switch, so the click on it asks for true. The input log is
    // left out of the file and its click asks for false, so that switch is on by default.
    Rig rig("[general]\nlog_level = \"info\"\nlearning = false\n");
    PageView view(advanced_page, rig.state);
    view.frame();
    EXPECT_EQ(view.click(ui::key::derive(0, "log_level")),
              std::vector<SettingsMessage>{SettingsMessage::toggle(Msg::LogLevel, true)});
    EXPECT_EQ(view.click(ui::key::derive(0, "learning")),
              std::vector<SettingsMessage>{SettingsMessage::toggle(Msg::Learning, true)});
    EXPECT_EQ(view.click(ui::key::derive(0, "input_log")),
              std::vector<SettingsMessage>{SettingsMessage::toggle(Msg::InputLog, false)});
    // A button's key is made from its label, so a changed label has to be changed here too or the
    // click finds no element.
    for (auto [label, kind] : std::vector<std::pair<const char*, Msg>>{{"在记事本中打开", Msg::OpenConfig},
                                                                      {"打开数据目录", Msg::OpenDataFolder},
                                                                      {"打开日志目录", Msg::OpenLogFolder},
                                                                      {"打包日志到桌面", Msg::ExportLogs},
                                                                      {"清空输入日志", Msg::ClearInputLog}}) {
        EXPECT_EQ(view.click(element(std::string("button:") + label)),
                  std::vector<SettingsMessage>{SettingsMessage::button(kind)})
            << label;
    }
    view.shoot("advanced.png");
}

TEST(UsagePage, EmptyAndFilledRecords) {
    Rig rig("[general]\nlearning_language = \"Off\"\n");
    {
        // This view ends with its block, before the record files exist, so the picture shows the
        // page with nothing recorded.
        PageView view(usage_page, rig.state);
        view.frame();
        // Refreshing has no message of its own: the button selects the usage section again.
        EXPECT_EQ(view.click(element("usage-refresh")),
                  std::vector<SettingsMessage>{SettingsMessage::section(std::string("usage"))});
        view.shoot("usage-empty.png");
    }
    const auto records = user_dirs(rig.state).records_dir();
    veltrana::testing::write_text(records / "api-usage.json",
                                  R"({"requests": 12, "responses": 9, "failures": 5, "input_tokens": 123456,)"
                                  R"( "output_tokens": 7890, "total_tokens": 131346, "cached_input_tokens": 1000})");
    veltrana::testing::write_text(records / "usage-hourly.tsv",
                                  "2025-03-07\t14\t15000\t3000\t120\t900\t0\t0\t0\t0\t0\t0\n");
    // The state is changed directly and the view made afterwards, so the filled page is built with
    // Japanese as the learning language, where the empty one had it off.
    rig.state.config.general.learning_language = "jp";
    PageView view(usage_page, rig.state);
    view.frame();
    view.shoot("usage-filled.png");
    // A malformed cloud file shows the failure hint and logs one line.
    veltrana::testing::write_text(records / "api-usage.json", "{");
    // The log line is looked for right after one frame, so the file has to be read while the page
    // is built and not only on a refresh.
    PageView broken(usage_page, rig.state);
    broken.frame();
    EXPECT_NE(rig.log().find("API 用量统计读取失败"), std::string::npos);
    broken.shoot("usage-broken.png");
}

}  // namespace
}  // namespace veltrana::panel
