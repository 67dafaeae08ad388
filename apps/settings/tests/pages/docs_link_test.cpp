/*
 * Tests the link from a row's title to its documentation. docs_hook(page) gives a hint and a
 * function from title to message; the first tests call that function directly, and the later ones
 * install it in a frame of the about page and click or hover the info mark. A title counts only on
 * its own page, so the same title may have an address under one hook and none under another.
 */
#include "page_host.hpp"
#include "settings/message.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "veltrana-platform/config/file.hpp"
#include "view/pages/about/page.hpp"
#include "view/root.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::testing {
namespace {

// The address the frame's hook gives a title on a page, or "" for none.
std::string address_of(Page page, std::string_view title) {
    const ui::DocsHook hook = docs_hook(page);
    // Each way to fail returns its own words, so a failed comparison names the step that broke,
    // while an empty string is kept for a title without an address.
    if (!hook.link) return "no hook";
    const std::optional<ui::Message> message = hook.link(title);
    if (!message) return {};
    const Message* m = from_ui(*message);
    if (!m) return "not a settings message";
    const auto* docs = std::get_if<msg::OpenDocs>(&m->value);
    return docs ? docs->url : "not OpenDocs";
}

struct DocsHookTexts : ::testing::Test {
    void SetUp() override { tessaline::i18n::catalog::set_locale("zh-Hans"); }
};

TEST_F(DocsHookTexts, RowTitlesOfThePageGiveTheirAddress) {
    struct Case {
        Page page;
        std::string title;
        std::string address;
    };
    // Built inside the test, after SetUp has chosen the locale, because text() and the titles the
    // hook knows must be in the same language.
    const std::vector<Case> cases{
        {Page::About, std::string(text("about.channel")), "https://veltrana.org/docs/help/privacy#%E6%A3%80%E6%9F%A5%E6%9B%B4%E6%96%B0"},
        {Page::Cloud, std::string(text("cloud.cloud_words")), "https://veltrana.org/docs/cloud/predict#AI-%E5%80%99%E9%80%89%E8%AF%8D"},
        {Page::Input, "笔画", "https://veltrana.org/docs/input/aux-code#%E7%A0%81%E8%A1%A8"},
        // A title of another page, an unknown title and an empty one open nothing.
        {Page::About, std::string(text("cloud.cloud_words")), ""},
        {Page::Cloud, "没有这一行", ""},
        {Page::Appearance, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(address_of(c.page, c.title), c.address) << static_cast<int>(c.page) << " " << c.title;
    }
    EXPECT_EQ(docs_hook(Page::About).hint, "点 ⓘ 打开文档");
}

struct DocsLinkClick : PageTest {
    platform::config::Config config;
    Notice notice;
    std::optional<jobs::UpdateOffer> offer;
    ui::DocsHook hook;

    void SetUp() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        // The platform library has a catalog of its own, with a separate locale.
        platform::catalog::set_locale("zh-Hans");
        app->build = [this](ui::FrameScene& f, const Look& look, const Messages& m) {
            // The root's hook, its message told back as a line the test app records.
            f.docs.hint = hook.hint;
            // The hook's messages are not ones the test app records, so each is turned into a
            // "docs" line. An empty answer is passed on as it is, so that the page still sees a
            // row without an address. The function is copied when the frame is built, so hook must
            // be set before frame().
            f.docs.link = [real = hook.link](std::string_view title) -> std::optional<ui::Message> {
                auto message = real(title);
                if (!message) return message;
                const auto* docs = std::get_if<msg::OpenDocs>(&from_ui(*message)->value);
                return RecordingMessages::said("docs " + (docs ? docs->url : std::string("?")));
            };
            return pages::about::build(f, look, pages::about::PageState{config, notice, false, false, nullptr, &offer}, m);
        };
        height = 2000;
    }
};

TEST_F(DocsLinkClick, TheInfoMarkOfALinkedRowOpensItsDocs) {
    hook = docs_hook(Page::About);
    frame();
    click(ui::key::derive(0, "info", text("about.channel")));
    ASSERT_EQ(app->said.size(), 1u);
    EXPECT_EQ(app->said[0], "docs https://veltrana.org/docs/help/privacy#%E6%A3%80%E6%9F%A5%E6%9B%B4%E6%96%B0");
}

TEST_F(DocsLinkClick, WithoutAnAddressTheInfoMarkSendsNothing) {
    // The same row on a page whose documentation has no such title.
    hook = docs_hook(Page::Appearance);
    frame();
    click(ui::key::derive(0, "info", text("about.channel")));
    EXPECT_TRUE(app->said.empty());
}

TEST_F(DocsLinkClick, PictureOfTheOpenTipWithItsHint) {
    hook = docs_hook(Page::About);
    height = 900;
    frame();
    // The first frame puts the mark in place to be hovered; the next one is built with the pointer
    // over it and shows the tip.
    ASSERT_TRUE(host.hover_element(ui::key::derive(0, "info", text("about.channel"))).ok());
    frame();
    shoot("docs-tip.png");
}

}  // namespace
}  // namespace veltrana::settings::view::testing
