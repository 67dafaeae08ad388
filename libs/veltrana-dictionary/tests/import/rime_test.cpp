/*
 * Tests the import of dictionary YAML files, and of an existing container, into an auxiliary code
 * container. Each case writes small sources into a scratch directory, runs import_dict_yaml, then
 * checks the reported counts and reopens the result or reads the captured log. Together they fix
 * how imported tables are followed, which rows count as read, coded or skipped, and when the whole
 * import fails.
 */
#include "veltrana-dictionary/aux_code_table.hpp"
#include "veltrana-dictionary/import/code_tables.hpp"

#include "support.hpp"

#include "veltrana-base/log/capture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace veltrana::dictionary::aux_code_table::import {
namespace {

using namespace dictionary::import::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Reopens the written container, so the expectations cover what was stored and not just what the
// import reported. Sorting makes them independent of table order, and a word with two codes
// appears as two pairs.
std::vector<std::string> pairs_in(const fs::path& container) {
    auto table = expect_ok(AuxCodeTable::open_mapped(container));
    std::vector<std::string> out;
    for (const auto& e : table.entries()) out.push_back(std::string(table.entry_word(e)) + "=" + std::string(table.entry_code(e)));
    std::sort(out.begin(), out.end());
    return out;
}

// Leaves out the name or import_tables when empty. The tables argument must hold complete,
// indented list lines, each with its newline, because it is pasted in as it stands.
std::string header(std::string_view name, std::string_view tables) {
    std::string out = "---\n";
    if (!name.empty()) out += "name: " + std::string(name) + "\n";
    if (!tables.empty()) out += "import_tables:\n" + std::string(tables);
    return out + "...\n";
}

// Imports are named once without and once with the .dict.yaml ending, and both must be found.
TEST(RimeImport, ReadsTheSourceAndItsImportedTables) {
    ScratchDir dir;
    write_text(dir / "main.dict.yaml", header("\"主表\"", "  - a\n  - b.dict.yaml\n") + "工\ta\n");
    write_text(dir / "a.dict.yaml", header("ignored", "") + "式\taa\n");
    write_text(dir / "b.dict.yaml", "---\nversion: 2\n...\n大\tdd\n");
    auto done = expect_ok(import_dict_yaml(dir / "main.dict.yaml", dir / "codes"));
    // The output takes its file name from the source file, whereas the stored name comes from the
    // main header, without its quotes. The name inside a.dict.yaml has no effect.
    EXPECT_EQ(done.path, dir / "codes" / "main.vt");
    EXPECT_EQ(done.name, "主表");
    EXPECT_EQ(done.read, 3u);
    EXPECT_EQ(done.with_code, 3u);
    EXPECT_THAT(pairs_in(done.path), ElementsAre("大=dd", "工=a", "式=aa"));
    auto table = expect_ok(AuxCodeTable::open_mapped(done.path));
    ASSERT_TRUE(table.metadata());
    EXPECT_EQ(table.metadata()->name, "主表");
    EXPECT_EQ(table.metadata()->source, (dir / "main.dict.yaml").string());
}

// t0 is depth 0 and each file imports the next, so t9 would be depth 9. It is skipped with a log
// message while the other nine files give one row each, and the import still succeeds.
TEST(RimeImport, ATenFileChainReadsDepthsZeroToEight) {
    ScratchDir dir;
    // Must exist before the import runs, or the message about the skipped table would not be
    // captured.
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    for (int i = 0; i < 10; ++i) {
        const std::string next = i < 9 ? "  - t" + std::to_string(i + 1) + "\n" : "";
        write_text(dir / ("t" + std::to_string(i) + ".dict.yaml"),
                   header("", next) + "字" + std::to_string(i) + "\t" + std::string(1, char('a' + i)) + "\n");
    }
    auto done = expect_ok(import_dict_yaml(dir / "t0.dict.yaml", dir / "codes"));
    // With no name in the header, the file name without its ending is used.
    EXPECT_EQ(done.name, "t0");
    EXPECT_EQ(done.read, 9u);
    EXPECT_EQ(pairs_in(done.path).size(), 9u);
    EXPECT_THAT(capture.text(), HasSubstr("import_tables 嵌套太深，跳过"));
    EXPECT_THAT(capture.text(), HasSubstr("t9.dict.yaml"));
}

// x and y import each other and y also imports itself, yet each file's single row is counted once.
TEST(RimeImport, CyclesAreReadOnce) {
    ScratchDir dir;
    write_text(dir / "x.dict.yaml", header("x", "  - y\n") + "工\ta\n");
    write_text(dir / "y.dict.yaml", header("y", "  - x\n  - y\n") + "式\taa\n");
    auto done = expect_ok(import_dict_yaml(dir / "x.dict.yaml", dir / "codes"));
    EXPECT_EQ(done.read, 2u);
}

TEST(RimeImport, CountsAndRefusals) {
    ScratchDir dir;
    // Four rows: one with two usable codes and one too long, one without a code, one without a
    // word, and one whose code contains a digit.
    write_text(dir / "codes.dict.yaml", "---\nname: c\n...\n工\tabc ABCD toolongcode\n无码\n\tab\n坏\t1x\n");
    auto done = expect_ok(import_dict_yaml(dir / "codes.dict.yaml", dir / "codes"));
    EXPECT_THAT(pairs_in(done.path), ElementsAre("工=abc", "工=abcd"));
    // Rows are counted, not codes: the two codes of 工 add 1 to with_code, and its overlong code
    // adds nothing to skipped. The sum is 1 + 1 + 2 = 4.
    EXPECT_EQ(done.read, 4u);
    EXPECT_EQ(done.with_code, 1u);
    EXPECT_EQ(done.no_code, 1u);
    EXPECT_EQ(done.skipped, 2u);

    // The columns line declares no code column, so the numbers are weights and leave nothing to
    // import.
    write_text(dir / "nocode.dict.yaml", "---\nname: n\ncolumns: [text, weight]\n...\n工\t1\n式\t2\n");
    EXPECT_EQ(error_text(import_dict_yaml(dir / "nocode.dict.yaml", dir / "codes")),
              "no usable code entries in this file");

    // A missing imported table fails the whole import, even though the main file has a usable row
    // of its own.
    write_text(dir / "lost.dict.yaml", header("l", "  - nowhere\n") + "工\ta\n");
    EXPECT_THAT(error_text(import_dict_yaml(dir / "lost.dict.yaml", dir / "codes")),
                ::testing::StartsWith("failed to read dictionary: "));
    // Neither failed import leaves a container behind; the one listed comes from the first import.
    EXPECT_EQ(files_in(dir / "codes"), (std::vector<std::string>{"codes.vt"}));
}

TEST(RimeImport, ImportTablesTakeBareNamesBesideTheSourceOnly) {
    ScratchDir dir;
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    fs::create_directories(dir / "src");
    fs::create_directories(dir / "elsewhere");
    write_text(dir / "elsewhere" / "secret.dict.yaml", "秘\tmm\n");
    write_text(dir / "src" / "sub.dict.yaml", "子\tzz\n");
    fs::create_symlink(dir / "elsewhere" / "secret.dict.yaml", dir / "src" / "link.dict.yaml");
    // Lists a parent path, an absolute path, a ./ path, a symbolic link and a bare name. The row 秘
    // lives outside src, so its absence below shows that neither the paths nor the link led to it.
    write_text(dir / "src" / "main.dict.yaml",
               header("m", "  - ../elsewhere/secret\n  - " + (dir / "elsewhere" / "secret").string() +
                               "\n  - ./sub\n  - link\n  - sub\n") +
                   "工\ta\n");
    auto done = expect_ok(import_dict_yaml(dir / "src" / "main.dict.yaml", dir / "codes"));
    EXPECT_THAT(pairs_in(done.path), ElementsAre("子=zz", "工=a"));
    EXPECT_THAT(capture.text(), HasSubstr("import_tables 只接受同一文件夹里的文件名，跳过"));
}

// A container is accepted as a source too. Its metadata is written without a name, so the result
// is named after the file.
TEST(RimeImport, AContainerSourceIsRewritten) {
    ScratchDir dir;
    const AuxCodePair rows[] = {{"工", "a"}, {"式", "aa"}};
    auto table = expect_ok(AuxCodeTable::build(rows));
    format::file::Metadata meta;
    ASSERT_TRUE(table.write_container(dir / "own.vt", meta).ok());
    auto done = expect_ok(import_dict_yaml(dir / "own.vt", dir / "codes"));
    EXPECT_EQ(done.name, "own");
    EXPECT_EQ(done.read, 2u);
    EXPECT_EQ(done.with_code, 2u);
    EXPECT_EQ(done.no_code + done.skipped, 0u);
    EXPECT_THAT(pairs_in(done.path), ElementsAre("工=a", "式=aa"));
}

}  // namespace
}  // namespace veltrana::dictionary::aux_code_table::import
