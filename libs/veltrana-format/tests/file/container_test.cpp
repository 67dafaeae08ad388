/*
 * Checks how containers are opened, using both images from the writer and images assembled by
 * hand. The tests write an intact or damaged image to a scratch folder, open it and compare the
 * result or the exact error text. Later tests cut a sample at each length and alter its bytes one
 * at a time, then read whatever still opens, so that a bad range would show up as a crash or a
 * failed check.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../support/image.hpp"
#include "veltrana-format/file.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::format::file {
namespace {

using testing::bytes_of;
using testing::patch_le;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_bytes;
using veltrana::testing::write_text;
using ::testing::HasSubstr;

// One section for hand_image, with its body unpadded; the table records this size and the padding
// is added afterwards.
struct Part {
    Tag tag;
    std::vector<std::byte> body;
};

// The layout written out by hand from the format's description, so the
// writer is checked against an independent model and the reader can be fed
// files the writer would never make.
std::vector<std::byte> hand_image(std::uint16_t kind, const std::vector<Part>& parts, std::uint16_t version = 1) {
    // Header and table are sized first, zero-filled, and patched in place while bodies are
    // appended behind them. 32 + 24 * n is a multiple of 8, so the first body is aligned without
    // extra padding.
    std::vector<std::byte> out(32 + 24 * parts.size());
    std::memcpy(out.data(), "VELTRANA", 8);
    patch_le(out, 8, version, 2);
    patch_le(out, 10, kind, 2);
    patch_le(out, 12, parts.size(), 4);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t e = 32 + 24 * i;
        patch_le(out, e, parts[i].tag, 4);
        // The current end of the image is where this body will start, so this must be read before
        // the insert below.
        patch_le(out, e + 8, out.size(), 8);
        patch_le(out, e + 16, parts[i].body.size(), 8);
        out.insert(out.end(), parts[i].body.begin(), parts[i].body.end());
        // Rounds up to a multiple of 8 with zero bytes: 67 becomes 72, while 72 stays as it is.
        out.resize((out.size() + 7) / 8 * 8);
    }
    return out;
}

// Folds success and failure into one string, so a table of cases can compare both with a single
// check.
std::string open_error(const std::filesystem::path& path, DataKind kind = DataKind::Dictionary) {
    auto c = Container::open(path, kind);
    return c ? "opened" : c.error().to_string();
}

// The header takes 32 bytes and one table entry 24, so the metadata starts at 56. Its text is 11
// bytes long and ends at 67, which padding brings to 72. The recorded length stays 11.
TEST(ContainerOpen, SmallestContainerIs72BytesWithMetaAt56) {
    ScratchDir dir;
    const auto image = hand_image(1, {{meta_tag, bytes_of("name = \"x\"\n")}});
    ASSERT_EQ(image.size(), 72u);
    write_bytes(dir / "small.vt", image);

    auto c = Container::open(dir / "small.vt", DataKind::Dictionary);
    ASSERT_TRUE(c) << c.error().to_string();
    EXPECT_EQ(c->meta_section(), (SectionRange{56, 11}));
    EXPECT_EQ(c->metadata(), Metadata{.name = "x"});
    EXPECT_EQ(c->kind(), DataKind::Dictionary);
}

TEST(ContainerOpen, RefusesBrokenHeadersAndTables) {
    const Metadata meta{.name = "t"};
    const auto base = *ContainerWriter::create(DataKind::Dictionary, meta)
                           ->add_section(tag("TEXT"), std::string_view("hello"))
                           .to_bytes();
    const std::size_t size = base.size();
    // The cases below rely on the image ending on a multiple of 8: the 5 bytes of TEXT then take
    // the last 8 bytes of the file.
    ASSERT_EQ(size % 8, 0u);
    // Start of the TEXT entry, the second in the table, at byte 56. Its offset field is at 64 and
    // its length field at 72.
    const std::size_t last_entry = 32 + 24 * 1;
    using Mutate = std::function<void(std::vector<std::byte>&)>;
    struct Case {
        const char* name;
        Mutate mutate;
        const char* error;
    };
    // Each case damages one aspect of a good image, and the exact text shows which check refused
    // it. Offset 12 lies inside the file but is not a multiple of 8. A count of 1000 would need 32
    // + 24 * 1000 = 24032 bytes for header and table. Byte 32 is the first letter of the META tag,
    // and 32 + 24 * 2 = 80 is the first byte of the metadata text.
    const std::vector<Case> cases = {
        {"empty file", [](auto& b) { b.clear(); }, "not a .vt file (bad magic)"},
        {"31 bytes", [](auto& b) { b.resize(31); }, "not a .vt file (bad magic)"},
        {"wrong magic", [](auto& b) { b[7] = std::byte{'a'}; }, "not a .vt file (bad magic)"},
        {"version 2", [](auto& b) { patch_le(b, 8, 2, 2); }, "unsupported .vt format version 2"},
        {"version 0", [](auto& b) { patch_le(b, 8, 0, 2); }, "unsupported .vt format version 0"},
        {"word list as dictionary", [](auto& b) { patch_le(b, 10, 5, 2); },
         "wrong data kind: expected Dictionary, found 5"},
        {"kind 9", [](auto& b) { patch_le(b, 10, 9, 2); }, "wrong data kind: expected Dictionary, found 9"},
        {"kind 0", [](auto& b) { patch_le(b, 10, 0, 2); }, "wrong data kind: expected Dictionary, found 0"},
        {"table beyond the file", [](auto& b) { patch_le(b, 12, 1000, 4); },
         "file is truncated or section table is out of bounds"},
        {"count 2^32-1", [](auto& b) { patch_le(b, 12, 0xFFFFFFFF, 4); },
         "file is truncated or section table is out of bounds"},
        {"offset 12", [=](auto& b) { patch_le(b, last_entry + 8, 12, 8); },
         "file is truncated or section table is out of bounds"},
        // TEXT holds 5 bytes at size - 8: 9 bytes end one beyond the file.
        {"one byte beyond the file", [=](auto& b) { patch_le(b, last_entry + 16, 9, 8); },
         "file is truncated or section table is out of bounds"},
        {"offset + length overflows", [=](auto& b) {
             // With a length of 16 this offset wraps around to 8 in 64-bit arithmetic, so a plain
             // comparison of the sum with the file size would accept it.
             patch_le(b, last_entry + 8, 0xFFFFFFFFFFFFFFF8, 8);
             patch_le(b, last_entry + 16, 16, 8);
         },
         "file is truncated or section table is out of bounds"},
        {"length beyond the file", [=](auto& b) { patch_le(b, last_entry + 16, 0xFFFFFFFFFFFFFFFF, 8); },
         "file is truncated or section table is out of bounds"},
        {"no META", [](auto& b) { b[32] = std::byte{'X'}; }, "missing section META"},
        {"META not UTF-8", [](auto& b) { b[32 + 24 * 2] = std::byte{0xFF}; }, "malformed section META: metadata is not UTF-8"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        // A fresh copy for each case, so that damage does not add up.
        auto image = base;
        c.mutate(image);
        write_bytes(dir / "case.vt", image);
        EXPECT_EQ(open_error(dir / "case.vt"), c.error) << c.name;
    }
}

TEST(ContainerOpen, ChecksMetadataText) {
    struct Case {
        const char* meta;
        const char* error_part;  // empty: opens
    };
    // An unknown key is ignored, but a missing name, a wrong type, a negative count and an
    // unclosed string are refused.
    const Case cases[] = {
        {"name = \"x\"\nfuture = [1, 2]\n", ""},
        {"license = \"MIT\"\n", "missing field `name`"},
        {"name = 5\n", "invalid type: integer `5`, expected a string"},
        {"name = \"x\"\nentries = -1\n", "metadata is not valid TOML: "},
        {"name = \"x\n", "metadata is not valid TOML: "},
        {"", "missing field `name`"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        // Built by hand because the writer makes its metadata text from a Metadata value and could
        // not produce these. Kind 8 is CodeTable, which the open call must match.
        write_bytes(dir / "m.vt", hand_image(8, {{meta_tag, bytes_of(c.meta)}}));
        const auto got = open_error(dir / "m.vt", DataKind::CodeTable);
        if (*c.error_part == 0) {
            EXPECT_EQ(got, "opened") << c.meta;
        } else {
            EXPECT_THAT(got, HasSubstr(c.error_part)) << c.meta;
            // Holds for the missing field and the wrong type too, whose expected parts above leave
            // the prefix out.
            EXPECT_THAT(got, ::testing::StartsWith("metadata is not valid TOML: ")) << c.meta;
        }
    }
}

TEST(ContainerOpen, IoErrorsOfTheFile) {
    ScratchDir dir;
    auto missing = Container::open(dir / "none.vt", DataKind::Dictionary);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), FormatError::Kind::Io);
    EXPECT_EQ(missing.error().io_kind(), FormatError::IoKind::NotFound);
    EXPECT_EQ(missing.error().to_string(), "io error: No such file or directory (os error 2)");

    // Just the kind is checked for a folder, not the exact system error.
    auto folder = Container::open(dir.path(), DataKind::Dictionary);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().kind(), FormatError::Kind::Io);
}

// Both TEXT entries are well formed. The lookup gives the second one, and the list of sections
// holds META and a single TEXT, not three entries.
TEST(ContainerOpen, LaterOfTwoEqualTagsWins) {
    ScratchDir dir;
    write_bytes(dir / "d.vt", hand_image(5, {{meta_tag, bytes_of("name = \"d\"\n")},
                                            {tag("TEXT"), bytes_of("first")},
                                            {tag("TEXT"), bytes_of("second")}}));
    auto c = Container::open(dir / "d.vt", DataKind::WordList);
    ASSERT_TRUE(c) << c.error().to_string();
    EXPECT_EQ(c->section(tag("TEXT"))->as_slice(), "second");
    EXPECT_EQ(c->sections().size(), 2u);
}

TEST(ContainerOpen, AcceptsBodiesInAnyOrderAndOverlapping) {
    // Readers take any 8-aligned ranges inside the file; only writers keep
    // table order.
    auto image = hand_image(5, {{meta_tag, bytes_of("name = \"d\"\n")}, {tag("TEXT"), bytes_of("abcdefgh")}});
    // The TEXT entry starts at 32 + 24 = 56, with its offset at 64 and its length at 72. Offset 0
    // and length 8 select the magic, which is what the section must then return.
    patch_le(image, 32 + 24 + 8, 0, 8);   // TEXT over the header
    patch_le(image, 32 + 24 + 16, 8, 8);
    ScratchDir dir;
    write_bytes(dir / "o.vt", image);
    auto c = Container::open(dir / "o.vt", DataKind::WordList);
    ASSERT_TRUE(c) << c.error().to_string();
    EXPECT_EQ(c->section(tag("TEXT"))->as_slice(), "VELTRANA");
}

// A small container whose last body ends exactly at the end of the file, so
// that every shorter prefix cuts a body or the table.
std::vector<std::byte> sample_image() {
    const std::uint32_t entries[] = {7, 0, 3, 2, 1, 0};
    auto slots = hash::build(2, [](std::uint32_t i) { return i == 0 ? std::string_view("ab") : "cd"; });
    auto w = ContainerWriter::create(DataKind::AuxCodeTable, Metadata{.name = "s", .entries = 2});
    w->add_section(tag("TEXT"), std::string_view("abcd"))
        .add_records(tag("HASH"), std::span<const std::uint32_t>(slots))
        .add_records(tag("ENTR"), std::span<const std::uint32_t>(entries));
    return *w->to_bytes();
}

// What a kind's opening code does with a container, to show that nothing
// it can reach crashes on a damaged file.
void touch_everything(const Container& c) {
    for (const auto& [t, range] : c.sections()) {
        (void)c.section(t);
        auto bytes = c.section_bytes(t);
        // Raw bytes must be available for each listed section, even one whose text is no longer
        // valid UTF-8. The text lookup above may fail, so its result is ignored.
        ASSERT_TRUE(bytes);
        ASSERT_EQ(bytes->size(), range.length);
        std::size_t sum = 0;
        // Reads each byte, since a range that leaves the mapping might go unnoticed until it is
        // touched.
        for (std::byte b : *bytes) sum += static_cast<unsigned char>(b);
        (void)sum;
        // Damaged bodies are passed as slots as well: validate must answer for arbitrary numbers
        // without indexing out of range. The 2 matches the entry count of the sample.
        if (auto slots = c.table<std::uint32_t>(t)) (void)hash::validate(slots->records(), 2);
    }
}

TEST(ContainerOpen, EveryTruncationFails) {
    const auto image = sample_image();
    ScratchDir dir;
    // Runs from the empty file to one byte short of the whole; the complete image is opened after
    // the loop to show that the sample itself is good.
    for (std::size_t n = 0; n < image.size(); ++n) {
        write_bytes(dir / "cut.vt", std::span(image.data(), n));
        auto c = Container::open(dir / "cut.vt", DataKind::AuxCodeTable);
        EXPECT_FALSE(c) << "prefix of " << n << " bytes opened";
    }
    write_bytes(dir / "whole.vt", image);
    EXPECT_TRUE(Container::open(dir / "whole.vt", DataKind::AuxCodeTable));
}

TEST(ContainerOpen, FlippedBytesNeverCrash) {
    const auto image = sample_image();
    ScratchDir dir;
    int opened = 0;
    int refused = 0;
    for (std::size_t at = 0; at < image.size(); ++at) {
        const auto was = static_cast<unsigned char>(image[at]);
        // Tries the lowest bit, the highest bit and all bits set. A byte that is already 0xFF
        // would not change with the last value, so that one is skipped.
        for (unsigned char now : {static_cast<unsigned char>(was ^ 0x01), static_cast<unsigned char>(was ^ 0x80),
                                  static_cast<unsigned char>(0xFF)}) {
            if (now == was) continue;
            auto damaged = image;
            damaged[at] = static_cast<std::byte>(now);
            write_bytes(dir / "flip.vt", damaged);
            auto c = Container::open(dir / "flip.vt", DataKind::AuxCodeTable);
            if (!c) {
                EXPECT_FALSE(c.error().to_string().empty());
                ++refused;
                continue;
            }
            ++opened;
            touch_everything(*c);
            // The first 16 bytes hold magic, version, kind and count, and a change to one of them
            // must be refused. For example, the count 4 with its low bit flipped becomes 5, and
            // the metadata text is then read as a fifth entry. The 16 bytes after them are left
            // out of this check.
            if (at < 16) ADD_FAILURE() << "a damaged header at byte " << at << " opened";
        }
    }
    // Guards against a loop that proves nothing: both outcomes must occur at least once.
    EXPECT_GT(refused, 0);
    EXPECT_GT(opened, 0);  // bytes inside bodies are the kinds' to check
}

// The file of seven bytes is one short of the magic, while eight bytes of bare magic are enough,
// so a true result does not mean the file will open. A missing path and a folder give false
// instead of an error.
TEST(IsContainerFile, OnlyFilesStartingWithTheMagic) {
    ScratchDir dir;
    write_text(dir / "seven", std::string_view("VELTRAN"));
    write_text(dir / "text.txt", std::string_view("你好\t1\nworld\n"));
    write_text(dir / "magic", std::string_view("VELTRANA"));
    EXPECT_FALSE(is_container_file(dir / "seven"));
    EXPECT_FALSE(is_container_file(dir / "missing"));
    EXPECT_FALSE(is_container_file(dir / "text.txt"));
    EXPECT_FALSE(is_container_file(dir.path()));
    EXPECT_TRUE(is_container_file(dir / "magic"));
}

}  // namespace
}  // namespace veltrana::format::file
