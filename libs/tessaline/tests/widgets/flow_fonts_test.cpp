// Text-field lines laid out with the installed fonts: a line wraps between
// units exactly where the measured widths say, and never inside one.

#include <gtest/gtest.h>

#include "../scene/paint_support.hpp"
#include "tessaline/widgets/text_field/flow.hpp"

namespace tessaline {
namespace {

using namespace tessaline::testing;
namespace flow = text_field::flow;

// Each case is a line that has to break just before its last unit, so the view's width is worked
// out from that case's measured widths and not written as a fixed number of pixels.
TEST(TextFieldFlowWithFonts, WrapsWhereTheMeasuredUnitsStopFitting) {
    flow::FlowInput in;
    in.style.size = in.style.point_size = 16;
    in.style.line_height = 21;
    in.wrap = true;
    struct Case {
        std::string text;
        std::vector<std::string> units;
    };
    // A unit need not be a word: twenty letters without a space split after the sixteenth, and a
    // flag made of two code points stays whole.
    const std::vector<Case> cases = {
        {"hello world", {"hello ", "world"}},
        {"ab中cd", {"ab", "中", "cd"}},
        {"abcdefghijklmnopqrst", {"abcdefghijklmnop", "qrst"}},
        {"\U0001F1E9\U0001F1EA\U0001F1E8\U0001F1F3", {"\U0001F1E9\U0001F1EA", "\U0001F1E8\U0001F1F3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        in.text = c.text;
        // Room for all but the last unit on the first row.
        float room = 0;
        for (std::size_t i = 0; i + 1 < c.units.size(); ++i) room += shared_fonts().measure(c.units[i], in.style).width;
        const float last = shared_fonts().measure(c.units.back(), in.style).width;
        ASSERT_GT(last, 1);

        Scene scene;
        auto built = flow::build(scene, in).value();
        layout::Style view;
        view.flex_direction = layout::FlexDirection::Column;
        // With half of the last unit as slack, the units before it fit despite rounding, and the
        // last one cannot.
        view.size.width = layout::Dimension::length(room + last / 2);
        NodeId root = add(scene, view, Content::none(), built.lines);
        lay_out(scene, root);

        const auto& runs = scene.tree().children(built.lines[0]);
        ASSERT_EQ(runs.size(), c.units.size());
        float x = 0;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const Rect r = scene.offset_to_ancestor(runs[i], root).value();
            EXPECT_EQ(scene.visual(runs[i])->content.text_string(), c.units[i]);
            EXPECT_EQ(r.width, shared_fonts().measure(c.units[i], in.style).width);
            EXPECT_EQ(r.height, 21);
            if (i + 1 < runs.size()) {
                // x is a running sum of widths, so it is compared with a tolerance, while a single
                // width must match its measurement exactly.
                EXPECT_FLOAT_EQ(r.x, x);
                EXPECT_EQ(r.y, 0);
                x += r.width;
            } else {
                EXPECT_EQ(r.x, 0);
                EXPECT_EQ(r.y, 21);
            }
        }
        // Two rows of 21 each.
        EXPECT_EQ(scene.offset_to_ancestor(built.lines[0], root).value().height, 42);
    }
}

}  // namespace
}  // namespace tessaline
