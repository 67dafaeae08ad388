/*
 * Checks the unpacker that turns a compressed ".vtz" into a ".vt" container. Each test writes a
 * source file, unpacks it to a target and then checks the result, the target and the ".part" file
 * beside it or the error. The rule throughout is that the target changes only on success: a
 * failure leaves an old target as it was, or none where there was none.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "jobs/download/unpack.hpp"
#include "mirror.hpp"

namespace veltrana::settings {
namespace {

using ::testing::HasSubstr;
using veltrana::testing::read_text;
using veltrana::testing::write_text;
namespace file = format::file;

constexpr std::string_view rows = "你好\tni hao\t100\n";

// Two ways of not being gzip give different errors. A whole container has enough bytes to show a
// wrong signature, while a single byte is shorter than gzip's two-byte signature and comes back as
// an Io error.
TEST(Unpack, RefusesWhatIsNoGzipBeforeWritingAnything) {
    veltrana::testing::ScratchDir dir;
    const std::string plain = testing::dictionary_container(dir.path(), rows, "Plain");
    write_text(dir / "plain.vtz", plain);
    write_text(dir / "one.vtz", "x");
    auto not_gzip = container::unpack_compressed(dir / "plain.vtz", dir / "t.vt", file::DataKind::Dictionary);
    ASSERT_FALSE(not_gzip);
    EXPECT_EQ(not_gzip.error().kind(), file::FormatError::Kind::UnknownCompression);
    auto one_byte = container::unpack_compressed(dir / "one.vtz", dir / "t.vt", file::DataKind::Dictionary);
    ASSERT_FALSE(one_byte);
    EXPECT_EQ(one_byte.error().kind(), file::FormatError::Kind::Io);
    EXPECT_FALSE(std::filesystem::exists(dir / "t.vt.part"));
    EXPECT_FALSE(std::filesystem::exists(dir / "t.vt"));
}

TEST(Unpack, ReplacesTheTargetWithAValidatedContainer) {
    veltrana::testing::ScratchDir dir;
    const std::string plain = testing::dictionary_container(dir.path(), rows, "Words");
    write_text(dir / "words.vtz", testing::gzip(plain));
    // An older target and a stale partial file are both in the way. Neither may block the
    // unpacking, and neither may leave bytes in the result, which has to equal the container
    // exactly.
    write_text(dir / "t.vt", "old");
    write_text(dir / "t.vt.part", "left by a crash");
    auto meta = container::unpack_compressed(dir / "words.vtz", dir / "t.vt", file::DataKind::Dictionary);
    ASSERT_TRUE(meta) << meta.error().to_string();
    EXPECT_EQ(meta->name, "Words");
    EXPECT_EQ(read_text(dir / "t.vt"), plain);
    EXPECT_FALSE(std::filesystem::exists(dir / "t.vt.part"));
}

TEST(Unpack, BadDataLeavesTheTarget) {
    veltrana::testing::ScratchDir dir;
    const std::string plain = testing::dictionary_container(dir.path(), rows, "Words");
    const std::string packed = testing::gzip(plain);
    struct Case {
        const char* what;
        std::string source;
        file::DataKind expected;
        std::string error;
    };
    // The cases fail at different depths: a valid container of another kind, a stream that starts
    // correctly but ends halfway, and intact gzip around something that is no container.
    const Case cases[] = {
        {"wrong kind", packed, file::DataKind::Glossary, "wrong data kind"},
        {"cut gzip", packed.substr(0, packed.size() / 2), file::DataKind::Dictionary, "io error"},
        {"not a container", testing::gzip("hello"), file::DataKind::Dictionary, ""},
    };
    for (const Case& c : cases) {
        write_text(dir / "in.vtz", c.source);
        // Written again for each case, so that one case can't hide damage done by the one before.
        write_text(dir / "t.vt", "old");
        auto result = container::unpack_compressed(dir / "in.vtz", dir / "t.vt", c.expected);
        ASSERT_FALSE(result) << c.what;
        EXPECT_THAT(result.error().to_string(), HasSubstr(c.error)) << c.what;
        EXPECT_EQ(read_text(dir / "t.vt"), "old") << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir / "t.vt.part")) << c.what;
    }
}

// The limit is the real one's scaled down: exactly the limit unpacks,
// one byte more does not, and no more than that is ever written.
TEST(Unpack, StopsOneBytePastTheLimit) {
    veltrana::testing::ScratchDir dir;
    const std::string plain = testing::dictionary_container(dir.path(), rows, "Words");
    write_text(dir / "words.vtz", testing::gzip(plain));
    // The limit is inclusive: a container of exactly this many bytes still unpacks.
    ASSERT_TRUE(container::unpack_compressed(dir / "words.vtz", dir / "t.vt", file::DataKind::Dictionary, plain.size()));
    // The added mebibyte of zeros shrinks to very little, so the size of the compressed file gives
    // no warning. The limit has to be applied to the bytes that come out.
    write_text(dir / "big.vtz", testing::gzip(plain + std::string(1 << 20, '\0')));
    // Uses a new target name, because "t.vt" already exists from the call that succeeded.
    auto over = container::unpack_compressed(dir / "big.vtz", dir / "u.vt", file::DataKind::Dictionary, plain.size());
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind(), file::FormatError::Kind::UnpackedTooLarge);
    EXPECT_FALSE(std::filesystem::exists(dir / "u.vt"));
    // 2 to the power of 30, one GiB. Fixed here because the checks above pass a smaller limit of
    // their own.
    EXPECT_EQ(container::max_unpacked_bytes, 1073741824u);
}

}  // namespace
}  // namespace veltrana::settings
