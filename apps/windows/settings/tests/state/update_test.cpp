#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "panel/actions.hpp"
#include "panel/cloud_job.hpp"

namespace veltrana::panel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::Rig;
using M = SettingsMessage;

// The lines of `after` that are not in `before`, and the count of changed lines.
std::size_t changed_lines(const std::string& before, const std::string& after) {
    std::vector<std::string> a, b;
    std::string line;
    for (char c : before) c == '\n' ? (a.push_back(line), line.clear()) : void(line += c);
    for (char c : after) c == '\n' ? (b.push_back(line), line.clear()) : void(line += c);
    if (a.size() != b.size()) return 99;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

struct WriteCase {
    const char* name;
    SettingsMessage message;
    const char* line;  // the key line expected in the file afterwards
};

class Writes : public ::testing::TestWithParam<WriteCase> {};

TEST_P(Writes, MessageWritesItsKey) {
    // Values unlike every case's, so that each write shows.
    Rig rig("[general]\npage_size = 6\n[shortcut]\ntoggle_punctuation = \"ctrl+.\"\n");
    const std::string before = rig.read();
    rig.state.update(GetParam().message);
    const std::string after = rig.read();
    EXPECT_THAT(after, HasSubstr(GetParam().line)) << GetParam().name;
    EXPECT_NE(before, after);
    EXPECT_EQ(rig.log(), "") << "no failure logged";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Writes,
    ::testing::Values(
        WriteCase{"page size 0", M::number(Msg::PageSize, 0.0), "page_size = 1\n"},
        WriteCase{"page size 12", M::number(Msg::PageSize, 12.0), "page_size = 9\n"},
        WriteCase{"page size 4.5", M::number(Msg::PageSize, 4.5), "page_size = 5\n"},
        WriteCase{"debounce 50", M::number(Msg::DebounceMs, 50.0), "debounce_ms = 100"},
        WriteCase{"debounce 250.5", M::number(Msg::DebounceMs, 250.5), "debounce_ms = 251"},
        WriteCase{"debounce 20000", M::number(Msg::DebounceMs, 20000.0), "debounce_ms = 10000"},
        WriteCase{"interval 999", M::number(Msg::MinIntervalMs, 999.0), "min_interval_ms = 1000"},
        WriteCase{"slots -3", M::number(Msg::Slots, -3.0), "slots = 0"},
        WriteCase{"slots 12", M::number(Msg::Slots, 12.0), "slots = 9"},
        WriteCase{"learning off", M::choice(Msg::LearningLanguage, 5), "learning_language = \"off\""},
        WriteCase{"glyphs hongkong", M::choice(Msg::TraditionalVariant, 2), "traditional_variant = \"hongkong\""},
        WriteCase{"emoji 0", M::choice(Msg::Emoji, 0), "emoji = 0"},
        WriteCase{"scheme xiaohe", M::choice(Msg::Scheme, 1), "scheme = \"xiaohe\""},
        WriteCase{"scheme none", M::choice(Msg::Scheme, 11), "scheme = \"none\""},
        WriteCase{"wubi on", M::toggle(Msg::Code, true), "code = \"wubi86\""},
        WriteCase{"shift letter", M::choice(Msg::ShiftLetter, 1), "shift_letter = \"compose\""},
        WriteCase{"numpad", M::choice(Msg::NumpadDigit, 1), "numpad_digit = \"direct\""},
        WriteCase{"punct commits", M::toggle(Msg::PunctCommits, true), "punct_commits = true"},
        WriteCase{"english apps off", M::toggle(Msg::EnglishCandidatesApps, false), "english_candidates_on = [\"*\"]"},
        WriteCase{"appearance dark", M::choice(Msg::Appearance, 2), "appearance = \"dark\""},
        WriteCase{"layout", M::choice(Msg::Layout, 1), "layout = \"horizontal\""},
        WriteCase{"preedit", M::choice(Msg::Preedit, 2), "preedit = \"window\""},
        WriteCase{"renderer", M::choice(Msg::Renderer, 1), "renderer = \"system\""},
        WriteCase{"status bar", M::toggle(Msg::StatusBar, true), "enabled = true"},
        WriteCase{"model", M::text(Msg::PredictModel, "m-1"), "model = \"m-1\""},
        WriteCase{"base url", M::text(Msg::BaseUrl, "https://a.example/v1"), "base_url = \"https://a.example/v1\""},
        WriteCase{"page keys", M::choice(Msg::PageKeys, 2), "page_keys = \"-=\""},
        WriteCase{"punct toggle off", M::toggle(Msg::TogglePunctuation, false), "toggle_punctuation = \"\""},
        WriteCase{"translation", M::choice(Msg::Translation, 4), "translation = \"ctrl+alt\""},
        WriteCase{"traditional key", M::choice(Msg::ToggleTraditional, 3), "toggle_traditional = \"alt+shift+f\""},
        WriteCase{"fuzzy an_ang", M::named(Msg::Fuzzy, "an_ang", true), "an_ang = true"},
        WriteCase{"log level", M::toggle(Msg::LogLevel, true), "log_level = \"debug\""},
        WriteCase{"channel", M::choice(Msg::UpdateChannel, 1), "channel = \"beta\""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct NoWriteCase {
    const char* name;
    SettingsMessage message;
};

class NoWrites : public ::testing::TestWithParam<NoWriteCase> {};

TEST_P(NoWrites, FileStaysAsItWas) {
    Rig rig;
    const std::string before = rig.read();
    rig.state.update(GetParam().message);
    EXPECT_EQ(rig.read(), before) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Table, NoWrites,
                         ::testing::Values(NoWriteCase{"empty number box", M::number(Msg::PageSize, std::nullopt)},
                                           NoWriteCase{"empty selection", M::choice(Msg::Layout, std::nullopt)},
                                           NoWriteCase{"index beyond", M::choice(Msg::LearningLanguage, 6)},
                                           NoWriteCase{"scheme beyond", M::choice(Msg::Scheme, 12)},
                                           NoWriteCase{"extra count beyond", M::choice(Msg::Emoji, 4)},
                                           NoWriteCase{"unknown key pair", M::named(Msg::ExtraPageKeys, "<>", true)},
                                           NoWriteCase{"no section", M::section(std::nullopt)}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Update, UntickingControlWritesTheOtherTwoWithOneLineChanged) {
    Rig rig;
    rig.state.update({Msg::SwitchMode, FlagSwitch{1, true}});
    rig.state.update({Msg::SwitchMode, FlagSwitch{2, true}});
    const std::string before = rig.read();
    rig.state.update({Msg::SwitchMode, FlagSwitch{1, false}});
    EXPECT_THAT(rig.read(), HasSubstr("switch_mode = [\"shift\", \"ctrl+alt+space\"]"));
    EXPECT_EQ(changed_lines(before, rig.read()), 1u);
    EXPECT_TRUE(rig.state.config.shortcut.switch_mode.shift);
    EXPECT_FALSE(rig.state.config.shortcut.switch_mode.control);
}

TEST(Update, AllSwitchKeysClearedWritesAnEmptyList) {
    Rig rig;
    rig.state.update({Msg::SwitchMode, FlagSwitch{0, false}});
    EXPECT_THAT(rig.read(), HasSubstr("switch_mode = []"));
}

TEST(Update, ModifierShortcutKeepsItsLetter) {
    Rig rig("[shortcut]\ntranslate_selection = \"ctrl+alt+k\"\n");
    rig.state.update(M::choice(Msg::TranslateSelection, 5));  // Alt + Shift
    EXPECT_THAT(rig.read(), HasSubstr("translate_selection = \"shift+alt+k\""));
}

TEST(Update, ListTogglesAddOnceAndRemoveEveryCopy) {
    Rig rig("[dictionaries]\ndomains = [\"idioms\", \"poems\", \"idioms\"]\n");
    rig.state.update(M::named(Msg::DictionaryDomain, "idioms", true));
    EXPECT_THAT(rig.read(), HasSubstr("domains = [\"idioms\", \"poems\", \"idioms\"]"));
    rig.state.update(M::named(Msg::DictionaryDomain, "idioms", false));
    EXPECT_THAT(rig.read(), HasSubstr("domains = [\"poems\"]"));
    rig.state.update(M::named(Msg::DictionaryEnabled, "mine", false));
    EXPECT_THAT(rig.read(), HasSubstr("disabled = [\"mine\"]"));
    rig.state.update(M::named(Msg::DictionaryEnabled, "mine", true));
    EXPECT_THAT(rig.read(), HasSubstr("disabled = []"));
}

TEST(Update, ExtraPageKeysFollowTheirBits) {
    Rig rig;
    rig.state.update(M::named(Msg::ExtraPageKeys, "-=", true));
    rig.state.update(M::named(Msg::ExtraPageKeys, "[]", true));
    EXPECT_THAT(rig.read(), HasSubstr("extra_page_keys = [\"[]\", \"-=\"]"));
}

TEST(Update, EnglishAppsOnWritesTheDefaultPrograms) {
    Rig rig("[apps]\nenglish_candidates_on = [\"chrome.exe\", \" * \"]\n");
    rig.state.update(M::toggle(Msg::EnglishCandidatesApps, true));
    EXPECT_EQ(rig.state.config.apps.english_candidates_on.size(), 28u);
    EXPECT_EQ(rig.state.config.apps.english_candidates_on.front(), "chrome.exe");
    EXPECT_EQ(rig.state.config.apps.english_candidates_on.back(), "Typora.exe");
}

TEST(Update, KeysTheUserWroteSurviveEveryWrite) {
    Rig rig("# mine\n[fuzzy]\nz_zh = true\ncustom = [\"k=g\"]\n[general]\npage_size = 5 # five\n");
    rig.state.update(M::named(Msg::Fuzzy, "an_ang", true));
    rig.state.update(M::number(Msg::PageSize, 7.0));
    EXPECT_EQ(rig.read(), "# mine\n[fuzzy]\nz_zh = true\ncustom = [\"k=g\"]\nan_ang = true\n[general]\npage_size = 7 # five\n");
}

TEST(Update, FailedWriteIsLoggedAndKeepsTheState) {
    Rig rig("[general]\npage_size = 5\n");
    veltrana::testing::write_text(rig.path(), "[general\npage_size = = 9\n");
    rig.state.update(M::number(Msg::PageSize, 7.0));
    EXPECT_EQ(rig.state.config.general.page_size, 5u);
    EXPECT_EQ(rig.read(), "[general\npage_size = = 9\n");
    EXPECT_THAT(rig.log(), HasSubstr(" WARN [pid "));
    EXPECT_THAT(rig.log(), HasSubstr("] 保存 [general] page_size 失败: "));
}

TEST(Update, ApiKeyGoesToTheEnvFileNeverToConfig) {
    Rig rig("[predict]\napi_key = \"old-key-in-config\"\n");
    rig.state.update(M::text(Msg::ApiKey, "sk-typed-1234"));
    EXPECT_THAT(rig.read(), Not(HasSubstr("api_key =")));
    EXPECT_THAT(rig.read(), Not(HasSubstr("sk-typed")));
    const auto env = veltrana::testing::read_text(rig.path().parent_path() / ".env");
    EXPECT_THAT(env, HasSubstr("VELTRANA_API_KEY=\"sk-typed-1234\""));
    EXPECT_FALSE(rig.state.config.predict.api_key);
    // Emptying the box (its normal state, it never shows the key) keeps it.
    rig.state.update(M::text(Msg::ApiKey, ""));
    EXPECT_THAT(veltrana::testing::read_text(rig.path().parent_path() / ".env"), HasSubstr("sk-typed-1234"));
    // A key that would break the .env line is refused.
    rig.state.update(M::text(Msg::ApiKey, "a\nEVIL=1"));
    EXPECT_THAT(veltrana::testing::read_text(rig.path().parent_path() / ".env"), Not(HasSubstr("EVIL")));
}

TEST(Update, SectionChangeClearsTheNotice) {
    Rig rig;
    rig.state.notice.set_error("x");
    rig.state.update(M::section(std::string("cloud")));
    EXPECT_EQ(rig.state.section, "cloud");
    EXPECT_EQ(rig.state.notice, NoticeSlot{});
    rig.state.notice.set_note("y");
    rig.state.update(M::section(std::nullopt));
    EXPECT_EQ(rig.state.section, "cloud");
    EXPECT_TRUE(rig.state.notice.note);
}

TEST(Update, CtrlSpaceToggle) {
    Rig rig;
    // Freeing a toggle that sits on another key leaves it alone.
    rig.system->hotkey = ToggleHotkey{0x20, 1, false};
    rig.state.notice.set_error("old");
    rig.state.update(M::toggle(Msg::CtrlSpace, false));
    EXPECT_EQ(rig.system->hotkey, (ToggleHotkey{0x20, 1, false}));
    EXPECT_EQ(rig.state.notice, NoticeSlot{});
    // Giving it back, then freeing it.
    rig.state.update(M::toggle(Msg::CtrlSpace, true));
    EXPECT_TRUE(is_ctrl_space(rig.system->hotkey));
    rig.state.update(M::toggle(Msg::CtrlSpace, false));
    EXPECT_EQ(rig.system->hotkey, (ToggleHotkey{0, 0, false}));
    // The system refuses: the notice says so.
    rig.system->hotkey_settable = false;
    rig.state.update(M::toggle(Msg::CtrlSpace, true));
    EXPECT_EQ(rig.state.notice.error, std::string(hotkey_failed_text));
}

TEST(Update, FontNameFollowsTheInstalledFamilies) {
    Rig rig;
    rig.state.font_families = {"DejaVu Sans", "Noto Sans CJK SC"};
    rig.state.update(M::text(Msg::FontTyped, "  dejavu sans "));
    EXPECT_EQ(rig.state.config.general.font, "DejaVu Sans");
    EXPECT_FALSE(rig.state.pending_font);
    rig.state.update(M::text(Msg::FontTyped, " Noto "));
    EXPECT_EQ(rig.state.pending_font, std::string("Noto"));
    EXPECT_EQ(rig.state.config.general.font, "DejaVu Sans");
    rig.state.update(M::text(Msg::FontTyped, ""));
    EXPECT_EQ(rig.state.config.general.font, "");
    EXPECT_FALSE(rig.state.pending_font);
}

TEST(Update, FontSizes) {
    Rig rig;
    rig.state.update(M::number(Msg::CandidateFontSize, 18.0));
    EXPECT_EQ(rig.state.config.general.candidate_font_size, 18.0f);
    rig.state.update(M::number(Msg::CandidateFontSize, std::nullopt));
    EXPECT_EQ(rig.state.config.general.candidate_font_size, 0.0f);
    const std::string before = rig.read();
    rig.state.update(M::number(Msg::CandidateFontSize, 0.0));
    EXPECT_EQ(rig.read(), before) << "the same value bit for bit writes nothing";
    rig.state.update(M::button(Msg::ResetFontSizes));
    EXPECT_THAT(rig.read(), HasSubstr("candidate_font_size = 0\n"));
    EXPECT_THAT(rig.read(), HasSubstr("annotation_font_size = 0\n"));
}

TEST(Update, KeyRecordingGenerations) {
    Rig rig;
    rig.state.update(M::button(Msg::StartKeyRecording));
    EXPECT_EQ(rig.state.key_recording, 1u);
    rig.state.update(M::button(Msg::StartKeyRecording));
    EXPECT_EQ(rig.state.key_recording, 2u);
    rig.state.update(M::button(Msg::StopKeyRecording));
    EXPECT_FALSE(rig.state.key_recording);
}

TEST(Update, CloudTestIsSingleFlightAndWarnsBeforePlainHttp) {
    Rig rig("[predict]\nbase_url = \"http://api.example.com/v1\"\n");
    rig.state.update(M::button(Msg::CloudTest));
    ASSERT_EQ(rig.system->jobs, 1u);
    rig.state.update(M::button(Msg::CloudTest));
    EXPECT_EQ(rig.system->jobs, 1u) << "a second click while running starts nothing";
    rig.state.update(rig.system->answers.front());
    const auto* result = std::get_if<CloudResult>(&rig.state.cloud_job);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->failed);
    EXPECT_EQ(result->text, plain_http_warning);
}

TEST(Update, CloudTestWithoutKeyFails) {
    Rig rig("[predict]\nbase_url = \"http://127.0.0.1:9/v1\"\n");
    rig.state.update(M::button(Msg::CloudTest));
    rig.state.update(rig.system->answers.front());
    const auto* result = std::get_if<CloudResult>(&rig.state.cloud_job);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->failed);
    EXPECT_THAT(result->text, HasSubstr("VELTRANA_API_KEY"));
}

TEST(Update, FolderActionsStartTheFileManager) {
    Rig rig;
    rig.state.update(M::button(Msg::OpenDataFolder));
    rig.state.update(M::button(Msg::OpenLogFolder));
    rig.state.update(M::button(Msg::OpenConfig));
    ASSERT_EQ(rig.system->started.size(), 3u);
    EXPECT_EQ(rig.system->started[0], "explorer " + rig.path().parent_path().string());
    EXPECT_EQ(rig.system->started[1], "explorer " + rig.log_folder().string());
    EXPECT_EQ(rig.system->started[2], "notepad " + rig.path().string());
}

TEST(Update, ClearInputLog) {
    Rig rig;
    const auto log = rig.dir / "local" / "Veltrana" / "records" / "input-log.jsonl";
    veltrana::testing::write_text(log, "{}\n");
    rig.state.update(M::button(Msg::ClearInputLog));
    EXPECT_FALSE(std::filesystem::exists(log));
    rig.state.update(M::button(Msg::ClearInputLog));
    EXPECT_EQ(rig.log(), "") << "a missing input log is no failure";
}

TEST(Update, CheckAnswerSetsStateOrError) {
    Rig rig;
    rig.state.update_running = true;
    rig.state.update({Msg::CheckAnswer, UpdateAnswer{std::string("boom")}});
    EXPECT_FALSE(rig.state.update_running);
    EXPECT_EQ(rig.state.update_error, std::string("boom"));
    update::UpdateState s;
    s.checked_at = 5;
    rig.state.update({Msg::CheckAnswer, UpdateAnswer{s}});
    EXPECT_EQ(rig.state.update_state.checked_at, 5u);
}

TEST(Update, MessageNumbersFollowTheirPlace) {
    EXPECT_EQ(M::button(Msg::Section).index(), 0);
    EXPECT_EQ(M::button(Msg::PageSize).index(), 3);
    EXPECT_EQ(M::button(Msg::ApiKey).index(), 43);
    EXPECT_EQ(M::button(Msg::ExportLogs).index(), 82);
    EXPECT_EQ(M::button(Msg::OpenCodeHost).index(), 90);
}

}  // namespace
}  // namespace veltrana::panel
