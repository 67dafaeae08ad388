#include "startup/env_file.hpp"
#include "startup/server_main.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace veltrana::server::startup {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using testing::ScratchDir;
using testing::ScopedEnv;
using testing::write_text;

TEST(EnvFile, Lines) {
    const auto vars = parse_env_text("# comment\n\nA=1\nexport B = \"two words\" \r\n1X=bad\nnoequals\nC='q'\nD=\n");
    const std::vector<std::pair<std::string, std::string>> want{{"A", "1"}, {"B", "two words"}, {"C", "q"}, {"D", ""}};
    EXPECT_EQ(vars, want);
}

TEST(EnvFile, SetVariablesKeepTheirValues) {
    ScratchDir dir;
    ScopedEnv env;
    env.set("VT_TEST_SET", "mine").set("VT_TEST_NEW", std::nullopt);
    write_text(dir / ".env", "VT_TEST_SET=file\nVT_TEST_NEW=file\n");
    EXPECT_EQ(load_env_file(dir / ".env").set, 1u);
    EXPECT_STREQ(std::getenv("VT_TEST_SET"), "mine");
    EXPECT_STREQ(std::getenv("VT_TEST_NEW"), "file");
    EXPECT_EQ(load_env_file(dir / "missing").set, 0u);
    EXPECT_FALSE(load_env_file(dir / "missing").refused);
}

// A process environment with its user folders and resources in the scratch
// folder.
struct Process {
    ScratchDir dir;
    ScopedEnv env;
    Process() {
        env.set("APPDATA", std::nullopt)
            .set("LOCALAPPDATA", std::nullopt)
            .set("XDG_CONFIG_HOME", (dir / "config").string())
            .set("XDG_STATE_HOME", (dir / "state").string())
            .set("VELTRANA_RESOURCES", (dir / "res").string())
            .set("VELTRANA_DICT", std::nullopt)
            .set("VELTRANA_GLOSSARY", std::nullopt)
            .set("VELTRANA_LOG", std::nullopt);
    }
};

TEST(ServerMain, CheckAssemblesFromTheSampleAndEnds) {
    Process p;
    write_text(p.dir / "res" / "assets" / "sample" / "dict.tsv", "中文\tzhong wen\t100\n");
    // The roaming .env redirects the dictionary; a missing one falls back,
    // and the check says that it failed and why.
    write_text(p.dir / "config" / "Veltrana" / ".env", "VELTRANA_DICT=" + (p.dir / "none.vt").string() + "\n");
    p.env.set("VELTRANA_DICT", std::nullopt);
    const std::string_view args[] = {"--check"};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(server_main(args), 1);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("veltrana-server --check: the dictionary " + (p.dir / "none.vt").string() +
                          " failed to assemble, the sample dictionary stood in: load dictionary: "));
    EXPECT_TRUE(fs::exists(p.dir / "config" / "Veltrana" / "config.toml"));
    const fs::path logs = p.dir / "state" / "Veltrana" / "logs";
    ASSERT_TRUE(fs::is_directory(logs));
    std::string text;
    for (const auto& entry : fs::directory_iterator(logs)) text += testing::read_text(entry.path());
    EXPECT_THAT(text, HasSubstr("正式词库装配失败，回落样例词库"));
    EXPECT_THAT(text, HasSubstr("Veltrana Windows Server ready dict=" + (p.dir / "none.vt").string()));
    EXPECT_THAT(text, HasSubstr("Server process stopped"));
}

TEST(ServerMain, BrokenConfigUsesTheDefaultsAndSaysSo) {
    Process p;
    write_text(p.dir / "res" / "assets" / "sample" / "dict.tsv", "中文\tzhong wen\t100\n");
    write_text(p.dir / "config" / "Veltrana" / "config.toml", "[general\n");
    const std::string_view args[] = {"--check"};
    EXPECT_EQ(server_main(args), 0);
    std::string text;
    for (const auto& entry : fs::directory_iterator(p.dir / "state" / "Veltrana" / "logs")) {
        text += testing::read_text(entry.path());
    }
    EXPECT_THAT(text, HasSubstr("配置解析失败，用默认值"));
}

TEST(ServerMain, NoDictionaryAtAllEndsWithOne) {
    Process p;
    const std::string_view args[] = {"--check"};
    EXPECT_EQ(server_main(args), 1);
}

}  // namespace
}  // namespace veltrana::server::startup
