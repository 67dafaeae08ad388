/*
 * Exercises the data manifest, which records a path, a size and a checksum for installed files and
 * later judges files on disk or bytes in memory against them. The text format is tested by itself
 * first. The later manifest tests then build a small installation in a scratch folder, point the
 * resource folder at it and call the verify functions. These find the manifest through that
 * process-wide folder setting, not through an argument, so a test has to set it before it verifies
 * anything. Files that the manifest does not list pass, and so does everything when the manifest
 * is absent or cannot be parsed.
 */
#include "veltrana-platform/data_manifest.hpp"
#include "veltrana-platform/resources.hpp"

#include "veltrana-base/file/digest.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;
namespace manifest = veltrana::platform::data_manifest;
namespace resources = veltrana::platform::resources;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_text;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(DataManifest, TextRoundTripAndBadLines) {
    const std::vector<manifest::Entry> entries{{"data/generated/dict.vt", 14310720, 0x4d679c343a4cc6deULL},
                                               {"assets/emoji/emoji-zh.tsv", 0, 0x0123456789abcdefULL}};
    const std::string text = manifest::format(entries);
    EXPECT_THAT(text, HasSubstr("data/generated/dict.vt\t14310720\t4d679c343a4cc6de\n"));
    // The leading zero must survive: a checksum printed without padding would have 15 digits, and
    // parse would then refuse the manifest that format wrote.
    EXPECT_THAT(text, HasSubstr("assets/emoji/emoji-zh.tsv\t0\t0123456789abcdef\n"));
    auto parsed = manifest::parse(text);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(*parsed, entries);

    struct Case {
        std::string text;
        std::string error;
    };
    const Case bad[] = {
        {"# c\na\t1\n", "manifest line 2: not three fields"},
        {"a\t1\t0123456789abcdef\textra\n", "manifest line 1: not three fields"},
        {"\t1\t0123456789abcdef\n", "manifest line 1: empty path"},
        {"a\t-1\t0123456789abcdef\n", "manifest line 1: size is not a number"},
        {"a\t99999999999999999999999\t0123456789abcdef\n", "manifest line 1: size is not a number"},
        {"a\t1\t0123\n", "manifest line 1: checksum is not 16 hex digits"},
        {"a\t1\t0123456789abcdeg\n", "manifest line 1: checksum is not 16 hex digits"},
    };
    for (const Case& c : bad) {
        auto r = manifest::parse(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error(), c.error) << c.text;
    }
}

// An installation with a manifest of two files, one of them since damaged.
class Installation : public ::testing::Test {
protected:
    // The files must exist before compute reads them. The listed paths are relative to the
    // installation root, which is why compute takes the root as well as the files.
    void SetUp() override {
        write_text(dir / "data" / "generated" / "dict.vt", "the dictionary");
        write_text(dir / "data" / "generated" / "tones.tsv", "the tones");
        write_text(dir / "assets" / "emoji" / "emoji-zh.tsv", "emoji");
        const std::vector<fs::path> files{dir / "data" / "generated" / "dict.vt",
                                          dir / "data" / "generated" / "tones.tsv",
                                          dir / "assets" / "emoji" / "emoji-zh.tsv"};
        auto entries = manifest::compute(dir.path(), files);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // half-built installation.
        ASSERT_TRUE(entries) << entries.error();
        write_text(dir / fs::path(manifest::manifest_path), manifest::format(*entries));
        resources::set_resource_folder(dir.path());
    }

    ScratchDir dir;
};

