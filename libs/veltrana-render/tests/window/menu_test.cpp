// The candidate menu: one region per entry, the fixed styles, an empty list.

#include <gtest/gtest.h>

#include "support.hpp"
#include "veltrana-render/renderer/menu.hpp"

namespace veltrana::render::renderer {
namespace {

TEST(CandidateMenu, RegionsAndStyles) {
    RenderedWindow& window = testing::shared_window();
    const std::vector<std::string> entries = {"置顶", "删除", "复制"};
    for (bool dark : {false, true}) {
        // Nothing hovered, the middle entry, and an index past the three entries. The last must
        // still render and give the same regions.
        for (std::optional<std::size_t> hovered : {std::optional<std::size_t>{}, std::optional<std::size_t>{1},
                                                   std::optional<std::size_t>{7}}) {
            auto frame = render_candidate_menu(window, entries, hovered, dark, 1.5f);
            ASSERT_TRUE(frame) << frame.error().describe();
            // An ASSERT, because the loop below indexes three regions.
            ASSERT_EQ(frame->regions.size(), 3u);
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(frame->regions[i].target, (HitTarget{HitTarget::MenuItem{i}}));
                if (i) {
                    // Each region starts at or below the end of the one before. Gaps are allowed,
                    // and 0.01 absorbs float rounding.
                    EXPECT_GE(frame->regions[i].y, frame->regions[i - 1].y + frame->regions[i - 1].height - 0.01f);
                }
            }
            EXPECT_FALSE(frame->caret_stops);
            EXPECT_FALSE(frame->material);
            // The popup's background at its middle, left of the text.
            const std::size_t x = static_cast<std::size_t>(frame->content_x + 3);
            const std::size_t y = static_cast<std::size_t>(frame->content_y + frame->content_height / 2);
            // Four bytes per pixel, rows stored one after another: in an image 100 wide, pixel (5,
            // 2) starts at byte (2 x 100 + 5) x 4 = 820.
            const std::uint8_t* p = &frame->pixels[(y * frame->width + x) * 4];
            if (dark) {
                EXPECT_EQ(p[0], 0x2a) << int(p[0]);
            } else {
                EXPECT_EQ(p[0], 0xff) << int(p[0]);
            }
            if (dark && hovered == std::optional<std::size_t>{1})
                testing::write_output("menu-dark.png", encode_frame_png(*frame));
        }
    }
    // An empty list is not an error: it still yields an image with some width, but nothing to hit.
    auto empty = render_candidate_menu(window, {}, std::nullopt, false, 1);
    ASSERT_TRUE(empty) << empty.error().describe();
    EXPECT_TRUE(empty->regions.empty());
    EXPECT_GT(empty->width, 0u);
}

}  // namespace
}  // namespace veltrana::render::renderer
