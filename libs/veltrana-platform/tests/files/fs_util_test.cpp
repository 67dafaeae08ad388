#include "veltrana-platform/fs_util.hpp"
#include "veltrana-platform/resources.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include "veltrana-testing/scratch.hpp"

namespace fs = std::filesystem;
namespace fs_util = veltrana::platform::fs_util;
namespace resources = veltrana::platform::resources;
using veltrana::testing::read_text;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_text;

TEST(FsUtil, TempPath) {
    std::string pid = std::to_string(::getpid());
    EXPECT_EQ(fs_util::temp_path("/u/learning/user.tsv"), fs::path("/u/learning/.user.tsv.tmp-" + pid));
    EXPECT_EQ(fs_util::temp_path("config.toml"), fs::path(".config.toml.tmp-" + pid));
    EXPECT_EQ(fs_util::temp_path("/u/bad\xff"), fs::path("/u/.bad\xEF\xBF\xBD.tmp-" + pid));
    EXPECT_EQ(fs_util::temp_path("/u/"), fs::path("/u/..tmp-" + pid));
}

TEST(FsUtil, ReadOptional) {
    ScratchDir dir;
    write_text(dir / "plain.txt", "a = 1\n");
    write_text(dir / "bom.txt", "\xEF\xBB\xBFx");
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
        ASSERT_TRUE(r) << c.name << ": " << r.error().to_string();
        EXPECT_EQ(*r, c.text) << c.name;
    }

    auto folder = fs_util::read_optional(dir / "folder");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().code().value(), EISDIR);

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
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);

    // A target that cannot be replaced stays as it was, with no temporary file left.
    fs::create_directories(dir / "taken" / "inner");
    auto failed = fs_util::write_atomically(dir / "taken", "data");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(fs::is_directory(dir / "taken" / "inner"));
    EXPECT_FALSE(fs::exists(fs_util::temp_path(dir / "taken")));

    // A parent that is a file fails before anything is written.
    EXPECT_FALSE(fs_util::write_atomically(target / "below", "x"));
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

    EXPECT_TRUE(resources::is_data_root(proj));
    EXPECT_FALSE(resources::is_data_root(dir / "plain"));
    write_text(dir / "plain" / "data", "a file, not a folder");
    EXPECT_FALSE(resources::is_data_root(dir / "plain"));

    EXPECT_EQ(resources::builtin_schemes_dir(proj), std::nullopt);
    fs::create_directories(proj / "data" / "generated" / "schemes");
    EXPECT_EQ(resources::builtin_schemes_dir(proj), proj / "data" / "generated" / "schemes");
}
