/*
 * Exercises how a theme's pictures and fonts are found, limited in size and loaded. Helpers build
 * PNG and SVG bytes, write them to a scratch folder and make a theme that names them; the tests
 * then call single steps such as check_asset_path and decode_png, or the whole path through
 * load_assets. A refused file does not fail the load: it is left out of the result and a warning
 * is logged, so tests that read warnings set up the log capture before loading.
 */
#include "veltrana-render/theme/assets.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tessaline/image/png.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-testing/scratch.hpp"

namespace theme = veltrana::render::theme;
namespace assets = veltrana::render::theme::assets;
namespace json = veltrana::base::json;
namespace fs = std::filesystem;
using veltrana::testing::ScratchDir;

namespace {

std::string png_of(std::uint32_t w, std::uint32_t h) {
    auto pixmap = tessaline::Pixmap::create(w, h);
    EXPECT_TRUE(pixmap);
    return tessaline::image::encode_png(*pixmap);
}

// A PNG whose header claims a size; nothing after the header is decoded
// for a size beyond the limits.
std::string png_header_claiming(std::uint32_t w, std::uint32_t h) {
    // Starts from a real 1 by 1 image and patches its size. The width sits at byte 16, after the
    // 8-byte signature and the length and type of the IHDR chunk; the height follows at 20. The
    // chunk's checksum is not recomputed, so the decoder must judge the size before it complains
    // about the checksum for a test to see 太大.
    std::string png = png_of(1, 1);
    auto put = [&](std::size_t at, std::uint32_t v) {
        // PNG stores numbers with the high byte first: 4097 becomes 00 00 10 01.
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    put(16, w);
    put(20, h);
    return png;
}

// The sizes are text, not numbers, so that a case can pass a fraction such as 4096.5.
std::string svg_of(std::string_view width, std::string_view height = "10") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::string(width) + "\" height=\"" +
           std::string(height) + "\"><rect width=\"1\" height=\"1\"/></svg>";
}

void write(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    veltrana::testing::write_text(path, bytes);
}

theme::NodeSpec image_frame(std::string_view path) {
    // The path is pasted into the JSON unescaped, so it must hold no quote or backslash.
    auto node = theme::read_node(*json::parse(R"({"type": "frame", "fill": {"image": ")" + std::string(path) + "\"}}"));
    EXPECT_TRUE(node);
    return *node;
}

// A theme whose vertical window holds one image frame per path.
theme::ThemeFile theme_with_images(std::initializer_list<std::string_view> paths) {
    theme::ThemeFile t;
    t.meta.id = "t";
    t.windows.vertical = image_frame("");
    auto* frame = t.windows.vertical.kind.as<theme::NodeKind::Frame>();
    // The outer frame was made with an empty image path; dropping its fill keeps that path from
    // being collected next to the ones asked for.
    frame->fill.reset();
    for (auto p : paths) frame->children.push_back(image_frame(p));
    // The panel's three fills get a plain colour, so they name no image of their own.
    t.panel.background.value = theme::ColorSpec{theme::ColorRef::literal(theme::Color(0))};
    t.panel.pill_fill = t.panel.background;
    t.panel.highlight = t.panel.background;
    return t;
}

std::string refusal(const ScratchDir& dir, std::string_view path, std::uint64_t limit = assets::max_svg_bytes,
                    theme::EmbeddedFiles fallback = {}) {
    auto r = assets::check_asset_path(dir.path(), fallback, path, limit);
    // Folds both outcomes into one string, so a table can expect either "read 1" for a one-byte
    // file or the error text.
    return r ? "read " + std::to_string(assets::view(*r).size()) : std::string(r.error());
}

}  // namespace

