/*
 * Covers the steps that come before a dictionary or code table is stored: taking a name from the
 * path, recognising a Rime dict.yaml, turning its body into plain tab-separated rows and telling
 * codes from pinyin in the second column. These are tested on strings alone. The CodeTableSource
 * tests then run code_table::import_source on files in a scratch folder, and check the written
 * table byte for byte as well as the reported name, path and row count.
 */
#include "veltrana-dictionary/code_table.hpp"
#include "veltrana-dictionary/import/code_tables.hpp"
#include "veltrana-dictionary/import/source.hpp"

#include "support.hpp"

#include "veltrana-base/log/capture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace veltrana::dictionary::import {
namespace {

using namespace testing;

TEST(SourceName, StripsOneKnownExtension) {
    struct Case {
        std::string_view file;
        std::string_view name;
    };
    // "wubi.dict.yaml" must lose both parts at once and not stop at "wubi.dict", while "a.txt.tsv"
    // loses only its last extension. The comparison is case-sensitive, so "WORDS.TXT" stays whole,
    // and ".dict" alone is not an extension.
    for (const Case& c : {Case{"wubi.dict.yaml", "wubi"}, Case{"a.yaml", "a"}, Case{"a.yml", "a"},
                          Case{"words.tsv", "words"}, Case{"words.txt", "words"}, Case{"cell.scel", "cell"},
                          Case{"pack.vtz", "pack"}, Case{"own.vt", "own"}, Case{"a.txt.tsv", "a.txt"},
                          Case{"WORDS.TXT", "WORDS.TXT"}, Case{"a.dict", "a.dict"}}) {
        EXPECT_EQ(strip_known_extension(c.file), c.name) << c.file;
    }
    EXPECT_EQ(expect_ok(source_name("/x/y/词库.txt")), "词库");
    // Stripping ".txt" leaves an empty name, which is refused like a name that is not UTF-8 and a
    // path without a file name.
    EXPECT_EQ(error_text(source_name("/x/.txt")), "corrupt dictionary file: source has no usable file name");
    EXPECT_EQ(error_text(source_name("/x/\xFF.txt")), "corrupt dictionary file: source has no usable file name");
    EXPECT_EQ(error_text(source_name("/")), "corrupt dictionary file: source has no usable file name");
}

TEST(DictYamlSniffing, FirstSignificantLineDecides) {
    struct Case {
        std::string_view text;
        bool rime;
    };
    // Comments and blank lines are passed over before the decision. "name:" counts with or without
    // a value, space or indentation, but "abcd:x" does not, and a text with no significant line is
    // not Rime.
    for (const Case& c : {Case{"# c\n\n---\nname: x\n...\n", true}, Case{"name:\n", true},
                          Case{"  name: wubi\n词\tab\n", true}, Case{"name:x", true}, Case{"abcd:x\n", false},
                          Case{"名字\tmz\n", false}, Case{"# only a comment\n", false}, Case{"", false}}) {
        EXPECT_EQ(looks_like_dict_yaml(c.text), c.rime) << c.text;
    }
}

TEST(DictYamlToTsv, ConvertsTheBodyAndTakesTheName) {
    // Each row tests one rule: "+007" becomes 7, a frequency that is no number, empty or absent
    // becomes 1, a line without a tab is dropped and a fourth column is cut off.
    DictYamlText t = dict_yaml_to_tsv(
        "---\nname: \"wubi86\"\nname: \"五笔\"\nversion: 1\n...\n# rows\n工\ta\t+007\n式\taa\tabc\n"
        "戈\tag\t\n大\tdd\n无tab\n七\tag\t9\textra\n");
    // The later of two name lines wins, and its quotes are removed.
    EXPECT_EQ(t.name, "五笔");
    EXPECT_EQ(t.text, "工\ta\t7\n式\taa\t1\n戈\tag\t1\n大\tdd\t1\n七\tag\t9\n");
}

TEST(DictYamlToTsv, TabEndsAHeaderOnlyOutsideAFrontMatter) {
    // With no opening "---" the first line holding a tab already belongs to the body. After "---"
    // such a line is still header until "...", so 工 is lost in the second text and only 大 remains.
    EXPECT_EQ(dict_yaml_to_tsv("name: a\n工\ta\n").text, "工\ta\t1\n");
    EXPECT_EQ(dict_yaml_to_tsv("---\nname: a\n工\ta\n...\n大\tdd\n").text, "大\tdd\t1\n");
}

TEST(SecondColumn, CodesWinOnlyByCount) {
    struct Case {
        std::string_view text;
        bool codes;
    };
    // One code against two readings keeps the column as pinyin, and two codes against one reading
    // turn it. Rows such as "aaaa", "dddd" or "a1" do not make it a code column, and neither does
    // an empty text.
    for (const Case& c : {Case{"工\taaaa\n大\tdddd\n", false}, Case{"你好\tni hao\n世界\tshi jie\n工人\taaw\n", false},
                          Case{"你好\tni hao\n工人\taaw\n中国\tkhlg\n", true}, Case{"", false},
                          Case{"工人\taaw\t3\n", true}, Case{"工人\ta1\n", false}}) {
        EXPECT_EQ(second_column_holds_codes(c.text), c.codes) << c.text;
    }
}

TEST(CodeTableSource, WritesTheSchemeLineAndTheSignificantLines) {
    ScratchDir dir;
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    // Comment and blank lines go, and the spaces around the first row are trimmed.
    write_text(dir / "my.tsv", "# comment\n  工\ta\t3  \n\n式\t12\n");
    auto done = expect_ok(code_table::import_source(dir / "my.tsv", dir / "out" / "code_dicts", "wubi98"));
    EXPECT_EQ(done.path, dir / "out" / "code_dicts" / "my.tsv");
    EXPECT_EQ(done.name, "my");
    // The second line has no code in its second column, so it is not counted as a row, although it
    // is written out like the first.
    EXPECT_EQ(done.rows, 1u);
    EXPECT_EQ(read_text(done.path), "# scheme: wubi98\n工\ta\t3\n式\t12\n");
    // The header written by the import must be understood by the function that later reads it.
    EXPECT_EQ(code_table::read_scheme_header(done.path), "wubi98");

    // A second import of the same source replaces the first.
    write_text(dir / "my.tsv", "大\tdd\n");
    expect_ok(code_table::import_source(dir / "my.tsv", dir / "out" / "code_dicts", "wubi86"));
    EXPECT_EQ(read_text(done.path), "# scheme: wubi86\n大\tdd\n");
    // One file in the folder means that the second import wrote over the first and left no
    // temporary file beside it.
    EXPECT_EQ(files_in(dir / "out" / "code_dicts"), (std::vector<std::string>{"my.tsv"}));
}

TEST(CodeTableSource, RimeSourcesAndRefusals) {
    ScratchDir dir;
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    write_text(dir / "wb.dict.yaml", "---\nname: \"五笔\"\n...\n工\ta\t+0012\n");
    auto done = expect_ok(code_table::import_source(dir / "wb.dict.yaml", dir / "out", "wubi86"));
    // As for dictionaries, the name comes from the header and the file name from the source: "五笔"
    // in wb.tsv.
    EXPECT_EQ(done.name, "五笔");
    EXPECT_EQ(done.path.filename(), "wb.tsv");
    EXPECT_EQ(read_text(done.path), "# scheme: wubi86\n工\ta\t12\n");

    // "1" and "2-" are no codes, so no usable row is left and the import fails instead of writing
    // a table with only a header.
    write_text(dir / "digits.tsv", "工\t1\n大\t2-\n");
    EXPECT_EQ(error_text(code_table::import_source(dir / "digits.tsv", dir / "out", "wubi86")),
              "no usable code entries in this file");
    // A frequency that is not a number is fatal in a plain table, whereas the Rime conversion
    // above replaces it with 1.
    write_text(dir / "bad.tsv", "工\ta\tx\n");
    EXPECT_EQ(error_text(code_table::import_source(dir / "bad.tsv", dir / "out", "wubi86")),
              "line 1: frequency is not a non-negative integer");
    EXPECT_THAT(error_text(code_table::import_source(dir / "missing.tsv", dir / "out", "wubi86")),
                ::testing::StartsWith("failed to read dictionary: "));
    // The three refused sources must not add a file beside the one from the successful import.
    EXPECT_EQ(files_in(dir / "out"), (std::vector<std::string>{"wb.tsv"}));
}

}  // namespace
}  // namespace veltrana::dictionary::import
