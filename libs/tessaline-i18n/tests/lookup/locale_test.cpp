// The process's UI locale: normalising codes, what a request stores, and
// codes that stay valid after the locale changes.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tessaline-i18n/catalog.hpp"
#include "veltrana-testing/scratch.hpp"

namespace tessaline::i18n::catalog {
namespace {

TEST(NormalizeLocale, FollowsTheChineseScriptRulesAndKeepsOtherCodes) {
    struct Case {
        std::string_view code;
        std::string_view expected;
    };
    const Case cases[] = {
        {"zh", "zh-Hans"},
        {"zh-CN", "zh-Hans"},
        {"zh-SG", "zh-Hans"},
        {"zh-Hans", "zh-Hans"},
        {"ZH", "zh-Hans"},
        {"zh-TW", "zh-Hant"},
        {"zh_HK", "zh-Hant"},
        {"zh-MO", "zh-Hant"},
        {"zh-Hant", "zh-Hant"},
        {"ZH-hant-CN", "zh-Hant"},
        {"zh-Hans-HK", "zh-Hant"},
        {"zh_TW.UTF-8", "zh-Hant"},
        {"zh-Latn-tw", "zh-Hant"},  // four letters that are not Hant are passed over
        {"zh-TWN", "zh-Hans"},      // three letters are no region of the rule
        {"zh-Hantx", "zh-Hans"},
        {"zh_CN.GB18030", "zh-Hans"},
        {"zh@hk", "zh-Hans"},  // the tail after "@" is cut before the pieces are read
        {"en_US.UTF-8", "en-US"},
        {"EN-us", "EN-us"},
        {"pt-BR", "pt-BR"},
        {"de_DE@euro", "de-DE"},
        {"zho-TW", "zho-TW"},
        {"-zh-TW", "-zh-TW"},  // an empty first piece leaves the code as it is
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(normalize_locale(c.code), c.expected) << c.code;
}

TEST(SetLocale, StoresTheTrimmedNormalisedRequest) {
    struct Case {
        std::string_view request;
        std::string_view stored;
    };
    const Case cases[] = {
        {"zh_TW.UTF-8", "zh-Hant"},
        {"zh-Hans-HK", "zh-Hant"},
        {"zh-SG", "zh-Hans"},
        {"ZH", "zh-Hans"},
        {"en_US.UTF-8", "en-US"},
        {"  de  ", "de"},
        {"\u3000ja\t\n", "ja"},
        {"fr-FR", "fr-FR"},
    };
    for (const Case& c : cases) {
        set_locale(c.request);
        EXPECT_EQ(current_locale(), c.stored) << c.request;
    }
}

TEST(SetLocale, AnEmptyRequestAsksTheSystem) {
    struct Case {
        std::optional<std::string> lc_all;
        std::optional<std::string> lc_messages;
        std::optional<std::string> lang;
        std::string_view stored;
    };
    const Case cases[] = {
        {"de_AT.UTF-8", "ja_JP.UTF-8", "en_GB.UTF-8", "de-AT"},
        {std::nullopt, "zh_HK.UTF-8", "en_GB.UTF-8", "zh-Hant"},
        {"", std::nullopt, "es_ES.UTF-8", "es-ES"},
        // No language named at all.
        {"C", std::nullopt, "en_GB.UTF-8", "zh-Hans"},
        {"POSIX", std::nullopt, std::nullopt, "zh-Hans"},
        {std::nullopt, std::nullopt, std::nullopt, "zh-Hans"},
    };
    for (const Case& c : cases) {
        veltrana::testing::ScopedEnv env;
        env.set("LC_ALL", c.lc_all).set("LC_MESSAGES", c.lc_messages).set("LANG", c.lang);
        for (std::string_view request : {"", "  \t "}) {
            set_locale("en");
            set_locale(request);
            EXPECT_EQ(current_locale(), c.stored) << c.lc_all.value_or("-") << " / " << c.lang.value_or("-");
        }
    }
}

TEST(SetLocale, TheSameCodeTwiceKeepsTheStoredOne) {
    set_locale("vi");
    std::string_view first = current_locale();
    set_locale(" vi ");
    std::string_view second = current_locale();
    EXPECT_EQ(first.data(), second.data());
    EXPECT_EQ(second, "vi");
}

TEST(SetLocale, AHandedOutCodeOutlivesLaterChanges) {
    set_locale("ja");
    std::string_view old = current_locale();
    for (std::string_view next : {"de", "es", "zh-TW", "ja"}) set_locale(next);
    EXPECT_EQ(old, "ja");
    EXPECT_EQ(current_locale(), "ja");
    // "ja" came back after other codes: a new copy, the old one untouched.
    EXPECT_NE(old.data(), current_locale().data());
}

}  // namespace
}  // namespace tessaline::i18n::catalog
