// Text → container → mapped lookups equal the in-memory build, and damaged
// containers fail to open with an error instead of crashing.

#include "veltrana-dictionary/aux_code_table.hpp"
#include "veltrana-dictionary/code_table.hpp"
#include "veltrana-dictionary/word_list.hpp"

#include "support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace veltrana::dictionary {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::expect_ok;
using testing::meta;
using testing::ScratchDir;
namespace file = format::file;

using aux_code_table::AuxCodeEntry;
using aux_code_table::AuxCodeTable;
using code_table::CodeTable;
using word_list::WordList;
using word_list::WordListEntry;

// Columns are word, code and frequency. An empty code column takes the code from the word, and
// codes are lowered, so "École" is found under "é" and "Hello" under "hello".
constexpr std::string_view english = "app\napple\t\t5\napplet\t\t5\napply\t\t9\napt\nÉcole\t\t2\nHello\tHELLO\t12\n";
constexpr std::string_view shapes = "工\ta\t5\n式\ta\t9\n式\taa\t9\n大\tdddd\t3\n大\tdd\n";
constexpr std::string_view aux_codes = "字\tac\n字\tab\n中\tzh\n甲\tab\n甲\tcd\n乙\tef\n";

// The auto parameter makes this a template, so one helper copies the results of all three table
// kinds into strings.
std::vector<std::string> strings(const auto& list) { return {list.begin(), list.end()}; }


void expect_error(const base::Result<WordList, DictionaryError>& r, std::string_view text) {
    // ASSERT leaves this helper before error() is asked of a result that holds a value. It does
    // not end the calling test, so a loop over cases goes on to the next one.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().fmt(), text);
}
void expect_error(const base::Result<AuxCodeTable, DictionaryError>& r, std::string_view text) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().fmt(), text);
}

// Exercises every lookup over every entry, as the sweeps do for files that
// still open after a flipped byte.
void read_all(const WordList& list) {
    // Results are discarded because finishing the calls is what counts. The one-byte prefix may
    // cut a character in half, as it does for "é", so lookups are also tried with broken UTF-8.
    for (const auto& e : list.entries()) {
        (void)list.find_entry(list.entry_code(e));
        (void)list.lookup_code(list.entry_code(e).substr(0, 1), 10);
        (void)list.entry_word(e);
    }
}
void read_all(const AuxCodeTable& table) {
    // The table's own words go through the hash index to their entries. The last call asks for a
    // two-character word that the swept table does not list, which takes the path of a miss.
    for (const auto& e : table.entries()) {
        (void)table.codes(table.entry_word(e));
        (void)table.code_with_prefix(table.entry_word(e), "a");
    }
    (void)table.codes("字中");
}
void read_all(const CodeTable& table) {
    for (const auto& e : table.entries()) (void)table.lookup(e.code, 10);
}

// Every truncation and flipped byte of dir/"good.vt", opened with `open`.
template <class Kind>
void sweep(const ScratchDir& dir, base::Result<Kind, DictionaryError> (*open)(const std::filesystem::path&)) {
    // The caller must have written good.vt first. The opener is a plain function pointer, so Kind
    // is deduced from the function passed in, and the lambda is needed because read_all is an
    // overload set that cannot be passed by name.
    testing::sweep_corruptions(dir / "bad.vt", testing::read_text(dir / "good.vt"), open,
                               [](const Kind& opened) { read_all(opened); });
}