TEST_F(Installation, ListedFilesMustBeAsBuilt) {
    EXPECT_TRUE(manifest::verify_file(dir / "data" / "generated" / "dict.vt"));
    // Checks bytes the caller already holds against the entry for that path, without a second read
    // of the file.
    EXPECT_TRUE(manifest::verify_bytes(dir / "data" / "generated" / "tones.tsv", "the tones"));
    // Not listed: the user's files, files outside the installation.
    write_text(dir / "data" / "generated" / "dicts" / "mine.tsv", "anything");
    EXPECT_TRUE(manifest::verify_file(dir / "data" / "generated" / "dicts" / "mine.tsv"));
    // This file is not created at all: the path lies outside the installation, so there is no
    // entry to compare with and the bytes pass.
    EXPECT_TRUE(manifest::verify_bytes(dir / ".." / "elsewhere.tsv", "anything"));
    EXPECT_TRUE(manifest::verify_all().empty());

    // One flipped byte, an emptied file, a longer one.
    write_text(dir / "data" / "generated" / "dict.vt", "the dictionarz");
    // The damaged text is still 14 bytes long, so the size check passes and the checksum has to
    // catch it.
    EXPECT_EQ(manifest::verify_file(dir / "data" / "generated" / "dict.vt").error(),
              "checksum differs from the data build's");
    // Just the bytes passed in are empty. The file on disk keeps its 9 bytes, which is why
    // verify_all below does not report it.
    EXPECT_EQ(manifest::verify_bytes(dir / "data" / "generated" / "tones.tsv", "").error(),
              "size 0 differs from the data build's 9");
    write_text(dir / "data" / "generated" / "dict.vt", "the dictionary, and more");
    // The file now has 24 bytes against 14 listed. The message for a file gives the listed limit
    // and not the real size, unlike the one for bytes in memory.
    EXPECT_EQ(manifest::verify_file(dir / "data" / "generated" / "dict.vt").error(),
              "larger than the data build's 14 bytes");
    // The same file named another way is the same entry.
    EXPECT_FALSE(manifest::verify_file(dir / "data" / "generated" / "." / "dict.vt"));

    fs::remove(dir / "assets" / "emoji" / "emoji-zh.tsv");
    // ElementsAre also fixes the order: assets comes before data, although SetUp passed the data
    // files to compute first.
    EXPECT_THAT(manifest::verify_all(),
                ElementsAre("assets/emoji/emoji-zh.tsv: missing",
                            "data/generated/dict.vt: larger than the data build's 14 bytes"));
}

// A new data build while the engine runs replaces both a file and the
// manifest: the new file is judged by the new manifest, not the one read first.
TEST_F(Installation, ANewBuildIsJudgedByItsOwnManifest) {
    const fs::path dict = dir / "data" / "generated" / "dict.vt";
    // This first check makes the original manifest get read, so a copy kept from here on would
    // show up in the last check.
    ASSERT_TRUE(manifest::verify_file(dict));
    write_text(dict, "the new dictionary");
    // 18 bytes against the 14 in the manifest still in place: a new file is refused until its own
    // manifest arrives.
    EXPECT_FALSE(manifest::verify_file(dict));
    const std::vector<fs::path> files{dict};
    auto entries = manifest::compute(dir.path(), files);
    ASSERT_TRUE(entries) << entries.error();
    const fs::path listed = dir / fs::path(manifest::manifest_path);
    write_text(dir / "manifest.new", manifest::format(*entries));
    // Renaming swaps the manifest in one step, so a reader sees the old text or the new one and
    // not a half-written mix.
    fs::rename(dir / "manifest.new", listed);
    EXPECT_TRUE(manifest::verify_file(dict));
}

TEST(DataManifest, WithoutAManifestFilesPassAndThatIsLoggedOnce) {
    ScratchDir dir;
    write_text(dir / "data" / "generated" / "dict.vt", "");
    resources::set_resource_folder(dir.path());
    veltrana::base::log::ScopedCapture capture;
    EXPECT_TRUE(manifest::verify_file(dir / "data" / "generated" / "dict.vt"));
    EXPECT_TRUE(manifest::verify_bytes(dir / "data" / "generated" / "tones.tsv", ""));
    EXPECT_TRUE(manifest::verify_all().empty());
    const auto lines = capture.lines();
    // Three calls ran without a manifest, yet one line is expected. The Chinese text says that the
    // installed data has no checksum manifest.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("安装数据没有校验清单") != std::string::npos; }),
              1);
}

TEST(DataManifest, ABrokenManifestChecksNothingAndSaysSo) {
    ScratchDir dir;
    write_text(dir / "data" / "generated" / "dict.vt", "");
    // Both the size and the checksum are malformed here. The error names the size, so the fields
    // are checked from left to right.
    write_text(dir / fs::path(manifest::manifest_path), "data/generated/dict.vt\tmany\t0\n");
    resources::set_resource_folder(dir.path());
    veltrana::base::log::ScopedCapture capture;
    EXPECT_TRUE(manifest::verify_file(dir / "data" / "generated" / "dict.vt"));
    // The message says that the checksum manifest cannot be read and that data files are checked
    // for format alone.
    EXPECT_THAT(capture.text(), HasSubstr("校验清单读不了，数据文件只查格式"));
    EXPECT_THAT(capture.text(), HasSubstr("manifest line 1: size is not a number"));
}

TEST(Resources, OneFolderForEveryDataFile) {
    ScratchDir dir;
    // The folder is not created: setting it and joining paths to it do not need it to exist.
    resources::set_resource_folder(dir / "install");
    EXPECT_EQ(resources::resource_folder(), dir / "install");
    EXPECT_EQ(resources::data_path("data/generated/tones.tsv"), dir / "install" / "data" / "generated" / "tones.tsv");
}
