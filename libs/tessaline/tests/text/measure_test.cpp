// Measuring text: sizes, the cache and its key, wrapping, tracking off in
// blocks, family chains and ellipsis, on the installed fonts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"
#include "tessaline/canvas/canvas.hpp"

#include <algorithm>
#include <unistd.h>

namespace tessaline {
namespace {

using testing::style_of;

class Measure : public testing::SharedFonts {};

TEST_F(Measure, OneLineOfLatinAndChinese) {
    auto style = style_of(20, 26);
    auto latin = fonts().measure("Hello", style);
    EXPECT_GT(latin.width, 40);
    EXPECT_LT(latin.width, 70);
    // The height comes from the style's line height, not from the glyphs.
    EXPECT_EQ(latin.height, 26);
    EXPECT_GT(latin.baseline, 10);
    EXPECT_LT(latin.baseline, 26);
    // Ideographs are one em wide each in Noto Sans CJK.
    auto han = fonts().measure("中文输入", style);
    EXPECT_NEAR(han.width, 80, 0.5);
    auto empty = fonts().measure("", style);
    // Empty text still takes up one line of height, but its width and baseline are both 0.
    EXPECT_EQ(empty, (TextSize{0, 26, 0}));
}

TEST_F(Measure, WrappedAndUnwrappedMeasuresOfOneTextDoNotCollide) {
    auto line = style_of(16, 20);
    auto block = line;
    block.wrap = true;
    // Without wrap only one line's height is reported even though the text has a newline; with
    // wrap the newline makes a second line.
    auto one = fonts().measure("first line\nsecond line", line);
    auto two = fonts().measure("first line\nsecond line", block);
    EXPECT_EQ(one.height, 20);
    EXPECT_EQ(two.height, 40);
    // And the other way round, so neither order hides a collision.
    auto two_again = fonts().measure("third\nfourth", block);
    // If wrap were not part of the cache key, this call would get the block's 40 back.
    auto one_again = fonts().measure("third\nfourth", line);
    EXPECT_EQ(two_again.height, 40);
    EXPECT_EQ(one_again.height, 20);
}

TEST_F(Measure, AWrapWidthBreaksAtWordsAndAWordTooLongAtClusters) {
    auto style = style_of(16, 20);
    style.wrap = true;
    float word = fonts().measure("alpha", style).width;
    // Room for one word and 4 px more, so the second word goes down. The space at the break is not
    // counted in the width.
    auto two = fonts().measure("alpha alpha", style, word + 4);
    EXPECT_EQ(two.height, 40);
    EXPECT_NEAR(two.width, word, 0.01);
    // 33 px holds two ideographs of 16, so six of them need three lines of 20.
    auto han = fonts().measure("中文中文中文", style, 16 * 2 + 1);
    EXPECT_EQ(han.height, 60);
    auto long_word = fonts().measure("abcdefghijabcdefghij", style, 40);
    // With no space to break at, the word is split between clusters. 80 is four lines, and none of
    // them may exceed the 40 px limit.
    EXPECT_GE(long_word.height, 80);
    EXPECT_LE(long_word.width, 40);
}

// Four ideographs fill the width; the punctuation after them may not start
// the next line, so the fourth ideograph goes down with it and the widest
// line holds three.
TEST_F(Measure, ClosingPunctuationNeverStartsAWrappedLine) {
    auto style = style_of(16, 20);
    style.wrap = true;
    for (std::string_view mark : {"。", "，", "、", "！", "？", "）", "」", "』", "》", "】", "；", "："}) {
        const std::string text = "中文中文" + std::string(mark);
        // 65 px holds four ideographs (64) but not a fifth full-width mark (80), so a plain break
        // would put the mark alone on the second line.
        auto size = fonts().measure(text, style, 16 * 4 + 1);
        EXPECT_EQ(size.height, 40) << mark;
        EXPECT_NEAR(size.width, 16 * 3, 0.5) << mark;
    }
    // An opening bracket is a place to break before.
    auto open = fonts().measure("中文中文（", style, 16 * 4 + 1);
    // Here the bracket moves down by itself and the first line keeps all four ideographs, 64 px.
    EXPECT_NEAR(open.width, 16 * 4, 0.5);
}

TEST_F(Measure, TheCacheShapesOnceAndIgnoresColourAndGamma) {
    auto style = style_of(15, 18);
    auto first = fonts().measure("cache me", style);
    // The counter rises only when text is really shaped, so it tells a cache hit from a repeat
    // that happens to give equal sizes.
    auto shaped = fonts().shaped_count();
    auto again = fonts().measure("cache me", style);
    EXPECT_EQ(again, first);
    EXPECT_EQ(fonts().shaped_count(), shaped);
    auto recoloured = style;
    recoloured.color = Color::rgba(255, 0, 0);
    recoloured.gamma = 1.8f;
    // Colour, gamma and decoration affect painting only. If they were in the key, recolouring a
    // text would shape it again for the same result.
    recoloured.decoration = 1;
    EXPECT_EQ(fonts().measure("cache me", recoloured), first);
    EXPECT_EQ(fonts().shaped_count(), shaped);
    auto other_point = style;
    // Point size selects the tracking, which changes widths, so it must be part of the key even
    // though size stays the same.
    other_point.point_size = 11;
    fonts().measure("cache me", other_point);
    EXPECT_EQ(fonts().shaped_count(), shaped + 1);
    // A wrap width makes an entry of its own, separate from the one without.
    fonts().measure("cache me", style, 100.0f);
    EXPECT_EQ(fonts().shaped_count(), shaped + 2);
}

TEST_F(Measure, TheCacheEmptiesWhenFull) {
    // A private Fonts, because the exact counts below would be off if other tests had filled the
    // shared cache.
    Fonts own(testing::installed_library());
    auto style = style_of(12, 14);
    // The numbers 0 to 4095 give 4096 different texts, which fills the cache exactly.
    for (int i = 0; i < 4096; ++i) own.measure(std::to_string(i), style);
    EXPECT_EQ(own.measure_cache_len(), 4096u);
    own.measure("one more", style);
    // The whole cache is dropped before the new entry goes in. Evicting a single entry would leave
    // 4096 here.
    EXPECT_EQ(own.measure_cache_len(), 1u);
}

TEST_F(Measure, BlocksHaveNoTrackingAndUnwrappedTextsOneLineHeight) {
    auto line = style_of(16, 20);
    auto block = line;
    block.wrap = true;
    auto a = fonts().measure("wide line here\nab", line);
    auto b = fonts().measure("wide line here\nab", block);
    EXPECT_EQ(a.height, 20);
    EXPECT_EQ(b.height, 40);
    // The installed faces carry no 'trak' table: the widths agree.
    EXPECT_NEAR(a.width, b.width, 0.01);
    EXPECT_NEAR(a.width, fonts().measure("wide line here", line).width, 0.01);
}

TEST_F(Measure, FamilyChains) {
    Fonts own(testing::installed_library());
    auto table = std::make_shared<FamilyTable>(std::vector<std::string>{"No Such Face", "noto sans cjk sc"});
    // intern returns the index of a chain: a new list is appended, and the list given at
    // construction is found again at 0. Styles refer to a chain by this number.
    EXPECT_EQ(table->intern({"System", "DejaVu Sans"}), 1);
    EXPECT_EQ(table->intern({"Missing One", "Missing Two"}), 2);
    EXPECT_EQ(table->intern({"No Such Face", "noto sans cjk sc"}), 0);
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    // The debug filter is needed for the fallback message to be logged at all. The old one is put
    // back right after the call so that other tests do not inherit it.
    auto saved = veltrana::base::log::current_filter();
    (void)veltrana::base::log::set_filter("tessaline=debug");
    own.set_family_chain(table);
    veltrana::base::log::set_filter(*saved);
    // Chain 0 skips the missing name and gives the next one in the font's own spelling. Chains 1
    // and 2 have no value, which means the UI family: the first because it starts with "System",
    // the second because neither name is installed.
    EXPECT_EQ(own.chain_families(),
              (std::vector<std::optional<std::string>>{std::string("Noto Sans CJK SC"), std::nullopt, std::nullopt}));
    EXPECT_THAT(capture.text(), ::testing::HasSubstr("回退链里的字体都没装，用界面字体"));
    EXPECT_THAT(capture.text(), ::testing::HasSubstr("[\"Missing One\", \"Missing Two\"]"));
    // The CJK face's Latin is narrower than DejaVu Sans's.
    auto style = style_of(20, 24);
    float ui = own.measure("Latin", style).width;
    style.family = 0;
    auto cjk_style = style;
    float cjk = own.measure("Latin", cjk_style).width;
    EXPECT_NE(ui, 0);
    auto beyond = style;
    // The table has three chains, so 9 is out of range and falls back to the UI family instead of
    // failing.
    beyond.family = 9;
    EXPECT_NEAR(own.measure("Latin", beyond).width, fonts().measure("Latin", style_of(20, 24)).width, 0.01);
    EXPECT_NE(cjk, own.measure("Latin", beyond).width);
    // "System" is dropped and a repeated name keeps its first place, so {System, A} and {A, B}
    // become A, B.
    EXPECT_EQ(fonts::flatten_family_lists({{"System", "A"}, {"A", "B"}}), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(own.has_family("DEJAVU SANS"));
    // The lookup ignores case but answers with the font's own spelling.
    EXPECT_EQ(own.find_family("dejavu sans"), "DejaVu Sans");
    EXPECT_FALSE(own.has_family("Nope"));
}

TEST_F(Measure, FallbackReachesTheCjkAndEmojiFaces) {
    auto style = style_of(20, 24);
    // DejaVu Sans has neither: without fallback these would be one-em
    // missing-glyph boxes of DejaVu's width (about 0.6 em), not ~1 em.
    EXPECT_NEAR(fonts().measure("汉", style).width, 20, 0.5);
    EXPECT_GT(fonts().measure("😀", style).width, 18);
    // The emoji face is bitmap-only; its em comes from 'head' like any other,
    // so an emoji line's baseline sits where a Latin line's does.
    EXPECT_NEAR(fonts().measure("😀", style).baseline, fonts().measure("a", style).baseline, 1);
    // Each part is shaped in its own face, so nothing is kerned across the join and the widths
    // simply add up.
    EXPECT_NEAR(fonts().measure("a汉", style).width,
                fonts().measure("a", style).width + fonts().measure("汉", style).width, 0.01);
}

TEST_F(Measure, Ellipsize) {
    auto style = style_of(16, 20);
    std::string text = "A rather long line of text";
    float full = fonts().measure(text, style).width;
    EXPECT_EQ(text::ellipsize(fonts(), text, style, full), text);
    // A shortfall under half a pixel is forgiven, so rounding in a layout does not cost a text its
    // last letters.
    EXPECT_EQ(text::ellipsize(fonts(), text, style, full - 0.4f), text);
    auto cut = text::ellipsize(fonts(), text, style, full / 2);
    EXPECT_TRUE(cut.ends_with("…"));
    EXPECT_LE(fonts().measure(cut, style).width, full / 2 + 0.5f);
    // The ellipsis is three bytes in UTF-8; what comes before it must be an unchanged start of the
    // text.
    EXPECT_TRUE(text.starts_with(cut.substr(0, cut.size() - 3)));
    // Even when the ellipsis itself does not fit it is still returned, so the result can be wider
    // than asked.
    EXPECT_EQ(text::ellipsize(fonts(), text, style, 1), "…");
    // 48 px would hold three ideographs, but the ellipsis needs room too, so two of them (32 px)
    // stay.
    EXPECT_EQ(text::ellipsize(fonts(), "中文输入法", style, 16 * 3), "中文…");
}

TEST_F(Measure, WeightsPickTheFacesOfTheirWeight) {
    auto regular = style_of(20, 24);
    auto bold = regular;
    bold.weight = 700;
    auto black = regular;
    black.weight = 900;  // an alias of the bold face
    float r = fonts().measure("Weights", regular).width;
    float b = fonts().measure("Weights", bold).width;
    // Bold letters are clearly wider, so a margin of 5 px shows that a real bold face was used.
    EXPECT_GT(b, r + 5);
    EXPECT_FLOAT_EQ(fonts().measure("Weights", black).width, b);
}

TEST(LoadFontFiles, EachPathOnceThenTheFamilyIsThere) {
    Fonts fonts(testing::installed_library());
    const char* serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    auto table = std::make_shared<FamilyTable>(std::vector<std::string>{"DejaVu Serif"});
    fonts.set_family_chain(table);
    // The chain is resolved when it is set, and the family is not there yet, so it has no value.
    EXPECT_EQ(fonts.chain_families(), (std::vector<std::optional<std::string>>{std::nullopt}));
    auto style = style_of(20, 24);
    // Puts one entry into the cache so that the emptying after the load can be seen.
    fonts.measure("serif", style);
    ASSERT_EQ(fonts.measure_cache_len(), 1u);
    std::size_t faces = fonts.database().len();
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    // Five paths, two of them repeats. The missing file and the emoji font, which has no outlines,
    // are each reported once, which makes the two log lines counted below.
    fonts.load_font_files({"/nonexistent/x.ttf", serif, serif, testing::noto_emoji, "/nonexistent/x.ttf"});
    auto lines = capture.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("字体文件不存在、读不进来或没有能画的轮廓，跳过") != std::string::npos;
                            }),
              2);
    // One real face, and its eight aliases.
    EXPECT_EQ(fonts.database().len(), faces + 1 + 8);
    EXPECT_TRUE(fonts.has_family("DejaVu Serif"));
    // Sizes measured earlier may have come from another face, so loading a new one has to empty
    // the cache.
    EXPECT_EQ(fonts.measure_cache_len(), 0u);
    // The same table resolves again after a load.
    fonts.set_family_chain(table);
    EXPECT_EQ(fonts.chain_families(), (std::vector<std::optional<std::string>>{std::string("DejaVu Serif")}));
    auto ui = style;
    ui.family = 7;  // beyond the table: the UI family
    EXPECT_NE(fonts.measure("serif", style).width, fonts.measure("serif", ui).width);
    // A path loaded before is skipped, so the number of faces stays the same.
    fonts.load_font_files({serif});
    EXPECT_EQ(fonts.database().len(), faces + 1 + 8);
}