TEST(MappedWordList, EqualsTheBuiltList) {
    ScratchDir dir;
    WordList built = expect_ok(english_words::parse(english));
    ASSERT_TRUE(built.write_container(dir / "english.vt", meta("english")).ok());

    // Capturing begins after the build and the write, so the text checked below comes from the
    // open.
    testing::DebugEvents events;
    WordList mapped = expect_ok(WordList::open_mapped(dir / "english.vt"));
    EXPECT_THAT(events.text(), HasSubstr("veltrana_dictionary::word_list: 词表已映射 words=7 name=english"));

    EXPECT_TRUE(mapped.is_mapped());
    EXPECT_FALSE(built.is_mapped());
    // Entries hold offsets into the text, so equal text and equal entries together mean equal
    // codes and words.
    EXPECT_EQ(mapped.text(), built.text());
    EXPECT_TRUE(std::ranges::equal(mapped.entries(), built.entries()));
    // "\xC3\xA9" is a lower-case é and reaches "École" by its lowered code; "z" matches nothing in
    // either list.
    for (std::string_view prefix : {"a", "ap", "app", "h", "\xC3\xA9", "z"}) {
        EXPECT_EQ(strings(mapped.lookup_code(prefix, 3)), strings(built.lookup_code(prefix, 3))) << prefix;
    }
    // "apply" leads with frequency 9; "apple" and "applet" tie at 5 and stay in code order.
    EXPECT_THAT(strings(mapped.lookup_code("app", 3)), ElementsAre("apply", "apple", "applet"));
    EXPECT_EQ(mapped.word_text("hello"), "Hello");
    EXPECT_EQ(mapped.frequency_of("hello"), 12u);
    // "ap" begins several codes but is not one itself, and find_entry wants the exact code.
    EXPECT_FALSE(mapped.find_entry("ap").has_value());
}

// Codes of many blocks, some with words of their own, some equal.
std::string many_words() {
    std::string text;
    // The codes run from w1000 to w1693 in steps of 7. All have four digits, so their order as
    // text is also their order as numbers, and the gaps leave room for probes that match no code.
    for (int i = 0; i < 100; ++i) {
        const std::string code = "w" + std::to_string(1000 + 7 * i);
        // A third of the words get a capital W and so differ from their code; the others equal it.
        // Frequencies cycle through 0 to 4, which makes many ties for the ranking.
        text += (i % 3 == 0 ? "W" + code.substr(1) : code) + "\t\t" + std::to_string(i % 5) + "\n";
    }
    // "x" has no frequency and "y" has 65535, the largest that 16 bits hold, so the whole list can
    // still be packed. With these two it has 102 entries.
    return text + "x\ny\t\t65535\n";
}

TEST(MappedWordList, ReadsThePackedFormAsThePlainOne) {
    ScratchDir dir;
    for (const std::string& source : {std::string(english), many_words()}) {
        WordList built = expect_ok(english_words::parse(source));
        // Both files come from the same built list, so a difference below can come just from the
        // form of the entries.
        ASSERT_TRUE(built.write_container(dir / "plain.vt", meta(), WordList::EntryForm::Plain).ok());
        ASSERT_TRUE(built.write_container(dir / "packed.vt", meta(), WordList::EntryForm::Packed).ok());
        WordList plain = expect_ok(WordList::open_mapped(dir / "plain.vt"));
        WordList packed = expect_ok(WordList::open_mapped(dir / "packed.vt"));
        EXPECT_FALSE(plain.is_packed());
        EXPECT_TRUE(packed.is_packed());
        EXPECT_TRUE(packed.is_mapped());
        EXPECT_LT(std::filesystem::file_size(dir / "packed.vt"), std::filesystem::file_size(dir / "plain.vt"));
        // Packed records store lengths instead of offsets; the entries read from them must still
        // equal the built ones, offsets included.
        EXPECT_TRUE(std::ranges::equal(packed.entries(), built.entries()));
        EXPECT_EQ(packed.text(), built.text());
        // The probes are exact codes, prefixes and strings that fall between or beyond codes.
        // "w1007" is a code, "w1008" lies in the gap before w1014, "w1350" is the fifty-first
        // code, and "w1694" comes just after the last one of the w run.
        for (std::string_view probe : {"", "a", "ap", "app", "apple", "applez", "h", "hello", "w", "w1", "w100", "w1007",
                                       "w1008", "w1350", "w1693", "w1694", "x", "y", "z", "\xC3\xA9"}) {
            SCOPED_TRACE(probe);
            EXPECT_EQ(packed.lower_bound(probe), plain.lower_bound(probe));
            EXPECT_EQ(packed.find_entry(probe), plain.find_entry(probe));
            EXPECT_EQ(packed.frequency_of(probe), plain.frequency_of(probe));
            // 200 is more than either source holds, so the last round compares complete results,
            // not just the best few.
            for (std::size_t limit : {1, 3, 20, 200}) {
                EXPECT_EQ(strings(packed.lookup_code(probe, limit)), strings(plain.lookup_code(probe, limit)));
            }
            const auto a = packed.collect_extensions(probe);
            const auto b = plain.collect_extensions(probe);
            EXPECT_TRUE(std::ranges::equal(a, b));
        }
        // Written again from the packed list, either form holds the same.
        ASSERT_TRUE(packed.write_container(dir / "again.vt", meta()).ok());
        // Whole files are compared, so text, entries and metadata must all come out the same.
        // Leaving out the form must give the plain one, even when the list being written is
        // packed.
        EXPECT_EQ(testing::read_text(dir / "again.vt"), testing::read_text(dir / "plain.vt"));
        ASSERT_TRUE(packed.write_container(dir / "again.vt", meta(), WordList::EntryForm::Packed).ok());
        EXPECT_EQ(testing::read_text(dir / "again.vt"), testing::read_text(dir / "packed.vt"));
    }
}

