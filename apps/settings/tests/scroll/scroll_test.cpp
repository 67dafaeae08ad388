#include <gtest/gtest.h>

#include "view/parts/rows.hpp"
#include "view/parts/scroll.hpp"

namespace parts = veltrana::settings::view::parts;
using veltrana::settings::view::Look;

namespace {

TEST(ScrollBar, LengthAndPlace) {
    const Look look = Look::make(false, 2);
    // No overflow: no bar.
    EXPECT_FALSE(parts::scroll_bar(look, 600, 600, 0, true, false, false));
    EXPECT_FALSE(parts::scroll_bar(look, 600, 100, 0, true, false, false));
    const struct {
        float viewport, content, offset;
        float start, length;
    } cases[] = {
        // Track 600 - 12 = 588; bar 600 x 588 / 1200 = 294.
        {600, 1200, 0, 6, 294},
        {600, 1200, 600, 600 - 6 - 294, 294},
        {600, 1200, 300, 6 + 147, 294},
        // Very long content keeps 28 units (56 pixels).
        {600, 1'000'000, 0, 6, 56},
        // A track shorter than 28 units holds a bar of its own length.
        {40, 400, 0, 6, 28},
        // Offsets past the end are held at the end.
        {600, 1200, 5000, 600 - 6 - 294, 294},
    };
    for (const auto& c : cases) {
        const auto bar = parts::scroll_bar(look, c.viewport, c.content, c.offset, true, false, false);
        ASSERT_TRUE(bar) << c.viewport << " " << c.content;
        EXPECT_FLOAT_EQ(bar->start, c.start) << c.viewport << " " << c.content << " " << c.offset;
        EXPECT_FLOAT_EQ(bar->length, c.length) << c.viewport << " " << c.content;
        EXPECT_FLOAT_EQ(bar->thickness, 12);
    }
    // Shown while hovered or dragged only.
    EXPECT_FALSE(parts::scroll_bar(look, 600, 1200, 0, false, false, false)->shown);
    EXPECT_TRUE(parts::scroll_bar(look, 600, 1200, 0, false, false, true)->shown);
}

}  // namespace
