#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "jobs/import.hpp"
#include "mirror.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-dictionary/aux_code_table.hpp"

namespace veltrana::settings {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using veltrana::testing::write_text;

// A picked ".vtz" goes through the same unpacker as a download: a real
// compressed dictionary is imported, anything else leaves the folder empty.
TEST(ImportCompressed, PickedVtzUnpacksThroughTheImportJob) {
    veltrana::testing::ScratchDir dir;
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    const jobs::import::Folders folders{dir / "custom" / "dicts", dir / "custom" / "code_dicts"};
    const jobs::import::CodeScheme scheme{"wubi86", "五笔86"};

    write_text(dir / "pack.vtz", testing::gzip(testing::dictionary_container(dir.path(), "纬创\twei chuang\t9\n世界\tshi jie\t2\n", "Pack")));
    jobs::ImportResult good = jobs::import::run(0, {dir / "pack.vtz"}, folders, scheme, {});
    EXPECT_THAT(good.report, ElementsAre("已导入“Pack”，2 条"));
    EXPECT_THAT(good.imported, ElementsAre("pack"));
    auto dict = dictionary::Dictionary::open_mapped(folders.output / "pack.vt");
    ASSERT_TRUE(dict.ok());
    EXPECT_EQ(dict->metadata()->name, "Pack");

    // The code-table row takes compressed dictionaries the same way.
    const jobs::import::Folders tables{folders.code_tables, folders.code_tables};
    jobs::ImportResult table_row = jobs::import::run(1, {dir / "pack.vtz"}, tables, scheme, {});
    EXPECT_THAT(table_row.imported, ElementsAre("pack"));
    EXPECT_TRUE(fs::exists(folders.code_tables / "pack.vt"));

    // Another kind inside, or no gzip at all: a failure line and nothing written.
    format::file::Metadata meta;
    meta.name = "aux";
    const dictionary::aux_code_table::AuxCodePair pairs[] = {{"工", "a"}};
    auto table = dictionary::aux_code_table::AuxCodeTable::build(pairs);
    ASSERT_TRUE(table.ok());
    ASSERT_TRUE(table->write_container(dir / "aux.vt", meta).ok());
    write_text(dir / "other.vtz", testing::gzip(veltrana::testing::read_text(dir / "aux.vt")));
    write_text(dir / "plain.vtz", "not compressed at all");
    jobs::ImportResult bad = jobs::import::run(0, {dir / "other.vtz", dir / "plain.vtz"}, folders, scheme, {});
    ASSERT_EQ(bad.report.size(), 2u);
    EXPECT_TRUE(bad.imported.empty());
    EXPECT_FALSE(fs::exists(folders.output / "other.vt"));
    EXPECT_FALSE(fs::exists(folders.output / "plain.vt"));
    for (const auto& entry : fs::directory_iterator(folders.output)) {
        EXPECT_EQ(entry.path().filename(), "pack.vt") << "left behind: " << entry.path();
    }
}

}  // namespace
}  // namespace veltrana::settings
