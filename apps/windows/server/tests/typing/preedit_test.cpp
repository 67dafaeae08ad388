// The composition as the real engine shows it while a user types.

#include "typist.hpp"

#include <gtest/gtest.h>

namespace veltrana::server {
namespace {

using namespace test_support;

// Shuangpin with full pinyin allowed: the composition shows the reading the
// first candidate was made from, not the pure shuangpin reading of the keys.
TEST(MixedShuangpin, ThePreeditIsTheReadingOfTheFirstCandidate) {
    Desk desk;
    ASSERT_TRUE(desk.start("[general]\nscheme = \"xiaohe\"\nshuangpin_full_pinyin = true\n"));
    const Screen shown = desk.user().type("zhongguo");
    ASSERT_EQ(shown.first(), "中国");
    EXPECT_EQ(shown.preedit, "zhong'guo");
    const Screen committed = desk.user().press(U' ');
    EXPECT_EQ(committed.commit, "中国");
    EXPECT_FALSE(committed.composing()) << committed.preedit;
    EXPECT_EQ(desk.server->stop(), 0);
}

}  // namespace
}  // namespace veltrana::server
