// Theme sizes that no screen can show: a window of 1e30 is refused with a
// message naming the size before any bitmap is made, and a frame wider than
// the work area is painted no larger than the work area.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "panel_sample.hpp"
#include "support.hpp"
#include "veltrana-render/renderer/key_hint.hpp"
#include "veltrana-render/renderer/panel.hpp"
#include "veltrana-render/renderer/preview.hpp"
#include "veltrana-render/renderer/status.hpp"
#include "veltrana-render/theme/library.hpp"

namespace veltrana::render::renderer {
namespace {

// The base theme with one text replaced.
Renderer base_with(const std::string& from, const std::string& to) {
    std::string text(*theme::library::builtin_theme_text("veltrana"));
    const auto at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no " + from + " in the base theme");
    text.replace(at, from.size(), to);
    auto r = Renderer::from_theme_text(text, false);
    if (!r) throw std::runtime_error("the changed base theme does not load");
    return std::move(*r);
}

std::string message_of(const tessaline::Error& e) { return e.describe(); }

TEST(WindowSize, AbsurdThemeSizesAreRefusedWithTheSize) {
    auto& window = testing::shared_window();
    window.stop_animations();

    const Renderer wide = base_with(R"("padding": 8, "min_width": 180)", R"("padding": 8, "min_width": 180, "width": 1e30)");
    auto frame = render_window(window, preview_frame(), 0, wide, 1, std::chrono::steady_clock::now());
    ASSERT_FALSE(frame);
    // The layout engine bounds lengths itself, so the size named is its 1e7.
    EXPECT_NE(message_of(frame.error()).find("the window would be 1e+07 x"), std::string::npos)
        << message_of(frame.error());
    EXPECT_NE(message_of(frame.error()).find("larger than the 8192 x 8192 px it may take; the theme's sizes are out "
                                             "of range"),
              std::string::npos);

    const Renderer tall = base_with(R"("padding": 8, "min_width": 180)", R"("padding": 8, "min_width": 180, "height": 1e30)");
    EXPECT_FALSE(render_window(window, preview_frame(), 0, tall, 1, std::chrono::steady_clock::now()));

    const Renderer huge_cells = base_with(R"("cell": 46,)", R"("cell": 1e30,)");
    auto refused = panel::render_symbol_panel(window, testing::sample_panel(), huge_cells, 1);
    ASSERT_FALSE(refused);
    EXPECT_NE(message_of(refused.error()).find("larger than the 3840 x 2160 px"), std::string::npos)
        << message_of(refused.error());

    // The window tells its work area: a panel that fits a 4K screen but not
    // this one is refused too.
    const Renderer big_cells = base_with(R"("cell": 46,)", R"("cell": 200,)");
    window.work_area = tessaline::Size{1920, 1080};
    EXPECT_FALSE(panel::render_symbol_panel(window, testing::sample_panel(), big_cells, 1));
    window.work_area.reset();
    EXPECT_TRUE(panel::render_symbol_panel(window, testing::sample_panel(), big_cells, 1));

    // The same theme draws again once the numbers are sane.
    window.stop_animations();
    EXPECT_TRUE(render_window(window, preview_frame(), 0, theme::library::builtin_renderers().front(), 1,
                              std::chrono::steady_clock::now()));
}

TEST(WindowSize, AFrameWiderThanTheWorkAreaIsCutToIt) {
    // 4000 px is a size a bitmap can hold; the window paints no more of it
    // than its 1280 x 720 work area shows, the root's corner first.
    auto& window = testing::shared_window();
    window.stop_animations();
    window.work_area = tessaline::Size{1280, 720};
    const Renderer wide = base_with(R"("padding": 8, "min_width": 180)", R"("padding": 8, "min_width": 4000)");
    auto frame = render_window(window, preview_frame(), 0, wide, 1, std::chrono::steady_clock::now());
    window.work_area.reset();
    ASSERT_TRUE(frame) << frame.error().describe();
    EXPECT_EQ(frame->content_width, 4000);
    EXPECT_LE(frame->width, 1280u);
    EXPECT_EQ(frame->pixels.size(), std::size_t{frame->width} * frame->height * 4);
}

TEST(WindowSize, CheckNamesTheSizeAndTheLimit) {
    struct Case {
        float width, height;
        bool ok;
    };
    const Case cases[] = {
        {100, 50, true}, {1920, 1080, true}, {1921, 10, false}, {10, 1081, false},
        {NAN, 10, false}, {INFINITY, 10, false}, {-1, 10, true},
    };
    for (const Case& c : cases) {
        auto r = check_window_size(c.width, c.height, {1920, 1080});
        EXPECT_EQ(r.ok(), c.ok) << c.width << " x " << c.height;
        if (!r.ok()) {
            EXPECT_NE(r.error().describe().find("1920 x 1080 px"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace veltrana::render::renderer