TEST(MappedWordList, PacksOnlyEntriesThatFit) {
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string source;
        bool packed;
    };
    // A packed record has four bytes: one for the code length, one for the word length and two for
    // the frequency. 255 and 65535 are thus the largest values that fit, and each refused case but
    // the empty one is one step beyond.
    const Case cases[] = {
        {"short codes and words", "app\tAPP\t3\n", true},
        {"a frequency above 16 bits", "app\t\t65536\n", false},
        {"a code of 256 bytes", std::string(256, 'a') + "\n", false},
        {"a word of 256 bytes", std::string(256, 'A') + "\ta\n", false},
        {"no entries", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WordList built = expect_ok(english_words::parse(c.source));
        // Packed is requested for all the cases. If an entry does not fit, the write still
        // succeeds and falls back to the plain form, so a caller has to ask is_packed to learn
        // which one was stored.
        ASSERT_TRUE(built.write_container(dir / "list.vt", meta(), WordList::EntryForm::Packed).ok());
        auto opened = WordList::open_mapped(dir / "list.vt");
        ASSERT_TRUE(opened.ok());
        EXPECT_EQ(opened->is_packed(), c.packed);
        // Whichever form was chosen, nothing may be cut: a frequency of 65536 has to come back
        // whole.
        EXPECT_TRUE(std::ranges::equal(opened->entries(), built.entries()));
    }
}

// A "PENT" section of `count` entries: block offsets, then records of code
// length, word length and frequency.
std::filesystem::path packed_list_file(const ScratchDir& dir, std::string_view text, std::uint64_t count,
                                       std::vector<std::uint32_t> blocks,
                                       std::vector<std::array<std::uint8_t, 4>> records) {
    // The first eight bytes hold the count. It is taken from the argument and not from the number
    // of records, so a test can make the two disagree.
    std::string section(8, '\0');
    std::memcpy(section.data(), &count, sizeof count);
    for (std::uint32_t b : blocks) section.append(reinterpret_cast<const char*>(&b), sizeof b);
    // Records start at a multiple of eight. One block offset ends at byte 12 and is padded to 16;
    // two end at 16 and need no padding.
    section.resize((section.size() + 7) / 8 * 8, '\0');
    for (const auto& r : records) section.append(reinterpret_cast<const char*>(r.data()), r.size());
    auto path = dir / "packed.vt";
    auto writer = file::ContainerWriter::create(file::DataKind::WordList, meta());
    EXPECT_TRUE(writer.ok());
    writer->add_section(word_list::text_tag, text).add_section(word_list::packed_entries_tag, section);
    // Writing consumes the writer, hence the move.
    EXPECT_TRUE(std::move(*writer).write_atomically(path).ok());
    return path;
}

