/*
 * Drives the status bar actions of a DispatchState and checks their effect on the live options,
 * the configuration file and the bar calls recorded by the rig. The fixture starts with a small
 * file in a scratch folder and points the state at it. An action changes the options in memory
 * first, then edits the keys it touched in the file and refreshes the bar. Tests read the file
 * back from disk, so a value that reached only memory is noticed. The last test covers the update
 * flag, which also depends on the configuration path.
 */
#include "../support/dispatch_rig.hpp"

#include "dispatch/status.hpp"
#include "dispatch/update.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace veltrana::server::dispatch {
namespace {

using platform::config::TraditionalVariant;
using testing::DispatchRig;
using ::testing::HasSubstr;
using ::testing::Not;

// The comments inside the text are there to be checked: a write that rebuilt the file from the
// parsed values would lose them. Keys such as the English punctuation and the bar coordinates are
// absent, so the tests also cover adding a key.
constexpr std::string_view initial_config =
    "# my settings\n"
    "[general]\n"
    "# keep this comment\n"
    "full_width_punctuation = true\n"
    "\n"
    "[status_bar]\n"
    "enabled = false\n";

class StatusBar : public ::testing::Test {
protected:
    // The state gets its path by hand because nothing here loads the file into it; without a path
    // it writes nothing.
    StatusBar() {
        env.set("APPDATA", (dir / "roaming").string()).set("LOCALAPPDATA", (dir / "local").string());
        veltrana::testing::write_text(config, initial_config);
        state.reload.config_path = config;
    }

    // Loads from disk on each call. A failed load is recorded as a test failure and yields a
    // default Config, so the calling test runs on. The conditional in the message keeps error()
    // from being called on a good result.
    platform::config::Config written() const {
        auto loaded = platform::config::load(config);
        EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error().to_string());
        return loaded.ok() ? std::move(*loaded) : platform::config::Config{};
    }

    // Both flags are needed for a visible bar: the session side must want it and the option must
    // be on. This sets memory only; the bar appears with the next action or refresh, and the file
    // still says enabled = false.
    void show() {
        state.status_bar_wanted = true;
        state.options.status_bar = true;
    }

    // Order matters: config is built from dir, and state refers into rig. Destruction runs
    // backwards, so the rig is gone before the environment is restored and the folder is removed.
    veltrana::testing::ScratchDir dir;
    veltrana::testing::ScopedEnv env;
    std::filesystem::path config = dir / "roaming" / "config.toml";
    DispatchRig rig;
    DispatchState& state = rig.state;
};

TEST_F(StatusBar, PunctuationToggleWritesTheKeyOfTheCurrentMode) {
    state.status_bar_action(ui::StatusBarAction::TogglePunctuation);
    EXPECT_FALSE(state.options.full_width_punctuation);
    EXPECT_FALSE(written().general.full_width_punctuation);
    const std::string text = veltrana::testing::read_text(config);
    EXPECT_THAT(text, HasSubstr("# keep this comment\nfull_width_punctuation = false\n"));
    EXPECT_THAT(text, HasSubstr("# my settings\n"));

    // English mode has a key of its own. The second toggle turns that one on, while the other
    // stays false from the first toggle.
    state.english = true;
    state.status_bar_action(ui::StatusBarAction::TogglePunctuation);
    EXPECT_TRUE(state.options.english_full_width_punctuation);
    EXPECT_FALSE(state.options.full_width_punctuation);
    const auto after = written();
    EXPECT_TRUE(after.general.english_full_width_punctuation);
    EXPECT_FALSE(after.general.full_width_punctuation);
}

