/*
 * Checks the file helpers that reads and writes of user data go through, and the search for the
 * installation's data folder. Writing goes to a temporary file beside the real target, which then
 * takes the target's place, so a failed write leaves the old content and no stray file. Several
 * tests therefore count directory entries as well as reading the result. Reading keeps a missing
 * file, which is an empty optional, apart from a file that is there but cannot be used, which is
 * an error. The tests work on real files in scratch folders and rely on POSIX calls for modes,
 * links and FIFOs.
 */
#include "veltrana-platform/fs_util.hpp"
#include "veltrana-platform/resources.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "veltrana-testing/scratch.hpp"

namespace fs = std::filesystem;
namespace fs_util = veltrana::platform::fs_util;
namespace resources = veltrana::platform::resources;
using veltrana::testing::read_text;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_text;

// The temporary name is a dot, the file name, ".tmp-" and the process id, in the target's own
// folder. The id keeps two processes that write the same file from sharing one temporary file.
TEST(FsUtil, TempPath) {
    std::string pid = std::to_string(::getpid());
    EXPECT_EQ(fs_util::temp_path("/u/learning/user.tsv"), fs::path("/u/learning/.user.tsv.tmp-" + pid));
    EXPECT_EQ(fs_util::temp_path("config.toml"), fs::path(".config.toml.tmp-" + pid));
    // The byte FF is not valid UTF-8 and becomes U+FFFD, whose encoding is EF BF BD.
    EXPECT_EQ(fs_util::temp_path("/u/bad\xff"), fs::path("/u/.bad\xEF\xBF\xBD.tmp-" + pid));
    // A path that ends in a slash has an empty file name, so the leading dot and the dot of
    // ".tmp-" meet.
    EXPECT_EQ(fs_util::temp_path("/u/"), fs::path("/u/..tmp-" + pid));
}

TEST(FsUtil, ReadOptional) {
    ScratchDir dir;
    write_text(dir / "plain.txt", "a = 1\n");
    write_text(dir / "bom.txt", "\xEF\xBB\xBFx");
    // The literal is split because a hex escape takes in all hex digits that follow, and "b" is
    // one. F0 90 80 is a four-byte sequence that lacks its last byte; it comes back as one U+FFFD,
    // not three.
    write_text(dir / "bad.txt", std::string("a\xFF"
                                            "b\xF0\x90\x80",
                                            6));
    write_text(dir / "empty.txt", "");
    fs::create_directory(dir / "folder");

    struct Case {
        const char* name;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"plain.txt", "a = 1\n"},
        {"bom.txt", "\xEF\xBB\xBFx"},
        {"bad.txt",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
        {"empty.txt", ""},
        {"missing.txt", std::nullopt},
        {"missing/below.txt", std::nullopt},
        {"plain.txt/below", std::nullopt},  // ENOTDIR: nothing lies there either
    };
    for (const Case& c : cases) {
        auto r = fs_util::read_optional(dir / c.name);
        // A missing file counts as success with an empty optional, so callers can fall back to
        // defaults without inspecting an error code.
        ASSERT_TRUE(r) << c.name << ": " << r.error().to_string();
        EXPECT_EQ(*r, c.text) << c.name;
    }

    auto folder = fs_util::read_optional(dir / "folder");
    ASSERT_FALSE(folder);
    // The folder exists, so it must not be taken for a missing file.
    EXPECT_EQ(folder.error().code().value(), EISDIR);

    // Root may read a file whatever its permission bits say, so the locked case would not fail
    // there.
    if (::geteuid() != 0) {
        write_text(dir / "locked.txt", "x");
        fs::permissions(dir / "locked.txt", fs::perms::none, fs::perm_options::replace);
        auto locked = fs_util::read_optional(dir / "locked.txt");
        ASSERT_FALSE(locked);
        EXPECT_EQ(locked.error().kind(), veltrana::platform::IoError::Kind::PermissionDenied);
    }
}

TEST(FsUtil, WriteAtomically) {
    ScratchDir dir;
    // Neither "new" nor "deeper" exists yet; the write has to make both.
    const fs::path target = dir / "new" / "deeper" / "user.tsv";
    ASSERT_TRUE(fs_util::write_atomically(target, "one\n"));
    EXPECT_EQ(read_text(target), "one\n");

    std::string big(100000, 'x');
    ASSERT_TRUE(fs_util::write_atomically(target, big));
    EXPECT_EQ(read_text(target), big);

    // A private file stays private when replaced.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    ASSERT_TRUE(fs_util::write_atomically(target, ""));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // Writing an empty text leaves an empty file; it does not remove the target.
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);

    // A target that cannot be replaced stays as it was, with no temporary file left.
    fs::create_directories(dir / "taken" / "inner");
    // A plain file cannot be renamed over a folder, so this replacement has to fail, and the
    // temporary file must be cleaned up on that path too.
    auto failed = fs_util::write_atomically(dir / "taken", "data");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(fs::is_directory(dir / "taken" / "inner"));
    EXPECT_FALSE(fs::exists(fs_util::temp_path(dir / "taken")));

    // A parent that is a file fails before anything is written.
    EXPECT_FALSE(fs_util::write_atomically(target / "below", "x"));
    // The one entry is user.tsv itself, so none of the writes above left a temporary file beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}

