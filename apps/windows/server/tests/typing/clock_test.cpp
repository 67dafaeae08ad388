// The clock of the real engine: dates and times in the time zone the
// user's environment names.

#include "typist.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace veltrana::server {
namespace {

using namespace test_support;
using ::testing::EndsWith;

// The local time of the ts shortcut ends in the zone's offset.
std::string local_timestamp(Typist& user) {
    const Screen shown = user.type("vts");
    user.escape();
    return shown.candidates.size() >= 4 ? shown.candidates[3] : std::string("(no local time among ") +
                                                                     std::to_string(shown.candidates.size()) + ")";
}

TEST(TypedShortcuts, TheClockFollowsTheZoneTheEnvironmentNames) {
    struct Case {
        std::optional<std::string> tz;
        std::string offset;
    };
    const Case cases[] = {
        {"Asia/Tokyo", "+09:00"},
        {":America/Sao_Paulo", "-03:00"},
        {"/usr/share/zoneinfo/Asia/Kolkata", "+05:30"},
        {"CST-8", "+08:00"},
        {"", "+00:00"},
    };
    for (const Case& c : cases) {
        if (c.tz && c.tz->find('/') != std::string::npos && !fs::exists("/usr/share/zoneinfo/Asia/Tokyo")) {
            GTEST_SKIP() << "no time-zone database on this machine";
        }
        testing::ScopedEnv env;
        env.set("TZ", c.tz);
        Desk desk;
        ASSERT_TRUE(desk.start(""));
        EXPECT_THAT(local_timestamp(desk.user()), EndsWith(c.offset)) << "TZ=" << c.tz.value_or("(unset)");
        EXPECT_EQ(desk.server->stop(), 0);
    }
}

}  // namespace
}  // namespace veltrana::server
