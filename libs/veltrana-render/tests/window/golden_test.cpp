// The sample frame and symbol panel of every built-in theme painted and compared with the
// checked-in pictures, as 4 x 4 block averages within a tolerance (font
// hinting differs between machines; a moved, missing or recoloured part
// does not pass). VELTRANA_UPDATE_GOLDEN=1 writes the painted pictures over
// the checked-in ones.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "panel_sample.hpp"
#include "support.hpp"
#include "tessaline/image/compare.hpp"
#include "tessaline/image/png.hpp"
#include "veltrana-render/renderer/panel.hpp"
#include "veltrana-render/renderer/preview.hpp"
#include "veltrana-render/theme/library.hpp"

namespace veltrana::render::renderer {
namespace {

// Largest block difference that still counts as the same picture. The bound is inclusive here, and
// the last test demands a difference strictly above it for a moved highlight, so raising the value
// too far fails that test.
constexpr int tolerance = 48;

// Sends the frame through the PNG encoder and back, so a painted picture reaches the comparison in
// the same form as one read from disk. Failures are thrown because gtest's ASSERT macros only work
// in functions returning void.
tessaline::Pixmap decoded(const RenderedFrame& frame) {
    auto pixmap = tessaline::image::decode_png(encode_frame_png(frame));
    if (!pixmap) throw std::runtime_error(pixmap.error().message);
    return std::move(*pixmap);
}

tessaline::Pixmap painted(const Renderer& r, const RenderData& data, std::uint32_t layout) {
    // Scale 1 keeps the checked-in pictures small.
    auto& window = testing::shared_window();
    // The window is a single static object that outlives each paint, so animations begun by an
    // earlier frame are stopped before this one is rendered at the current time.
    window.stop_animations();
    auto frame = render_window(window, data, layout, r, 1, std::chrono::steady_clock::now());
    if (!frame) throw std::runtime_error(frame.error().describe());
    return decoded(*frame);
}

// Compares with the checked-in picture of that name (or writes it first).
void expect_picture(const std::string& name, const tessaline::Pixmap& picture) {
    const std::filesystem::path dir = std::filesystem::path(VELTRANA_TEST_DIR) / "golden";
    const auto path = dir / (name + ".png");
    // Only the presence of the variable is tested, so setting it to 0 rewrites the pictures as
    // well.
    if (std::getenv("VELTRANA_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(dir);
        testing::write_file(path, tessaline::image::encode_png(picture));
    }
    // Read after the optional write, so an updating run still decodes and compares the file it has
    // just produced.
    auto expected = tessaline::image::read_png(path);
    ASSERT_TRUE(expected) << path << ": " << expected.error().message;
    const auto difference = tessaline::image::worst_block_difference(picture, *expected);
    // No value means the two pictures could not be compared, and the message gives both sizes. A
    // failed ASSERT leaves only this helper, so the caller's loop goes on to the next picture.
    ASSERT_TRUE(difference) << name << ": painted " << picture.width() << "x" << picture.height() << ", expected "
                            << expected->width() << "x" << expected->height();
    EXPECT_LE(*difference, tolerance) << name;
}

TEST(Golden, BuiltInThemesMatchTheirPictures) {
    for (const Renderer& base : theme::library::builtin_renderers()) {
        struct Case {
            std::string name;
            Renderer renderer;
            RenderData data;
            std::uint32_t layout;
        };
        // The name doubles as the file name: a theme with id "x" is compared with x-vertical.png,
        // x-vertical-dark.png and x-horizontal.png. The horizontal case also changes the data,
        // using the frame with a cloud entry.
        const Case cases[] = {
            {base.id() + "-vertical", base, preview_frame(), 0},
            {base.id() + "-vertical-dark", base.with_dark(true), preview_frame(), 0},
            {base.id() + "-horizontal", base, preview_frame_with_cloud(), 1},
        };
        for (const Case& c : cases) expect_picture(c.name, painted(c.renderer, c.data, c.layout));
    }
}

TEST(Golden, BuiltInThemesPaintTheSymbolPanel) {
    for (const Renderer& base : theme::library::builtin_renderers()) {
        struct Case {
            std::string name;
            Renderer renderer;
            PanelView view;
        };
        const Case cases[] = {
            {base.id() + "-panel", base, testing::sample_panel()},
            {base.id() + "-panel-dark", base.with_dark(true), testing::sample_panel()},
            {base.id() + "-panel-translate", base, testing::sample_translation()},
        };
        for (const Case& c : cases) {
            auto frame = panel::render_symbol_panel(testing::shared_window(), c.view, c.renderer, 1);
            // Unlike a failure inside expect_picture, this one stands in the test body, so it ends
            // the test for the remaining cases and themes too.
            ASSERT_TRUE(frame) << c.name << ": " << frame.error().describe();
            expect_picture(c.name, decoded(*frame));
        }
    }
}

// Checks the measure itself: a picture differs from itself by 0, while moving the highlight must
// exceed the tolerance. Without this, a tolerance that accepts anything would go unnoticed.
TEST(Golden, ToleranceTellsABrokenPicture) {
    const Renderer& base = theme::library::builtin_renderers().front();
    const tessaline::Pixmap a = painted(base, preview_frame(), 0);
    // Another highlighted candidate: same size, a moved block of colour.
    RenderData moved = preview_frame();
    moved.highlight = 3;
    const tessaline::Pixmap b = painted(base, moved, 0);
    EXPECT_EQ(tessaline::image::worst_block_difference(a, a), 0);
    // Makes sure the sizes matched and a value exists before the next line dereferences it.
    ASSERT_TRUE(tessaline::image::worst_block_difference(a, b));
    EXPECT_GT(*tessaline::image::worst_block_difference(a, b), tolerance);
}

}  // namespace
}  // namespace veltrana::render::renderer
