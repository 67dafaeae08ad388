// Paths built from quadratic curves, joined contours, mapped points and circles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support.hpp"
#include "tessaline/canvas/path.hpp"

namespace tessaline {
namespace {

using Verb = Path::Verb;

TEST(PathBuilder, QuadraticBecomesTheSameCubic) {
    struct Case {
        const char* name;
        bool close_first;
        Point expect_c1, expect_c2;
    };
    // From (0, 0) through control (30, 60) to (90, 0): the cubic's controls sit
    // two thirds of the way from each end to the quadratic control.
    const Case cases[] = {
        {"after a line", false, {20, 40}, {50, 40}},
        // After a close the curve starts at the contour's move, (0, 0), not at
        // the last point (90, 90).
        {"after a close", true, {20, 40}, {50, 40}},
    };
    for (const Case& c : cases) {
        Path::Builder b;
        b.move_to(0, 0);
        if (c.close_first) {
            b.line_to(90, 90);
            b.close();
        }
        b.quad_to(30, 60, 90, 0);
        auto path = std::move(b).finish();
        ASSERT_TRUE(path) << c.name;
        const auto pts = path->points();
        ASSERT_GE(pts.size(), 3u);
        const Point c1 = pts[pts.size() - 3], c2 = pts[pts.size() - 2], end = pts.back();
        EXPECT_NEAR(c1.x, c.expect_c1.x, 1e-4) << c.name;
        EXPECT_NEAR(c1.y, c.expect_c1.y, 1e-4) << c.name;
        EXPECT_NEAR(c2.x, c.expect_c2.x, 1e-4) << c.name;
        EXPECT_NEAR(c2.y, c.expect_c2.y, 1e-4) << c.name;
        EXPECT_EQ(end, (Point{90, 0})) << c.name;
        EXPECT_EQ(path->verbs().back(), Verb::Cubic) << c.name;
    }
}

TEST(PathBuilder, AppendKeepsEveryContour) {
    Path::Builder b;
    b.append(*Path::rect(0, 0, 4, 4));
    b.append(*circle_path(10, 10, 2));
    auto path = std::move(b).finish();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->bounds(), (Edges{0, 0, 12, 12}));
    EXPECT_EQ(std::count(path->verbs().begin(), path->verbs().end(), Verb::Move), 2);
}

TEST(Path, TransformedMapsPointsAndBounds) {
    auto path = Path::rect(1, 2, 3, 4);
    auto moved = path->transformed({2, 3, 10, 20});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->bounds(), (Edges{12, 26, 18, 38}));
    EXPECT_EQ(moved->verbs().size(), path->verbs().size());
    EXPECT_FALSE(path->transformed({1e38f, 1e38f, 0, 0}));
}

TEST(CirclePath, OnlyForAPositiveFiniteRadius) {
    EXPECT_FALSE(circle_path(5, 5, 0));
    EXPECT_FALSE(circle_path(5, 5, -1));
    EXPECT_FALSE(circle_path(5, 5, std::nanf("")));
    auto c = circle_path(5, 5, 3);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->bounds(), (Edges{2, 2, 8, 8}));
    // Filled, the circle covers its centre and leaves the corners clear.
    auto canvas = testing::canvas_of(10, 10);
    canvas.fill_path(*c, Color::rgba(255, 0, 0));
    EXPECT_EQ(canvas.pixmap().pixel(5, 5), testing::opaque_red);
    EXPECT_EQ(canvas.pixmap().pixel(0, 0), 0u);
}

}  // namespace
}  // namespace tessaline
