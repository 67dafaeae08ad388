/*
 * Tests how an API key is stored in a .env file and where a secret may be sent. The text rules
 * come first: which variable names are accepted and how one line is rewritten. Storing then runs
 * on real files in a scratch folder, including the cases in which nothing may change. The last
 * test covers the URLs that may carry a secret.
 */
#include "veltrana-platform/config/env_file.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "veltrana-platform/net/http.hpp"
#include "veltrana-testing/scratch.hpp"

namespace config = veltrana::platform::config;
namespace net = veltrana::platform::net;
namespace fs = std::filesystem;
using veltrana::testing::read_text;
using veltrana::testing::ScopedEnv;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_text;

namespace {

TEST(EnvFile, OnlyTheKeyVariableAndTheLogFilter) {
    EXPECT_TRUE(config::env_variable_allowed("VELTRANA_API_KEY", "VELTRANA_API_KEY"));
    EXPECT_TRUE(config::env_variable_allowed("VELTRANA_LOG", "VELTRANA_API_KEY"));
    // Other names with the same prefix are refused too, so the prefix alone opens nothing.
    for (std::string_view name : {"VELTRANA_UPDATE_INDEX", "VELTRANA_UPDATE_VERSION", "VELTRANA_DICT", "PATH", ""}) {
        EXPECT_FALSE(config::env_variable_allowed(name, "VELTRANA_API_KEY")) << name;
    }
    EXPECT_EQ(config::env_text_with("", "K", "v"), "K=\"v\"\n");
    // The first assignment of K is replaced where it stands, even with `export` and spaces around
    // the sign. The later duplicate is dropped, and the last line gains its missing newline.
    EXPECT_EQ(config::env_text_with("A=1\nexport K = old\nK=again\n# c", "K", "v"), "A=1\nK=\"v\"\n# c\n");
}

TEST(EnvFile, StoredKeyKeepsTheOtherLinesAndIsTheUsersAlone) {
    ScratchDir dir;
    ScopedEnv env;
    // Unset first, so that the value read at the end can only come from the store.
    env.set("VT_TEST_KEY", std::nullopt);
    const fs::path file = dir.path() / ".env";
    write_text(file, "# mine\nVELTRANA_LOG=debug\nVT_TEST_KEY=old\n");
    // Starting from full permissions shows that the store narrows them to reading and writing by
    // the owner.
    fs::permissions(file, fs::perms::all);
    ASSERT_TRUE(config::store_api_key(file, "VT_TEST_KEY", "sk-1"));
    EXPECT_EQ(read_text(file), "# mine\nVELTRANA_LOG=debug\nVT_TEST_KEY=\"sk-1\"\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_NE(std::getenv("VT_TEST_KEY"), nullptr);
    EXPECT_EQ(std::string(std::getenv("VT_TEST_KEY")), "sk-1");
}

TEST(EnvFile, RefusedStoresChangeNothing) {
    ScratchDir dir;
    // Not a variable name: nothing is written.
    const fs::path file = dir.path() / ".env";
    EXPECT_FALSE(config::store_api_key(file, "1BAD", "k"));
    EXPECT_FALSE(fs::exists(file));
    // A .env that cannot be read as a file is never replaced by one without its lines.
    fs::create_directories(dir.path() / "dir.env");
    EXPECT_FALSE(config::store_api_key(dir.path() / "dir.env", "VT_TEST_KEY", "k"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "dir.env"));
}

TEST(SecretUrl, HttpsOrLoopbackHttpOnly) {
    struct Case {
        std::string_view url;
        bool allowed;
    };
    // The scheme is matched without regard to case, and the host as a whole: 127.0.0.1.example.com
    // starts like a loopback address but is another host. Loopback excuses http only, so ftp is
    // refused even there.
    for (const Case& c : {Case{"https://api.example.com/v1", true}, Case{"HTTPS://API.example.com", true},
                          Case{"http://127.0.0.1:8080/v1", true}, Case{"http://localhost/v1", true},
                          Case{"HTTP://[::1]:9/v1", true}, Case{"http://api.example.com/v1", false},
                          Case{"http://127.0.0.1.example.com/", false}, Case{"ftp://127.0.0.1/", false},
                          Case{"", false}}) {
        EXPECT_EQ(net::may_carry_secret(c.url), c.allowed) << c.url;
    }
}

}  // namespace
