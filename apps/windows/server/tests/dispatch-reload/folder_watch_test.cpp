#include "dispatch/reload/folder_watch.hpp"

#include "veltrana-platform/scheme/stamps.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace veltrana::server::dispatch::reload {
namespace {

namespace fs = std::filesystem;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_text;
using namespace std::chrono_literals;

// Runs `change` in a child process, as an editor or a download would make it.
void in_another_process(const std::function<void()>& change) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        change();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
}

// A watch over `folders` and the files found in `listed`, taken as if its
// folders had settled long ago.
FolderWatch settled_watch(const std::vector<fs::path>& folders, const std::vector<fs::path>& listed) {
    FolderWatch watch;
    watch.watch(folders, std::chrono::system_clock::now() + 1h);
    watch.found(platform::scheme::stamps_of(listed));
    return watch;
}

TEST(FolderWatch, AChangeMadeByAnotherProcessIsSeen) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& dir)> change;
    };
    const Case cases[] = {
        {"a file added to an empty folder", [](const fs::path& dir) { write_text(dir / "empty" / "new.tsv", "x"); }},
        {"a listed file rewritten in place",
         [](const fs::path& dir) { write_text(dir / "full" / "words.tsv", "longer text"); }},
        {"a listed file removed", [](const fs::path& dir) { fs::remove(dir / "full" / "words.tsv"); }},
        {"a missing folder made", [](const fs::path& dir) { fs::create_directories(dir / "missing" / "deeper"); }},
        {"a file added to a subfolder", [](const fs::path& dir) { write_text(dir / "full" / "sub" / "b.tsv", "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        fs::create_directories(dir.path() / "empty");
        fs::create_directories(dir.path() / "full" / "sub");
        write_text(dir.path() / "full" / "words.tsv", "x");
        FolderWatch watch = settled_watch(
            {dir.path() / "empty", dir.path() / "full", dir.path() / "full" / "sub", dir.path() / "missing" / "deeper"},
            {dir.path() / "full" / "words.tsv"});
        EXPECT_TRUE(watch.unchanged());
        in_another_process([&] { c.change(dir.path()); });
        EXPECT_FALSE(watch.unchanged());
    }
}

TEST(FolderWatch, TrustsNothingBeforeAListingNorAFolderChangedWithinTheLastTick) {
    ScratchDir dir;
    FolderWatch watch;
    EXPECT_FALSE(watch.unchanged());
    // Just made: a change within the same tick could leave its times alone.
    watch.watch({dir.path()});
    watch.found({});
    EXPECT_FALSE(watch.unchanged());
    watch.watch({dir.path()}, std::chrono::system_clock::now() + 1h);
    watch.found({});
    EXPECT_TRUE(watch.unchanged());
    watch.forget();
    EXPECT_FALSE(watch.unchanged());
}

}  // namespace
}  // namespace veltrana::server::dispatch::reload
