/*
 * Checks how the library lists, removes and exports dictionaries, glossaries and code tables on
 * disk. Each fixture test writes small files into scratch folders, runs the library on them and
 * then looks at both the result and the files left behind. Removal is a move into a "removed"
 * subfolder, so tests look there as well as at the old path. Some tests also send messages through
 * the app with a Rig, whose environment must first be pointed at the fixture's folders. The last
 * test needs bundled files instead of user files and sets up its own resource folder.
 */
#include <gtest/gtest.h>

#include "../config/fixture.hpp"
#include "jobs/dict_index/job.hpp"
#include "library/export.hpp"
#include "library/glossaries.hpp"
#include "library/library.hpp"
#include "mirror.hpp"
#include "settings/handler.hpp"
#include "tessaline-i18n/catalog.hpp"

namespace veltrana::settings {
namespace {

using veltrana::testing::read_text;
using veltrana::testing::write_text;

// Error texts and notices are compared as English strings, so the locale is switched before each
// test and put back to zh-Hans afterwards, because the catalog's locale is global and outlives the
// test.
class Library : public ::testing::Test {
protected:
    void SetUp() override { tessaline::i18n::catalog::set_locale("en"); }
    void TearDown() override { tessaline::i18n::catalog::set_locale("zh-Hans"); }

    // Built before SetUp runs, so the environment already names the scratch folders when a test
    // body starts. The ".invalid" top-level domain is reserved and never resolves, so a stray
    // download cannot reach a real host.
    testing::Folders folders{"https://mirror.invalid"};
    std::filesystem::path custom_dicts() const { return folders.roaming() / "custom/dicts"; }
    std::filesystem::path downloaded() const { return folders.downloads() / "dicts"; }
};

// One valid row, which is why an intact text file made from it counts 1 entry.
constexpr std::string_view rows = "你好\tni hao\t100\n";

// Five files go in and three come out: the dot file and the ".txt" are skipped, while the damaged
// container is still listed, with 0 entries. The user's own folder comes before the downloads.
TEST_F(Library, ListsUserFilesAndMovesThemAside) {
    write_text(custom_dicts() / "mine.tsv", rows);
    write_text(custom_dicts() / "mine.vt", testing::dictionary_container(folders.dir.path(), rows, "Mine"));
    write_text(custom_dicts() / ".hidden.tsv", rows);
    write_text(custom_dicts() / "notes.txt", rows);
    write_text(downloaded() / "broken.vt", "VELTRANA but nothing more");
    const library::Library lib = library::scan();
    ASSERT_EQ(lib.user.size(), 3u);
    // The container before the text file of the same stem.
    EXPECT_EQ(lib.user[0].id, "mine");
    EXPECT_EQ(lib.user[0].name, "Mine");
    EXPECT_EQ(lib.user[0].license, "CC0");
    EXPECT_EQ(lib.user[1].id, "mine");
    // A text file without a name header takes its file stem as the name and has no license, unlike
    // the container above it, which carries both as metadata.
    EXPECT_EQ(lib.user[1].name, "mine");
    EXPECT_EQ(lib.user[1].license, "");
    EXPECT_EQ(lib.user[1].entries, 1u);
    EXPECT_EQ(lib.user[2].id, "broken");
    EXPECT_TRUE(lib.user[2].broken);
    EXPECT_EQ(lib.user[2].entries, 0u);

    // With two files of the same id, one call moves one file. The container goes first and the
    // text file stays.
    ASSERT_TRUE(library::remove(library::LibraryKind::Dictionary, "mine"));
    EXPECT_TRUE(std::filesystem::exists(custom_dicts() / "removed/mine.vt"));
    EXPECT_TRUE(std::filesystem::exists(custom_dicts() / "mine.tsv"));
    // A second container of the same name replaces the one already in "removed", so that folder
    // keeps the latest copy and a name clash is no error. The content is not a real container, so
    // removal does not depend on it being readable.
    write_text(custom_dicts() / "mine.vt", "second");
    ASSERT_TRUE(library::remove(library::LibraryKind::Dictionary, "mine"));
    EXPECT_EQ(read_text(custom_dicts() / "removed/mine.vt"), "second");
    auto gone = library::remove(library::LibraryKind::Dictionary, "nobody");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "The file is no longer there");
}

// The shelf's Delete of a download named like the user's own import only
// ever moves the downloaded copy.
TEST_F(Library, DeleteFromTheShelfLeavesTheUsersOwnImport) {
    write_text(custom_dicts() / "domain-idioms.tsv", rows);
    // Without the scope argument this id would match the user's file, as the calls in the test
    // above do.
    auto none = library::remove(library::LibraryKind::Dictionary, "domain-idioms", library::Scope::Downloads);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "The file is no longer there");
    EXPECT_TRUE(std::filesystem::exists(custom_dicts() / "domain-idioms.tsv"));