TEST(MappedWordList, RefusesBadPackedEntries) {
    ScratchDir dir;
    const std::string outside = "corrupt dictionary file: packed word list entries do not fit their section";
    const std::string blocks = "corrupt dictionary file: packed word list blocks do not start where their entries do";
    const std::string code_outside = "corrupt dictionary file: word list code points outside the text";
    const std::string word_outside = "corrupt dictionary file: word list word points outside the text";
    const std::string unsorted = "corrupt dictionary file: word list entries are not sorted by code";
    // Seventeen one-letter codes "a" … "q": two blocks.
    const std::string letters = "abcdefghijklmnopq";
    // A word length of 0 means that the word is the code itself, so one letter of text serves for
    // both.
    std::vector<std::array<std::uint8_t, 4>> ones(17, {1, 0, 0, 0});
    struct Case {
        const char* name;
        std::string text;
        std::uint64_t count;
        std::vector<std::uint32_t> blocks;
        std::vector<std::array<std::uint8_t, 4>> records;
        std::string message;
    };
    // 2^62 records of four bytes make 2^64, which wraps to 0 in 64 bits, so a size check by plain
    // multiplication would let that count pass. In the block case the seventeenth code starts at
    // byte 16, not 15. With a first block at 1, two one-byte codes run past the two bytes of text.
    // In the word case the code takes "a" and one byte is left for a word of two.
    const Case cases[] = {
        {"no entries", "a", 0, {0}, {}, outside},
        {"more entries than records", "ab", 3, {0}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, outside},
        {"a count past any size", "a", std::uint64_t{1} << 62, {0}, {{1, 0, 0, 0}}, outside},
        {"a second block out of step", letters, 17, {0, 15}, ones, blocks},
        {"an empty code", "ab", 1, {0}, {{0, 0, 0, 0}}, code_outside},
        {"a code past the text", "ab", 2, {1}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, code_outside},
        {"a word past the text", "ab", 1, {0}, {{1, 2, 0, 0}}, word_outside},
        {"a code inside a character", "\xC3\xA9", 1, {0}, {{1, 0, 0, 0}}, code_outside},
        {"codes descending", "ba", 2, {0}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, unsorted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The full message is compared, so a case refused by some other check than the one it is
        // made for fails.
        expect_error(WordList::open_mapped(packed_list_file(dir, c.text, c.count, c.blocks, c.records)), c.message);
    }
    // These are the letters and records of the refused block case with the second offset put
    // right, so the refusal there came from the offset alone.
    auto ok = WordList::open_mapped(packed_list_file(dir, letters, 17, {0, 16}, ones));
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->word_text("q"), "q");
    // "pz" sorts after "p" at index 15 and before "q" at 16, so the search has to cross into the
    // second block to answer.
    EXPECT_EQ(ok->lower_bound("pz"), 16u);
}

TEST(MappedWordList, OutlivesItsFileAndLoadsEitherForm) {
    ScratchDir dir;
    ASSERT_TRUE(expect_ok(english_words::parse(english)).write_container(dir / "english.vt", meta()).ok());
    testing::write_text(dir / "english.txt", english);
    testing::write_text(dir / "english-ipa.txt", "hello\th\xC9\x99\xCB\x88lo\n");
    // The text form is passed for a container as well; the file is recognised as a container and
    // mapped, as is_mapped confirms below.
    WordList mapped = expect_ok(WordList::load_file(dir / "english.vt", WordList::TextForm::Frequency));
    WordList text = expect_ok(WordList::load_file(dir / "english.txt", WordList::TextForm::Frequency));
    // In this form the second column is the text shown for the word, not its code, so "hello"
    // stays the key.
    WordList ipa = expect_ok(WordList::load_file(dir / "english-ipa.txt", WordList::TextForm::Pronunciation));
    // The name is removed while the list is still in use. Lookups below must go on working from
    // the mapping without opening the file again.
    std::filesystem::remove(dir / "english.vt");
    EXPECT_TRUE(mapped.is_mapped());
    EXPECT_EQ(mapped.word_text("apply"), text.word_text("apply"));
    EXPECT_EQ(ipa.word_text("hello"), "h\xC9\x99\xCB\x88lo");
    auto missing = WordList::load_file(dir / "none.txt", WordList::TextForm::Frequency);
    ASSERT_FALSE(missing.ok());
    // The kind separates a file that cannot be read from one whose content is refused.
    EXPECT_EQ(missing.error().kind(), DictionaryError::Kind::Io);
    EXPECT_THAT(missing.error().fmt(), HasSubstr("failed to read dictionary: No such file or directory"));
}

