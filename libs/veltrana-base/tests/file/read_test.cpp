#include "veltrana-base/file/read.hpp"

#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using veltrana::base::file::read_regular;
using Kind = veltrana::base::file::ReadError::Kind;

// Each refusal comes at once: a blocking open of the FIFO or an unbounded
// read of /dev/zero would hang the test instead of failing it.
TEST(ReadRegular, ReadsFilesAndRefusesEverythingElseAtOnce) {
    veltrana::testing::ScratchDir dir;
    veltrana::testing::write_text(dir.path() / "ten", "0123456789");
    veltrana::testing::write_text(dir.path() / "empty", "");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.path() / "zero");
    fs::create_directory(dir.path() / "folder");

    auto ten = read_regular(dir.path() / "ten", 10);
    ASSERT_TRUE(ten) << ten.error().describe();
    EXPECT_EQ(*ten, "0123456789");
    auto empty = read_regular(dir.path() / "empty", 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, "");

    struct Case {
        const char* name;
        std::size_t max;
        Kind kind;
    };
    for (const Case& c : {Case{"ten", 9, Kind::TooLarge}, Case{"missing", 100, Kind::NotFound},
                          Case{"fifo", 100, Kind::NotAFile}, Case{"zero", 1 << 20, Kind::NotAFile},
                          Case{"folder", 100, Kind::NotAFile}}) {
        auto r = read_regular(dir.path() / c.name, c.max);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().kind, c.kind) << c.name << ": " << r.error().describe();
        EXPECT_NE(r.error().describe().find(c.name), std::string::npos);
    }
    EXPECT_TRUE(veltrana::base::file::is_regular(dir.path() / "ten"));
    EXPECT_FALSE(veltrana::base::file::is_regular(dir.path() / "fifo"));
    EXPECT_FALSE(veltrana::base::file::is_regular(dir.path() / "zero"));
}
