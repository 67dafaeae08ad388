/*
 * Checks where the update state is stored, how the user's settings are translated for the checker,
 * and when a stored offer counts as available. An offer must suit the chosen channel and be newer
 * than the running version. Tests write the state file first and then build a checker on it.
 */
#include "dispatch/update.hpp"

#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

namespace veltrana::server::dispatch::update {
namespace {

namespace vt = veltrana::testing;
using platform::config::UpdateChannel;
using platform::config::UpdateConfig;

TEST(UpdateCheck, TheStateFileLiesInTheLocalCacheFolder) {
    vt::ScratchDir dir;
    EXPECT_EQ(state_file_path(platform::UserDirs{dir / "r", dir / "l"}), dir / "l" / "cache" / "update.json");
}

TEST(UpdateCheck, TheSettingsReachTheChecker) {
    EXPECT_EQ(settings_of(UpdateConfig{true, UpdateChannel::Beta}).channel, veltrana::update::Channel::Beta);
    EXPECT_EQ(settings_of(UpdateConfig{true, UpdateChannel::Stable}).channel, veltrana::update::Channel::Stable);
    EXPECT_FALSE(settings_of(UpdateConfig{false, UpdateChannel::Stable}).check);
}

TEST(UpdateCheck, AStoredOfferFollowsChannelAndVersion) {
    vt::ScratchDir dir;
    vt::ScopedEnv env;
    // A value left in the environment would replace the built-in version and change the
    // comparisons below.
    env.set("VELTRANA_UPDATE_VERSION", std::nullopt);
    const auto path = dir / "update.json";
    const UpdateConfig stable{true, UpdateChannel::Stable};
    const UpdateConfig beta{true, UpdateChannel::Beta};

    EXPECT_FALSE(UpdateChecker(path, built_in_version).available(settings_of(beta)));  // no file

    // A beta newer than 0.3.5 is still withheld from the stable channel.
    ASSERT_TRUE(veltrana::update::state::write({1, veltrana::update::Channel::Beta,
                                                Available{"0.4.0-beta.1", "beta", "", {}}},
                                               path));
    UpdateChecker checker(path, built_in_version);
    EXPECT_EQ(checker.version_text(), "0.3.5");
    EXPECT_FALSE(checker.available(settings_of(stable)));
    EXPECT_TRUE(checker.available(settings_of(beta)));

    // An offer equal to the running version is no update. Lowering the version to 0.3.1 through
    // the environment makes the same file count.
    ASSERT_TRUE(veltrana::update::state::write({1, std::nullopt, Available{"0.3.5", "stable", "", {}}}, path));
    EXPECT_FALSE(UpdateChecker(path, built_in_version).available(settings_of(stable)));
    env.set("VELTRANA_UPDATE_VERSION", "0.3.1");
    UpdateChecker older(path, built_in_version);
    EXPECT_EQ(older.version_text(), "0.3.1");
    EXPECT_TRUE(older.available(settings_of(stable)));
}

}  // namespace
}  // namespace veltrana::server::dispatch::update
