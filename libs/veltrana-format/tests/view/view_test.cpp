/*
 * Tests the typed and textual views of container sections. open_sample writes a small container
 * and opens it again; the tests then read its sections as record tables or as text and compare the
 * exact error messages. Tables and texts that own their data are checked beside the mapped ones,
 * as both offer the same reading calls.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "veltrana-format/file.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::format::view {
namespace {

using file::Container;
using file::ContainerWriter;
using file::DataKind;
using file::Metadata;
using file::tag;
using veltrana::testing::ScratchDir;

struct Rec12 {
    std::uint32_t offset;
    std::uint32_t length;
    std::uint32_t weight;
};
struct Rec20 {
    std::uint32_t v[5];
};
struct Bytes3 {
    std::uint8_t v[3];
};

Container open_sample(const ScratchDir& dir) {
    // 30 bytes divide by 3 and 2 but not by 12 or 20, which leave remainders of 6 and 10.
    const std::string thirty(30, 'x');
    auto w = ContainerWriter::create(DataKind::Dictionary, Metadata{.name = "v"});
    auto st = std::move(*w)
                  .add_section(tag("ENTR"), std::string_view(thirty))
                  .add_section(tag("SLOT"), std::string_view(""))
                  .add_section(tag("TEXT"), std::string_view("中文"))
                  .add_section(tag("BADT"), std::string_view("a\xC3"))
                  .write_atomically(dir / "v.vt");
    // An ASSERT cannot stand here, as it needs a function returning void.
    EXPECT_TRUE(st);
    return std::move(*Container::open(dir / "v.vt", DataKind::Dictionary));
}

TEST(Table, ChecksLengthAgainstTheRecordSize) {
    // Declared before the container, so that the container is destroyed first and the folder
    // removed after it.
    ScratchDir dir;
    const auto c = open_sample(dir);
    const std::string bad = "malformed section ENTR: length is not a multiple of the element size or misaligned";
    EXPECT_EQ(c.table<Rec12>(tag("ENTR")).error().to_string(), bad);
    EXPECT_EQ(c.table<Rec20>(tag("ENTR")).error().to_string(), bad);
    EXPECT_EQ(c.table<Bytes3>(tag("ENTR"))->size(), 10u);
    EXPECT_EQ(c.table<std::uint16_t>(tag("ENTR"))->size(), 15u);
    EXPECT_EQ(c.table<Rec12>(tag("NONE")).error().to_string(), "missing section NONE");

    // An empty section is a table of no records, not an error, and still counts as mapped.
    auto empty = c.table<Rec12>(tag("SLOT"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(section_slice(*empty).empty());
    EXPECT_TRUE(empty->is_mapped());
}

TEST(Table, RefusesMisalignedBytes) {
    // The fixed alignment makes the offsets below certain: 4 suits the 4-byte fields of Rec12, 2
    // does not.
    alignas(8) std::array<std::byte, 16> buffer{};
    EXPECT_TRUE(Table<Rec12>::fits(buffer.data() + 4, 12));
    EXPECT_FALSE(Table<Rec12>::fits(buffer.data() + 2, 12));
    // The address is aligned here; only the length is wrong, one byte over a record.
    EXPECT_FALSE(Table<Rec12>::fits(buffer.data(), 13));
    EXPECT_TRUE(Table<Rec12>::fits(buffer.data(), 0));
}

TEST(Table, OwnedRecordsReadLikeMappedOnes) {
    const Table<Rec12> owned(std::vector<Rec12>{{0, 3, 9}, {3, 3, 8}});
    const Table<Rec12> copy = owned;
    EXPECT_FALSE(copy.is_mapped());
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[1].weight, 8u);
    // The same address shows that a copy shares the records of its source instead of duplicating
    // them.
    EXPECT_EQ(section_slice(copy).data(), section_slice(owned).data());
    EXPECT_TRUE(Table<Rec12>().empty());
}

TEST(SectionBytes, TextSectionsAreCheckedUtf8) {
    ScratchDir dir;
    const auto c = open_sample(dir);
    EXPECT_EQ(c.section(tag("TEXT"))->as_slice(), "中文");
    EXPECT_EQ(c.section(tag("SLOT"))->as_slice(), "");
    // The lone C3 opens a two-byte sequence that never ends. Writing and opening the container
    // accept it; the check comes when the section is asked for as text.
    EXPECT_EQ(c.section(tag("BADT")).error().to_string(), "malformed section BADT: text is not valid UTF-8");
    EXPECT_EQ(c.section(tag("NONE")).error().to_string(), "missing section NONE");
    EXPECT_EQ(c.section_bytes(tag("NONE")).error().to_string(), "missing section NONE");

    auto owned = SectionBytes::owned("拼音");
    ASSERT_TRUE(owned);
    EXPECT_FALSE(owned->is_mapped());
    const SectionBytes copy = *owned;
    EXPECT_EQ(copy.as_slice(), "拼音");
    EXPECT_FALSE(SectionBytes::owned("\xED\xA0\x80"));  // a surrogate
    EXPECT_EQ(SectionBytes().as_slice(), "");
}

}  // namespace
}  // namespace veltrana::format::view
