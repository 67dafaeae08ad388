// The theme preview mode: which images a theme folder gets, that a folder
// extending a built-in theme previews as that theme, and the failures.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "startup/theme_preview.hpp"
#include "tessaline/image/png.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::server::startup {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ScratchDir;

// The stream is a temporary, destroyed at the end of its statement, so theme.json is flushed and
// closed before the caller gets the folder.
fs::path theme_folder(const ScratchDir& dir, const std::string& id, const std::string& text) {
    const fs::path folder = dir.path() / id;
    fs::create_directories(folder);
    std::ofstream(folder / "theme.json") << text;
    return folder;
}

struct Outcome {
    int code;
    std::string out, err;
};
// Runs the preview inside the test process with string streams in place of the console, so a case
// can check the exit code and both texts.
Outcome run(const fs::path& folder) {
    std::ostringstream out, err;
    const int code = run_theme_preview(folder, out, err);
    return {code, out.str(), err.str()};
}

TEST(ThemePreview, ImagesPerAppearance) {
    ScratchDir dir;
    struct Case {
        const char* id;
        const char* text;
        bool dark_variant;
    };
    // The first theme names no appearance and also gets vertical-dark.png; the second declares
    // itself dark and must not.
    const Case cases[] = {
        {"mine", R"({"extends": "veltrana", "meta": {"id": "mine"}})", true},
        {"night", R"({"extends": "veltrana", "meta": {"id": "night", "appearance": "dark"}})", false},
    };
    for (const Case& c : cases) {
        const fs::path folder = theme_folder(dir, c.id, c.text);
        const Outcome r = run(folder);
        EXPECT_EQ(r.code, 0) << c.id << r.err;
        EXPECT_EQ(r.err, "") << c.id;
        for (const char* name : {"vertical.png", "horizontal.png"}) {
            EXPECT_THAT(r.out, HasSubstr("已写出 " + (folder / "preview" / name).string() + "\n")) << c.id;
            auto png = tessaline::image::read_png(folder / "preview" / name);
            // Has to be an ASSERT: the next line dereferences the result.
            ASSERT_TRUE(png) << c.id << ' ' << name;
            EXPECT_GT(png->width(), 100u);
        }
        // Compares for equality, so an unexpected dark image fails as well as a missing one.
        EXPECT_EQ(fs::exists(folder / "preview" / "vertical-dark.png"), c.dark_variant) << c.id;
    }
}

TEST(ThemePreview, Failures) {
    // The cases share one scratch folder; their different ids keep them apart.
    ScratchDir dir;
    // A theme that does not read writes nothing.
    {
        const Outcome r = run(theme_folder(dir, "wrong", R"({"extends": 5, "meta": {"id": "wrong"}})"));
        EXPECT_EQ(r.code, 1);
        EXPECT_THAT(r.err, HasSubstr("无法生成预览图：theme could not be loaded: unknown base theme 5"));
        // The theme is refused before the output folder is made, so not even an empty one remains.
        EXPECT_FALSE(fs::exists(dir.path() / "wrong" / "preview"));
    }
    // "preview" taken by a file.
    {
        const fs::path folder = theme_folder(dir, "taken", R"({"extends": "veltrana", "meta": {"id": "taken"}})");
        // A regular file holds the name the output folder needs, so creating that folder fails
        // although the theme itself is valid.
        std::ofstream(folder / "preview") << "x";
        const Outcome r = run(folder);
        EXPECT_EQ(r.code, 1);
        // The match stops after the colon, leaving the wording of the reason that follows open.
        EXPECT_THAT(r.err, HasSubstr("无法生成预览图：cannot create " + (folder / "preview").string() + ": "));
    }
}

}  // namespace
}  // namespace veltrana::server::startup