TEST_F(StatusBar, TraditionalToggleRemembersTheVariant) {
    // The engine holds the variant and the options hold the on/off flag, so both are set to start
    // from a consistent "on".
    state.engine.set_traditional_variant(TraditionalVariant::Taiwan);
    state.options.traditional = true;

    state.toggle_traditional();
    EXPECT_EQ(state.engine.traditional.variant(), TraditionalVariant::Off);
    EXPECT_FALSE(state.options.traditional);
    EXPECT_EQ(state.options.last_traditional, TraditionalVariant::Taiwan);
    // Switching off stores two keys: the variant becomes "off" and "taiwan" is remembered. Without
    // the second key the next toggle could not tell which variant to restore.
    auto first = written();
    EXPECT_EQ(first.general.last_traditional, "taiwan");
    EXPECT_EQ(first.general.traditional_variant, "off");

    state.toggle_traditional();
    EXPECT_EQ(state.engine.traditional.variant(), TraditionalVariant::Taiwan);
    EXPECT_TRUE(state.options.traditional);
    auto second = written();
    EXPECT_EQ(second.general.traditional_variant, "taiwan");
    EXPECT_EQ(second.general.last_traditional, "taiwan");
}

TEST_F(StatusBar, DraggingWritesBothCoordinatesAndTheNextShowUsesThem) {
    show();
    // The negative y must survive the round trip: on Windows, a monitor placed above the primary
    // one has negative coordinates.
    state.status_bar_action(ui::StatusBarAction::moved(140, -25));
    EXPECT_EQ(state.options.status_bar_position, (std::pair<std::int32_t, std::int32_t>{140, -25}));
    const auto after = written();
    EXPECT_EQ(after.status_bar.x, 140);
    EXPECT_EQ(after.status_bar.y, -25);
    // An assertion rather than an expectation, since back() on an empty vector is undefined.
    ASSERT_FALSE(rig.calls->status_bars.empty());
    EXPECT_EQ(rig.calls->status_bars.back().position, (std::pair<std::int32_t, std::int32_t>{140, -25}));
}

TEST_F(StatusBar, RefreshShowsTheStateOrHides) {
    // Neither flag is set at first, then only the wanted flag; both refreshes hide the bar, which
    // gives the counts 1 and 2.
    state.refresh_status_bar();
    EXPECT_EQ(rig.calls->status_hides, 1);
    state.status_bar_wanted = true;
    state.refresh_status_bar();
    EXPECT_EQ(rig.calls->status_hides, 2);
    EXPECT_TRUE(rig.calls->status_bars.empty());

    show();
    state.options.status_bar_size = 120;
    state.options.appearance = platform::config::Appearance::Dark;
    state.options.traditional = true;
    // The two punctuation options differ on purpose, so that full_width shows which of them the
    // bar has read.
    state.options.full_width_punctuation = true;
    state.options.english_full_width_punctuation = false;
    state.refresh_status_bar();
    ASSERT_EQ(rig.calls->status_bars.size(), 1u);
    const ui::StatusBarState& bar = rig.calls->status_bars.back();
    EXPECT_FALSE(bar.scheme_label);  // full pinyin without a code scheme
    EXPECT_FALSE(bar.english);
    EXPECT_TRUE(bar.full_width);
    EXPECT_TRUE(bar.traditional);
    EXPECT_EQ(bar.size, 120);
    EXPECT_EQ(bar.appearance, platform::config::Appearance::Dark);
    EXPECT_FALSE(bar.position);

    // Only the mode changes here, yet full_width turns from true to false because the English
    // option is now the one shown.
    state.english = true;
    state.refresh_status_bar();
    EXPECT_TRUE(rig.calls->status_bars.back().english);
    EXPECT_FALSE(rig.calls->status_bars.back().full_width);
}

