/*
 * Tests the lock that keeps a second instance from running, and the log file a program writes. A
 * lock belongs to an object: moving the object hands the lock on, and destroying or overwriting it
 * lets the lock go, while the lock file stays on disk. The tests tell a lock held by somebody else
 * (Taken) from one that could not be tried at all (Unavailable). The folders for locks and logs
 * are found through environment variables, which the tests set before they ask for a path.
 */
#include "veltrana-platform/process/instance_lock.hpp"
#include "veltrana-platform/process/program_log.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "veltrana-base/log/log.hpp"
#include "veltrana-testing/scratch.hpp"

namespace {

namespace fs = std::filesystem;
namespace log = veltrana::base::log;
using veltrana::platform::process::InstanceLock;
using veltrana::testing::ScopedEnv;
using veltrana::testing::ScratchDir;

TEST(InstanceLock, OneHolderAtATime) {
    ScratchDir dir;
    const fs::path lock = dir / "VeltranaServer-1.lock";
    {
        InstanceLock first = InstanceLock::acquire(lock);
        EXPECT_EQ(first.outcome(), InstanceLock::Outcome::Held);
        EXPECT_TRUE(first.held());
        struct stat st{};
        ASSERT_EQ(::stat(lock.c_str(), &st), 0);
        // The mask leaves the permission bits alone: the owner may read and write, nobody else.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // Another open of the file is another holder, as another process is.
        EXPECT_EQ(InstanceLock::acquire(lock).outcome(), InstanceLock::Outcome::Taken);
        // The lock must survive the move without a gap, and "first" must not release it when it is
        // destroyed later.
        InstanceLock moved = std::move(first);
        EXPECT_EQ(InstanceLock::acquire(lock).outcome(), InstanceLock::Outcome::Taken);
        // Assigning over a holder lets its lock go.
        InstanceLock other = InstanceLock::acquire(dir / "other.lock");
        moved = std::move(other);
        // The temporary gets the lock and drops it at the end of this statement, so the same
        // acquire can succeed again after the block.
        EXPECT_EQ(InstanceLock::acquire(lock).outcome(), InstanceLock::Outcome::Held);
        EXPECT_EQ(InstanceLock::acquire(dir / "other.lock").outcome(), InstanceLock::Outcome::Taken);
    }
    // Released with its holder; the file itself stays.
    EXPECT_EQ(InstanceLock::acquire(lock).outcome(), InstanceLock::Outcome::Held);
    // Removing the file on release would let one process lock the old file and another a new file
    // of the same name, both believing they are alone.
    EXPECT_TRUE(fs::exists(lock));

    InstanceLock nowhere = InstanceLock::acquire(dir / "missing" / "x.lock");
    // The folder is not made for the caller. Unavailable carries an error that says why, so a
    // caller can tell this from a running second instance.
    EXPECT_EQ(nowhere.outcome(), InstanceLock::Outcome::Unavailable);
    EXPECT_TRUE(nowhere.error().is_not_found());

    // A link planted at the name is not followed.
    fs::create_symlink(dir / "elsewhere", dir / "link.lock");
    EXPECT_EQ(InstanceLock::acquire(dir / "link.lock").outcome(), InstanceLock::Outcome::Unavailable);
    // Opening through the dangling link with permission to create would have made this file.
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

TEST(InstanceLock, SessionLockLivesInTheRuntimeFolder) {
    ScratchDir dir;
    ScopedEnv env;
    // The XDG specification wants the runtime folder to be open to its owner alone, so the scratch
    // folder is given that mode first.
    fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::replace);
    env.set("XDG_RUNTIME_DIR", dir.path().string());
    for (const char* stem : {"VeltranaServer", "VeltranaClipboard"}) {
        auto path = veltrana::platform::process::session_lock_path(stem);
        ASSERT_TRUE(path) << path.error().to_string();
        EXPECT_EQ(path->parent_path(), dir.path());
        EXPECT_TRUE(path->filename().string().starts_with(std::string(stem) + "-")) << path->string();
        EXPECT_EQ(path->extension(), ".lock");
    }
}

TEST(ProgramLog, DailyFileInTheLocalLogsFolder) {
    ScratchDir dir;
    ScopedEnv env;
    env.set("LOCALAPPDATA", dir.path().string());
    {
        // The guard lives just for this block, so logging has ended before the file is read below.
        auto guard = veltrana::platform::process::start_logging({.program = "veltrana-test-program"});
        VLOG_WARN("veltrana_platform_test", "a line for the file");
    }
    const fs::path logs = dir / "Veltrana" / "logs";
    ASSERT_TRUE(fs::is_directory(logs));
    struct stat st{};
    ASSERT_EQ(::stat(logs.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(logs)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.starts_with("veltrana-test-program.")) << name;
        EXPECT_TRUE(name.ends_with(".log")) << name;
        EXPECT_NE(veltrana::testing::read_text(entry.path()).find("a line for the file"), std::string::npos);
        ++files;
    }
    // With no file at all the loop would check nothing and pass; the count rules that out.
    EXPECT_EQ(files, 1);
}

}  // namespace
