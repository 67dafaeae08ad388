/*
 * Pins down the error texts, the numbering of tags and data kinds, and how metadata text is
 * parsed. These are compared as exact values, so a changed message or a renumbered kind fails
 * here.
 */
#include <gtest/gtest.h>

#include "veltrana-format/file.hpp"

namespace veltrana::format::file {
namespace {

TEST(FormatError, DisplayTexts) {
    struct Case {
        FormatError error;
        const char* text;
    };
    // The found kind is passed as a plain number, so 65535 can be reported though no data kind has
    // it.
    const Case cases[] = {
        {FormatError::io_errno(2), "io error: No such file or directory (os error 2)"},
        {FormatError::bad_magic(), "not a .vt file (bad magic)"},
        {FormatError::unsupported_version(2), "unsupported .vt format version 2"},
        {FormatError::wrong_kind(DataKind::AuxCodeTable, 65535), "wrong data kind: expected AuxCodeTable, found 65535"},
        {FormatError::truncated(), "file is truncated or section table is out of bounds"},
        {FormatError::missing_section(tag("INDX")), "missing section INDX"},
        {FormatError::malformed_section(tag("ENTR"), FormatError::reason_bad_table),
         "malformed section ENTR: length is not a multiple of the element size or misaligned"},
        {FormatError::metadata_toml("missing field `name`"), "metadata is not valid TOML: missing field `name`"},
        {FormatError::metadata_serialize("x"), "metadata cannot be serialized: x"},
        {FormatError::section_too_large(tag("TEXT")), "section TEXT is too large"},
        {FormatError::unknown_compression(), "not a .vtz file (unknown compression)"},
        {FormatError::unpacked_too_large(), ".vtz unpacks to more than the allowed size"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.to_string(), c.text);
}

TEST(FormatError, TagsAndKinds) {
    // The first letter is the lowest byte: 4D 45 54 41 spells META when the number is stored low
    // byte first.
    EXPECT_EQ(meta_tag, 0x4154454Du);
    EXPECT_EQ(tag_from_text("META"), meta_tag);
    EXPECT_EQ(tag_from_text("MET"), std::nullopt);
    EXPECT_EQ(FormatError::tag_text(meta_tag), "META");
    EXPECT_EQ(FormatError::tag_text(0x7F20217E), "~!??");  // 0x7E, 0x21, 0x20, 0x7F
    // The bytes are 41 00 00 FF from the low end; those that are not printable become question
    // marks.
    EXPECT_EQ(FormatError::tag_text(0xFF000000u | 'A'), "A???");

    const char* names[] = {"Dictionary", "LanguageModel", "Glossary", "Emoji",
                           "WordList",   "Model",         "AuxCodeTable", "CodeTable"};
    // Listed by stored number, starting at 1, hence the n - 1 below. Reordering the names would
    // hide a change of the file format.
    for (std::uint16_t n = 1; n <= 8; ++n) {
        ASSERT_TRUE(data_kind_from_number(n));
        EXPECT_EQ(data_kind_name(*data_kind_from_number(n)), names[n - 1]);
        EXPECT_EQ(static_cast<std::uint16_t>(*data_kind_from_number(n)), n);
    }
    // The numbers just outside the range of 1 to 8.
    EXPECT_EQ(data_kind_from_number(0), std::nullopt);
    EXPECT_EQ(data_kind_from_number(9), std::nullopt);
}

TEST(Metadata, ReadsOptionalFieldsAndIgnoresOthers) {
    // Neither the unknown inline table nor the unknown section after it disturbs the two known
    // fields.
    auto m = Metadata::from_toml("name = 'n'\nentries = 12\nextra = { deep = [1] }\n[later]\nx = 1\n");
    ASSERT_TRUE(m) << m.error().to_string();
    EXPECT_EQ(*m, (Metadata{.name = "n", .entries = 12}));

    // An optional field may be absent, but with the wrong type it is an error that names the
    // field.
    auto wrong = Metadata::from_toml("name = \"n\"\nentries = \"many\"\n");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().kind(), FormatError::Kind::MetadataToml);
    EXPECT_NE(wrong.error().to_string().find("entries"), std::string::npos);
}

}  // namespace
}  // namespace veltrana::format::file
