/*
 * Builds the about page in a test host, clicks its controls and compares the requests they send,
 * recorded as text in app->said. The page is drawn from the fixture's members, so a test changes a
 * member, calls frame() to rebuild and then clicks or takes a picture. Plain tests cover the
 * clean-up of release notes.
 */
#include "page_host.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "veltrana-platform/config/file.hpp"
#include "settings/logo.hpp"
#include "view/pages/about/page.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::testing {
namespace {

namespace ab = pages::about;

struct AboutPage : PageTest {
    platform::config::Config config;
    Notice notice;
    bool checking = false;
    bool expanded = false;
    std::shared_ptr<const tessaline::SvgImage> logo;
    std::optional<jobs::UpdateOffer> offer;

    void SetUp() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        // The view and the platform library keep separate catalogs, so both need the locale.
        platform::catalog::set_locale("zh-Hans");
        app->build = [this](ui::FrameScene& f, const Look& look, const Messages& m) {
            // The offer goes in by address, so the page always gets a pointer and tells "no offer"
            // by the empty optional.
            return ab::build(f, look, ab::PageState{config, notice, checking, expanded, logo, &offer}, m);
        };
        height = 2000;
        frame();
    }
};

TEST_F(AboutPage, ControlsAskForTheirWrites) {
    click(ui::key::child_at(ui::key::derive(0, "update-channel"), 1));
    click(ui::key::derive(0, "update.check"));
    click(ui::key::derive(0, "check-update"));
    click(ui::key::derive(0, "sources"));
    click(ui::key::derive(0, "action", "GitHub"));
    EXPECT_EQ(app->said, (std::vector<std::string>{"set update.channel = \"beta\"", "set update.check = false",
                                                    "check update", "toggle sources", "action 7"}));
    // While a check runs the button cannot be clicked.
    checking = true;
    frame();
    // Drops the earlier clicks, so an empty record means the disabled button sent nothing.
    app->said.clear();
    (void)host.click_element(ui::key::derive(0, "check-update"));
    EXPECT_TRUE(app->said.empty());
}

TEST(AboutTexts, MarkupIsStrippedFromNoteLines) {
    // A link keeps its label and loses its address only if the round bracket directly follows the
    // square one; "[a] (b)" and an unclosed bracket stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"**新** 支持 [双拼](https://x.example/a) 与 `vt` 格式", "新 支持 双拼 与 vt 格式"},
        {"[未闭合 的方括号", "[未闭合 的方括号"},
        {"[a] (b)", "[a] (b)"},
        {"", ""},
    };
    for (const auto& [line, shown] : cases) EXPECT_EQ(ab::strip_markup(line), shown) << line;
    tessaline::i18n::catalog::set_locale("zh-Hans");
    EXPECT_EQ(ab::checking_text(), "正在检查…");
    EXPECT_EQ(text("common.app_name"), "岚栖");
}

TEST(AboutTexts, ReleaseNotesShowTheirFirstSixLines) {
    const std::vector<std::string> eight{"**一**", "二", "三", "四", "五", "`六`", "七", "八"};
    EXPECT_EQ(ab::release_notes_text(eight), "一\n二\n三\n四\n五\n六");
    // Lines that hold nothing but markup disappear entirely and leave no line break behind.
    EXPECT_EQ(ab::release_notes_text({"**", "``"}), "");
    EXPECT_EQ(ab::release_notes_text({}), "");
}

TEST_F(AboutPage, ANewerReleaseOffersItsDownload) {
    // The download button exists only with an offer, so it is looked up before one is set.
    EXPECT_EQ(host.interaction().find_entry(ui::key::derive(0, "download")), nullptr);
    offer = jobs::UpdateOffer{"0.4.0", {"**更快** 的候选", "修好 [崩溃](https://x.example/1)"}};
    frame();
    click(ui::key::derive(0, "download"));
    EXPECT_EQ(app->said, (std::vector<std::string>{"action 8"}));
}

TEST_F(AboutPage, Pictures) {
    logo = parse_logo();
    ASSERT_TRUE(logo);
    offer = jobs::UpdateOffer{"0.4.0", {"**更快** 的候选", "修好 [崩溃](https://x.example/1)", "`vt` 格式 2"}};
    notice.set("update", "本地开发版，不检查更新");
    expanded = true;
    height = 2600;
    frame();
    shoot("about.png");
}

}  // namespace
}  // namespace veltrana::settings::view::testing
