/*
 * Checks a 64-bit content hash against fixed values, fed in pieces, and over files on disk, where
 * hashing the same bytes in memory gives the expected result. Reading just the start of a file is
 * covered too. The file tests put a FIFO and a link to an endless device beside plain files, so
 * each refusal is checked by its kind.
 */
#include "veltrana-base/file/digest.hpp"

#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace veltrana::base::file;
using Kind = ReadError::Kind;

// The published XXH64 values, so that the data build and any other reader
// of the manifest agree with us.
TEST(Digest, KnownValues) {
    EXPECT_EQ(digest_of(""), 0xEF46DB3751D8E999ULL);
    EXPECT_EQ(digest_of("a"), 0xD24EC4F1A98C6E5BULL);
    EXPECT_EQ(digest_of("abc"), 0x44BC2CF5AD770999ULL);
    // At 39 bytes this input fills a whole 32-byte XXH64 stripe and leaves a tail; the shorter
    // ones above are all tail.
    EXPECT_EQ(digest_of("Nobody inspects the spammish repetition"), 0xFBCEA83C8A378BF1ULL);
}

TEST(Digest, PiecesGiveTheValueOfTheWhole) {
    std::string text;
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, zero and
    // those above 127 included.
    for (int i = 0; i < 1000; ++i) text += static_cast<char>(i * 7 + 3);
    const std::uint64_t whole = digest_of(text);
    // The cuts at 31, 32 and 33 leave a stripe one byte short, exactly full and one byte over.
    // Those at 0 and 1000 make one piece empty, which must change nothing.
    for (std::size_t cut : {0u, 1u, 7u, 31u, 32u, 33u, 64u, 100u, 999u, 1000u}) {
        Digest digest;
        digest.update(std::string_view(text).substr(0, cut));
        digest.update(std::string_view(text).substr(cut));
        EXPECT_EQ(digest.value(), whole) << cut;
    }
    Digest bytes;
    for (char c : text) bytes.update(std::string_view(&c, 1));
    EXPECT_EQ(bytes.value(), whole);
    // One flipped bit anywhere changes it.
    for (std::size_t at : {0u, 500u, 999u}) {
        std::string flipped = text;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
        EXPECT_NE(digest_of(flipped), whole) << at;
    }
}

TEST(DigestRegular, ReadsFilesAndRefusesWhatReadRegularRefuses) {
    veltrana::testing::ScratchDir dir;
    // Larger than one chunk of the reader, so that the pieces meet.
    std::string big(700 * 1024 + 13, 'x');
    // Mark k falls 3k bytes into the k-th block of 4096, so the blocks differ and a dropped or
    // swapped one would show in the digest.
    for (std::size_t i = 0; i < big.size(); i += 4099) big[i] = static_cast<char>(i);
    veltrana::testing::write_text(dir / "big", big);
    veltrana::testing::write_text(dir / "empty", "");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero");

    // The limit is inclusive: a file of exactly that size passes.
    auto got = digest_regular(dir / "big", big.size());
    ASSERT_TRUE(got) << got.error().describe();
    EXPECT_EQ(*got, (FileDigest{big.size(), digest_of(big)}));
    auto empty = digest_regular(dir / "empty", 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, (FileDigest{0, digest_of("")}));

    struct Case {
        const char* name;
        std::uint64_t max;
        Kind kind;
    };
    // The link to the device must fail as NotAFile, not as TooLarge after reading up to the limit.
    for (const Case& c : {Case{"big", 1000, Kind::TooLarge}, Case{"missing", 100, Kind::NotFound},
                          Case{"fifo", 100, Kind::NotAFile}, Case{"zero", 1 << 20, Kind::NotAFile}}) {
        auto r = digest_regular(dir / c.name, c.max);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().kind, c.kind) << c.name << ": " << r.error().describe();
    }
}

TEST(ReadPrefix, TheStartOfARegularFileOnly) {
    veltrana::testing::ScratchDir dir;
    veltrana::testing::write_text(dir / "ten", "0123456789");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero");
    // A file longer than the limit is cut here, where digest_regular refuses it as TooLarge; a
    // shorter one comes back whole.
    EXPECT_EQ(read_prefix(dir / "ten", 4).value(), "0123");
    EXPECT_EQ(read_prefix(dir / "ten", 100).value(), "0123456789");
    EXPECT_EQ(read_prefix(dir / "fifo", 8).error().kind, Kind::NotAFile);
    EXPECT_EQ(read_prefix(dir / "zero", 8).error().kind, Kind::NotAFile);
    EXPECT_EQ(read_prefix(dir / "missing", 8).error().kind, Kind::NotFound);
}
