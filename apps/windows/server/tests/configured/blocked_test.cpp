// Words the user blocked in [dictionaries] never appear as candidates, from
// the start and after the list is changed while the engine runs.

#include "desk.hpp"

#include <gtest/gtest.h>

namespace veltrana::server {
namespace {

using namespace test_support;

TEST(BlockedWords, ABlockedWordIsNeverOffered) {
    Desk desk;
    ASSERT_TRUE(desk.start("[dictionaries]\nblocked = [\"\", \"你好\"]\n"));
    const Screen typed = desk.user().type("nihao");
    // With no candidates at all, the loop below would pass without having checked anything.
    ASSERT_FALSE(typed.candidates.empty()) << typed.preedit;
    // Searched for inside each candidate, so a longer one that contains the blocked word fails
    // too.
    for (const std::string& text : typed.candidates) EXPECT_EQ(text.find("你好"), std::string::npos) << text;
    EXPECT_EQ(desk.server->stop(), 0);
}

TEST(BlockedWords, TheListIsTakenUpAgainOnReload) {
    Desk desk;
    ASSERT_TRUE(desk.start("[general]\npage_size = 9\n"));
    Screen typed = desk.user().type("nihao");
    // Shows that the word is offered before it is blocked; its absence later would prove nothing
    // otherwise.
    ASSERT_TRUE(shows(typed, "你好")) << typed.first();
    // Drops the typed letters, so that the next "nihao" starts afresh.
    desk.user().escape();

    ASSERT_TRUE(save_config_and_wait(desk, "[general]\npage_size = 9\n[dictionaries]\nblocked = [\"你好\"]\n"));
    typed = desk.user().type("nihao");
    ASSERT_FALSE(typed.candidates.empty());
    EXPECT_FALSE(shows(typed, "你好")) << typed.first();
    desk.user().escape();

    // Emptying the list has to bring the word back, so blocking may hide it but not remove it for
    // good.
    ASSERT_TRUE(save_config_and_wait(desk, "[general]\npage_size = 9\n[dictionaries]\nblocked = []\n"));
    typed = desk.user().type("nihao");
    EXPECT_TRUE(shows(typed, "你好")) << typed.first();
    EXPECT_EQ(desk.server->stop(), 0);
}

}  // namespace
}  // namespace veltrana::server
