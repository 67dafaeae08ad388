/*
 * Exercises the .scel reader from detection and UTF-16 decoding up to complete imports into a
 * folder. The first tests hand bytes from ScelWriter straight to is_scel, decode_utf16le and
 * parse, whose result is either rows of word, reading and frequency or nullopt. The import tests
 * go through files in a ScratchDir: write a source, import it into "dicts", then read the written
 * container back with rows_in. Refused sources are followed by a listing of "dicts", which shows
 * that a failed import leaves nothing behind.
 */
#include "veltrana-dictionary/aux_code_table.hpp"
#include "veltrana-dictionary/import/scel.hpp"

#include "scel_writer.hpp"
#include "support.hpp"

#include "veltrana-format/file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace veltrana::dictionary::import::scel {
namespace {

using namespace testing;
using ::testing::ElementsAre;

// Fills the syllable table with indices 0 to 3 and leaves the groups to the caller, so {0, 1}
// reads "ni hao" and {2, 3} reads "shi jie". The writer comes back by value, so groups added in
// one test never reach another.
ScelWriter ni_hao(unsigned char layout = 0x44) {
    ScelWriter w(layout);
    w.syllable(0, "ni").syllable(1, "hao").syllable(2, "shi").syllable(3, "jie");
    return w;
}

TEST(ScelDetect, ByNameOrSignature) {
    EXPECT_TRUE(is_scel("x.SCEL", "abc"));
    EXPECT_TRUE(is_scel("x.scel", ""));
    // The length is passed because the signature contains zero bytes: a view built from the bare
    // literal would end after \x40\x15. With 3 of the 4 bytes the next check must fail.
    EXPECT_TRUE(is_scel("x.bin", std::string_view("\x40\x15\x00\x00", 4)));
    EXPECT_FALSE(is_scel("x.bin", std::string_view("\x40\x15\x00", 3)));
    EXPECT_FALSE(is_scel("x.scel.txt", "hello"));
}

TEST(ScelDecode, Utf16le) {
    // A tail of two zero units and one odd byte follows the text, and nothing of it may reach the
    // result. The emoji takes two UTF-16 units, so this also covers joining a surrogate pair.
    EXPECT_EQ(decode_utf16le(ScelWriter::utf16("你好😀") + std::string("\0\0\0\0x", 5)), "你好😀");
    // A lone high surrogate and a lone low one are dropped.
    EXPECT_EQ(decode_utf16le(ScelWriter::u16(0xD83D) + ScelWriter::utf16("a") + ScelWriter::u16(0xDE00)), "a");
}

TEST(ScelParse, ReadsGroupsInEitherLayout) {
    for (unsigned char layout : {0x44, 0x45}) {
        // The writer stores no usable frequency, only a block of filler after each word, and each
        // row still comes out with 100. Both words of the first group share one reading and keep
        // their order.
        const std::string bytes = ni_hao(layout).group({0, 1}, {"你好", "拟好"}).group({2, 3}, {"世界"}).bytes();
        EXPECT_EQ(parse(bytes), "你好\tni hao\t100\n拟好\tni hao\t100\n世界\tshi jie\t100\n") << int(layout);
    }
    // The "E" layout's groups start at 0x26C4: a stop mark at 0x2628 lies
    // in its syllable area and is not read as a group.
    std::string shifted = ni_hao(0x45).group({0, 1}, {"你好"}).bytes();
    // Four syllables fill only 38 bytes from 0x1544 on, so 0x2628 lies in the zero padding.
    // Replacing four bytes by four keeps the real groups at 0x26C4.
    shifted.replace(0x2628, 4, ScelWriter::u16(1) + ScelWriter::u16(130));
    EXPECT_EQ(parse(shifted), "你好\tni hao\t100\n");
    // Turning the layout byte into "D" moves the start of the groups to 0x2628, where the stop
    // mark now comes first. No row is read before it, and a parse without rows gives nullopt, not
    // an empty text.
    shifted[4] = 0x44;
    EXPECT_EQ(parse(shifted), std::nullopt);
    std::string other = ni_hao(0x45).group({0, 1}, {"你好"}).bytes();
    // 0x46 names neither layout, so there is no known place to look for groups and the intact
    // group behind it does not help.
    other[4] = 0x46;
    EXPECT_EQ(parse(other), std::nullopt);
}

// Two kinds of damage are told apart. A bad group header or an unknown syllable index ends the
// reading but keeps the earlier rows, and a good group after the damage is not picked up again.
// Data that breaks off inside a group, here after one word is announced and both indices are
// given, loses the rows already read as well. An empty group takes just its four header bytes,
// since the next group follows at once and is read correctly.
TEST(ScelParse, DamagedDataEndsTheParse) {
    // D = 130 is no group: the groups before it stay.
    EXPECT_EQ(parse(ni_hao().group({0, 1}, {"你好"}).raw_group_bytes(ScelWriter::u16(1) + ScelWriter::u16(130)).bytes()),
              "你好\tni hao\t100\n");
    // A syllable the table does not hold ends the parse at that group.
    EXPECT_EQ(parse(ni_hao().group({0, 1}, {"你好"}).group({0, 9}, {"坏"}).group({2, 3}, {"世界"}).bytes()),
              "你好\tni hao\t100\n");
    // A word whose length field is cut off discards everything.
    EXPECT_EQ(parse(ni_hao()
                        .group({0, 1}, {"你好"})
                        .raw_group_bytes(ScelWriter::u16(1) + ScelWriter::u16(4) + ScelWriter::u16(2) +
                                         ScelWriter::u16(3))
                        .bytes()),
              std::nullopt);
    // Empty groups are passed over; words with control characters skipped.
    EXPECT_EQ(parse(ni_hao()
                        .raw_group_bytes(ScelWriter::u16(0) + ScelWriter::u16(4))
                        .group({0, 1}, {"你\x01好", "你好"})
                        .bytes()),
              "你好\tni hao\t100\n");
}

TEST(ScelParse, OddSyllableEntryIsSkippedFourBytesOn) {
    ScelWriter w;
    // Index 7 with an odd length: skipped, and the next header is read four
    // bytes further on, where the real entries follow.
    w.raw_syllable_bytes(ScelWriter::u16(7) + ScelWriter::u16(3));
    // These entries start directly after the bad four-byte header. Had the reader skipped the
    // announced 3 bytes too, it would be out of step and "ni" and "hao" would be missing for the
    // group.
    w.syllable(0, "ni").syllable(1, "hao").group({0, 1}, {"你好"});
    EXPECT_EQ(parse(w.bytes()), "你好\tni hao\t100\n");
    // Without a syllable table the indices 0 and 1 cannot be turned into a reading, so no row is
    // left and the result is nullopt.
    EXPECT_EQ(parse(ScelWriter().group({0, 1}, {"你好"}).bytes()), std::nullopt);
}

TEST(ScelImport, ARealFileFromAWordList) {
    ScratchDir dir;
    // "ni hao" occurs twice in the list, so its two words end up in one group, ahead of the groups
    // for "shi jie" and "zhong guo".
    const std::string bytes = ScelWriter::from_word_list(
        {{"ni hao", "你好"}, {"shi jie", "世界"}, {"ni hao", "拟好"}, {"zhong guo", "中国"}}, 0x45);
    write_text(dir / "网络流行.SCEL", bytes);
    auto done = expect_ok(import(dir / "网络流行.SCEL", dir / "dicts"));
    // The upper-case extension is not stripped: it stays in the dictionary's name, and ".vt" is
    // added after it.
    EXPECT_EQ(done.path, dir / "dicts" / "网络流行.SCEL.vt");
    EXPECT_EQ(done.name, "网络流行.SCEL");
    EXPECT_EQ(done.entries, 4u);
    // rows_in sorts by bytes, so the expected order follows the characters' code points and not
    // the order of the word list.
    EXPECT_THAT(rows_in(done.path),
                ElementsAre("世界\tshi jie\t100", "中国\tzhong guo\t100", "你好\tni hao\t100", "拟好\tni hao\t100"));

    // The name says nothing here, so the signature alone must lead to the .scel reader.
    write_text(dir / "cell.bin", bytes);
    EXPECT_EQ(expect_ok(import(dir / "cell.bin", dir / "dicts")).entries, 4u);

    std::string other = bytes;
    // The name still ends in .scel, so the file is treated as one, but its layout byte is unknown
    // and the parse yields nothing.
    other[4] = 0x46;
    write_text(dir / "other.scel", other);
    EXPECT_EQ(error_text(import(dir / "other.scel", dir / "dicts")), "corrupt dictionary file: .scel 里没有可解析的词条");
    EXPECT_EQ(files_in(dir / "dicts"), (std::vector<std::string>{"cell.bin.vt", "网络流行.SCEL.vt"}));
}

TEST(ScelImport, TextDictionaries) {
    ScratchDir dir;
    // The front matter names the dictionary while the output file is named after the source, so
    // the two differ: "我的词库" inside named.vt.
    write_text(dir / "named.txt", "---\nname: 我的词库\n...\n你好\tni hao\t5\n");
    auto done = expect_ok(import(dir / "named.txt", dir / "dicts"));
    EXPECT_EQ(done.name, "我的词库");
    EXPECT_EQ(done.path.filename(), "named.vt");
    EXPECT_THAT(rows_in(done.path), ElementsAre("你好\tni hao\t5"));

    // Neither "aw" nor "khlg" is a reading, so the import refuses the table instead of storing
    // codes as pinyin.
    write_text(dir / "wubi.txt", "工人\taw\t5\n中国\tkhlg\t3\n");
    EXPECT_EQ(error_text(import(dir / "wubi.txt", dir / "dicts")), "the second column holds shape codes, not pinyin");
    // The bytes FF FE cannot occur in UTF-8 and the name is no .scel name, so neither way of
    // reading applies.
    write_text(dir / "binary.dat", "\xFF\xFE\x00garbage");
    EXPECT_EQ(error_text(import(dir / "binary.dat", dir / "dicts")), "corrupt dictionary file: file is neither text nor .scel");
    write_text(dir / "bad.tsv", "你好\tni hao\tx\n");
    EXPECT_THAT(error_text(import(dir / "bad.tsv", dir / "dicts")), ::testing::StartsWith("line 1: "));
    // Three refusals followed the first import, and its container must still be the only file.
    EXPECT_EQ(files_in(dir / "dicts"), (std::vector<std::string>{"named.vt"}));
}

TEST(ScelImport, ContainersAndCompressedContainers) {
    ScratchDir dir;
    format::file::Metadata meta;
    // The metadata must survive the import: name and licence are read back from the copy in
    // "dicts". The unpackers below capture the same object by reference, so it has to outlive
    // them.
    meta.name = "theirs";
    meta.license = "CC0";
    ASSERT_TRUE(reference("你好\tni hao\t5\n").write_container(dir / "theirs.vt", meta).ok());
    auto done = expect_ok(import(dir / "theirs.vt", dir / "dicts"));
    EXPECT_EQ(done.name, "theirs");
    auto copied = expect_ok(Dictionary::open_mapped(done.path));
    ASSERT_TRUE(copied.metadata());
    EXPECT_EQ(copied.metadata()->license, "CC0");

    // 1F 8B is the gzip signature, but the text after it is no gzip stream, so the container
    // cannot be unpacked.
    write_text(dir / "pack.vtz", std::string("\x1F\x8B", 2) + "rest");
    EXPECT_THAT(error_text(import(dir / "pack.vtz", dir / "dicts")), ::testing::StartsWith("failed to read dictionary: "));

    // An unpacked container of another kind fails, and the temporary folder
    // is gone afterwards.
    std::filesystem::path seen;
    Unpacker wrong_kind = [&](const std::filesystem::path&, const std::filesystem::path& target)
        -> base::Result<void, format::file::FormatError> {
        // Keeps the path chosen by the importer so that the folder can be looked for once the
        // import has returned.
        seen = target;
        const aux_code_table::AuxCodePair rows[] = {{"工", "a"}};
        // A valid container of auxiliary codes: unpacking succeeds, and the failure has to come
        // from opening the result as a dictionary.
        auto table = aux_code_table::AuxCodeTable::build(rows);
        EXPECT_TRUE(table.ok());
        EXPECT_TRUE(table->write_container(target, meta).ok());
        return {};
    };
    EXPECT_THAT(error_text(import(dir / "pack.vtz", dir / "dicts", wrong_kind)), ::testing::StartsWith("dictionary file: "));
    // A non-empty path proves that the unpacker ran; without this the check for the vanished
    // folder could pass for no reason.
    EXPECT_FALSE(seen.empty());
    // The target lies one folder below "dicts", so the temporary folder is made inside the
    // destination.
    EXPECT_EQ(seen.parent_path().parent_path(), dir / "dicts");
    EXPECT_FALSE(std::filesystem::exists(seen.parent_path()));

    Unpacker good = [&](const std::filesystem::path&, const std::filesystem::path& target)
        -> base::Result<void, format::file::FormatError> {
        EXPECT_TRUE(reference("世界\tshi jie\t2\n").write_container(target, meta).ok());
        return {};
    };
    auto unpacked = expect_ok(import(dir / "pack.vtz", dir / "dicts", good));
    EXPECT_EQ(unpacked.path.filename(), "pack.vt");
    EXPECT_THAT(rows_in(unpacked.path), ElementsAre("世界\tshi jie\t2"));
    // The listing includes folders, so it also shows that the temporary folder of the successful
    // import is gone.
    EXPECT_EQ(files_in(dir / "dicts"), (std::vector<std::string>{"pack.vt", "theirs.vt"}));
}

}  // namespace
}  // namespace veltrana::dictionary::import::scel
