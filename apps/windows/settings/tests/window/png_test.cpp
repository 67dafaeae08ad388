// "--png OUT": every page drawn headless into OUT, the user's folders only read.

#include <gtest/gtest.h>

#include "veltrana-testing/process.hpp"
#include "veltrana-testing/scratch.hpp"

namespace {

namespace fs = std::filesystem;

// The output folder lies beside the home folder, not in it, so the pictures themselves can't upset
// the final emptiness check.
TEST(PagePictures, OnePngPerPageAndNothingWritten) {
    veltrana::testing::ScratchDir dir;
    const fs::path home = dir / "home";
    fs::create_directories(home);
    // Neither of the two data folders exists yet. If the program created even one of them, the
    // home folder would no longer be empty.
    const std::vector<std::string> env{"HOME=" + home.string(), "APPDATA=" + (home / "roaming").string(),
                                       "LOCALAPPDATA=" + (home / "local").string(), "ASAN_OPTIONS=detect_leaks=0"};
    const auto run = veltrana::testing::run_program({VELTRANA_SETTINGS_LEGACY_BIN, "--png", (dir / "out").string()},
                                                    {env, false, true});
    ASSERT_EQ(run.status, 0) << run.text;
    const char* names[] = {"01-general.png", "02-candidates.png", "03-shortcut.png", "04-cloud.png",
                           "05-fuzzy.png",   "06-dictionaries.png", "07-aux_code.png", "08-usage.png",
                           "09-advanced.png", "10-about.png"};
    for (const char* n : names) {
        const std::string bytes = veltrana::testing::read_text(dir / "out" / n);
        // The literal contains no zero byte, so all eight bytes of the PNG signature are compared;
        // an empty file fails.
        EXPECT_TRUE(bytes.starts_with("\x89PNG\r\n\x1a\n")) << n;
    }
    EXPECT_TRUE(fs::is_empty(home)) << "no configuration template, no log";
}

}  // namespace
