#include "veltrana-platform/user_dirs/user_dirs.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    EXPECT_EQ(d.local_records_dir(), fs::path("/l/records"));
    // Every committed text stays on this computer: in the local folder.
    EXPECT_EQ(d.input_log_path(), fs::path("/l/records/input-log.jsonl"));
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

namespace {

fs::perms mode_of(const fs::path& p) { return fs::symlink_status(p).permissions(); }

// The id of a process that has ended (and been reaped).
std::uint64_t ended_pid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return static_cast<std::uint64_t>(child);
}

}  // namespace

TEST(UserDirs, FoldersAreMadePrivateAndWhatIsThereIsTightened) {
    ScratchDir scratch;
    UserDirs dirs{scratch / "roam", scratch / "local"};
    // What an earlier version left: readable by everybody.
    const mode_t old_mask = ::umask(022);
    fs::create_directories(dirs.records_dir());
    write_text(dirs.records_dir() / "input-log.jsonl", "{}\n");
    write_text(dirs.roaming / "config.toml", "x");
    fs::create_directories(dirs.local / "logs");
    write_text(dirs.local / "logs" / "server.2024-05-01.log", "typed");
    // A link out of the folders is left alone, and so is what it points at.
    write_text(scratch / "elsewhere.txt", "not ours");
    fs::permissions(scratch / "elsewhere.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read,
                    fs::perm_options::replace);
    fs::create_symlink(scratch / "elsewhere.txt", dirs.roaming / "linked.txt");

    dirs.ensure_created();
    ::umask(old_mask);

    for (const fs::path& p : {dirs.roaming, dirs.local, dirs.learning_dir(), dirs.records_dir(), dirs.custom_dir(),
                              dirs.downloads_dir(), dirs.cache_dir(), dirs.local_records_dir(), dirs.local / "logs"}) {
        EXPECT_EQ(mode_of(p), fs::perms::owner_all) << p;
    }
    for (const fs::path& p :
         {dirs.roaming / "config.toml", dirs.input_log_path(), dirs.local / "logs" / "server.2024-05-01.log"}) {
        EXPECT_EQ(mode_of(p), fs::perms::owner_read | fs::perms::owner_write) << p;
    }
    EXPECT_EQ(mode_of(scratch / "elsewhere.txt"),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
}

TEST(UserDirs, InputLogMovesToTheLocalFolder) {
    ScratchDir scratch;
    UserDirs dirs{scratch / "roam", scratch / "local"};
    write_text(dirs.records_dir() / "input-log.jsonl", "{\"event\":\"session\"}\n");
    dirs.ensure_created();
    EXPECT_FALSE(fs::exists(dirs.records_dir() / "input-log.jsonl"));
    EXPECT_EQ(read_text(dirs.input_log_path()), "{\"event\":\"session\"}\n");

    // A log at both places (an older engine ran since) is not merged over.
    write_text(dirs.records_dir() / "input-log.jsonl", "older\n");
    dirs.ensure_created();
    EXPECT_EQ(read_text(dirs.records_dir() / "input-log.jsonl"), "older\n");
    EXPECT_EQ(read_text(dirs.input_log_path()), "{\"event\":\"session\"}\n");

    // Without a local folder the log stays where it is.
    ScratchDir shared;
    UserDirs one{shared / "roam", shared / "roam"};
    write_text(one.records_dir() / "input-log.jsonl", "x\n");
    one.ensure_created();
    EXPECT_EQ(read_text(one.input_log_path()), "x\n");
}

TEST(UserDirs, StaleTemporaryFilesOfEndedProcessesGo) {
    ScratchDir scratch;
    UserDirs dirs{scratch / "roam", scratch / "local"};
    const std::string dead = std::to_string(ended_pid());
    const std::string alive = std::to_string(::getppid());
    const std::string self = std::to_string(::getpid());
    struct Case {
        fs::path path;
        bool stays;
    };
    const Case cases[] = {
        {dirs.learning_dir() / (".user.tsv.tmp-" + dead), false},
        {dirs.roaming / (".config.toml.tmp-" + dead), false},
        {dirs.records_dir() / (".panel-usage.tsv.tmp-" + dead), false},
        {dirs.cache_dir() / ("supplement." + dead + ".vt.tmp"), false},
        {dirs.local_records_dir() / (".input-log.jsonl.tmp-" + dead), false},
        // A process that still runs may be writing it right now.
        {dirs.learning_dir() / (".user.tsv.tmp-" + alive), true},
        {dirs.learning_dir() / (".user-days.tsv.tmp-" + self), true},
        // Not a name of ours.
        {dirs.learning_dir() / "user.tsv", true},
        {dirs.learning_dir() / ("user.tsv.tmp-" + dead), true},
        {dirs.learning_dir() / (".user.tsv.tmp-" + dead + "x"), true},
        // Below the folders the engine writes in.
        {dirs.custom_dir() / "themes" / (".theme.json.tmp-" + dead), true},
    };
    for (const Case& c : cases) write_text(c.path, "partial");
    // A folder of such a name is not a save's.
    fs::create_directories(dirs.learning_dir() / (".user-ngram.tsv.tmp-" + dead));

    dirs.ensure_created();
    for (const Case& c : cases) EXPECT_EQ(fs::exists(c.path), c.stays) << c.path;
    EXPECT_TRUE(fs::is_directory(dirs.learning_dir() / (".user-ngram.tsv.tmp-" + dead)));
}