TEST(Resources, InstallDataDir) {
    ScratchDir dir;
    const fs::path proj = dir / "proj";
    fs::create_directories(proj / "assets");
    fs::create_directories(proj / "target" / "debug");
    fs::create_directories(proj / "target" / "Release");
    fs::create_directories(proj / "build" / "release" / "apps" / "server");
    fs::create_directories(dir / "installed" / "data");
    fs::create_directories(dir / "plain" / "bin");
    fs::create_directories(dir / "deep" / "data");
    fs::create_directories(dir / "deep" / "build" / "a" / "b" / "c" / "d" / "e");

    struct Case {
        fs::path program;
        std::optional<fs::path> root;
    };
    // The program files are not created, so just the folders around them decide. A program's own
    // folder counts if it is a data root; otherwise the root is looked for above a build folder.
    // From build/release/apps/server the root is four levels up and is found, while from
    // build/a/b/c/d/e it is six levels up and is not. "Release" under target is refused although
    // the folder exists and proj is a data root. A bare program name has no folder to start from.
    const Case cases[] = {
        {dir / "installed" / "veltrana-server", dir / "installed"},
        {proj / "target" / "debug" / "a.exe", proj},
        {proj / "target" / "Release" / "a.exe", std::nullopt},
        {proj / "build" / "release" / "apps" / "server" / "veltrana-server", proj},
        {proj / "build" / "a", proj},
        {dir / "deep" / "build" / "a" / "b" / "c" / "d" / "e" / "too-deep", std::nullopt},
        {dir / "plain" / "bin" / "prog", std::nullopt},
        {"prog", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(resources::install_data_dir_of(c.program), c.root) << c.program;

    // proj has an assets folder and no data folder: one of the two is enough.
    EXPECT_TRUE(resources::is_data_root(proj));
    EXPECT_FALSE(resources::is_data_root(dir / "plain"));
    write_text(dir / "plain" / "data", "a file, not a folder");
    EXPECT_FALSE(resources::is_data_root(dir / "plain"));

    // The folder is looked up on disk, so the answer changes as soon as it is made.
    EXPECT_EQ(resources::builtin_schemes_dir(proj), std::nullopt);
    fs::create_directories(proj / "data" / "generated" / "schemes");
    EXPECT_EQ(resources::builtin_schemes_dir(proj), proj / "data" / "generated" / "schemes");
}

TEST(FsUtil, NewFilesAndFoldersArePrivate) {
    ScratchDir dir;
    // A umask that lets everybody read is what a login usually has.
    const mode_t old_mask = ::umask(022);
    const fs::path target = dir / "made" / "below" / "input.txt";
    ASSERT_TRUE(fs_util::write_atomically(target, "typed text\n"));
    ::umask(old_mask);
    // With umask 022 an ordinary create gives files 0644 and folders 0755. The private modes
    // therefore have to come from the writer, for the file and for both folders it made on the
    // way.
    EXPECT_EQ(fs::status(target).permissions(), fs_util::private_file_perms);
    EXPECT_EQ(fs::status(dir / "made").permissions(), fs_util::private_dir_perms);
    EXPECT_EQ(fs::status(dir / "made" / "below").permissions(), fs_util::private_dir_perms);

    // Folders that were there keep their modes.
    fs::create_directories(dir / "open");
    // Mode 0750 is neither the private mode nor what the umask would give, so a change by the call
    // below would show.
    fs::permissions(dir / "open", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
    ASSERT_TRUE(fs_util::create_private_dirs(dir / "open" / "inner"));
    EXPECT_EQ(fs::status(dir / "open").permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(fs::status(dir / "open" / "inner").permissions(), fs_util::private_dir_perms);
    // A file stands where a parent folder is needed, which is a failure and not something to
    // replace.
    EXPECT_FALSE(fs_util::create_private_dirs(target / "under-a-file"));
}

TEST(FsUtil, WritesThroughALink) {
    ScratchDir dir;
    write_text(dir / "dotfiles" / "config.toml", "old\n");
    fs::create_directories(dir / "roaming");
    // A relative link is resolved from the folder that holds the link:
    // roaming/../dotfiles/config.toml. Resolving it from the working directory would miss the
    // file.
    fs::create_symlink("../dotfiles/config.toml", dir / "roaming" / "config.toml");
    // A link to a link ends at the same file.
    fs::create_symlink(dir / "roaming" / "config.toml", dir / "second-link.toml");

    ASSERT_TRUE(fs_util::write_atomically(dir / "roaming" / "config.toml", "new\n"));
    // Renaming the temporary file over the link itself would turn the link into a plain file and
    // leave the file in dotfiles old. The target has to be resolved before the temporary name is
    // chosen.
    EXPECT_TRUE(fs::is_symlink(dir / "roaming" / "config.toml"));
    EXPECT_EQ(read_text(dir / "dotfiles" / "config.toml"), "new\n");
    ASSERT_TRUE(fs_util::write_atomically(dir / "second-link.toml", "newer\n"));
    EXPECT_TRUE(fs::is_symlink(dir / "second-link.toml"));
    EXPECT_EQ(read_text(dir / "dotfiles" / "config.toml"), "newer\n");
    // The temporary file was beside the target, and is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "dotfiles"), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "roaming"), fs::directory_iterator()), 1);

    // A link whose file is not there yet gets it made.
    fs::create_symlink(dir / "elsewhere" / "later.toml", dir / "dangling.toml");
    // The folder "elsewhere" is missing as well, so the missing parents of the link's target are
    // made, not just those of the link.
    ASSERT_TRUE(fs_util::write_atomically(dir / "dangling.toml", "x"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.toml"));
    EXPECT_EQ(read_text(dir / "elsewhere" / "later.toml"), "x");

    // A loop of links is written over like a plain file rather than followed.
    fs::create_symlink(dir / "loop-b", dir / "loop-a");
    fs::create_symlink(dir / "loop-a", dir / "loop-b");
    // Links that point at each other have no final file. Handing back the path as given ends the
    // search.
    EXPECT_EQ(fs_util::write_target(dir / "loop-a"), dir / "loop-a");
}

TEST(FsUtil, ReadBoundedRefusesWhatIsNotAPlainFileOfItsSize) {
    ScratchDir dir;
    write_text(dir / "plain.tsv", std::string("a\xFF\n", 3));
    // Opening a FIFO for reading normally waits until somebody opens it for writing, so a careless
    // open would hang this test.
    ASSERT_EQ(::mkfifo((dir / "fifo.tsv").c_str(), 0600), 0);
    // /dev/zero delivers bytes without end, so reading until the end of the file would not stop.
    fs::create_symlink("/dev/zero", dir / "zero.tsv");
    // One byte more than the limit of 100 used below.
    write_text(dir / "big.tsv", std::string(101, 'x'));

    auto plain = fs_util::read_bounded(dir / "plain.tsv", 100);
    ASSERT_TRUE(plain);
    // Bytes come as they are: the reader decides about lines it cannot read.
    EXPECT_EQ(*plain, std::optional<std::string>(std::string("a\xFF\n", 3)));
    auto missing = fs_util::read_bounded(dir / "missing.tsv", 100);
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, std::nullopt);
    for (const char* name : {"fifo.tsv", "zero.tsv", "big.tsv"}) {
        auto refused = fs_util::read_bounded(dir / name, 100);
        ASSERT_FALSE(refused) << name;
        // A refused file must not look like a missing one, or a caller might carry on as if there
        // were no data and write over it.
        EXPECT_FALSE(refused.error().is_not_found()) << name;
        EXPECT_NE(refused.error().to_string(), "") << name;
    }
}

TEST(FsUtil, TempPathOwner) {
    // Reads back what temp_path wrote, so the two functions have to change together.
    EXPECT_EQ(fs_util::temp_path_owner(fs_util::temp_path("/u/learning/user.tsv")),
              static_cast<std::uint64_t>(::getpid()));
    struct Case {
        const char* name;
        std::optional<std::uint64_t> pid;
    };
    // The last number would fit in the 64-bit result but lies beyond 32 bits, and it is refused as
    // a process id. "..tmp-42" has the shape that temp_path gives for an empty file name, and it
    // is not recognised either.
    const Case cases[] = {
        {".user.tsv.tmp-4242", 4242},
        {".config.toml.tmp-1", 1},
        {"user.tsv.tmp-4242", std::nullopt},    // no leading dot
        {".user.tsv.tmp-", std::nullopt},       // no pid
        {".user.tsv.tmp-42a", std::nullopt},    // not a number
        {"..tmp-42", std::nullopt},             // no name
        {".user.tsv", std::nullopt},
        {"dict.4242.vt.tmp", std::nullopt},     // the container writer's own scheme
        {".user.tsv.tmp-99999999999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(fs_util::temp_path_owner(fs::path("/u") / c.name), c.pid) << c.name;
}
