#include "dispatch/update.hpp"

#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

namespace veltrana::server::dispatch::update {
namespace {

namespace vt = veltrana::testing;

TEST(UpdateStateFile, ReadsWhatTheFileHolds) {
    vt::ScratchDir dir;
    const auto path = dir / "update.json";
    vt::write_text(path, R"({"checked_at": 1700000000})");
    EXPECT_EQ(parse_state_file(path), (UpdateState{1700000000, std::nullopt, std::nullopt}));

    vt::write_text(path, R"({"checked_at": 5, "channel": "beta", "extra": [1],
        "available": {"version": "0.4.0-beta.1", "channel": "beta", "date": "2026-12-01", "notes": "n"}})");
    const UpdateState state = parse_state_file(path);
    EXPECT_EQ(state.channel, UpdateChannel::Beta);
    ASSERT_TRUE(state.available);
    EXPECT_EQ(*state.available, (Release{"0.4.0-beta.1", UpdateChannel::Beta, "2026-12-01", "n"}));
}

TEST(UpdateStateFile, EveryProblemGivesTheEmptyState) {
    vt::ScratchDir dir;
    const auto path = dir / "update.json";
    EXPECT_EQ(parse_state_file(path), UpdateState{});  // missing
    EXPECT_EQ(parse_state_file(dir.path()), UpdateState{});  // a folder
    const std::string_view broken[] = {
        "",
        "{",
        "not json",
        "[1, 2]",
        R"({"checked_at": -1})",
        R"({"checked_at": "soon"})",
        R"({"channel": "nightly"})",
        R"({"available": {"channel": "stable"}})",
        R"({"checked_at": 1, "checked_at": 2})",
        "{\"checked_at\": 1}\xff",
    };
    for (std::string_view text : broken) {
        vt::write_text(path, text);
        EXPECT_EQ(parse_state_file(path), UpdateState{}) << text;
    }
    vt::write_text(path, std::string(max_state_file_bytes + 1, ' ') + "{}");
    EXPECT_EQ(parse_state_file(path), UpdateState{});
}

TEST(UpdateStateFile, WritesAtomicallyAndReadsBack) {
    vt::ScratchDir dir;
    const auto path = dir / "cache" / "update.json";
    UpdateState state{42, UpdateChannel::Stable, Release{"1.0.0", std::nullopt, "d", "line\n\"quoted\""}};
    ASSERT_TRUE(write_state_file(path, state).ok());
    EXPECT_EQ(parse_state_file(path), state);
    // Nothing is left beside it.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir / "cache")) ++files;
    EXPECT_EQ(files, 1u);

    // A target that cannot be replaced keeps what it held.
    std::filesystem::create_directories(dir / "blocked" / "update.json" / "inside");
    EXPECT_FALSE(write_state_file(dir / "blocked" / "update.json", state).ok());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "blocked" / "update.json" / "inside"));

    EXPECT_EQ(state_file_path(platform::UserDirs{dir / "r", dir / "l"}), dir / "l" / "cache" / "update.json");
}

TEST(UpdateChecker, VersionOrder) {
    struct Case {
        std::string_view candidate;
        std::string_view current;
        bool newer;
    };
    const Case cases[] = {
        {"0.3.6", "0.3.5", true},     {"0.3.5", "0.3.5", false},        {"0.3.4", "0.3.5", false},
        {"0.3.10", "0.3.9", true},    {"v0.4", "0.3.5", true},          {"1.0.0", "0.99.99", true},
        {"0.4.0", "0.4.0-beta.2", true}, {"0.4.0-beta.2", "0.4.0", false}, {"0.4.0-beta.10", "0.4.0-beta.9", true},
        {"0.4.0-rc.1", "0.4.0-beta.9", true}, {"0.4.0+build5", "0.4.0", false}, {"latest", "0.3.5", false},
        {"0.4.x", "0.3.5", false},    {"", "0.3.5", false},             {"0.4.0-", "0.3.5", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_newer_version(c.candidate, c.current), c.newer) << c.candidate;
}

TEST(UpdateChecker, AvailableReleaseFollowsChannelAndVersion) {
    vt::ScratchDir dir;
    vt::ScopedEnv env;
    env.set("VELTRANA_UPDATE_VERSION", std::nullopt);
    const auto path = dir / "update.json";
    const UpdateConfig stable{true, UpdateChannel::Stable};
    const UpdateConfig beta{true, UpdateChannel::Beta};

    EXPECT_FALSE(UpdateChecker(path, built_in_version).available(beta));  // no file

    ASSERT_TRUE(write_state_file(path, {1, UpdateChannel::Beta, Release{"0.4.0-beta.1", UpdateChannel::Beta, "", ""}}).ok());
    UpdateChecker checker(path, built_in_version);
    EXPECT_EQ(checker.version(), "0.3.5");
    EXPECT_FALSE(checker.available(stable));
    EXPECT_TRUE(checker.available(beta));
    checker.maybe_check(beta);  // nothing to fetch with; the state stays
    EXPECT_EQ(checker.state().checked_at, 1u);

    ASSERT_TRUE(write_state_file(path, {1, std::nullopt, Release{"0.3.5", std::nullopt, "", ""}}).ok());
    EXPECT_FALSE(UpdateChecker(path, built_in_version).available(stable));
    env.set("VELTRANA_UPDATE_VERSION", "0.3.1");
    UpdateChecker older(path, built_in_version);
    EXPECT_EQ(older.version(), "0.3.1");
    EXPECT_TRUE(older.available(stable));
}

}  // namespace
}  // namespace veltrana::server::dispatch::update
