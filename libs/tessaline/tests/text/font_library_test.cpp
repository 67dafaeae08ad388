// Building the font library: locales and their regional faces, the base
// face, requested UI families, skipped faces, and the installed stand-ins.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support.hpp"
#include "tessaline/text/font_library.hpp"
#include "veltrana-base/log/capture.hpp"

#include <filesystem>
#include <unistd.h>

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A fonts folder of copies of installed files under Windows names, with no
// stand-ins: what is not in the folder is missing.
class FontsFolder : public ::testing::Test {
protected:
    // The process id and the test name together keep tests running at the same time out of each
    // other's folder. Clearing it first removes what a run that ended early may have left under
    // the same name.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tessaline-fonts-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // copy_file throws if the source is missing or the name is already taken, so a test can put
    // each name once. Only the file name changes: the font inside still reports its own family.
    void put(const char* source, const char* name) { fs::copy_file(source, dir_ / name); }
    SystemFaces system() const { return SystemFaces{dir_.string(), nullptr}; }

    fs::path dir_;
};

TEST(RegionalFonts, ChosenByTheLocalesBytes) {
    struct Case {
        const char* locale;
        std::vector<std::string_view> names;
    };
    const std::vector<std::string_view> sc = {"msyh.ttc", "msyhbd.ttc", "msyhl.ttc"};
    const std::vector<std::string_view> tc = {"msjh.ttc", "msjhbd.ttc", "msjhl.ttc"};
    // The match is on a case-sensitive prefix: "zh-HK-x" still counts as Hong Kong, while "zh-tw"
    // and "zh-Hant" fall through to the simplified set. Japanese has no regional files of its own
    // here, and anything too short or unknown, even an empty locale, gets the simplified set.
    const Case cases[] = {{"zh-TW", tc}, {"zh-HK-x", tc}, {"zh-Hant", sc}, {"zh-tw", sc}, {"ja", {}},
                          {"ja-JP", {}}, {"", sc},       {"j", sc},       {"zh-CN", sc}, {"en", sc}};
    for (const Case& c : cases) EXPECT_EQ(fonts::regional_font_names(c.locale), c.names) << c.locale;
}