TEST_F(StatusBar, ModeToggleIsRememberedForTheApplicationOfTheModeSession) {
    show();
    state.options.remember_mode_per_app = true;
    state.sessions[1].app = "Code.exe";
    state.sessions[2].app = "notepad.exe";
    // The subscript alone inserts a session, one that has no application name.
    state.sessions[3];
    state.mode_session = 1;
    state.vietnamese = true;

    state.status_bar_action(ui::StatusBarAction::ToggleMode);
    EXPECT_TRUE(state.english);
    EXPECT_FALSE(state.vietnamese);
    // The name is stored in lower case: the session says "Code.exe", the key is "code.exe".
    EXPECT_EQ(state.app_modes, (std::map<std::string, AppMode>{{"code.exe", AppMode{true, false}}}));
    EXPECT_TRUE(rig.calls->status_bars.back().english);

    // With no application to remember the mode for, it is kept on the session itself. The map
    // stays at one entry and session 2 is untouched.
    state.mode_session = 3;
    state.status_bar_action(ui::StatusBarAction::ToggleMode);
    EXPECT_EQ(state.sessions[3].english, false);
    EXPECT_EQ(state.sessions[3].vietnamese, false);
    EXPECT_EQ(state.app_modes.size(), 1u);
    EXPECT_FALSE(state.sessions[2].english);
}

TEST_F(StatusBar, ModeToggleIsRefusedWithoutTheEnglishMode) {
    // The bar is made visible first, so the empty call lists prove that the refusal comes before
    // any refresh.
    show();
    state.options.english_mode = false;
    state.status_bar_action(ui::StatusBarAction::ToggleMode);
    EXPECT_FALSE(state.english);
    EXPECT_TRUE(rig.calls->status_bars.empty());
    EXPECT_EQ(rig.calls->status_hides, 0);
}

TEST_F(StatusBar, IndicatorStatusBarSwitchWritesTheFlagButStaysHiddenWhenNotWanted) {
    // The option and the file are switched on, but status_bar_wanted is still false, so the
    // refresh hides the bar.
    dispatch_message(state, protocol::ClientMessage{protocol::Indicator{7, protocol::IndicatorCommand::ToggleStatusBar}});
    EXPECT_TRUE(state.options.status_bar);
    EXPECT_TRUE(written().status_bar.enabled);
    EXPECT_TRUE(rig.calls->status_bars.empty());
    EXPECT_GE(rig.calls->status_hides, 1);
}

TEST_F(StatusBar, AFailedWriteKeepsTheValueInMemory) {
    // The unclosed table header cannot be parsed as TOML, so the edit fails. The file must keep
    // its exact bytes, the toggle stays in effect in memory, and the log names the key.
    veltrana::testing::write_text(config, "[general\nbroken");
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    state.status_bar_action(ui::StatusBarAction::TogglePunctuation);
    EXPECT_FALSE(state.options.full_width_punctuation);
    EXPECT_EQ(veltrana::testing::read_text(config), "[general\nbroken");
    EXPECT_THAT(capture.text(), HasSubstr("写回配置失败"));
    EXPECT_THAT(capture.text(), HasSubstr("full_width_punctuation"));
}

TEST_F(StatusBar, WithoutAConfigurationPathNothingIsWritten) {
    state.reload.config_path.reset();
    // With the file deleted, any write would bring it back, so testing for its existence is
    // enough.
    std::filesystem::remove(config);
    state.status_bar_action(ui::StatusBarAction::moved(1, 2));
    state.toggle_traditional();
    EXPECT_FALSE(std::filesystem::exists(config));
}

TEST_F(StatusBar, UpdateAvailableNeedsPathCheckerAndANewerRelease) {
    const auto state_file = dir / "local" / "cache" / "update.json";
    update::UpdateState stored;
    stored.checked_at = 1700000000;
    stored.available = update::Available{"0.4.0", "stable", "2026-01-01", {"notes"}};
    ASSERT_TRUE(veltrana::update::state::write(stored, state_file));
    // Clears the override so that the built-in version counts, which is older than the stored
    // 0.4.0.
    env.set("VELTRANA_UPDATE_VERSION", std::nullopt);

    // The stored offer alone is not enough: it takes a checker, and later removing the
    // configuration path turns the answer false again.
    EXPECT_FALSE(state.update_available());
    state.reload.update_checker.emplace(state_file, update::built_in_version);
    EXPECT_TRUE(state.update_available());
    state.reload.config_path.reset();
    EXPECT_FALSE(state.update_available());
}

}  // namespace
}  // namespace veltrana::server::dispatch
