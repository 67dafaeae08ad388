#include "veltrana-platform/user_dirs/user_dirs.hpp"

#include <gtest/gtest.h>

#include "veltrana-testing/scratch.hpp"

namespace fs = std::filesystem;
using veltrana::platform::UserDirs;
using veltrana::testing::read_text;
using veltrana::testing::ScopedEnv;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_text;
namespace user_dirs = veltrana::platform::user_dirs;
namespace config = veltrana::platform::config;

TEST(UserDirs, LocateFromTheEnvironment) {
    ScopedEnv env;
    env.set("APPDATA", "/p/roam").set("LOCALAPPDATA", "/p/local");
    env.set("XDG_CONFIG_HOME", "/x/config").set("XDG_STATE_HOME", "/x/state").set("HOME", "/h");
    auto dirs = UserDirs::locate();
    ASSERT_TRUE(dirs);
    EXPECT_EQ(dirs->roaming, fs::path("/p/roam/Veltrana"));
    EXPECT_EQ(dirs->local, fs::path("/p/local/Veltrana"));
    EXPECT_EQ(user_dirs::log_dir(), fs::path("/p/local/Veltrana/logs"));
    EXPECT_EQ(config::config_path(), fs::path("/p/roam/Veltrana/config.toml"));
    EXPECT_EQ(user_dirs::custom_themes_dir(), fs::path("/p/roam/Veltrana/custom/themes"));

    // Without the Windows variables the XDG folders stand in, then the home folder.
    env.set("APPDATA", std::nullopt).set("LOCALAPPDATA", "");
    EXPECT_EQ(UserDirs::locate(), (UserDirs{"/x/config/Veltrana", "/x/state/Veltrana"}));
    env.set("XDG_CONFIG_HOME", "relative").set("XDG_STATE_HOME", std::nullopt);
    EXPECT_EQ(UserDirs::locate(), (UserDirs{"/h/.config/Veltrana", "/h/.local/state/Veltrana"}));

    // Without a local base, local is the roaming folder and there is no log folder.
    env.set("APPDATA", "/p/roam").set("HOME", std::nullopt);
    EXPECT_EQ(UserDirs::locate(), (UserDirs{"/p/roam/Veltrana", "/p/roam/Veltrana"}));
    EXPECT_EQ(user_dirs::log_dir(), std::nullopt);

    // Without any base there are no user folders.
    env.set("APPDATA", std::nullopt).set("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(UserDirs::locate(), std::nullopt);
    EXPECT_EQ(user_dirs::roaming_dir(), std::nullopt);
    EXPECT_EQ(config::config_path(), std::nullopt);
    EXPECT_EQ(user_dirs::custom_themes_dir(), std::nullopt);
}

TEST(UserDirs, Accessors) {
    const UserDirs d{"/r", "/l"};
    EXPECT_EQ(d.custom_dir(), fs::path("/r/custom"));
    EXPECT_EQ(d.custom_codes_dir(), fs::path("/r/custom/codes"));
    EXPECT_EQ(d.dictionary_dirs()[0], fs::path("/r/custom/dicts"));
    EXPECT_EQ(d.dictionary_dirs()[1], fs::path("/l/downloads/dicts"));
    EXPECT_EQ(d.downloaded_dicts_dir(), fs::path("/l/downloads/dicts"));
    EXPECT_EQ(d.models_dir(), fs::path("/l/downloads/models"));
    EXPECT_EQ(d.downloads_dir(), fs::path("/l/downloads"));
    EXPECT_EQ(d.cache_dir(), fs::path("/l/cache"));
    EXPECT_EQ(d.learning_dir(), fs::path("/r/learning"));
    EXPECT_EQ(d.records_dir(), fs::path("/r/records"));
    EXPECT_EQ(d.input_log_path(), fs::path("/r/records/input-log.jsonl"));
}

TEST(UserDirs, EnsureCreatedAndRestoreList) {
    struct Case {
        const char* what;
        bool separate_local;
        bool roaming_exists;
        const char* roaming_file;  // an entry in the roaming folder before the start
        bool restore_written;
    };
    const Case cases[] = {
        {"missing roaming", true, false, nullptr, true},
        {"empty roaming", true, true, nullptr, true},
        {"roaming with config", true, true, "config.toml", false},
        {"no local folder", false, false, nullptr, true},
    };
    for (const Case& c : cases) {
        ScratchDir scratch;
        UserDirs dirs{scratch / "roam", c.separate_local ? scratch / "local" : scratch / "roam"};
        if (c.roaming_exists) fs::create_directories(dirs.roaming);
        if (c.roaming_file) write_text(dirs.roaming / c.roaming_file, "x");
        // A stale restore list of an earlier install is emptied on a first start.
        if (c.separate_local) write_text(dirs.downloads_dir() / "restore.txt", "old-dict\n");

        dirs.ensure_created();

        for (const fs::path& p :
             {dirs.learning_dir(), dirs.records_dir(), dirs.custom_dir(), dirs.downloads_dir(), dirs.cache_dir()}) {
            EXPECT_TRUE(fs::is_directory(p)) << c.what << ": " << p;
        }
        EXPECT_FALSE(fs::exists(dirs.local / "logs")) << c.what;
        EXPECT_EQ(read_text(dirs.downloads_dir() / "restore.txt"), c.restore_written ? "" : "old-dict\n") << c.what;
    }
}