TEST(WeightFromName, ExactLowerCaseNames) {
    struct Case {
        const char* name;
        std::optional<std::uint16_t> weight;
    };
    // "normal" and "regular" share 400. A capital letter or an unlisted word gives no weight
    // rather than a default, so the caller has to choose one.
    const Case cases[] = {{"thin", 100},   {"extralight", 200}, {"light", 300},     {"normal", 400},
                          {"regular", 400}, {"medium", 500},    {"semibold", 600},  {"bold", 700},
                          {"extrabold", 800}, {"black", 900},   {"Bold", std::nullopt}, {"heavy", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(fonts::weight_from_name(c.name), c.weight) << c.name;
}

TEST(FontFamilies, IntoVecAndDefaults) {
    EXPECT_EQ(FontFamilies{std::string("A")}.into_vec(), (std::vector<std::string>{"A"}));
    const std::vector<std::string> two = {"A", "B"};
    EXPECT_EQ(FontFamilies{two}.into_vec(), two);
    // An empty list stays empty; the default family is not slipped in here.
    EXPECT_TRUE(FontFamilies{std::vector<std::string>{}}.into_vec().empty());
    EXPECT_EQ(fonts::default_families(), (std::vector<std::string>{"system"}));
}

TEST_F(FontsFolder, ArialStandsInForAMissingSegoeUi) {
    put(testing::dejavu_bold, "arial.ttf");
    auto lib = FontLibrary::build("zh-CN", std::nullopt, system());
    ASSERT_TRUE(lib);
    // Exactly one face proves that nothing was added from elsewhere, and the fatal check guards
    // the index below.
    ASSERT_EQ(lib->db.len(), 1u);
    EXPECT_EQ(lib->db.faces()[0].path, (dir_ / "arial.ttf").string());
    // The family is read from the font data, so it is DejaVu Sans although the file is called
    // arial.ttf.
    EXPECT_EQ(lib->ui_family, "DejaVu Sans");
    EXPECT_EQ(lib->db.sans_serif_family(), "DejaVu Sans");
    EXPECT_EQ(lib->locale, "zh-CN");
}

TEST_F(FontsFolder, WithoutEitherBaseFileTheBuildFails) {
    auto lib = FontLibrary::build("zh-CN", std::nullopt, system());
    ASSERT_FALSE(lib);
    // Fatal because the next check dereferences the pointer that get returns for this error kind.
    ASSERT_TRUE(lib.error().is<Error::NoUiFont>());
    // The error lists the full paths in the order they were tried, segoeui.ttf before arial.ttf.
    EXPECT_THAT(lib.error().get<Error::NoUiFont>()->tried,
                ElementsAre((dir_ / "segoeui.ttf").string(), (dir_ / "arial.ttf").string()));
}

TEST_F(FontsFolder, LoadOrderIsRequestedBaseRegionalCommonWeights) {
    // One file goes into each group: base, regional, common and extra weight. The requested file
    // comes from outside the folder, through the spec.
    put(testing::dejavu, "segoeui.ttf");
    put(testing::dejavu_bold, "msyh.ttc");
    put("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "YuGothR.ttc");
    put("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "segoeuib.ttf");
    auto lib = FontLibrary::build("zh-CN", UiFontSpec{"dejavu sans mono", {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"}},
                                  system());
    ASSERT_TRUE(lib);
    std::vector<std::string> names;
    // Compared by file name, because two of these files are both DejaVu Sans Mono and their
    // families could not tell the groups apart.
    for (const auto& face : lib->db.faces()) names.push_back(fs::path(face.path).filename().string());
    EXPECT_THAT(names, ElementsAre("DejaVuSansMono-Bold.ttf", "segoeui.ttf", "msyh.ttc", "YuGothR.ttc", "segoeuib.ttf"));
    // The requested spelling, not the font's own.
    EXPECT_EQ(lib->ui_family, "dejavu sans mono");
}

TEST_F(FontsFolder, ARequestedFamilyWithoutOutlinesIsNotUsed) {
    put(testing::dejavu, "segoeui.ttf");
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    // The file exists and its family name matches, but it holds only bitmaps, so the request is
    // dropped and the base face becomes the UI family.
    auto lib = FontLibrary::build("zh-CN", UiFontSpec{"Noto Color Emoji", {testing::noto_emoji}}, system());
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->ui_family, "DejaVu Sans");
    EXPECT_THAT(capture.text(), HasSubstr("指定的界面字体没找到，用系统字体"));
    // Shows that the requested file was turned away at loading, not merely passed over when the
    // family was chosen.
    EXPECT_THAT(capture.text(), HasSubstr("loaded=0"));
}

TEST_F(FontsFolder, CaseFoldingIsAsciiOnly) {
    put(testing::dejavu, "segoeui.ttf");
    // Plain letters match in any case, so the request is met and its spelling is kept.
    auto lower = FontLibrary::build("zh-CN", UiFontSpec{"DEJAVU SANS", {testing::dejavu_bold}}, system());
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->ui_family, "DEJAVU SANS");
    // "DéjaVu Sans" differs in a non-ASCII letter: not found.
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    auto accented = FontLibrary::build("zh-CN", UiFontSpec{"DéjaVu Sans", {testing::dejavu_bold}}, system());
    ASSERT_TRUE(accented);
    EXPECT_EQ(accented->ui_family, "DejaVu Sans");
}

TEST_F(FontsFolder, BitmapOnlyFallbackFilesAreSkippedButEmojiLoads) {
    put(testing::dejavu, "segoeui.ttf");
    // The same bitmap font goes in under two names. As a common fallback it is refused for lack of
    // outlines; as the emoji file it is accepted, so the rule depends on the role and not on the
    // font.
    put(testing::noto_emoji, "YuGothR.ttc");
    put(testing::noto_emoji, "seguiemj.ttf");
    auto lib = FontLibrary::build("zh-CN", std::nullopt, system());
    ASSERT_TRUE(lib);
    std::vector<std::string> names;
    for (const auto& face : lib->db.faces()) names.push_back(fs::path(face.path).filename().string());
    EXPECT_THAT(names, ElementsAre("segoeui.ttf", "seguiemj.ttf"));
}

TEST(InstalledFonts, StandInsFollowTheLoadOrder) {
    auto lib = testing::installed_library("zh-CN");
    std::vector<std::string> first_families;
    for (const auto& face : lib.db.faces()) first_families.push_back(face.families.at(0).name);
    EXPECT_EQ(lib.ui_family, "DejaVu Sans");
    // Fatal, since front, back and the index below need entries to look at.
    ASSERT_GE(first_families.size(), 5u);
    EXPECT_EQ(first_families.front(), "DejaVu Sans");
    // The second face is the one that follows the locale: SC here, TC for zh-TW and JP for ja
    // below. It decides which regional shapes shared ideographs get, because it comes ahead of the
    // other fallbacks.
    EXPECT_EQ(first_families[1], "Noto Sans CJK SC");
    EXPECT_EQ(first_families.back(), "Noto Color Emoji");
    auto tw = testing::installed_library("zh-TW");
    EXPECT_EQ(tw.db.faces().at(1).families.at(0).name, "Noto Sans CJK TC");
    auto ja = testing::installed_library("ja");
    EXPECT_EQ(ja.db.faces().at(1).families.at(0).name, "Noto Sans CJK JP");
}

TEST(InstalledFonts, SystemFontFile) {
    // An unknown family yields an empty list, not the nearest match.
    EXPECT_TRUE(fonts::system_font_file("No Such Family Anywhere").empty());
    auto cjk = fonts::system_font_file("Noto Sans CJK SC");
    // Regular and bold each hold every CJK region in one collection file:
    // each path once.
    EXPECT_EQ(cjk.size(), 2u);
    EXPECT_TRUE(fonts::has_outlines(testing::dejavu));
    EXPECT_FALSE(fonts::has_outlines(testing::noto_emoji));
    // A file that cannot be opened answers false instead of throwing, so callers need no separate
    // check that it exists.
    EXPECT_FALSE(fonts::has_outlines("/nonexistent/font.ttf"));
}

}  // namespace
}  // namespace tessaline
