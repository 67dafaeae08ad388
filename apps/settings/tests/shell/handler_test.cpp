/*
 * Drives the settings app without a window: messages go through app::update, finished background
 * work through app::poll_jobs, and some actions are run directly. Each test then reads the outcome
 * from the App state, the config file in a scratch directory and the recorded system calls.
 * Destructive actions take two steps, with the first click kept as pending state in the App. The
 * return value of update says whether the app goes on, and that of poll_jobs whether something
 * changed.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "../config/fixture.hpp"
#include "settings/actions.hpp"
#include "settings/handler.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

namespace veltrana::settings {
namespace {

using ::testing::HasSubstr;
using testing::Rig;
namespace toml = base::toml;

TEST(Handler, ClearInputLogRunsOnlyOnTheVeryNextClick) {
    Rig rig;
    rig.write("");
    // The first click only arms the action and says nothing. The CloseMenu message in between
    // disarms it, so the next click arms it again and only the one directly after that runs it.
    app::update(rig.app, msg::RunAction{Action::ClearInputLog});
    EXPECT_EQ(rig.app.pending_action, Action::ClearInputLog);
    EXPECT_FALSE(rig.app.notice.text);
    app::update(rig.app, msg::CloseMenu{});
    EXPECT_FALSE(rig.app.pending_action);
    app::update(rig.app, msg::RunAction{Action::ClearInputLog});
    EXPECT_EQ(rig.app.pending_action, Action::ClearInputLog);
    EXPECT_FALSE(rig.app.notice.text);
    app::update(rig.app, msg::RunAction{Action::ClearInputLog});
    EXPECT_FALSE(rig.app.pending_action);
    EXPECT_TRUE(rig.app.notice.shown_at("input-log"));
}

TEST(Actions, ClearInputLogEmptiesTheFileAndCreatesNone) {
    Rig rig;
    rig.write("");
    auto dirs = platform::UserDirs::locate();
    ASSERT_TRUE(dirs);
    const auto log_file = dirs->input_log_path();
    // Guards the user's real files: the test stops here unless the log path lies inside the
    // scratch directory, because the steps below write to it and empty it.
    ASSERT_TRUE(log_file.string().starts_with(rig.dir.path().string()));
    // Calling run directly goes past the second click. A log that does not exist counts as
    // cleared, and clearing must not create it.
    EXPECT_EQ(actions::run(rig.app, Action::ClearInputLog), "输入日志已清空");
    EXPECT_FALSE(std::filesystem::exists(log_file));
    std::filesystem::create_directories(log_file.parent_path());
    veltrana::testing::write_text(log_file, "{\"t\":1}\n");
    EXPECT_EQ(actions::run(rig.app, Action::ClearInputLog), "输入日志已清空");
    // An existing log is emptied but not removed.
    EXPECT_EQ(veltrana::testing::read_text(log_file), "");
}

TEST(Actions, OpenConfigWritesTheDefaultOnlyWhenMissing) {
    Rig rig;
    // No config has been written yet, so this run creates the default one before opening it. The
    // second run finds a file and must leave its text alone. Neither run returns a notice.
    EXPECT_FALSE(actions::run(rig.app, Action::OpenConfig));
    EXPECT_THAT(rig.read(), HasSubstr("[general]"));
    veltrana::testing::write_text(rig.path(), "# mine\n");
    EXPECT_FALSE(actions::run(rig.app, Action::OpenConfig));
    EXPECT_EQ(rig.read(), "# mine\n");
    ASSERT_EQ(rig.system->opened.size(), 2u);
    EXPECT_EQ(rig.system->opened[1], rig.path().string());
}

TEST(Handler, RemoveDownloadNeedsTheSameIdTwiceInARow) {
    Rig rig;
    rig.write("");
    app::update(rig.app, msg::RemoveDownload{"a"});
    EXPECT_EQ(rig.app.pending_download_removal, "a");
    // Another id takes the place of the pending one and does not confirm it, so "b" needs a second
    // click of its own.
    app::update(rig.app, msg::RemoveDownload{"b"});
    EXPECT_EQ(rig.app.pending_download_removal, "b");
    app::update(rig.app, msg::RemoveDownload{"b"});
    EXPECT_FALSE(rig.app.pending_download_removal);
    EXPECT_TRUE(rig.app.notice.shown_at("dicts_download"));
}

TEST(Handler, SetValueClosesTheMenuAndWrites) {
    Rig rig;
    rig.write("[general]\npage_size = 5\n");
    app::update(rig.app, msg::OpenMenu{3});
    EXPECT_EQ(rig.app.open_menu, 3);
    // One message does both: it closes the menu left open above, and the new value is in the
    // loaded config as soon as update returns.
    app::update(rig.app, msg::SetValue{toml::Value(9), "general", "page_size"});
    EXPECT_FALSE(rig.app.open_menu);
    EXPECT_EQ(rig.app.config.general.page_size, 9u);
}

TEST(Handler, CloseWindowEndsAndChangesNothing) {
    Rig rig;
    rig.write("");
    // False ends the app. A search for the first hit with nothing typed goes on and stays on the
    // page it was on.
    EXPECT_FALSE(app::update(rig.app, msg::CloseWindow{}));
    EXPECT_TRUE(app::update(rig.app, msg::SearchFirstHit{}));
    EXPECT_EQ(rig.app.page, Page::Input);
}

TEST(Handler, OpenLinkOnlyPlainHttps) {
    Rig rig;
    rig.write("");
    // Refused are other schemes, a space, a leading dash, a user part, a port, an empty host and a
    // host outside ASCII. A refused link gives no notice and opens nothing.
    for (std::string_view url : {"http://example.com", "file:///etc/passwd", "https://a b", "javascript:x", "-https://x",
                                 "https://user@example.com/", "https://example.com:8443/", "https://", "https://例子.cn/"}) {
        app::update(rig.app, msg::OpenLink{std::string(url)});
        EXPECT_FALSE(rig.app.notice.text) << url;
    }
    // Checked before the good link is sent, so the single opened entry below can only come from
    // that one.
    EXPECT_TRUE(rig.system->opened.empty());
    app::update(rig.app, msg::OpenLink{"https://example.com/dict"});
    ASSERT_EQ(rig.system->opened.size(), 1u);
    EXPECT_EQ(rig.system->opened[0], "https://example.com/dict");
}

TEST(Handler, CaptureEndsOnPageChangeAndValidatedWrite) {
    Rig rig;
    rig.write("[shortcut]\n");
    // The test's validator refuses the key "x" and spells others with a fixed prefix, so "k"
    // becomes "control+option+k". It does not look at the recorded modifiers.
    rig.app.hooks.validate_trigger = [](const App&, const RecordedTrigger& t, ShortcutSlot) -> base::Result<std::string, std::string> {
        if (t.key.text == "x") return base::err(std::string("no"));
        return std::string("control+option+") + t.key.text;
    };
    app::update(rig.app, msg::CaptureShortcut{ShortcutSlot::Predict});
    // A refused key leaves the capture running so that another can be pressed, and the reason
    // appears at the shortcut's own row.
    app::update(rig.app, msg::ShortcutCaptured{{tessaline::ui::Key::character("x"), 6, false}, ShortcutSlot::Predict});
    EXPECT_EQ(rig.app.capture_slot, ShortcutSlot::Predict);
    ASSERT_TRUE(rig.app.notice.text);
    EXPECT_EQ(*rig.app.notice.text, "no");
    EXPECT_EQ(rig.app.notice.row, "按需 AI 联想");
    // An accepted key ends the capture and is written in the validator's spelling, not as it was
    // recorded.
    app::update(rig.app, msg::ShortcutCaptured{{tessaline::ui::Key::character("k"), 6, false}, ShortcutSlot::Predict});
    EXPECT_FALSE(rig.app.capture_slot);
    EXPECT_THAT(rig.read(), HasSubstr("predict = \"control+option+k\""));
    app::update(rig.app, msg::CaptureShortcut{ShortcutSlot::Predict});
    // Leaving the page ends a capture in which no key was pressed.
    app::update(rig.app, msg::SelectPage{Page::About});
    EXPECT_FALSE(rig.app.capture_slot);
}

TEST(Handler, NotAvailableJobsSayWhy) {
    Rig rig;
    rig.write("");
    struct Case {
        Message message;
        std::string_view row;
    };
    // The sentence is the same for each job, so the row is what tells them apart.
    // ImportDictionaries reports at "codes" for 2 and at "dicts" for 0.
    const Case cases[] = {
        {msg::TestCloud{}, "cloud"},
        {msg::CheckUpdate{}, "update"},
        {msg::DownloadModel{LocalModelKind::Tavun}, "download"},
        {msg::DownloadEntry{"x"}, "dicts_download"},
        {msg::ImportDictionaries{2}, "codes"},
        {msg::ImportDictionaries{0}, "dicts"},
    };
    for (const Case& c : cases) {
        app::update(rig.app, c.message);
        ASSERT_TRUE(rig.app.notice.shown_at(c.row)) << c.row;
        EXPECT_EQ(*rig.app.notice.text, "此功能在当前版本中尚不可用");
    }
}

TEST(Handler, PollWithNothingFinishedChangesNothing) {
    Rig rig;
    rig.write("");
    EXPECT_FALSE(app::poll_jobs(rig.app));
    // A highlight stays until its deadline and the poll that finds it expired removes it, which
    // counts as a change. The hour ahead keeps a slow test run from reaching the deadline.
    rig.app.highlight = Highlight{7, std::chrono::steady_clock::now() + std::chrono::hours(1)};
    EXPECT_FALSE(app::poll_jobs(rig.app));
    rig.app.highlight->deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    EXPECT_TRUE(app::poll_jobs(rig.app));
    EXPECT_FALSE(rig.app.highlight);
}

TEST(Handler, FinishedCodeTableImportSwitchesTablesOn) {
    Rig rig;
    rig.write("[aux_code]\ndisabled = [\"a\", \"c\", \"b\"]\n");
    // The result is put in place directly, so no import has to run. The imported "a" and "b" leave
    // the disabled list while "c" stays, the scheme becomes "b", the later of the two, and the
    // report lines are joined by a line break.
    rig.app.jobs.import->result.put(jobs::ImportResult{2, {"a", "b"}, {"a: 10", "b: 20"}});
    EXPECT_TRUE(app::poll_jobs(rig.app));
    EXPECT_EQ(rig.app.config.aux_code.disabled, std::vector<std::string>{"c"});
    EXPECT_EQ(rig.app.config.aux_code.scheme, "b");
    ASSERT_TRUE(rig.app.notice.shown_at("codes"));
    EXPECT_EQ(*rig.app.notice.text, "a: 10\nb: 20");
}

TEST(Handler, ImportThatLeavesDisabledAloneWritesNothingThere) {
    Rig rig;
    const std::string text = "[dictionaries]\ndisabled = [\"x\"]\n";
    rig.write(text);
    // "y" was not disabled, so the list needs no change and the file must keep its exact text. The
    // poll still returns true because a job finished.
    rig.app.jobs.import->result.put(jobs::ImportResult{0, {"y"}, {"y ok"}});
    EXPECT_TRUE(app::poll_jobs(rig.app));
    EXPECT_EQ(rig.read(), text);
}

}  // namespace
}  // namespace veltrana::settings
