/*
 * Follows a list of bare words on its way to a dictionary: parse turns lines into rows, build
 * finds readings for the rows without one, and import_dictionary_file does both for a file and
 * writes the container. Readings are derived from the dictionaries returned by references(), so
 * the expected texts depend on the entries and frequencies there. Words that cannot be derived are
 * reported as skipped, and only a list with no derivable word fails as a whole.
 */
#include "veltrana-dictionary/import/word_list.hpp"

#include "support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace veltrana::dictionary::import {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using word_list::WordListRow;

// The two readings of 行 have equal frequencies, so neither wins by count. 吗 is left out on
// purpose: the build test needs a character without a reading.
std::vector<Dictionary> references() {
    return {reference("你\tni\t100\n好\thao\t90\n好\thao4\t10\n你好\tni hao\t80\n世界\tshi jie\t50\n"
                      "行\txing\t10\n行\thang\t10\n银行\tyin hang\t20\n")};
}

TEST(WordListParse, LineRules) {
    struct Case {
        std::string_view text;
        std::vector<WordListRow> rows;
    };
    // A row without a reading takes its frequency from the second column, otherwise from the
    // third, and 1 when there is none. Negative numbers, 4294967296 (one more than 32 bits hold),
    // upper-case readings and double spaces drop the line. The first accepted row of a word wins,
    // but a dropped one does not reserve the word, so 你好 with "NI" still lets the next line in. A
    // front matter that never closes swallows the rest.
    const std::vector<Case> cases = {
        {"你好\n", {{"你好", std::nullopt, 1}}},
        {"你好\t12\n", {{"你好", std::nullopt, 12}}},
        {"你好\t+12\tignored\n", {{"你好", std::nullopt, 12}}},
        {"你好\t-12\n", {}},
        {"你好\tni hao\tabc\n", {}},
        {"你好\tni hao\n", {{"你好", "ni hao", 1}}},
        {"你好\tni hao\t7\textra\n", {{"你好", "ni hao", 7}}},
        {"你好\tNi hao\n", {}},
        {"你好\tni  hao\n", {}},
        {"你好\t3 4\n", {}},
        {"你好\tni3 hao3\n", {{"你好", "ni3 hao3", 1}}},
        {"你好\tni hao\t-1\n", {}},
        {"你好\tni hao\t4294967296\n", {}},
        {"\xEF\xBB\xBF你好\r\n", {{"你好", std::nullopt, 1}}},
        {"a b\t\t5\n", {{"a b", std::nullopt, 1}}},
        {"  你好 \t2\n", {{"你好 ", std::nullopt, 2}}},
        {"---\nname: x\n你好\tni hao\n...\n世界\tshi jie\t3\n", {{"世界", "shi jie", 3}}},
        {"name: x\n# c\n你好\n名字: 甲\n", {{"你好", std::nullopt, 1}, {"名字: 甲", std::nullopt, 1}}},
        {"你好\t1\n你好\tni hao\t5\n", {{"你好", std::nullopt, 1}}},
        {"你好\tNI\n你好\t5\n", {{"你好", std::nullopt, 5}}},
        {"---\n你好\n", {}},
    };
    // A failing case prints its own text, as the cases carry no names.
    for (const Case& c : cases) EXPECT_EQ(word_list::parse(c.text), c.rows) << c.text;
}

