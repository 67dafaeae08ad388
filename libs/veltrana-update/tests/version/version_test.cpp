/*
 * Checks how versions are parsed and ordered, and how the running version is found. The order
 * follows Semantic Versioning, but parsing is looser, since leading zeros and surrounding spaces
 * are accepted. The last test sets an environment variable that takes the place of the built-in
 * version.
 */
#include "veltrana-update/version.hpp"

#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrana::update {
namespace {

// A text that does not parse is recorded as a failure, and a default Version lets the test go on.
Version v(std::string_view text) {
    auto parsed = Version::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(Version{});
}

TEST(Version, TheOrderOfReleasesAndPreReleases) {
    // Each entry is compared with its neighbour, both ways round. Numbers compare as numbers, so
    // beta.2 comes before beta.11, and a pre-release comes before its release.
    const std::vector<std::string> ascending = {
        "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
        "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.1", "1.10.0",
    };
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        SCOPED_TRACE(ascending[i] + " < " + ascending[i + 1]);
        EXPECT_LT(v(ascending[i]), v(ascending[i + 1]));
        EXPECT_GT(v(ascending[i + 1]), v(ascending[i]));
    }
}

TEST(Version, IdentifierRules) {
    // A numeric identifier ranks below a textual one.
    EXPECT_LT(v("1.0.0-1"), v("1.0.0-a"));
    EXPECT_EQ(v("1.0.0-01"), v("1.0.0-1"));
    // Text compares by character code, where 'b' (98) is above 'B' (66).
    EXPECT_GT(v("1.0.0-beta"), v("1.0.0-Beta"));
    EXPECT_EQ(v("1.2.3+build.7"), v("1.2.3"));
    EXPECT_EQ(v("01.2.3"), v("1.2.3"));
    // Too long for a number: compared as text, above every number.
    EXPECT_GT(v("1.0.0-99999999999999999999"), v("1.0.0-5"));
    // Only the first dash opens the pre-release part. Later ones belong to the identifier, and
    // "+x" is left out of it.
    const Version dashed = v("1.2.3-beta-2+x");
    ASSERT_EQ(dashed.pre.size(), 1u);
    EXPECT_EQ(dashed.pre[0], "beta-2");
    EXPECT_EQ(v(" 1.2.3 "), v("1.2.3"));
}

TEST(Version, TextsThatDoNotParse) {
    // 18446744073709551616 is 2^64, one too many for 64 bits; the number below it must still
    // parse.
    for (std::string_view text : {"1.2", "1.2.3.4", "v1.2.3", "1..3", "18446744073709551616.0.0", "1.2.3-", "1.2.3-a..b",
                                  "", "1.2.-3", "+1.2.3", "1.2.3-.a"}) {
        EXPECT_FALSE(Version::parse(text)) << text;
    }
    EXPECT_TRUE(Version::parse("18446744073709551615.0.0"));
}

TEST(Version, DevelopmentBuildsAndTheEnvironment) {
    testing::ScopedEnv env;
    env.set("VELTRANA_UPDATE_VERSION", std::nullopt);
    EXPECT_EQ(version::current("0.3.5"), "0.3.5");
    EXPECT_FALSE(version::is_dev_build("0.3.5"));
    // A build is a development one when its first pre-release identifier starts with "dev", or
    // when the text is no version at all. In "0.3.5-rc.dev" the "dev" comes second, so that is a
    // release.
    for (std::string_view dev : {"0.3.5-dev", "0.3.5-dev.2", "0.3.5-devel", "nonsense"}) {
        EXPECT_TRUE(version::is_dev_build(dev)) << dev;
    }
    for (std::string_view release : {"0.3.5-rc.1", "0.3.5-rc.dev"}) EXPECT_FALSE(version::is_dev_build(release));

    // The variable wins over the argument in both functions.
    env.set("VELTRANA_UPDATE_VERSION", "0.3.5-dev.1");
    EXPECT_EQ(version::current("0.3.5"), "0.3.5-dev.1");
    EXPECT_TRUE(version::is_dev_build("0.3.5"));
    // Set but empty still counts as set: it is returned as it is and, not being a version, makes a
    // development build.
    env.set("VELTRANA_UPDATE_VERSION", "");
    EXPECT_EQ(version::current("0.3.5"), "");
    EXPECT_TRUE(version::is_dev_build("0.3.5"));
    // Returned with its spaces, yet it parses as 0.4.0 and so counts as a release.
    env.set("VELTRANA_UPDATE_VERSION", " 0.4.0 ");
    EXPECT_EQ(version::current("0.3.5"), " 0.4.0 ");
    EXPECT_FALSE(version::is_dev_build("0.3.5"));
}

}  // namespace
}  // namespace veltrana::update
