#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "jobs/import.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-dictionary/code_table.hpp"
#include "veltrana-platform/code_schemes.hpp"
#include "veltrana-platform/code_schemes/entry.hpp"
#include "veltrana-platform/scheme/real_kinds.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::settings {
namespace {

namespace fs = std::filesystem;

// Debian's rime-data-wubi: a real Rime dictionary, imported as a dictionary
// file the user picked. Its second column holds shape codes, so it lands in
// the code-table folder and the engine's wubi86 scheme takes its words in.
TEST(RimeData, Wubi86DictionaryImportsAndItsCodesType) {
    const fs::path source = "/usr/share/rime-data/wubi86.dict.yaml";
    if (!fs::exists(source)) GTEST_SKIP() << "rime-data-wubi is not installed";
    veltrana::testing::ScratchDir dir;
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    const fs::path custom = dir / "custom";
    jobs::import::Folders folders{custom / "dicts", custom / "code_dicts"};
    jobs::ImportResult r = jobs::import::run(0, {source}, folders, {"wubi86", "五笔86"}, {});
    ASSERT_EQ(r.report.size(), 1u);
    EXPECT_THAT(r.report[0], ::testing::StartsWith("已导入“wubi86”，"));
    EXPECT_THAT(r.report[0], ::testing::EndsWith("并入五笔86码表"));
    EXPECT_EQ(r.imported, std::vector<std::string>{"wubi86"});
    const fs::path written = folders.code_tables / "wubi86.tsv";
    ASSERT_TRUE(fs::exists(written));
    EXPECT_EQ(dictionary::code_table::read_scheme_header(written), "wubi86");

    // The engine's own loading of the wubi86 scheme with the user's code
    // words: the Rime word 荼 (code awt) is offered for its code.
    const auto schemes = platform::code_schemes::load_dir(custom, fs::path(VELTRANA_SOURCE_DIR) / "data/generated/schemes");
    auto wubi = std::find_if(schemes.begin(), schemes.end(), [](const auto& e) { return e.id == "wubi86"; });
    ASSERT_NE(wubi, schemes.end());
    EXPECT_THAT(wubi->code_dicts, ::testing::ElementsAre(written));
    auto loaded = platform::code_schemes::entry::load(*wubi);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const auto* real = dynamic_cast<const platform::scheme::RealCodeTable*>(loaded->table.get());
    ASSERT_NE(real, nullptr);
    auto matches = real->get().lookup("awt", 20);
    bool found = false;
    for (const auto& m : matches) found = found || m.word == "荼";
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace veltrana::settings