// A kind-5 container written record by record, for entries no builder makes.
std::filesystem::path word_list_file(const ScratchDir& dir, std::string_view text, std::vector<WordListEntry> entries,
                                     file::DataKind kind = file::DataKind::WordList) {
    auto path = dir / "list.vt";
    auto writer = file::ContainerWriter::create(kind, meta());
    EXPECT_TRUE(writer.ok());
    // Entries are stored just as given, with no sorting or checking on this side, so the refusal
    // is left to the opener.
    writer->add_section(word_list::text_tag, text).add_records(word_list::entries_tag, std::span<const WordListEntry>(entries));
    EXPECT_TRUE(std::move(*writer).write_atomically(path).ok());
    return path;
}

TEST(MappedWordList, RefusesBadEntries) {
    ScratchDir dir;
    const std::string code_outside = "corrupt dictionary file: word list code points outside the text";
    const std::string word_outside = "corrupt dictionary file: word list word points outside the text";
    const std::string unsorted = "corrupt dictionary file: word list entries are not sorted by code";
    struct Case {
        const char* name;
        std::string text;
        std::vector<WordListEntry> entries;
        std::string message;
    };
    // The fields of an entry start with code offset and word offset and end with code length and
    // word length. Offset 0xFFFFFFFF plus length 1 wraps to 0 in 32 bits, so the end has to be
    // computed wider to be seen as outside. The word case ends at 1 + 2 = 3 in a text of two
    // bytes. Codes must rise strictly: "a" twice is refused, and so is "ab" before "a".
    const Case cases[] = {
        {"empty code", "ab", {{0, 0, 0, 0, 1}}, code_outside},
        {"code ends inside a character", "a\xC3\xA9", {{0, 0, 0, 2, 1}}, code_outside},
        {"code past the text", "ab", {{1, 0, 0, 2, 1}}, code_outside},
        {"code offset far past the text", "ab", {{0xFFFFFFFF, 0, 0, 1, 1}}, code_outside},
        {"word past the text", "ab", {{0, 1, 0, 1, 2}}, word_outside},
        {"empty word", "ab", {{0, 1, 0, 1, 0}}, word_outside},
        {"same code twice", "ab", {{0, 0, 0, 1, 1}, {0, 1, 0, 1, 1}}, unsorted},
        {"codes descending", "ba", {{0, 0, 0, 1, 1}, {1, 1, 0, 1, 1}}, unsorted},
        {"prefix after its extension", "ab", {{0, 0, 0, 2, 2}, {0, 0, 0, 1, 1}}, unsorted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_error(WordList::open_mapped(word_list_file(dir, c.text, c.entries)), c.message);
    }
    // A shorter code before its extension, and any word offsets, are fine.
    auto ok = WordList::open_mapped(word_list_file(dir, "abx", {{0, 2, 0, 1, 1}, {0, 0, 0, 2, 3}}));
    ASSERT_TRUE(ok.ok());
    // This word starts at offset 0 and runs over its own code and the first entry's word "x".
    // Shared bytes and falling word offsets are accepted; just the codes must be in order.
    EXPECT_EQ(ok->word_text("ab"), "abx");
}

TEST(MappedWordList, RefusesBadContainers) {
    ScratchDir dir;
    // The entry is valid by itself, so the kind in the container is the one thing left to refuse.
    expect_error(WordList::open_mapped(word_list_file(dir, "a", {{0, 0, 0, 1, 1}}, file::DataKind::Dictionary)),
                 "dictionary file: wrong data kind: expected WordList, found 1");
    auto path = dir / "partial.vt";
    auto writer = file::ContainerWriter::create(file::DataKind::WordList, meta());
    // Ten bytes do not divide into whole entries, so the section is refused before any entry is
    // looked at.
    writer->add_section(word_list::text_tag, "abc").add_section(word_list::entries_tag, "0123456789");
    ASSERT_TRUE(std::move(*writer).write_atomically(path).ok());
    expect_error(WordList::open_mapped(path),
                 "dictionary file: malformed section ENTR: length is not a multiple of the element size or misaligned");
    auto only_text = file::ContainerWriter::create(file::DataKind::WordList, meta());
    only_text->add_section(word_list::text_tag, "abc");
    ASSERT_TRUE(std::move(*only_text).write_atomically(path).ok());
    expect_error(WordList::open_mapped(path), "dictionary file: missing section ENTR");
}

TEST(MappedWordList, SurvivesEveryTruncationAndFlippedByte) {
    ScratchDir dir;
    // The accented word puts two-byte characters into the text, so damage also falls inside a
    // character. The list is kept short because the sweep opens a damaged copy for each byte of
    // the file.
    WordList built = expect_ok(english_words::parse("app\napple\t\t5\n\xC3\xA9t\xC3\xA9\n"));
    for (const auto form : {WordList::EntryForm::Plain, WordList::EntryForm::Packed}) {
        // good.vt is written anew for each form, and must be, because the sweep reads it from
        // disk.
        ASSERT_TRUE(built.write_container(dir / "good.vt", meta(), form).ok());
        sweep(dir, &WordList::open_mapped);
    }
}

TEST(MappedCodeTable, EqualsTheParsedTable) {
    ScratchDir dir;
    CodeTable parsed = expect_ok(CodeTable::parse_text(shapes));
    // The container is written from the source text, not from the parsed table.
    ASSERT_TRUE(code_table::write_container(dir / "wubi.vt", shapes, meta("wubi")).ok());
    testing::write_text(dir / "wubi.txt", shapes);
    CodeTable opened = expect_ok(CodeTable::open_container(dir / "wubi.vt"));
    CodeTable loaded = expect_ok(CodeTable::load_file(dir / "wubi.vt"));
    CodeTable text = expect_ok(CodeTable::load_file(dir / "wubi.txt"));
    // Three ways lead to the same table: opening the container directly, and load_file on the
    // container and on the text.
    for (const CodeTable* t : {&opened, &loaded, &text}) {
        EXPECT_EQ(t->entries(), parsed.entries());
        EXPECT_EQ(t->full_code_len(), parsed.full_code_len());
        // 大 has the codes dddd and dd; the longer one must be found by all three.
        EXPECT_EQ(t->char_code(U'大'), "dddd");
        EXPECT_EQ(t->lookup("a", 5), parsed.lookup("a", 5));
    }
    // open_container does not fall back to reading text, as load_file does; it refuses the file by
    // its first bytes.
    auto wrong = CodeTable::open_container(dir / "wubi.txt");
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().fmt(), "dictionary file: not a .vt file (bad magic)");
}