    write_text(downloaded() / "domain-idioms.vt", "downloaded");
    testing::Rig rig;
    // Same paths as the fixture's, so the message handler and the direct library calls work on the
    // same files.
    rig.env.set("APPDATA", (folders.dir / "roaming").string());
    rig.env.set("LOCALAPPDATA", (folders.dir / "local").string());
    rig.write("");
    app::update(rig.app, msg::RemoveDownload{"domain-idioms"});
    // Sent twice on purpose: the second finds no download left and must neither raise a notice nor
    // fall back to the user's file. The dereference in the failure message runs only when the
    // check fails, that is, when there is a text.
    app::update(rig.app, msg::RemoveDownload{"domain-idioms"});
    EXPECT_FALSE(rig.app.notice.text) << *rig.app.notice.text;
    EXPECT_TRUE(std::filesystem::exists(downloaded() / "removed/domain-idioms.vt"));
    EXPECT_FALSE(std::filesystem::exists(downloaded() / "domain-idioms.vt"));
    EXPECT_EQ(read_text(custom_dicts() / "domain-idioms.tsv"), rows);
}

// A downloads folder that is a link to somewhere else is not followed out.
TEST_F(Library, RemovalStaysInsideTheDownloadsFolder) {
    const std::filesystem::path elsewhere = folders.dir / "elsewhere";
    write_text(elsewhere / "victim.vt", "keep");
    // Creates the parent alone, since the link can't be made if "dicts" already exists.
    std::filesystem::create_directories(folders.downloads());
    std::filesystem::create_directory_symlink(elsewhere, downloaded());
    auto refused = library::remove(library::LibraryKind::Dictionary, "victim", library::Scope::Downloads);
    ASSERT_FALSE(refused);
    EXPECT_EQ(read_text(elsewhere / "victim.vt"), "keep");
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "removed"));
}

// A text file is listed as broken and does not count as a glossary, while a ".vt" counts by its
// presence, even with "x" inside. Removal then takes one file per call: the ".vt", then the
// ".tsv", and the third call finds nothing.
TEST_F(Library, Glossaries) {
    const std::filesystem::path folder = folders.downloads() / "glossaries";
    write_text(folder / "glossary-de.tsv", "a\tb\n");
    const auto listed = library::glossaries::list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].broken);
    EXPECT_FALSE(library::glossaries::has_glossary(folders.downloads(), core::Language::German));
    write_text(folder / "glossary-de.vt", "x");
    EXPECT_TRUE(library::glossaries::has_glossary(folders.downloads(), core::Language::German));
    ASSERT_TRUE(library::glossaries::remove("glossary-de"));
    EXPECT_TRUE(std::filesystem::exists(folder / "removed/glossary-de.vt"));
    ASSERT_TRUE(library::glossaries::remove("glossary-de"));
    auto twice = library::glossaries::remove("glossary-de");
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error(), "The file is no longer there");
}

// Three cases for the label: an unknown scheme is shown as written, a file without the header gets
// the name of wubi86, and a blank header gives an empty label instead of that default.
TEST_F(Library, CodeTablesCarryTheirSchemeLabel) {
    const std::filesystem::path folder = folders.roaming() / "custom/code_dicts";
    write_text(folder / "mine.tsv", "# scheme: nosuch\nabc\t字\n");
    write_text(folder / "plain.tsv", "abc\t字\n");
    write_text(folder / "blank.tsv", "# scheme:    \nabc\t字\n");
    const library::Library lib = library::scan();
    std::map<std::string, std::string> names;
    // Keyed by id so the checks don't depend on the scan order. An id that was not listed reads as
    // an empty name and fails its check.
    for (const auto& e : lib.code_tables) names[e.id] = e.name;
    EXPECT_EQ(names["mine"], "mine（nosuch）");
    EXPECT_EQ(names["plain"], "plain（" + library::code_scheme_name(lib, "wubi86") + "）");
    EXPECT_EQ(names["blank"], "blank（）");
}

}  // namespace
}  // namespace veltrana::settings