TEST(Gamma, TablesByExponent) {
    Fonts fonts(testing::installed_library());
    const auto& one = fonts.gamma_table(1.0f);
    // Exponent 1 leaves every value as it is.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(one[static_cast<std::size_t>(i)], i);
    const auto& two = fonts.gamma_table(2.0f);
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[128], 64);  // round(0.50196^2 x 255) = 64.25
    EXPECT_EQ(two[255], 255);
    // The same exponent returns the same table object, so it is computed once and can be held by
    // reference.
    EXPECT_EQ(&fonts.gamma_table(2.0f), &two);
}

}  // namespace
}  // namespace tessaline

namespace tessaline {
namespace {

// DejaVu Sans with a 'trak' table of sizes 9 and 12, values 40 and 20, as
// the UI font: its em is 2048 units.
class Tracked : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() / ("tessaline-tracked-" + std::to_string(::getpid()) + ".ttf");
        testing::add_table(testing::dejavu, path_, "trak", testing::trak_table({9, 12}, {{0.0f, {40, 20}}}));
        // The altered copy still calls itself DejaVu Sans. Passing it as a requested file puts it
        // ahead of the installed one, so the family name finds the face that has the table.
        auto lib = FontLibrary::load_with_files("zh-CN", UiFontSpec{"DejaVu Sans", {path_.string()}});
        // A fatal failure in SetUp keeps the test body from running with fonts_ still null.
        ASSERT_TRUE(lib);
        fonts_ = std::make_unique<Fonts>(std::move(*lib));
    }
    void TearDown() override {
        // The fonts are released before the file they were loaded from is removed.
        fonts_.reset();
        std::filesystem::remove(path_);
    }

