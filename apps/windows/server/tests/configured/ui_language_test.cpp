// The engine's own texts in the user's language: [general] ui_language, or
// with "system" the language the locale variables name (LC_ALL, then
// LC_MESSAGES, then LANG). Seen in what the engine writes for the user: the
// scheme label it starts with, and why a custom phrase was refused.

#include "desk.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace veltrana::server {
namespace {

using namespace test_support;
using ::testing::HasSubstr;

struct LanguageCase {
    std::string_view ui_language;
    std::vector<std::string> environment;  // locale variables added to the engine's
    std::string_view scheme_off;           // the label of the scheme "none" (platform texts)
    std::string_view refusal;              // why a phrase's code is refused (engine texts)
};

const LanguageCase language_cases[] = {
    {"zh-Hans", {}, "关（只用形码）", "输入码须为 1–32 个小写英文字母，不能带数字（数字键用来选候选）"},
    {"zh-Hant", {}, "關（只用形碼）", "輸入碼須為 1–32 個小寫英文字母，不能帶數字（數字鍵用來選候選）"},
    {"zh-TW", {}, "關（只用形碼）", "輸入碼須為 1–32 個小寫英文字母，不能帶數字（數字鍵用來選候選）"},
    {"ja", {}, "オフ（形コードのみ）", "入力コードは 1–32 文字の英小文字にしてください。数字は使えません（数字キーは候補の選択に使います）"},
    {"de", {}, "Aus (nur Formcode)", ""},
    {"en-US", {}, "Off (shape code only)", "The code must be 1–32 lowercase English letters, without digits (digit keys pick candidates)"},
    {"fr-FR", {}, "Off (shape code only)", "The code must be 1–32 lowercase English letters, without digits (digit keys pick candidates)"},
    {"system", {"LANG=zh_CN.UTF-8"}, "关（只用形码）", "输入码须为 1–32 个小写英文字母，不能带数字（数字键用来选候选）"},
    {"system", {"LANG=zh_TW.UTF-8"}, "關（只用形碼）", "輸入碼須為 1–32 個小寫英文字母，不能帶數字（數字鍵用來選候選）"},
    {"system", {"LANG=zh_CN.UTF-8", "LC_MESSAGES=ja_JP.UTF-8"}, "オフ（形コードのみ）", ""},
    {"system", {"LANG=de_DE.UTF-8", "LC_MESSAGES=ja_JP.UTF-8", "LC_ALL=en_GB.UTF-8"}, "Off (shape code only)", ""},
    {"system", {"LANG=en_US.UTF-8", "LC_MESSAGES=", "LC_ALL="}, "Off (shape code only)", ""},
};

TEST(UiLanguage, EngineTextsFollowTheCatalogsLocaleRules) {
    for (const LanguageCase& c : language_cases) {
        std::string trace = std::string(c.ui_language);
        for (const std::string& e : c.environment) trace += " " + e;
        SCOPED_TRACE(trace);
        Home home;
        testing::write_text(home.config(), "[general]\nscheme = \"none\"\nui_language = \"" +
                                               std::string(c.ui_language) +
                                               "\"\n[[custom_phrases]]\ncode = \"a1\"\ntext = \"x\"\n");
        std::vector<std::string> env;
        for (const std::string& e : home.environment()) {
            if (!e.starts_with("LANG=") && !e.starts_with("LC_")) env.push_back(e);
        }
        env.insert(env.end(), c.environment.begin(), c.environment.end());
        Server server(home, Launch{.environment = env});
        Client client(connect_when_ready(server, home.socket()));
        ASSERT_TRUE(client.connected());
        EXPECT_EQ(server.stop(), 0);
        const std::string log = home.log_text();
        EXPECT_THAT(log, HasSubstr("scheme=[\"" + std::string(c.scheme_off) + "\"]"));
        if (!c.refusal.empty()) {
            EXPECT_THAT(log, HasSubstr(std::string(c.refusal)));
        }
    }
}

}  // namespace
}  // namespace veltrana::server