TEST(MappedCodeTable, SurvivesEveryTruncationAndFlippedByte) {
    ScratchDir dir;
    ASSERT_TRUE(code_table::write_container(dir / "good.vt", "工\ta\t5\n式\taa\n", meta()).ok());
    // Flipped letters make untypable codes, each logged as a warning.
    base::log::ScopedCapture quiet(base::log::ScopedCapture::Others::Mute);
    sweep(dir, &CodeTable::open_container);
}

TEST(MappedAuxCodeTable, EqualsTheBuiltTable) {
    ScratchDir dir;
    AuxCodeTable built = expect_ok(AuxCodeTable::parse_text(aux_codes));
    auto metadata = meta("shapes");
    // A wrong count is set on purpose. The writer replaces it with the real number, so 6 is read
    // back below and not 99.
    metadata.entries = 99;
    ASSERT_TRUE(built.write_container(dir / "aux.vt", metadata).ok());

    testing::DebugEvents events;
    AuxCodeTable mapped = expect_ok(AuxCodeTable::load_file(dir / "aux.vt"));
    EXPECT_THAT(events.text(),
                HasSubstr("veltrana_dictionary::aux_code_table::table: 码表已映射 entries=6 words=4 name=shapes"));

    EXPECT_TRUE(mapped.is_mapped());
    ASSERT_TRUE(mapped.metadata());
    EXPECT_EQ(mapped.metadata()->entries, 6u);
    // Metadata comes with a container, so a table built from text has none.
    EXPECT_FALSE(built.metadata());
    EXPECT_TRUE(std::ranges::equal(mapped.entries(), built.entries()));
    // Equal slots show that the hash index in the file is the one made by the build, with the same
    // entry in the same place.
    EXPECT_TRUE(std::ranges::equal(mapped.slots(), built.slots()));
    EXPECT_EQ(mapped.word_arena(), built.word_arena());
    EXPECT_EQ(mapped.code_arena(), built.code_arena());
    EXPECT_EQ(mapped.word_count(), built.word_count());

    auto rules = word_rules::rule_list(std::vector<word_rules::RuleText>{{2, "AaBa"}});
    // The rules are added to the mapped table, which is moved from and not used again.
    AuxCodeTable with_rules = std::move(mapped).with_word_rules(*rules);
    for (std::string_view word : {"字", "中", "甲", "乙", "甲乙", "字中", "无"}) {
        // The built table has no rules and answers nothing for the two combined words, so their
        // codes are written out. 甲乙 joins a and c with e. For 字中 both ab and ac start with a, so
        // az arises twice and must be listed once.
        std::vector<std::string> expected = strings(built.codes(word));
        if (word == "甲乙") expected = {"ae", "ce"};
        if (word == "字中") expected = {"az"};
        EXPECT_EQ(strings(with_rules.codes(word)), expected) << word;
    }
}

