/*
 * Checks how clipboard content is built, fingerprinted and given a digest or sync id, and how byte
 * counts are written out. The tests work on plain values without opening a store, and none depends
 * on another. Most contents come from the ClipContent builders, which choose kind and formats;
 * where a test needs a combination of its own, it fills the fields directly. Hashes and sizes are
 * compared with literal values, so a change in hashing or rounding shows up here.
 */
#include "veltrana-clipboard/content.hpp"
#include "veltrana-clipboard/digest.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using veltrana::clipboard::ClipContent;
using veltrana::clipboard::ClipFormat;
using veltrana::clipboard::ClipKind;
using veltrana::clipboard::format_size;
namespace store = veltrana::clipboard::store;

// With nothing to hash, the start value comes out unchanged. The part after the dash is 0 here and
// 5 for "hello" below.
TEST(Fingerprint, EmptyContentIsTheOffsetBasis) {
    EXPECT_EQ(ClipContent{}.fingerprint(), "cbf29ce484222325-0");
}

TEST(Fingerprint, IgnoresSourceAndKindButNotFormats) {
    ClipContent a = ClipContent::from_text("hello", "a.exe", {});
    ClipContent b = ClipContent::from_text("hello", "b.exe", {});
    // Set by hand, because from_text picks the kind itself.
    b.kind = ClipKind::Code;
    EXPECT_EQ(a.fingerprint(), b.fingerprint());
    ClipContent rich = ClipContent::from_text("hello", "", {{"html", "<b>hello</b>"}});
    EXPECT_EQ(rich.kind, ClipKind::Rich);
    EXPECT_NE(rich.fingerprint(), a.fingerprint());
    EXPECT_TRUE(a.fingerprint().ends_with("-5"));
}

TEST(Fingerprint, BytesMovedBetweenFieldsGiveDifferentFingerprints) {
    // Without lengths these pairs hash the same bytes in the same order.
    ClipContent name_data{"t", "", {{"html", "ab"}}, ClipKind::Rich};
    // Name and data run together as "htmlab" in both contents; only the place of the split
    // differs.
    ClipContent moved{"t", "", {{"htmla", "b"}}, ClipKind::Rich};
    EXPECT_NE(name_data.fingerprint(), moved.fingerprint());
    ClipContent two{"t", "", {{"a", "b"}, {"c", "d"}}, ClipKind::Rich};
    // Both run together as "abcd", once as two formats and once as one.
    ClipContent one{"t", "", {{"a", "bcd"}}, ClipKind::Rich};
    EXPECT_NE(two.fingerprint(), one.fingerprint());
}

// The file size and the thumbnail may differ without changing the fingerprint.
TEST(Fingerprint, DerivedFormatsDoNotCount) {
    ClipContent sized = ClipContent::from_files({"/a", "/b"}, "raw", "", 42);
    ClipContent unsized = ClipContent::from_files({"/a", "/b"}, "raw", "", std::nullopt);
    EXPECT_EQ(sized.fingerprint(), unsized.fingerprint());
    ClipContent image = ClipContent::from_image("png", "thumb1", "");
    // This one also carries a "files" format that the plain image lacks, and still has to match
    // it.
    ClipContent image_file = ClipContent::from_image_file("png", "thumb2", "", "raw");
    EXPECT_EQ(image.fingerprint(), image_file.fingerprint());
    // For copied files, in contrast, the raw file list does count.
    ClipContent other_files = ClipContent::from_files({"/a", "/b"}, "other", "", 42);
    EXPECT_NE(sized.fingerprint(), other_files.fingerprint());
}