TEST(WordListBuild, DerivesReadingsFromTheLongestKnownWords) {
    const auto refs = references();
    // 你好世界 is no entry and is put together from 你好 and 世界. 银行行 takes 银行 first and then 行 alone,
    // which resolves to "hang" although "xing" is equally frequent. 世界 brings its own reading and
    // keeps its tones.
    const std::vector<WordListRow> rows = {{"你好", std::nullopt, 1},    {"你好世界", std::nullopt, 3},
                                           {"行", std::nullopt, 1},      {"银行行", std::nullopt, 2},
                                           {"你好吗", std::nullopt, 1},  {"世界", "shi4 jie4", 9},
                                           {"吗", std::nullopt, 1}};
    word_list::BuiltText built = word_list::build(rows, refs);
    EXPECT_EQ(built.text,
              "你好\tni hao\t1\n你好世界\tni hao shi jie\t3\n行\thang\t1\n银行行\tyin hang hang\t2\n"
              "世界\tshi4 jie4\t9\n");
    EXPECT_EQ(built.lines, 5u);
    // One character without a reading is enough to skip the whole word: 你好吗 is not stored with a
    // partial reading.
    EXPECT_THAT(built.skipped, ElementsAre("你好吗", "吗"));
    // With no references only 世界 is left, since its reading was given in the list.
    EXPECT_EQ(word_list::build(rows, {}).lines, 1u);
}

TEST(WordListImport, WritesAContainerAndReportsTheSkippedWords) {
    ScratchDir dir;
    const auto refs = references();
    write_text(dir / "mine.txt", "你好\n银行\t12\n未知\n");
    // 未知 is in no reference, so it is reported while the other two words are still imported.
    auto done = expect_ok(import_dictionary_file(dir / "mine.txt", dir / "dicts", refs));
    EXPECT_EQ(done.dictionary.path, dir / "dicts" / "mine.vt");
    EXPECT_EQ(done.dictionary.name, "mine");
    EXPECT_EQ(done.dictionary.entries, 2u);
    ASSERT_TRUE(done.skipped);
    EXPECT_THAT(*done.skipped, ElementsAre("未知"));
    EXPECT_THAT(rows_in(done.dictionary.path), ElementsAre("你好\tni hao\t1", "银行\tyin hang\t12"));
    auto opened = expect_ok(Dictionary::open_mapped(done.dictionary.path));
    ASSERT_TRUE(opened.metadata());
    EXPECT_EQ(opened.metadata()->name, "mine");
    EXPECT_EQ(opened.metadata()->source, (dir / "mine.txt").string());
    // The count in the file covers the stored words only, not the skipped one.
    EXPECT_EQ(opened.metadata()->entries, 2u);
}

TEST(WordListImport, ExplicitPinyinGoesTheGeneralWay) {
    ScratchDir dir;
    write_text(dir / "full.tsv", "你好\tni hao\t5\n世界\tshi jie\t2\n");
    auto done = expect_ok(import_dictionary_file(dir / "full.tsv", dir / "dicts", references()));
    // No list at all, as opposed to an empty one, shows that the file was not handled as a word
    // list.
    EXPECT_FALSE(done.skipped);
    EXPECT_THAT(rows_in(done.dictionary.path), ElementsAre("世界\tshi jie\t2", "你好\tni hao\t5"));
}

TEST(WordListImport, Refusals) {
    ScratchDir dir;
    const auto refs = references();
    // Neither line has a reading in the references, so nothing would be stored and the import
    // fails.
    write_text(dir / "unknown.txt", "甲乙\n丙\n");
    EXPECT_EQ(error_text(import_dictionary_file(dir / "unknown.txt", dir / "dicts", refs)),
              "no derivable words in this word list");
    write_text(dir / ".txt", "你好\n");
    EXPECT_EQ(error_text(import_dictionary_file(dir / ".txt", dir / "dicts", refs)),
              "corrupt dictionary file: source has no usable file name");
    // Both refusals happen without leaving a container or temporary file in the destination.
    EXPECT_EQ(files_in(dir / "dicts"), std::vector<std::string>{});

    // An upper-case extension is part of the name.
    write_text(dir / "Upper.TXT", "你好\n");
    EXPECT_EQ(expect_ok(import_dictionary_file(dir / "Upper.TXT", dir / "dicts", refs)).dictionary.path.filename(),
              "Upper.TXT.vt");
}

}  // namespace
}  // namespace veltrana::dictionary::import
