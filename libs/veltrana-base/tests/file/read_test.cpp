/*
 * Checks reading a whole file under a size limit and reading at offsets from a file that is kept
 * open. Both ways in refuse what is missing or not a regular file, and the error's kind tells
 * which. Each test builds its own files in a scratch directory, so nothing is shared between them.
 */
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

    // The limit is inclusive: ten bytes pass with a limit of 10 and are TooLarge with 9 below, and
    // an empty file passes with 0.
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
        // The description has to name the file, or a reader of the message could not tell which
        // path failed.
        EXPECT_NE(r.error().describe().find(c.name), std::string::npos);
    }
    EXPECT_TRUE(veltrana::base::file::is_regular(dir.path() / "ten"));
    EXPECT_FALSE(veltrana::base::file::is_regular(dir.path() / "fifo"));
    EXPECT_FALSE(veltrana::base::file::is_regular(dir.path() / "zero"));
}

TEST(PositionalReader, ReadsAtOffsetsAndRefusesWhatTheFileDoesNotHold) {
    veltrana::testing::ScratchDir dir;
    veltrana::testing::write_text(dir.path() / "ten", "0123456789");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    auto reader = veltrana::base::file::PositionalReader::open(dir.path() / "ten");
    ASSERT_TRUE(reader) << reader.error().describe();
    EXPECT_EQ(reader->size(), 10u);

    struct Case {
        std::uint64_t offset;
        std::size_t length;
        const char* want;  // nullptr: refused
    };
    // The file holds ten bytes: 7 + 3 ends exactly at its end and passes, while 8 + 3 is one too
    // many and is refused, not shortened. Reading nothing at offset 10 succeeds, which is why
    // refusal is marked by a null pointer and not by an empty string. The last offset is 2^64 - 2,
    // which would turn negative as a signed 64-bit file offset.
    for (const Case& c : {Case{0, 10, "0123456789"}, Case{7, 3, "789"}, Case{10, 0, ""}, Case{8, 3, nullptr},
                          Case{11, 1, nullptr}, Case{~std::uint64_t{0} - 1, 1, nullptr}}) {
        // Filled with a character the file does not contain, so bytes left unwritten show up in
        // the comparison.
        std::string into(c.length, '?');
        const bool read = reader->read_exact(c.offset, std::span<char>(into.data(), into.size()));
        EXPECT_EQ(read, c.want != nullptr) << c.offset << "+" << c.length;
        if (c.want != nullptr) {
            EXPECT_EQ(into, c.want);
        }
    }

    // The open file is read, not whatever is renamed over its path later.
    veltrana::testing::write_text(dir.path() / "other", "abcdefghij");
    fs::rename(dir.path() / "other", dir.path() / "ten");
    // The rename gives the path a new file, but the reader's open handle still refers to the old
    // one, hence 012 and not abc.
    std::string into(3, '?');
    ASSERT_TRUE(reader->read_exact(0, std::span<char>(into.data(), into.size())));
    EXPECT_EQ(into, "012");

    for (const char* name : {"missing", "fifo"}) {
        auto refused = veltrana::base::file::PositionalReader::open(dir.path() / name);
        ASSERT_FALSE(refused) << name;
        // Wrapped in a string_view to compare the characters; two plain char pointers would
        // compare as addresses.
        EXPECT_EQ(refused.error().kind, std::string_view(name) == "missing" ? Kind::NotFound : Kind::NotAFile);
    }
}
