#include <gtest/gtest.h>

#include "settings/tour.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::settings {
namespace {

// The user folders of a home inside the scratch folder: the tour reads
// learning files and logs from there.
void isolate_home(veltrana::testing::ScopedEnv& env, const veltrana::testing::ScratchDir& dir) {
    env.set("HOME", (dir / "home").string());
    for (const char* name : {"APPDATA", "LOCALAPPDATA", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) env.set(name, std::nullopt);
}

TEST(Tour, RefusesTheConfigurationFolder) {
    veltrana::testing::ScratchDir dir;
    veltrana::testing::write_text(dir / "config.toml", "[general]\npage_size = 6\n");
    EXPECT_FALSE(check_tour_folder(dir.path(), dir / "config.toml"));
    // The same folder written another way is still the same folder.
    std::filesystem::create_directory(dir / "sub");
    EXPECT_FALSE(check_tour_folder(dir / "sub" / "..", dir / "config.toml"));
    EXPECT_TRUE(check_tour_folder(dir / "shots", dir / "config.toml"));
    EXPECT_TRUE(check_tour_folder(dir.path(), std::nullopt));

    auto refused = screenshot_tour(dir.path(), dir / "config.toml");
    ASSERT_FALSE(refused);
    EXPECT_EQ(veltrana::testing::read_text(dir / "config.toml"), "[general]\npage_size = 6\n");
}

TEST(Tour, WritesThirtyThreeShotsAndLeavesTheRealFileAlone) {
    veltrana::testing::ScratchDir dir;
    veltrana::testing::ScopedEnv env;
    isolate_home(env, dir);
    std::filesystem::create_directory(dir / "conf");
    const std::string text = "# mine\n[general]\npage_size = 6\n";
    veltrana::testing::write_text(dir / "conf" / "config.toml", text);
    // A stale picture is replaced.
    std::filesystem::create_directories(dir / "out" / "deep");
    veltrana::testing::write_text(dir / "out" / "deep" / "01.png", "old");
    ::testing::internal::CaptureStdout();
    auto done = screenshot_tour(dir / "out" / "deep", dir / "conf" / "config.toml");
    const std::string lines = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(done) << done.error();
    for (int i = 1; i <= 33; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.png", i);
        EXPECT_GT(std::filesystem::file_size(dir / "out" / "deep" / name), 1000u) << name;
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 33);
    EXPECT_NE(lines.find((dir / "out" / "deep" / "01.png").string() + "：输入\n"), std::string::npos);
    EXPECT_EQ(veltrana::testing::read_text(dir / "conf" / "config.toml"), text);
}

// Without a configuration file the tour starts from defaults: a copy left
// by an earlier tour goes, and the folder then holds what the tour's own
// clicks wrote.
TEST(Tour, WithoutAConfigurationAStaleCopyGoesAndTheClicksAreKept) {
    veltrana::testing::ScratchDir dir;
    veltrana::testing::ScopedEnv env;
    isolate_home(env, dir);
    std::filesystem::create_directory(dir / "out");
    veltrana::testing::write_text(dir / "out" / "config.toml", "[general]\npage_size = 6\n");
    ::testing::internal::CaptureStdout();
    auto done = screenshot_tour(dir / "out", dir / "conf" / "config.toml");
    const std::string lines = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 33);
    const std::string written = veltrana::testing::read_text(dir / "out" / "config.toml");
    EXPECT_EQ(written.find("page_size = 6"), std::string::npos) << written;
    EXPECT_NE(written.find("appearance = \"dark\""), std::string::npos) << written;
    EXPECT_FALSE(std::filesystem::exists(dir / "conf"));
}

}  // namespace
}  // namespace veltrana::settings
