// A user's own shuangpin scheme (a scheme folder in the user's custom
// folder) as the engine puts it in force: built on a built-in layout it
// types with that layout's tables, and a layout that is wrong is refused,
// with a line in the log saying why, and full pinyin stands in.

#include "desk.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace veltrana::server {
namespace {

using namespace test_support;
using ::testing::HasSubstr;
using ::testing::Not;

void write_scheme(const Home& home, std::string_view id, std::string_view toml) {
    testing::write_text(home.roaming / "Veltrana" / "custom" / "schemes" / std::string(id) / "scheme.toml",
                        std::string(toml));
}

constexpr std::string_view on_xiaohe = "type = \"shuangpin\"\nname = \"我的双拼\"\nbase = \"xiaohe\"\n";

TEST(UserShuangpin, ASchemeBuiltOnXiaoheTypesWithXiaohesTables) {
    Desk desk;
    write_scheme(desk.home, "mysp", on_xiaohe);
    ASSERT_TRUE(desk.start("[general]\nscheme = \"mysp\"\n"));
    // xiaohe: h + c (ao) is one syllable, hao.
    const Screen typed = desk.user().type("nihc");
    EXPECT_EQ(typed.preedit, "ni'hao");
    EXPECT_EQ(typed.first(), "你好");
    EXPECT_EQ(desk.user().press(U' ').commit, "你好");
    EXPECT_EQ(desk.server->stop(), 0);
    EXPECT_THAT(desk.home.log_text(), HasSubstr("双拼方案已载入 id=mysp"));
}

TEST(UserShuangpin, TheSchemeIsPutInForceByAReload) {
    Desk desk;
    write_scheme(desk.home, "mysp", on_xiaohe);
    ASSERT_TRUE(desk.start("[general]\nscheme = \"pinyin\"\n"));
    ASSERT_TRUE(save_config_and_wait(desk, "[general]\nscheme = \"mysp\"\n"));
    const Screen typed = desk.user().type("hc");
    EXPECT_EQ(typed.preedit, "hao");
    EXPECT_EQ(typed.first(), "好");
    EXPECT_EQ(desk.server->stop(), 0);
}

TEST(UserShuangpin, AWrongLayoutIsRefusedAndFullPinyinStandsIn) {
    Desk desk;
    // A final on a digit key: no layout may have one.
    write_scheme(desk.home, "badsp", std::string(on_xiaohe) + "[finals]\n1 = \"ao\"\n");
    ASSERT_TRUE(desk.start("[general]\nscheme = \"badsp\"\n"));
    const Screen typed = desk.user().type("nihao");
    EXPECT_EQ(typed.first(), "你好");
    EXPECT_EQ(desk.server->stop(), 0);
    const std::string log = desk.home.log_text();
    EXPECT_THAT(log, HasSubstr("双拼方案写得不对，跳过"));
    EXPECT_THAT(log, HasSubstr("韵母键"));
    EXPECT_THAT(log, HasSubstr("选了双拼方案但找不到，按全拼输入 id=badsp"));
    EXPECT_THAT(log, Not(HasSubstr("双拼方案已载入")));
}

}  // namespace
}  // namespace veltrana::server
