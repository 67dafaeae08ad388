// The candidate window of every built-in theme painted from the sample frame:
// sizes, hit regions, caret stops and the preview images.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "support.hpp"
#include "veltrana-render/renderer/preview.hpp"
#include "veltrana-render/theme/library.hpp"

namespace veltrana::render::renderer {
namespace {

using testing::shared_window;

// Looks a region up by what it stands for, where hit_test goes by position. Returns the first
// match, or null if there is none; the pointer leads into the frame's own list and is good only as
// long as that frame lives.
const HitRegion* region_of(const RenderedFrame& f, const HitTarget& t) {
    for (const HitRegion& r : f.regions)
        if (r.target == t) return &r;
    return nullptr;
}

TEST(CandidateWindow, EveryBuiltInThemePaintsTheSample) {
    for (const Renderer& base : theme::library::builtin_renderers()) {
        for (bool dark : {false, true}) {
            const Renderer r = base.with_dark(dark);
            for (std::uint32_t layout : {0u, 1u, 2u}) {
                // Only layout 1 gets the sample with a cloud item, so that form is painted once
                // per theme and appearance.
                const RenderData data = layout == 1 ? preview_frame_with_cloud() : preview_frame();
                auto& window = shared_window();
                // One window serves all the renders, so motion left from the previous one is
                // stopped before the next frame.
                window.stop_animations();
                auto frame = render_window(window, data, layout, r, 2.0f, std::chrono::steady_clock::now());
                ASSERT_TRUE(frame) << r.id() << ' ' << layout << ": " << frame.error().describe();
                const std::string name = r.id() + "-" + std::to_string(layout) + (dark ? "-dark" : "");
                EXPECT_GT(frame->content_width, 40) << name;
                EXPECT_GT(frame->content_height, 20) << name;
                // Four bytes a pixel. The braces widen the first factor, so the whole product is
                // computed as size_t and not in 32 bits.
                EXPECT_EQ(frame->pixels.size(), std::size_t{frame->width} * frame->height * 4) << name;
                // Every candidate of the page can be clicked.
                for (std::size_t slot = 0; slot < 9; ++slot)
                    EXPECT_TRUE(region_of(*frame, HitTarget{HitTarget::Candidate{slot}})) << name << " slot " << slot;
                // The caret stands after ni'hao: the last of its seven stops.
                ASSERT_TRUE(frame->caret_stops) << name;
                // ni'hao has six characters, which gives seven caret positions: one before the
                // first and one after each.
                EXPECT_EQ(frame->caret_stops->size(), 7u) << name;
                EXPECT_TRUE(std::is_sorted(frame->caret_stops->begin(), frame->caret_stops->end())) << name;
                // Preview images are written for layouts 0 and 1 only, under names such as
                // glass-1-dark.png.
                if (layout != 2) {
                    auto png = render_window_png(window, r, data, layout);
                    ASSERT_TRUE(png) << png.error();
                    testing::write_output(name + ".png", *png);
                }
            }
        }
    }
}

TEST(CandidateWindow, AVerticalRowIsClickedAcrossTheWholeList) {
    for (const Renderer& r : theme::library::builtin_renderers()) {
        auto& window = shared_window();
        window.stop_animations();
        const RenderData data = preview_frame();
        auto frame = render_window(window, data, 0, r, 1.0f, std::chrono::steady_clock::now());
        ASSERT_TRUE(frame) << r.id() << ": " << frame.error().describe();
        // The first row is the measure for the others: they must share its left edge and width.
        const HitRegion* first = region_of(*frame, HitTarget{HitTarget::Candidate{0}});
        ASSERT_TRUE(first) << r.id();
        float widest = 0;
        for (std::size_t slot = 0; slot < 9; ++slot) {
            const HitRegion* row = region_of(*frame, HitTarget{HitTarget::Candidate{slot}});
            ASSERT_TRUE(row) << r.id() << " slot " << slot;
            // Every row as wide as the widest, whatever the length of its text.
            EXPECT_EQ(row->x, first->x) << r.id() << " slot " << slot;
            EXPECT_EQ(row->width, first->width) << r.id() << " slot " << slot;
            widest = std::max(widest, row->width);
            // A click at the row's right end, past a short text, picks it.
            const float y = row->y + row->height / 2;
            // One pixel inside the right edge, at half the row's height, so a region that covered
            // only a short text would be missed.
            const HitRegion* hit = hit_test(frame->regions, row->x + row->width - 1, y);
            ASSERT_TRUE(hit) << r.id() << " slot " << slot;
            // The point may belong to a target of another kind; the slot is compared only when a
            // candidate was hit.
            if (std::holds_alternative<HitTarget::Candidate>(hit->target.value)) {
                EXPECT_EQ(std::get<HitTarget::Candidate>(hit->target.value).slot, slot) << r.id();
            }
        }
        // The half pixel allows for rounding between the fractional regions and the frame's
        // content width.
        EXPECT_LE(first->x + widest, static_cast<float>(frame->content_width) + 0.5f) << r.id();
    }
}

TEST(CandidateWindow, PagerRegionsAreEnlarged) {
    const Renderer& r = theme::library::builtin_renderers().front();
    auto& window = shared_window();
    RenderData data = preview_frame();
    // Gives the pager a page to go back to as well as the next one.
    data.has_previous_page = true;
    auto frame = render_window(window, data, 0, r, 1.5f, std::chrono::steady_clock::now());
    ASSERT_TRUE(frame) << frame.error().describe();
    const HitRegion* next = region_of(*frame, HitTarget{HitTarget::Page{+1}});
    ASSERT_TRUE(next);
    // The icon is at most a few pixels wider than its theme size; the region
    // adds 4 x 1.5 pixels on every side.
    EXPECT_GE(next->width, 12.0f);
    // The enlargement of 4 x 1.5 = 6 pixels may reach past the content's right edge, and half a
    // pixel is left for rounding. The same padding on both sides accounts for the least width of
    // 12 above.
    EXPECT_LE(next->x + next->width, static_cast<float>(frame->content_width) + 6.5f);
}

// A layout number past the known ones must not fail: 7 has to give the same content size as 2.
// Pixels are not compared.
TEST(CandidateWindow, LayoutBeyondTwoDrawsTheStrip) {
    const Renderer& r = theme::library::builtin_renderers().front();
    auto& window = shared_window();
    auto strip = render_window(window, preview_frame(), 2, r, 1, std::chrono::steady_clock::now());
    auto seven = render_window(window, preview_frame(), 7, r, 1, std::chrono::steady_clock::now());
    ASSERT_TRUE(strip && seven);
    EXPECT_EQ(strip->content_width, seven->content_width);
    EXPECT_EQ(strip->content_height, seven->content_height);
}

}  // namespace
}  // namespace veltrana::render::renderer
