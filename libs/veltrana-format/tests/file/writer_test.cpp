/*
 * Checks the writer's exact byte layout, its metadata text and its replacement of files on disk.
 * Layout is read straight from the image bytes, while the round trip goes through a real file and
 * the container reader. The last tests look at the folder after successful and failed writes, to
 * see that no temporary file remains and that a mapping of the old file keeps its content.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "../support/image.hpp"
#include "veltrana-format/file.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::format::file {
namespace {

using testing::bytes_of;
using veltrana::testing::ScratchDir;

// A sample record for a table. Two 4-byte and two 2-byte fields leave no gaps, so the 12 bytes can
// be written and read back as they stand; the round trip uses a and b as the start and length of a
// key.
struct Rec12 {
    std::uint32_t a;
    std::uint32_t b;
    std::uint16_t c;
    std::uint16_t d;
};
static_assert(sizeof(Rec12) == 12);

// Puts a number together from its bytes, lowest first, so the check does not depend on the
// machine's byte order. Access through at() throws on an image that is too short instead of
// reading past it.
std::uint64_t le(const std::vector<std::byte>& image, std::size_t at, std::size_t width) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(image.at(at + i)) << (8 * i);
    return v;
}

TEST(ContainerWriter, LaysOutHeaderTableAndPaddedBodies) {
    const Metadata meta{.name = "layout"};
    const std::string meta_text = *meta.to_toml();
    auto image = *ContainerWriter::create(DataKind::WordList, meta)
                      ->add_section(tag("ENTR"), std::string_view("12345"))
                      .add_section(tag("TEXT"), std::string_view(""))
                      .add_section(tag("KEYS"), std::string_view("xy"))
                      .to_bytes();

    EXPECT_EQ(std::memcmp(image.data(), "VELTRANA", 8), 0);
    EXPECT_EQ(le(image, 8, 2), 1u);
    EXPECT_EQ(le(image, 10, 2), 5u);
    EXPECT_EQ(le(image, 12, 4), 4u);
    for (std::size_t i = 16; i < 32; ++i) EXPECT_EQ(image[i], std::byte{0});

    struct Expect {
        Tag tag;
        std::uint64_t length;
    };
    const Expect expect[] = {{meta_tag, meta_text.size()}, {tag("ENTR"), 5}, {tag("TEXT"), 0}, {tag("KEYS"), 2}};
    // Four entries put the first body at 32 + 24 * 4 = 128. The loop then works out each later
    // offset by itself and compares it with the table.
    std::uint64_t offset = 32 + 24 * 4;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t e = 32 + 24 * i;
        EXPECT_EQ(le(image, e, 4), expect[i].tag) << i;
        EXPECT_EQ(le(image, e + 4, 4), 0u) << i;
        EXPECT_EQ(le(image, e + 8, 8), offset) << i;
        EXPECT_EQ(le(image, e + 16, 8), expect[i].length) << i;
        EXPECT_EQ(offset % 8, 0u);
        // Visits the gap up to the next multiple of 8: the 5 bytes of ENTR are followed by 3
        // zeros, and an empty section by none.
        for (std::uint64_t p = offset + expect[i].length; p % 8 != 0; ++p) EXPECT_EQ(image.at(p), std::byte{0});
        offset = (offset + expect[i].length + 7) / 8 * 8;
    }
    // The empty TEXT shares its offset with KEYS.
    EXPECT_EQ(le(image, 32 + 24 * 2 + 8, 8), le(image, 32 + 24 * 3 + 8, 8));
    EXPECT_EQ(image.size(), offset);
    EXPECT_EQ(image.size() % 8, 0u);
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(image.data()) + 32 + 24 * 4, meta_text.size()), meta_text);
}

TEST(ContainerWriter, RoundTripsSectionsTablesAndIndex) {
    ScratchDir dir;
    const Metadata meta{.name = "词库", .license = "CC-BY", .attribution = "someone", .source = "src",
                        .version = "1.2", .description = "a test", .entries = 3, .generator = "tests"};
    const std::string text = "甲乙丙";
    // Each character of the text takes 3 bytes in UTF-8, so the keys start at 0, 3 and 6.
    const std::vector<Rec12> entries = {{0, 3, 1, 2}, {3, 3, 3, 4}, {6, 3, 5, 6}};
    auto key = [&](std::uint32_t i) { return std::string_view(text).substr(entries[i].a, entries[i].b); };
    const auto slots = hash::build(entries.size(), key);
    // The length is given because the first byte is zero and would end a plain C string. The 0xff
    // makes the section invalid as UTF-8, which the two ways of reading it below depend on.
    const std::string weights = std::string("\0\1\2\3\xff", 5);

    auto writer = ContainerWriter::create(DataKind::Glossary, meta);
    ASSERT_TRUE(writer);
    // The move lets the chain end in write_atomically, which can be called just on a writer that
    // is being given up.
    auto st = std::move(*writer)
                  .add_section(tag("TEXT"), std::string_view(text))
                  .add_records(tag("ENTR"), std::span<const Rec12>(entries))
                  .add_records(tag("HASH"), std::span<const std::uint32_t>(slots))
                  .add_section(tag("SAFT"), std::string_view(weights))
                  .write_atomically(dir / "g.vt");
    ASSERT_TRUE(st) << st.error().to_string();

    // Declared outside the block so that they outlive the container opened in it.
    view::SectionBytes kept_text;
    view::Table<Rec12> kept_entries;
    {
        auto c = Container::open(dir / "g.vt", DataKind::Glossary);
        ASSERT_TRUE(c) << c.error().to_string();
        EXPECT_EQ(c->metadata(), meta);
        kept_text = *c->section(tag("TEXT"));
        kept_entries = *c->table<Rec12>(tag("ENTR"));
        auto saft = c->section_bytes(tag("SAFT"));
        ASSERT_TRUE(saft);
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(saft->data()), saft->size()), weights);
        // The same section that was just read as raw bytes is refused as text.
        EXPECT_EQ(c->section(tag("SAFT")).error().to_string(), "malformed section SAFT: text is not valid UTF-8");

        auto hash_table = c->table<std::uint32_t>(tag("HASH"));
        ASSERT_TRUE(hash_table);
        EXPECT_TRUE(std::ranges::equal(hash_table->records(), slots));
        EXPECT_TRUE(hash::validate_keys(hash_table->records(), entries.size(), key));
        for (std::uint32_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(hash::lookup(hash_table->records(), key(i), key), i);
        for (const auto& [t, range] : c->sections()) EXPECT_EQ(range.offset % 8, 0u) << FormatError::tag_text(t);
    }
    // The container is gone; its sections still hold the mapping.
    EXPECT_TRUE(kept_text.is_mapped());
    EXPECT_EQ(kept_text.as_slice(), text);
    ASSERT_EQ(kept_entries.size(), 3u);
    EXPECT_EQ(kept_entries[2].c, 5u);
    // A mapping starts on a page boundary and the section's offset is a multiple of 8, so the
    // address is one too.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(kept_entries.data()) % 8, 0u);
}

TEST(ContainerWriter, MetadataTextOmitsOnlyAnEmptyDescription) {
    const Metadata plain{.name = "n"};
    EXPECT_EQ(*plain.to_toml(),
              "name = \"n\"\nlicense = \"\"\nattribution = \"\"\nsource = \"\"\nversion = \"\"\n"
              "entries = 0\ngenerator = \"\"\n");
    // The quote, backslash and newline need escaping, and the count is above the signed 64-bit
    // range. Parsing the text again must give back the same values.
    const Metadata full{.name = "a\"b\\c\n", .description = "d", .entries = UINT64_MAX};
    auto text = full.to_toml();
    ASSERT_TRUE(text);
    EXPECT_THAT(*text, ::testing::HasSubstr("version = \"\"\ndescription = \"d\"\nentries = 18446744073709551615\n"));
    EXPECT_EQ(*Metadata::from_toml(*text), full);

    // A lone 0xff byte is not valid UTF-8. The error comes from to_toml, so
    // ContainerWriter::create would return it before any section is added.
    auto bad = Metadata{.name = "\xff"}.to_toml();
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind(), FormatError::Kind::MetadataSerialize);
    EXPECT_THAT(bad.error().to_string(), ::testing::StartsWith("metadata cannot be serialized: "));
}

TEST(ContainerWriter, TemporaryFileNames) {
    const std::string pid = std::to_string(::getpid());
    struct Case {
        const char* target;
        std::string temp;
    };
    // Only the last extension is dropped: "a.b.c" keeps "a.b". A leading dot does not start an
    // extension, so ".hidden" stays whole, and a bare name gets no folder.
    const Case cases[] = {
        {"/d/words.vt", "/d/words." + pid + ".vt.tmp"},
        {"/d/table", "/d/table." + pid + ".vt.tmp"},
        {"/d/.hidden", "/d/.hidden." + pid + ".vt.tmp"},
        {"/d/a.b.c", "/d/a.b." + pid + ".vt.tmp"},
        {"words.vt", "words." + pid + ".vt.tmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(temp_path_for(c.target).string(), c.temp) << c.target;
}

TEST(ContainerWriter, ReplacesAMappedFileWithoutTouchingIt) {
    ScratchDir dir;
    const auto target = dir / "words.vt";
    auto write = [&](std::string_view text) {
        return std::move(*ContainerWriter::create(DataKind::WordList, Metadata{.name = "w"}))
            .add_section(tag("TEXT"), text)
            .write_atomically(target);
    };
    ASSERT_TRUE(write("old text"));
    auto old = Container::open(target, DataKind::WordList);
    ASSERT_TRUE(old);
    // Points into the mapping of the first file, which must survive the second write.
    const auto old_text = *old->section(tag("TEXT"));

    ASSERT_TRUE(write("new"));
    // The rename gives the name to a new file and leaves the old one's bytes alone, so the mapping
    // still shows the old text while a new open finds the new one.
    EXPECT_EQ(old_text.as_slice(), "old text");
    EXPECT_EQ(Container::open(target, DataKind::WordList)->section(tag("TEXT"))->as_slice(), "new");
    EXPECT_FALSE(std::filesystem::exists(temp_path_for(target)));
    // Exactly one entry, the target, so no temporary file under another name remains either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(ContainerWriter, FailedWritesLeaveNothingBehind) {
    ScratchDir dir;
    // Makes a new writer for each attempt, as writing uses it up.
    auto writer = [] { return *ContainerWriter::create(DataKind::CodeTable, Metadata{.name = "c"}); };

    // Fails at creating the temporary file, since the parent folder is not there and is not made
    // on demand.
    auto missing_folder = writer().write_atomically(dir / "no" / "such.vt");
    ASSERT_FALSE(missing_folder);
    EXPECT_EQ(missing_folder.error().kind(), FormatError::Kind::Io);

    // A folder in the way of the rename: the target stays, the temp goes.
    std::filesystem::create_directories(dir / "taken.vt" / "inside");
    // Gets further than the case above: the temporary file is written in full, and it is the
    // rename onto a non-empty folder that fails.
    auto blocked = writer().write_atomically(dir / "taken.vt");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().kind(), FormatError::Kind::Io);
    EXPECT_THAT(blocked.error().to_string(), ::testing::StartsWith("io error: "));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.vt" / "inside"));
    EXPECT_FALSE(std::filesystem::exists(temp_path_for(dir / "taken.vt")));
}

}  // namespace
}  // namespace veltrana::format::file
