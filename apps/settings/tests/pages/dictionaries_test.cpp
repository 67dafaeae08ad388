#include "page_host.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "view/pages/dictionaries/page.hpp"

namespace veltrana::settings::view::testing {
namespace {

namespace dp = pages::dictionaries;
using library::LibraryEntry;

struct DictionariesPage : PageTest {
    platform::config::Config config;
    Notice notice;
    library::Library lib;
    bool importing = false;

    void SetUp() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        lib.base = LibraryEntry{"base", "基础词库", "CC-BY-SA-4.0", "1", 1'234'567, false};
        lib.builtin = {LibraryEntry{"general", "岚栖领域词库：通用", "", "1", 50'000, false},
                       LibraryEntry{"idioms", "岚栖领域词库：成语", "", "1", 9'999, false},
                       LibraryEntry{"medicine", "医学", "", "1", 12'000, true}};
        lib.user = {LibraryEntry{"sogou-it", "计算机词汇", "CC-BY-SA-4.0 AND MIT", "2", 4321, false},
                    LibraryEntry{"broken", "坏掉的词库", "", "", 0, true}};
        lib.code_tables = {LibraryEntry{"wubi-extra", "五笔补充", "", "", 120, false}};
        config.dictionaries.disabled = {"sogou-it", "x", "sogou-it"};
        app->build = [this](ui::FrameScene& f, const Look& look, const Messages& m) {
            return dp::build(f, look, dp::PageState{config, &lib, importing, notice}, m);
        };
        height = 1700;
    }
};

TEST(DictionaryTexts, CountsAndToggles) {
    tessaline::i18n::catalog::set_locale("en");
    EXPECT_EQ(dp::entry_count_text(9999), "9999 entries");
    EXPECT_EQ(dp::entry_count_text(12000), "12K entries");
    EXPECT_EQ(dp::toggled({"a", "b", "a"}, "a"), (std::vector<std::string>{"b"}));
    EXPECT_EQ(dp::toggled({"b"}, "a"), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(dp::domain_label("岚栖领域词库：成语"), "成语");
    EXPECT_EQ(dp::domain_label("医学"), "医学");
    tessaline::i18n::catalog::set_locale("zh-Hans");
}

TEST_F(DictionariesPage, ControlsAskForTheirWrites) {
    frame();
    click(ui::key::derive(0, "domain", "base"));
    click(ui::key::derive(0, "domain", "general"));
    click(ui::key::derive(0, "domain", "idioms"));
    click(ui::key::derive(0, "entry", "0/sogou-it"));
    click(ui::key::derive(0, "export", "sogou-it"));
    click(ui::key::derive(0, "remove", "1/wubi-extra"));
    click(ui::key::derive(0, "import", "0"));
    EXPECT_EQ(app->said, (std::vector<std::string>{
                             "set dictionaries.base = false", "set dictionaries.disabled = [sogou-it,x,sogou-it,general]",
                             "set dictionaries.domains = []", "set dictionaries.disabled = [x]",
                             "export dictionary sogou-it", "remove dictionary wubi-extra 1", "import dictionaries 0"}));
    // A code-scheme dictionary has no Export; a broken bundled one cannot be switched.
    const ui::Interaction& seen = host.interaction();
    EXPECT_EQ(seen.find_entry(ui::key::derive(0, "export", "wubi-extra")), nullptr);
    app->said.clear();
    (void)host.click_element(ui::key::derive(0, "domain", "medicine"));
    EXPECT_TRUE(app->said.empty());
}

TEST_F(DictionariesPage, Pictures) {
    notice.set("dicts", "已导入 1 个词库：计算机词汇");
    frame();
    shoot("dictionaries.png");
    lib = library::Library{};
    importing = true;
    app->dark = true;
    frame();
    shoot("dictionaries-empty-dark.png");
}

}  // namespace
}  // namespace veltrana::settings::view::testing