// A kind-7 container written record by record, with the hash index built
// over the given entries unless `slots` is given.
std::filesystem::path aux_file(const ScratchDir& dir, std::string_view words, std::string_view codes,
                               std::vector<AuxCodeEntry> entries, std::vector<std::uint32_t> slots = {}) {
    // An empty vector means "build the index", so an index without slots cannot be requested here.
    if (slots.empty()) {
        slots = format::hash::build(entries.size(), [&](std::uint32_t i) {
            // The offset is clamped because substr throws when it starts past the end; an
            // excessive length it cuts by itself. Entries that point outside the words can thus be
            // written for the opener to refuse.
            return words.substr(std::min<std::size_t>(entries[i].word_offset, words.size()), entries[i].word_length);
        });
    }
    auto path = dir / "aux.vt";
    auto writer = file::ContainerWriter::create(file::DataKind::AuxCodeTable, meta());
    EXPECT_TRUE(writer.ok());
    writer->add_section(aux_code_table::text_tag, words)
        .add_section(aux_code_table::code_tag, codes)
        .add_records(aux_code_table::entries_tag, std::span<const AuxCodeEntry>(entries))
        .add_records(aux_code_table::hash_tag, std::span<const std::uint32_t>(slots));
    EXPECT_TRUE(std::move(*writer).write_atomically(path).ok());
    return path;
}