TEST(ThemeAssets, PathsOutsideTheFolderAreRefusedWithoutTouchingTheDisk) {
    ScratchDir dir;
    write(dir / "images/a.png", "x");
    // Both slashes count as separators when looking for a way out, so images\..\a.png is refused
    // as outside. A lone backslash is otherwise part of the name: images\a.png is inside the
    // folder but missing, although images/a.png exists. Two dots matter only as a whole path part,
    // so images/..a.png is merely missing.
    const struct {
        std::string_view path;
        std::string_view result;
    } cases[] = {
        {"../shared/a.png", "路径不在主题目录里"}, {"C:\\a.png", "路径不在主题目录里"},
        {"c:a.png", "路径不在主题目录里"},         {"\\a.png", "路径不在主题目录里"},
        {"/etc/passwd", "路径不在主题目录里"},     {"\\\\server\\share\\a.png", "路径不在主题目录里"},
        {"images/../../a.png", "路径不在主题目录里"}, {"images\\..\\a.png", "路径不在主题目录里"},
        {"./images/a.png", "read 1"},            {"images/a.png", "read 1"},
        {"images\\a.png", "不存在"},              {"images/b.png", "不存在"},
        {"images/..a.png", "不存在"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(dir, c.path), c.result) << c.path;
}

TEST(ThemeAssets, SizeLimitsAreInclusive) {
    ScratchDir dir;
    // Blanks are enough here, since check_asset_path looks at the size and not at the content.
    write(dir / "exact.svg", std::string(assets::max_svg_bytes, ' '));
    write(dir / "over.svg", std::string(assets::max_svg_bytes + 1, ' '));
    EXPECT_EQ(refusal(dir, "exact.svg"), "read 4194304");
    EXPECT_EQ(refusal(dir, "over.svg"), "太大");
    // A folder of that name exists but is no file.
    fs::create_directories(dir / "folder.svg");
    EXPECT_EQ(refusal(dir, "folder.svg"), "读不进来");

    EXPECT_TRUE(assets::decode_png(png_of(4096, 4096)));
    EXPECT_EQ(assets::decode_png(png_header_claiming(4097, 1)).error(), "太大");
    EXPECT_EQ(assets::decode_png(png_header_claiming(100000, 100000)).error(), "太大");
    EXPECT_EQ(assets::decode_png("GIF89a").error(), "读不进来（只认 PNG）");

    EXPECT_TRUE(assets::parse_svg(svg_of("4096")));
    // The fraction must survive until the comparison: cut to a whole number, 4096.5 would pass as
    // 4096.
    EXPECT_EQ(assets::parse_svg(svg_of("4096.5")).error(), "太大");
    EXPECT_EQ(assets::parse_svg(svg_of("10", "5000")).error(), "太大");
    EXPECT_EQ(assets::parse_svg("not svg").error(), "不是能解析的 SVG");
}

TEST(ThemeAssets, TheExtensionAloneDecidesTheDecoder) {
    ScratchDir dir;
    std::string svg = svg_of("10");
    // The content is chosen to contradict the name: a.jpg holds a valid SVG yet goes to the PNG
    // decoder and is refused, while the file without an extension is read as PNG. Upper and mixed
    // case still select SVG. A.SVG is named twice but fills one entry, hence two SVGs.
    write(dir / "images/A.SVG", svg);
    write(dir / "images/a.Svg", svg);
    write(dir / "images/a.jpg", svg);
    write(dir / "images/plain", png_of(2, 2));
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    auto loaded = assets::load_assets(
        theme_with_images({"images/A.SVG", "images/a.Svg", "images/a.jpg", "images/plain", "images/A.SVG"}), dir.path(),
        {});
    EXPECT_EQ(loaded.svgs.size(), 2u);
    EXPECT_EQ(loaded.pngs.size(), 1u);
    EXPECT_TRUE(loaded.pngs.contains("images/plain"));
    EXPECT_THAT(capture.text(), ::testing::HasSubstr("主题图片读不进来（只认 PNG），不画 id=t path=images/a.jpg"));
}

TEST(ThemeAssets, EmbeddedFilesServeWhatTheFolderLacks) {
    ScratchDir dir;
    static const std::string embedded_svg = svg_of("7");
    static const std::string own_svg = svg_of("9");
    // The widths tell the sources apart: 7 is embedded, 9 is from the folder. heart.svg exists in
    // both, and the folder's copy wins.
    static const theme::EmbeddedFile files[] = {{"images/bow.svg", embedded_svg}, {"images/heart.svg", embedded_svg}};
    write(dir / "images/heart.svg", own_svg);
    auto loaded = assets::load_assets(theme_with_images({"images/bow.svg", "images/heart.svg"}), dir.path(), files);
    ASSERT_EQ(loaded.svgs.size(), 2u);
    EXPECT_EQ(loaded.svgs["images/bow.svg"]->size().width, 7);
    EXPECT_EQ(loaded.svgs["images/heart.svg"]->size().width, 9);

    auto builtin = assets::load_embedded_assets(theme_with_images({"images/bow.svg", "images/gone.svg"}), files);
    EXPECT_EQ(builtin.svgs.size(), 1u);
    EXPECT_TRUE(builtin.fonts.empty());
}

TEST(ThemeAssets, EveryRepetitionOfARefusedPathIsTriedAndWarnedAgain) {
    ScratchDir dir;
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    auto loaded = assets::load_assets(theme_with_images({"gone.png", "gone.png", "gone.png"}), dir.path(), {});
    EXPECT_TRUE(loaded.pngs.empty());
    std::size_t warnings = 0;
    // Each matching line adds one. A refusal is not remembered, so three mentions of the same path
    // give three warnings.
    for (const auto& line : capture.lines()) warnings += line.find("主题图片不存在，不画") != std::string::npos;
    EXPECT_EQ(warnings, 3u);
}

TEST(ThemeAssets, TheWalkCoversComponentsWindowsStatusRootAndPanelButNotTheStrip) {
    theme::ThemeFile t = theme_with_images({"v.png"});
    t.components.emplace("c", image_frame("c.png"));
    t.windows.horizontal = image_frame("h.png");
    t.windows.strip = image_frame("strip.png");
    t.status.root = image_frame("root.png");
    t.panel.highlight.value = theme::ImageFill{"panel.png", std::nullopt, 1};
    // The order is part of the expectation: components, vertical window, horizontal window, status
    // root, panel. v.png sits on a child frame, so the walk must descend into children.
    EXPECT_THAT(assets::collect_image_paths(t), ::testing::ElementsAre("c.png", "v.png", "h.png", "root.png", "panel.png"));
}

TEST(ThemeAssets, FontFilesAreCheckedByTheirSizeAndListedOnce) {
    ScratchDir dir;
    for (auto [name, size] : {std::pair{"exact.ttf", assets::max_font_bytes}, {"over.ttf", assets::max_font_bytes + 1}}) {
        write(dir / name, "");
        fs::resize_file(dir / name, size);  // sparse: nothing is written or read
    }
    theme::ThemeFile t = theme_with_images({});
    // Three spellings reach the same file, exact.ttf twice and ./exact.ttf once; after normalising
    // they count as one font. The limit itself is allowed, one byte more is not.
    for (auto file : {"exact.ttf", "over.ttf", "./exact.ttf", "exact.ttf", "../x.ttf", "gone.ttf"}) {
        t.fonts.push_back(theme::BundledFont{file});
    }
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    auto loaded = assets::load_assets(t, dir.path(), {});
    ASSERT_EQ(loaded.fonts.size(), 1u);
    EXPECT_EQ(loaded.fonts[0], (dir / "exact.ttf").lexically_normal());
    std::string log = capture.text();
    EXPECT_THAT(log, ::testing::HasSubstr("主题字体太大，不用 id=t path=over.ttf"));
    EXPECT_THAT(log, ::testing::HasSubstr("主题字体路径不在主题目录里，不用 id=t path=../x.ttf"));
    EXPECT_THAT(log, ::testing::HasSubstr("主题字体不存在，不用 id=t path=gone.ttf"));
}
