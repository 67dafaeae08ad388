/*
 * Drives the advanced page through clicks and checks which actions and settings it asks for. The
 * fixture records requests without carrying them out, so the configuration and the pending action
 * change only when a test sets them. Each test calls frame() itself once its state is ready, since
 * SetUp builds nothing.
 */
#include "page_host.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "view/pages/advanced/page.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::testing {
namespace {

namespace ap = pages::advanced;

struct AdvancedPage : PageTest {
    platform::config::Config config;
    Notice notice;
    // The action waiting for confirmation; the page draws its button as armed while this is set.
    std::optional<Action> pending;

    void SetUp() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        app->build = [this](ui::FrameScene& f, const Look& look, const Messages& m) {
            return ap::build(f, look, ap::PageState{config, notice, pending}, m);
        };
        height = 1400;
    }
    // The key contains the translated label, so call this under the locale the last frame was
    // built with, or the key will not match any button.
    ui::WidgetKey action(std::string_view label_key) {
        return ui::key::derive(0, "action", std::string(text(label_key)));
    }
};

TEST_F(AdvancedPage, ButtonsRunTheirActions) {
    frame();
    click(action("advanced.open_in_editor"));
    click(action("advanced.open_data_dir"));
    click(ui::key::derive(0, "import-config"));
    click(ui::key::derive(0, "export-config"));
    click(action("advanced.open_log_dir"));
    click(action("advanced.export_logs"));
    click(ui::key::derive(0, "clear-input-log"));
    EXPECT_EQ(app->said, (std::vector<std::string>{"action 0", "action 1", "import config", "export config", "action 2",
                                                   "action 3", "action 4"}));
}

TEST_F(AdvancedPage, SwitchesWriteTheOppositeValue) {
    // Each switch writes the opposite of the value it was built with, so with input_log false the
    // click asks for true.
    const struct {
        platform::config::LogLevel level;
        bool input_log;
        std::vector<std::string> said;
    } cases[] = {
        {platform::config::LogLevel::Debug, true, {"set general.log_level = \"info\"", "set general.input_log = false"}},
        {platform::config::LogLevel::Info, false, {"set general.log_level = \"debug\"", "set general.input_log = true"}},
    };
    for (const auto& c : cases) {
        config.general.log_level = c.level;
        config.general.input_log = c.input_log;
        // The cases share one fixture, and leftover requests would fail the second comparison.
        app->said.clear();
        frame();
        click(ui::key::derive(0, "verbose-log"));
        click(ui::key::derive(0, "general.input_log"));
        EXPECT_EQ(app->said, c.said);
    }
}

TEST_F(AdvancedPage, LabelsFollowTheUiLanguageButNotTheirActions) {
    tessaline::i18n::catalog::set_locale("en");
    frame();
    click(ui::key::derive(0, "action", "Open in editor"));
    click(ui::key::derive(0, "action", "Bundle to desktop"));
    // The keys above hold English labels, yet the action numbers match those sent under Chinese:
    // translation changes where a button is found, not what it does.
    EXPECT_EQ(app->said, (std::vector<std::string>{"action 0", "action 3"}));
    tessaline::i18n::catalog::set_locale("zh-Hans");
}

TEST_F(AdvancedPage, ArmedClearAndNotices) {
    pending = Action::ClearInputLog;
    notice.set("config", "打不开 notepad.exe：没有这个程序");
    frame();
    shoot("advanced-armed.png");
    // Disarms the button, so the second picture shows the notice for a finished clear.
    pending.reset();
    notice.set("input-log", std::string(text("action.input_log_cleared")));
    app->dark = true;
    frame();
    shoot("advanced-dark.png");
}

}  // namespace
}  // namespace veltrana::settings::view::testing
