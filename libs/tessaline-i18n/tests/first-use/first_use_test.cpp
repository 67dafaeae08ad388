// A program that looks a text up before anything set the UI locale gets the
// system's UI language. Alone in its program: the locale is process-wide.

#include <gtest/gtest.h>

#include "tessaline-i18n/catalog.hpp"
#include "veltrana-testing/scratch.hpp"

namespace tessaline::i18n::catalog {
namespace {

TEST(FirstUse, TheFirstLookupSetsTheSystemLanguage) {
    veltrana::testing::ScopedEnv env;
    env.set("LC_ALL", std::nullopt).set("LC_MESSAGES", "zh_TW.UTF-8").set("LANG", "en_US.UTF-8");
    static constexpr LocaleText table[] = {
        {"zh-Hans", "[t]\nk = \"简\"\n"},
        {"zh-Hant", "[t]\nk = \"繁\"\n"},
        {"en", "[t]\nk = \"en\"\n"},
    };
    static const Catalog catalog{table};
    EXPECT_EQ(lookup_catalog_text(catalog, "t.k"), "繁");
    EXPECT_EQ(current_locale(), "zh-Hant");
    // Set once: a later change of the environment changes nothing.
    env.set("LC_MESSAGES", "ja_JP.UTF-8");
    EXPECT_EQ(current_locale(), "zh-Hant");
}

}  // namespace
}  // namespace tessaline::i18n::catalog
