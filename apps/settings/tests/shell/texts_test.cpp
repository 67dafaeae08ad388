#include <gtest/gtest.h>

#include "settings/text.hpp"
#include "view/texts.hpp"

namespace veltrana::settings {
namespace {

struct LocaleGuard {
    ~LocaleGuard() { tessaline::i18n::catalog::set_locale("zh-Hans"); }
};

// The sidebar's page titles and the product's name, in the languages the
// catalog gives them.
TEST(Texts, PageTitlesAndTheName) {
    LocaleGuard guard;
    struct Case {
        std::string_view locale, key, want;
    };
    const Case cases[] = {
        {"zh-Hans", "page.language", "输入法切换"}, {"en", "page.language", "Input Method Switching"},
        {"zh-Hans", "page.cloud", "云服务"},       {"en", "page.cloud", "Cloud"},
        {"zh-Hans", "common.app_name", "岚栖"},    {"en", "common.app_name", "Veltrana"},
        {"en", "page.phrases", "Custom Phrases"},  {"zh-Hans", "page.phrases", "自定义短语"},
        // The sidebar of a traditional-Chinese window reads in its own script.
        {"zh-Hant", "page.language", "輸入法切換"}, {"zh-Hant", "page.about", "關於"},
    };
    for (const Case& c : cases) {
        tessaline::i18n::catalog::set_locale(std::string(c.locale));
        EXPECT_EQ(text(c.key), c.want) << c.locale << " " << c.key;
    }
}

// The shell and the pages look up one catalog: a shell text and a page
// text come from the same place, and a key both use reads the same.
TEST(Texts, OneCatalogForTheShellAndThePages) {
    LocaleGuard guard;
    tessaline::i18n::catalog::set_locale("zh-Hans");
    EXPECT_EQ(&view::view_catalog(), &catalog());
    EXPECT_EQ(view::text("transfer.export_title"), "导出设置");
    EXPECT_EQ(text("sidebar.search"), std::string(view::text("sidebar.search")));
    EXPECT_EQ(text("shortcut.hotkey_taken"), "这个组合键已被其他程序占用，换一个");
    EXPECT_EQ(catalog().init().size(), 7u);
}

}  // namespace
}  // namespace veltrana::settings
