/*
 * Tests the import of dictionaries and code tables at two levels. The ImportRun tests call
 * jobs::import::run directly and check its report lines, the imported names and the files it
 * leaves. The ImportJob tests send a message through app::update instead: a fake dialog supplies
 * the files, a worker runs the import and calls the waker, and app::poll_jobs then applies the
 * result to the config and the notice. Nothing is applied before that poll, so these tests wait
 * for the waker first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../config/fixture.hpp"
#include "jobs/import.hpp"
#include "settings/handler.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-dictionary/aux_code_table.hpp"
#include "veltrana-dictionary/dictionary.hpp"

namespace veltrana::settings {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Rig;
using veltrana::testing::write_text;

// Four single characters with their readings, enough to derive ni hao for 你好. A word with a
// character outside these four gets no reading, which the skip and failure tests rely on.
std::vector<dictionary::Dictionary> references() {
    auto d = dictionary::Dictionary::parse_text("你\tni\t10\n好\thao\t10\n世\tshi\t5\n界\tjie\t5\n");
    EXPECT_TRUE(d.ok());
    std::vector<dictionary::Dictionary> out;
    // Moved in, because building the vector from a braced list would copy the dictionary.
    out.push_back(std::move(*d));
    return out;
}

// Members are initialised in the order they are declared, so dir has to stay first: folders builds
// its paths from it.
struct Folders {
    veltrana::testing::ScratchDir dir;
    jobs::import::Folders folders{dir / "custom" / "dicts", dir / "custom" / "code_dicts"};
    jobs::import::CodeScheme scheme{"wubi86", "五笔86"};
};

TEST(ImportRun, OneLinePerFileInPickOrder) {
    Folders f;
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    write_text(f.dir / "one.txt", "你好\n");
    // The unreadable file stands in the middle of the list to show that a failure does not stop
    // the files after it.
    write_text(f.dir / "two.bin", "\xFF\xFE not a dictionary");
    write_text(f.dir / "three.tsv", "世界\tshi jie\t3\n");
    const auto refs = references();
    // The leading 0 comes back as the result's kind. Sent through the shell, the same value puts
    // its notice under "dicts".
    jobs::ImportResult r = jobs::import::run(0, {f.dir / "one.txt", f.dir / "two.bin", f.dir / "three.tsv"}, f.folders,
                                             f.scheme, refs);
    EXPECT_EQ(r.kind, 0);
    // A failed file has a report line but no entry here, so positions in imported and report do
    // not correspond.
    EXPECT_THAT(r.imported, ElementsAre("one", "three"));
    ASSERT_EQ(r.report.size(), 3u);
    // one.txt holds no reading, so its entry depends on refs, while three.tsv brings its own.
    EXPECT_EQ(r.report[0], "已导入“one”，1 条");
    EXPECT_THAT(r.report[1], ::testing::StartsWith("two.bin：认不出格式。"));
    EXPECT_EQ(r.report[2], "已导入“three”，1 条");
    EXPECT_THAT(capture.text(), HasSubstr("导入失败，格式不对"));
}

TEST(ImportRun, ShapeCodesAreMergedIntoTheCodeTableFolder) {
    Folders f;
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    // The second column holds shape codes rather than readings, and the file is treated as a code
    // table although the import was started with kind 0. No reference dictionaries are needed for
    // that.
    write_text(f.dir / "wb.tsv", "工人\taw\t5\n中国\tkhlg\t3\n");
    jobs::ImportResult r = jobs::import::run(0, {f.dir / "wb.tsv"}, f.folders, f.scheme, {});
    EXPECT_THAT(r.report, ElementsAre("已导入“wb”，2 条，并入五笔86码表"));
    EXPECT_THAT(r.imported, ElementsAre("wb"));
    EXPECT_TRUE(fs::exists(f.folders.code_tables / "wb.tsv"));
    // The merged table goes to one folder only, and no dictionary is written beside it.
    EXPECT_FALSE(fs::exists(f.folders.output / "wb.vt"));
}

TEST(ImportRun, SkippedWordsAreNamedUpToFive) {
    Folders f;
    const auto refs = references();
    // 你好 is imported and seven characters are skipped, of which the report names five and ends
    // with an ellipsis. The other file skips exactly five, so all of them are named and the
    // ellipsis is absent.
    write_text(f.dir / "seven.txt", "你好\n甲\n乙\n丙\n丁\n戊\n己\n庚\n");
    write_text(f.dir / "five.txt", "你好\n甲\n乙\n丙\n丁\n戊\n");
    jobs::ImportResult r = jobs::import::run(0, {f.dir / "seven.txt", f.dir / "five.txt"}, f.folders, f.scheme, refs);
    EXPECT_THAT(r.report, ElementsAre("已导入“seven”，1 条；跳过 7 个（含内置词库没有的字）：甲、乙、丙、丁、戊…",
                                      "已导入“five”，1 条；跳过 5 个（含内置词库没有的字）：甲、乙、丙、丁、戊"));
}

TEST(ImportRun, FailuresByKind) {
    Folders f;
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    write_text(f.dir / "unknown.txt", "甲乙\n");
    // The header declares only text and weight, so the 1 after the tab is a weight and the table
    // has no codes.
    write_text(f.dir / "nocode.dict.yaml", "---\nname: n\ncolumns: [text, weight]\n...\n工\t1\n");
    jobs::ImportResult words = jobs::import::run(0, {f.dir / "unknown.txt", f.dir / "missing.tsv"}, f.folders, f.scheme, references());
    EXPECT_EQ(words.report[0], "unknown.txt：里面的字内置词库都没有，推不出读音");
    // missing.tsv was never written. The reason from the dictionary reader follows the file's
    // name, and the first file's failure did not keep this one from being tried.
    EXPECT_THAT(words.report[1], ::testing::StartsWith("导入 missing.tsv 失败：failed to read dictionary: "));
    EXPECT_TRUE(words.imported.empty());
    jobs::ImportResult codes = jobs::import::run(2, {f.dir / "nocode.dict.yaml"}, f.folders, f.scheme, {});
    EXPECT_THAT(codes.report, ElementsAre("nocode.dict.yaml：不像码表；码表要有词和编码两列，编码用 a–z"));
    // A path without a file name is named by the whole path.
    jobs::ImportResult bare = jobs::import::run(0, {f.dir / "sub" / ""}, f.folders, f.scheme, {});
    // The empty last component leaves the path ending in a separator, so its filename() is empty
    // and would name nothing in the report.
    EXPECT_THAT(bare.report[0], HasSubstr((f.dir / "sub" / "").string()));
}

// A system whose open dialog answers several files at once.
class PickingSystem : public testing::FakeSystem {
public:
    std::vector<fs::path> picked;
    // Each dialog is recorded before it is answered, so tests can check its title and file types
    // and count how often it opened.
    std::vector<fs::path> open_files(const settings_ui::OpenDialog& d) override {
        opens.push_back(d);
        return picked;
    }
};

TEST(ImportJob, CodeTableImportThroughTheShellMakesTheLastTableTheScheme) {
    Rig rig;
    auto system = std::make_shared<PickingSystem>();
    // The local pointer is kept as well, because the test sets the picked files and reads the
    // recorded dialogs through it.
    rig.app.system = system;
    // Both user folders point into the scratch folder, so the imported tables are written there.
    rig.env.set("APPDATA", (rig.dir / "roaming").string());
    rig.env.set("LOCALAPPDATA", (rig.dir / "local").string());
    // "first" begins as disabled and is one of the imported tables, so the import has to take it
    // off this list and leave "other" alone.
    rig.write("[aux_code]\ndisabled = [\"first\", \"other\"]\n");
    write_text(rig.dir / "first.dict.yaml", "---\nname: 第一\n...\n工\ta\n");
    // The name inside the file appears in the report, while the scheme and the output file are
    // called after the file itself: 第二 in the notice, "second" in the config.
    write_text(rig.dir / "second.yaml", "---\nname: 第二\n...\n式\taa\n");
    system->picked = {rig.dir / "first.dict.yaml", rig.dir / "second.yaml"};
    // Atomic because the waker is called from the worker while the test thread reads the count.
    std::atomic<int> woken{0};
    rig.app.waker = [&] { ++woken; };

    app::update(rig.app, msg::ImportDictionaries{import_code_tables});
    ASSERT_EQ(system->opens.size(), 1u);
    EXPECT_EQ(system->opens[0].title, "导入码表");
    ASSERT_EQ(system->opens[0].types.size(), 2u);
    EXPECT_EQ(system->opens[0].types[0].pattern, "yaml *.yml *.vt");
    EXPECT_EQ(system->opens[0].types[1].pattern, "*");
    ASSERT_TRUE(rig.app.notice.shown_at("codes"));
    EXPECT_EQ(*rig.app.notice.text, "正在导入…");

    // The worker wakes the window once; bounded wait.
    for (int i = 0; i < 500 && woken == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Exactly one wake for two files: it marks the end of the whole job, not of each file.
    ASSERT_EQ(woken, 1);
    EXPECT_TRUE(app::poll_jobs(rig.app));
    EXPECT_FALSE(rig.app.jobs.import->running);
    EXPECT_EQ(rig.app.config.aux_code.disabled, std::vector<std::string>{"other"});
    // Both tables were imported, and the one picked last is now in use.
    EXPECT_EQ(rig.app.config.aux_code.scheme, "second");
    ASSERT_TRUE(rig.app.notice.shown_at("codes"));
    EXPECT_EQ(*rig.app.notice.text, "已导入“第一”：读到 1 行，1 行有编码，0 行无编码，跳过 0 行\n"
                                    "已导入“第二”：读到 1 行，1 行有编码，0 行无编码，跳过 0 行");
    EXPECT_TRUE(fs::exists(rig.dir / "roaming" / "Veltrana" / "custom" / "codes" / "second.vt"));
}

// A word list's readings come from the library's reference dictionaries:
// the base dictionary and the built-in domain dictionaries beside it, so a
// word only a domain dictionary knows gets its reading too.
TEST(ImportJob, WordListsTakeReadingsFromTheDomainDictionariesToo) {
    Rig rig;
    auto system = std::make_shared<PickingSystem>();
    rig.app.system = system;
    rig.env.set("APPDATA", (rig.dir / "roaming").string());
    rig.env.set("LOCALAPPDATA", (rig.dir / "local").string());
    // The reference dictionaries are looked up below this folder, so the test decides which words
    // have a known reading.
    rig.env.set("VELTRANA_RESOURCES", (rig.dir / "res").string());
    rig.write("");
    format::file::Metadata meta;
    meta.name = "ref";
    auto base = dictionary::Dictionary::parse_text("你\tni\t10\n好\thao\t10\n你好\tni hao\t20\n");
    ASSERT_TRUE(base.ok());
    fs::create_directories(rig.dir / "res" / "data" / "generated" / "dicts");
    ASSERT_TRUE(base->write_container(rig.dir / "res" / "data" / "generated" / "dict.vt", meta).ok());
    auto domain = dictionary::Dictionary::parse_text("纬创\twei chuang\t9\n");
    ASSERT_TRUE(domain.ok());
    ASSERT_TRUE(domain->write_container(rig.dir / "res" / "data" / "generated" / "dicts" / "brands.vt", meta).ok());
    // 你好 is in the base dictionary and 纬创 only in brands.vt. The notice below counts 2 entries and
    // mentions no skipped word, so both readings were found.
    write_text(rig.dir / "mine.txt", "你好\n纬创\n");
    system->picked = {rig.dir / "mine.txt"};
    std::atomic<int> woken{0};
    rig.app.waker = [&] { ++woken; };

    app::update(rig.app, msg::ImportDictionaries{0});
    for (int i = 0; i < 500 && woken == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(woken, 1);
    EXPECT_TRUE(app::poll_jobs(rig.app));
    ASSERT_TRUE(rig.app.notice.shown_at("dicts"));
    EXPECT_EQ(*rig.app.notice.text, "已导入“mine”，2 条");
    // Opening the written file again shows that the two entries reached the disk and not just the
    // report.
    auto written = dictionary::Dictionary::open_mapped(rig.dir / "roaming" / "Veltrana" / "custom" / "dicts" / "mine.vt");
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written->slot_count(), 2u);
}

TEST(ImportJob, NothingPickedChangesNothingAndNoFoldersSaysWhy) {
    Rig rig;
    rig.write("");
    // With no home folder to fall back on, there is no place to write an import to.
    rig.env.set("HOME", std::nullopt);
    app::update(rig.app, msg::ImportDictionaries{0});
    ASSERT_TRUE(rig.app.notice.shown_at("dicts"));
    EXPECT_EQ(*rig.app.notice.text, "找不到数据目录");

    rig.env.set("APPDATA", (rig.dir / "roaming").string());
    // Cleared so that the check below sees only what the second request shows.
    rig.app.notice = Notice{};
    app::update(rig.app, msg::ImportDictionaries{0});
    EXPECT_FALSE(rig.app.notice.shown_at("dicts"));
    EXPECT_FALSE(rig.app.jobs.import->running);
    // Two requests but one dialog: the first stopped at the missing folder before asking for
    // files, and the second asked and got none.
    ASSERT_EQ(rig.system->opens.size(), 1u);
    EXPECT_EQ(rig.system->opens[0].title, "导入词库");
}

}  // namespace
}  // namespace veltrana::settings