    std::filesystem::path path_;
    // A pointer, because Fonts can only be built once SetUp has made the font file.
    std::unique_ptr<Fonts> fonts_;
};

TEST_F(Tracked, EveryGlyphOfALineGetsTheTrackingOfItsPointSize) {
    auto style = testing::style_of(20, 24);
    auto block = style;
    block.wrap = true;
    struct Case {
        float point_size;
        float units;
    };
    // 10.5 lies halfway between 9 and 12 and gets 30, halfway between 40 and 20. 8 and 14 lie
    // outside the table and take the value of the nearest end.
    const Case cases[] = {{10.5f, 30}, {8, 40}, {14, 20}};
    for (const Case& c : cases) {
        style.point_size = block.point_size = c.point_size;
        // Font units become pixels through the em and the text size: 30 / 2048 x 20 is about 0.293
        // px.
        float per_glyph = c.units / 2048 * 20;
        float tracked = fonts_->measure("abc", style).width;
        // Blocks get no tracking, so the same text measured as a block serves as the untracked
        // width.
        float untracked = fonts_->measure("abc", block).width;
        // Three glyphs get three shares, the last one included: about 0.879 px at 10.5 points.
        EXPECT_NEAR(tracked - untracked, 3 * per_glyph, 1e-3) << c.point_size;
        // Two lines: the wider one with its own glyphs' tracking.
        EXPECT_NEAR(fonts_->measure("abcd\nab", style).width, fonts_->measure("abcd", block).width + 4 * per_glyph, 1e-3);
    }
    // The loop ended on 14, so the point size is set again to one that falls between two table
    // entries.
    style.point_size = 10.5f;
    auto canvas = Canvas(std::move(*Pixmap::create(80, 30)));
    // Drawing must apply the same tracking as measuring, or painted text would drift from its
    // layout.
    EXPECT_NEAR(fonts_->draw_text(canvas, "abc", style, 0, 0), fonts_->measure("abc", style).width, 1e-3);
}

}  // namespace
}  // namespace tessaline
