/*
 * Tests how a .env file feeds the process environment and how server_main behaves under --check.
 * File text is parsed into assignments, and apply_env_file then filters them by name and returns
 * how many it set. The server tests run server_main inside the test process, so its effects are
 * read back from the exit code, stderr, the environment and the log files. A Process must exist
 * before server_main runs, since it points the user folders into a scratch folder.
 */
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
    // The space and carriage return after the closing quote of B are dropped. 1X starts with a
    // digit and noequals has no '=', so both lines are skipped without ending the parse; D= is
    // kept with an empty value.
    const auto vars = parse_env_text("# comment\n\nA=1\nexport B = \"two words\" \r\n1X=bad\nnoequals\nC='q'\nD=\n");
    const std::vector<std::pair<std::string, std::string>> want{{"A", "1"}, {"B", "two words"}, {"C", "q"}, {"D", ""}};
    EXPECT_EQ(vars, want);
}

TEST(EnvFile, SetVariablesKeepTheirValues) {
    ScratchDir dir;
    ScopedEnv env;
    env.set("VT_TEST_SET", "mine").set("VT_TEST_NEW", std::nullopt);
    write_text(dir / ".env", "VT_TEST_SET=file\nVT_TEST_NEW=file\n");
    EXPECT_EQ(apply_env_file(read_env_file(dir / ".env"), "VT_TEST_NEW"), 1u);
    EXPECT_STREQ(std::getenv("VT_TEST_SET"), "mine");
    EXPECT_STREQ(std::getenv("VT_TEST_NEW"), "file");
    EXPECT_TRUE(read_env_file(dir / "missing").assignments.empty());
    EXPECT_FALSE(read_env_file(dir / "missing").refused);
}

// Only the key variable the configuration names and the log filter come
// from the file: a dictionary, resource folder, mirror or loader override
// written there is not honoured.
TEST(EnvFile, TakesOnlyTheKeyVariableAndTheLogFilter) {
    struct Case {
        std::string_view name;
        std::string_view key_variable;
        bool taken;
    };
    // The name has to match exactly: veltrana_log is refused where VELTRANA_LOG is taken.
    // VELTRANA_API_KEY has no standing of its own and comes in only when it is the key variable;
    // an empty key variable leaves just the log filter.
    const Case cases[] = {
        {"VELTRANA_API_KEY", "VELTRANA_API_KEY", true},
        {"VT_MY_KEY", "VT_MY_KEY", true},
        {"VELTRANA_LOG", "VELTRANA_API_KEY", true},
        {"VELTRANA_LOG", "", true},
        {"VELTRANA_API_KEY", "VT_MY_KEY", false},
        {"VELTRANA_API_KEY", "", false},
        {"VELTRANA_DICT", "VELTRANA_API_KEY", false},
        {"VELTRANA_RESOURCES", "VELTRANA_API_KEY", false},
        {"VELTRANA_UPDATE_INDEX", "VELTRANA_API_KEY", false},
        {"LD_PRELOAD", "VELTRANA_API_KEY", false},
        {"veltrana_log", "VELTRANA_API_KEY", false},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        ScopedEnv env;
        const std::string name(c.name);
        // Cleared first, because a value from the shell that runs the tests would otherwise answer
        // the getenv checks below.
        env.set(name, std::nullopt);
        write_text(dir / ".env", name + "=from-file\n");
        const EnvFileOutcome file = read_env_file(dir / ".env");
        // Reading does not filter: a refused name is still one assignment here, and apply_env_file
        // leaves it out.
        ASSERT_EQ(file.assignments.size(), 1u) << name;
        EXPECT_EQ(apply_env_file(file, c.key_variable), c.taken ? 1u : 0u) << name << " / " << c.key_variable;
        if (c.taken) {
            EXPECT_STREQ(std::getenv(name.c_str()), "from-file") << name;
        } else {
            EXPECT_EQ(std::getenv(name.c_str()), nullptr) << name;
        }
    }
}

// A process environment with its user folders and resources in the scratch
// folder.
struct Process {
    // Declared before env, so the folder exists when the constructor builds paths from it and is
    // removed after env is destroyed.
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
    // The environment redirects the dictionary; a missing one falls back,
    // and the check says that it failed and why.
    p.env.set("VELTRANA_DICT", (p.dir / "none.vt").string());
    const std::string_view args[] = {"--check"};
    ::testing::internal::CaptureStderr();
    // The result is 1 although the sample dictionary took over: for --check, falling back from the
    // named dictionary counts as a failure.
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

// The roaming .env is read before the configuration, but its variables are
// filtered by the key variable the configuration names: that key comes in,
// a dictionary override does not.
TEST(ServerMain, EnvFileSetsOnlyTheConfiguredKeyVariable) {
    Process p;
    p.env.set("VT_SERVER_KEY", std::nullopt).set("VELTRANA_API_KEY", std::nullopt);
    write_text(p.dir / "res" / "assets" / "sample" / "dict.tsv", "中文\tzhong wen\t100\n");
    write_text(p.dir / "config" / "Veltrana" / "config.toml", "[predict]\napi_key_env = \"VT_SERVER_KEY\"\n");
    write_text(p.dir / "config" / "Veltrana" / ".env",
               "VELTRANA_DICT=" + (p.dir / "none.vt").string() +
                   "\nVT_SERVER_KEY=sk-from-env-file\nVELTRANA_API_KEY=sk-other\nVELTRANA_LOG=debug\n");
    const std::string_view args[] = {"--check"};
    ::testing::internal::CaptureStderr();
    server_main(args);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The check test above shows that a missing dictionary is named on stderr when it is used; its
    // absence here shows that the override had no effect on the choice.
    EXPECT_THAT(said, ::testing::Not(HasSubstr("none.vt")));
    // server_main ran in this process, so getenv sees what it set. Process had cleared
    // VELTRANA_DICT and VELTRANA_LOG, and the test both keys, so a value found here came from the
    // file.
    EXPECT_EQ(std::getenv("VELTRANA_DICT"), nullptr);
    EXPECT_EQ(std::getenv("VELTRANA_API_KEY"), nullptr);
    EXPECT_STREQ(std::getenv("VT_SERVER_KEY"), "sk-from-env-file");
    EXPECT_STREQ(std::getenv("VELTRANA_LOG"), "debug");
}

TEST(ServerMain, BrokenConfigUsesTheDefaultsAndSaysSo) {
    Process p;
    write_text(p.dir / "res" / "assets" / "sample" / "dict.tsv", "中文\tzhong wen\t100\n");
    write_text(p.dir / "config" / "Veltrana" / "config.toml", "[general\n");
    const std::string_view args[] = {"--check"};
    // A configuration that cannot be parsed does not fail the check, unlike a named dictionary
    // that cannot be loaded.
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
    // No sample dictionary was written, so nothing can stand in. The code is the same 1 as after a
    // fallback to the sample, so the number alone does not tell the two cases apart.
    EXPECT_EQ(server_main(args), 1);
}

}  // namespace
}  // namespace veltrana::server::startup