TEST(ClipContentBuilders, KindsAndFormats) {
    // Text that looks like code wins over the html format, which alone would make it Rich as in
    // the test above. The format is still kept.
    ClipContent code = ClipContent::from_text("a;\nb;c;", "", {{"html", "x"}});
    EXPECT_EQ(code.kind, ClipKind::Code);
    EXPECT_EQ(code.formats.size(), 1u);
    EXPECT_EQ(ClipContent::from_text("plain", "", {}).kind, ClipKind::Text);

    ClipContent one = ClipContent::from_files({"C:\\a.txt"}, "raw", "x", std::nullopt);
    EXPECT_EQ(one.text, "C:\\a.txt");
    ASSERT_EQ(one.formats.size(), 1u);
    EXPECT_EQ(one.formats[0], (ClipFormat{"files", "raw"}));
    // Several paths are joined by line breaks, and a known size is added as a second format in
    // decimal digits.
    ClipContent two = ClipContent::from_files({"/a", "/b"}, "raw", "", 1234);
    EXPECT_EQ(two.text, "/a\n/b");
    ASSERT_EQ(two.formats.size(), 2u);
    EXPECT_EQ(two.formats[1], (ClipFormat{"file_size", "1234"}));
    EXPECT_EQ(two.kind, ClipKind::Files);

    ClipContent image = ClipContent::from_image_file("P", "T", "s", "F");
    EXPECT_EQ(image.text, "");
    ASSERT_EQ(image.formats.size(), 3u);
    EXPECT_EQ(image.formats[0].name, "png");
    EXPECT_EQ(image.formats[1].name, "thumbnail");
    EXPECT_EQ(image.formats[2].name, "files");
    EXPECT_EQ(image.kind, ClipKind::Image);
}

TEST(FormatSize, WorkedValues) {
    // Values below 100 in their unit get one decimal, larger ones none; bytes never do. 102349 /
    // 1024 is 99.9502, still below 100, and rounds to "100.0 KB", while 102400 is exactly 100. The
    // unit is chosen before rounding, so 1048575 gives "1024 KB" and not "1.0 MB". PB is the last
    // unit, hence 16384 of them for the largest input.
    const std::pair<std::uint64_t, std::string_view> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {102349, "100.0 KB"},
        {102400, "100 KB"},
        {1048575, "1024 KB"},
        {1048576, "1.0 MB"},
        {std::uint64_t{99} * 1024 * 1024 + 512 * 1024, "99.5 MB"},
        {std::uint64_t{1023} * 1024 * 1024, "1023 MB"},
        {UINT64_MAX, "16384 PB"},
    };
    for (auto [bytes, want] : cases) EXPECT_EQ(format_size(bytes), want) << bytes;
}

// The kind is part of the digest: "abc" as text and as image gives two ids. Empty text has a
// digest as well.
TEST(ContentDigest, KnownValuesAreThirtyTwoDigits) {
    EXPECT_EQ(store::content_digest(store::DigestKind::Text, "abc"), "913e2cec540f72fbae8c1ce3c2e39321");
    EXPECT_EQ(store::content_digest(store::DigestKind::Image, "abc"), "962191d9477afb6b080fde640512b9c6");
    EXPECT_EQ(store::content_digest(store::DigestKind::Text, ""), "619be496336510a6ba6d293cf53b436b");
}

TEST(SyncIdOf, ByKind) {
    auto text_id = store::content_digest(store::DigestKind::Text, "same");
    // These three kinds sync as plain text, so the same text must get one id whichever kind a
    // device gave it.
    for (ClipKind kind : {ClipKind::Text, ClipKind::Rich, ClipKind::Code}) {
        ClipContent c{"same", "", {}, kind};
        EXPECT_EQ(store::sync_id_of(c), text_id);
    }
    EXPECT_EQ(store::sync_id_of(ClipContent::from_image("same", "t", "")),
              store::content_digest(store::DigestKind::Image, "same"));
    EXPECT_NE(store::sync_id_of(ClipContent::from_image("same", "t", "")), text_id);
    // An image's id comes from its png alone, so with only a thumbnail there is no id.
    ClipContent no_png{"", "", {{"thumbnail", "t"}}, ClipKind::Image};
    EXPECT_EQ(store::sync_id_of(no_png), std::nullopt);
    EXPECT_EQ(store::sync_id_of(ClipContent::from_files({"/a"}, "r", "", 1)), std::nullopt);
}

}  // namespace
