// The expression shortcuts as a user meets them in the real engine: Chinese
// numerals and the calculator after the expression key.

#include "typist.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace veltrana::server {
namespace {

using namespace test_support;
using ::testing::ElementsAre;

TEST(TypedShortcuts, ANumberWithAPointOffersTheChineseNumeralsAlone) {
    Desk desk;
    ASSERT_TRUE(desk.start("[general]\npage_size = 9\n"));
    const Screen shown = desk.user().type("v12.");
    EXPECT_THAT(shown.candidates, ElementsAre("十二", "壹拾贰", "十二元整", "壹拾贰元整"));
    EXPECT_EQ(desk.server->stop(), 0);
}

TEST(TypedShortcuts, TheCalculatorIsExactForLongWholeNumbersOrSaysNothing) {
    struct Case {
        std::string_view keys;
        std::vector<std::string> candidates;
    };
    const Case cases[] = {
        // Past 2^53 a double would give ...568 and ...570.
        {"v12345678901234567+2", {"12345678901234569", "12345678901234567+2=12345678901234569"}},
        {"v99999999999999999*3", {"299999999999999997", "99999999999999999*3=299999999999999997"}},
        {"v1+2*3", {"7", "1+2*3=7"}},
        // A fraction of a number that large has no exact value to show.
        {"v12345678901234567/2", {}},
    };
    Desk desk;
    ASSERT_TRUE(desk.start("[general]\npage_size = 9\n"));
    for (const Case& c : cases) {
        const Screen shown = desk.user().type(c.keys);
        EXPECT_EQ(shown.candidates, c.candidates) << c.keys;
        desk.user().escape();
    }
    EXPECT_EQ(desk.server->stop(), 0);
}

}  // namespace
}  // namespace veltrana::server