TEST(MappedAuxCodeTable, RefusesBadEntries) {
    ScratchDir dir;
    const std::string prefix = "corrupt dictionary file: ";
    struct Case {
        const char* name;
        std::string words;
        std::string codes;
        std::vector<AuxCodeEntry> entries;
        std::string message;
    };
    // 甲 is E7 94 B2, 乙 E4 B9 99.
    const Case cases[] = {
        {"sorted by code, not word", "乙甲", "abcd", {{3, 0, 3, 2, 0}, {0, 2, 3, 2, 0}}, "code entries are not sorted by word"},
        {"upper-case code", "甲", "Ab", {{0, 0, 3, 2, 0}}, "code is not a-z of length 1-8"},
        {"empty code", "甲", "ab", {{0, 0, 3, 0, 0}}, "code is not a-z of length 1-8"},
        {"nine-letter code", "甲", "abcdefghi", {{0, 0, 3, 9, 0}}, "code is not a-z of length 1-8"},
        {"word ends inside a character", "甲", "ab", {{0, 0, 2, 2, 0}}, "code entry points outside the word arena"},
        {"word past the arena", "甲", "ab", {{1, 0, 3, 2, 0}}, "code entry points outside the word arena"},
        {"code past the arena", "甲", "ab", {{0, 1, 3, 2, 0}}, "code entry points outside the code arena"},
    };
    // An entry begins with word offset, code offset, word length and code length. In the first
    // case the codes ab and cd rise, but 甲 (E7) stands before 乙 (E4), so the words fall. A word of
    // two bytes splits 甲, one of three from offset 1 ends at 4 of 3, and a code of two from offset
    // 1 ends at 3 of 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_error(AuxCodeTable::open_mapped(aux_file(dir, c.words, c.codes, c.entries)), prefix + c.message);
    }
}

TEST(MappedAuxCodeTable, RefusesMalformedHashIndexes) {
    ScratchDir dir;
    std::vector<AuxCodeEntry> one = {{0, 0, 3, 2, 0}};
    // Four indexes are wrong for the single valid entry. The first holds nothing, so the entry
    // could not be found. The second names entry 1, where 0 is the last index. The third has 24
    // slots, not a power of two. The fourth has no empty slot, which a search for an absent word
    // needs in order to stop.
    std::vector<std::uint32_t> empty16(16, format::hash::empty_slot);
    std::vector<std::uint32_t> holds_n = empty16;
    holds_n[3] = 1;
    std::vector<std::uint32_t> slots24(24, format::hash::empty_slot);
    slots24[0] = 0;
    std::vector<std::uint32_t> full16(16, 0);
    for (const auto& slots : {empty16, holds_n, slots24, full16}) {
        expect_error(AuxCodeTable::open_mapped(aux_file(dir, "甲", "ab", one, slots)),
                     "corrupt dictionary file: code table hash index is malformed");
    }
    auto missing = file::ContainerWriter::create(file::DataKind::AuxCodeTable, meta());
    // The hash index is absent too, but the entries are asked for first and name the error.
    missing->add_section(aux_code_table::text_tag, "甲").add_section(aux_code_table::code_tag, "ab");
    ASSERT_TRUE(std::move(*missing).write_atomically(dir / "aux.vt").ok());
    expect_error(AuxCodeTable::open_mapped(dir / "aux.vt"), "dictionary file: missing section ENTR");
}

TEST(MappedAuxCodeTable, AcceptsRepeatedWordsInFileOrder) {
    ScratchDir dir;
    // Both entries spell 甲 from different offsets, and their codes fall from cd to ab. Equal
    // neighbours are allowed, and codes are returned in file order, not sorted.
    auto table = AuxCodeTable::open_mapped(aux_file(dir, "甲甲乙", "cdab", {{0, 0, 3, 2, 0}, {3, 2, 3, 2, 0}}));
    ASSERT_TRUE(table.ok()) << table.error().fmt();
    EXPECT_THAT(strings(table->codes("甲")), ElementsAre("cd", "ab"));
    // Distinct words are counted, not entries. 乙 has bytes in the arena but no entry, so it is not
    // a word of this table.
    EXPECT_EQ(table->word_count(), 1u);
    EXPECT_TRUE(table->codes("乙").empty());
}

TEST(MappedAuxCodeTable, SurvivesEveryTruncationAndFlippedByte) {
    ScratchDir dir;
    // One word with two codes and one with a single code, so the damage reaches runs of both
    // lengths as well as the hash index.
    AuxCodeTable built = expect_ok(AuxCodeTable::parse_text("字\tab\n字\tac\n中\tzh\n"));
    ASSERT_TRUE(built.write_container(dir / "good.vt", meta()).ok());
    sweep(dir, &AuxCodeTable::open_mapped);
}

}  // namespace
}  // namespace veltrana::dictionary