namespace veltrana::settings {
namespace {

// The fixture and its helpers are still in reach here, because an unnamed namespace reopened in
// the same source file is the same namespace.
TEST_F(Library, ExportsADictionaryAsTsv) {
    auto dict = dictionary::Dictionary::parse_text("中国\tzhong1 guo2\t10\n你好\tni hao\t5\n");
    ASSERT_TRUE(dict);
    format::file::Metadata meta;
    meta.name = "Mine";
    // The line break must become a space on export. Written as it is, "line two" would stand on a
    // line of its own without the leading "#".
    meta.license = "line one\nline two";
    std::filesystem::create_directories(custom_dicts());
    ASSERT_TRUE(dict->write_container(custom_dicts() / "mine.vt", meta));
    // The "out" folder does not exist yet, so the export has to create it.
    auto written = library::export_file("mine", folders.dir / "out/mine.tsv");
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, 2u);
    // Rows come out in the container's order, not the input's: 你好 was given second and is written
    // first.
    EXPECT_EQ(read_text(folders.dir / "out/mine.tsv"),
              "# name: Mine\n# license: line one line two\n你好\tni hao\t5\n中国\tzhong1 guo2\t10\n");
    auto builtin_only = library::export_file("nobody", folders.dir / "out/x.tsv");
    ASSERT_FALSE(builtin_only);
    EXPECT_EQ(builtin_only.error(), "The file is no longer there");

    testing::Rig rig;
    rig.env.set("APPDATA", (folders.dir / "roaming").string());
    rig.env.set("LOCALAPPDATA", (folders.dir / "local").string());
    rig.write("");
    tessaline::i18n::catalog::set_locale("en");
    // Queued before the message, because the handler asks for the target path while it runs.
    rig.system->answers.push_back(folders.dir / "chosen.tsv");
    app::update(rig.app, msg::ExportDictionary{"mine"});
    ASSERT_TRUE(rig.app.notice.shown_at("dicts"));
    EXPECT_EQ(*rig.app.notice.text, "Exported 2 entries to " + (folders.dir / "chosen.tsv").string());
    ASSERT_EQ(rig.system->saves.size(), 1u);
    // The suggested name comes from the id, whatever path is then chosen.
    EXPECT_EQ(rig.system->saves[0].file_name, "mine.tsv");
}

}  // namespace
}  // namespace veltrana::settings

namespace veltrana::settings {
namespace {

// The bundled folder holds the emoji and symbol-panel tables beside the
// domain dictionaries; only the dictionaries are listed, damaged ones too.
TEST(BundledLibrary, SkipsTheFeatureTablesButNotDamagedDictionaries) {
    veltrana::testing::ScratchDir dir;
    const std::filesystem::path dicts = dir / "data/generated/dicts";
    write_text(dicts / "panel-catalog.tsv", "符号\t常用\t，\n");
    write_text(dicts / "panel-keywords.tsv", "1\t¹\n");
    write_text(dicts / "builtin-emoji.tsv", "开心\t😀\n");
    // This row has the same three columns as a dictionary, so it is the file's name that must keep
    // it off the list.
    write_text(dicts / "symbol-pinyin.tsv", "开心\tkai xin\t300\n");
    write_text(dicts / "law.tsv", rows);
    write_text(dicts / "damaged.vt", "VELTRANA but nothing more");
    veltrana::testing::ScopedEnv env;
    env.set("VELTRANA_RESOURCES", dir.path().string());
    const library::Library lib = library::scan();
    ASSERT_EQ(lib.builtin.size(), 2u);
    EXPECT_EQ(lib.builtin[0].id, "damaged");
    EXPECT_TRUE(lib.builtin[0].broken);
    EXPECT_EQ(lib.builtin[1].id, "law");
    EXPECT_FALSE(lib.builtin[1].broken);
}

}  // namespace
}  // namespace veltrana::settings
