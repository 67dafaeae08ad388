// The shadow blur against its formula: three passes, each a box filter of
// every row and then of every column, for random coverage and radii from 1
// to past the range of the fast division.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tessaline/paint/shadow.hpp"

namespace tessaline::shadow {
namespace {

// Each value becomes (sum of the 2r + 1 values around it + r) div (2r + 1),
// values outside counting as 0; plain arithmetic, one column at a time.
void reference_blur(std::vector<std::uint8_t>& b, std::size_t w, std::size_t h, std::uint64_t r) {
    auto filter = [&](std::vector<std::uint64_t> line) {
        std::vector<std::uint64_t> out(line.size());
        for (std::size_t k = 0; k < line.size(); ++k) {
            std::uint64_t sum = 0;
            for (std::size_t j = 0; j < line.size(); ++j)
                if ((j <= k && k - j <= r) || (j > k && j - k <= r)) sum += line[j];
            out[k] = (sum + r) / (2 * r + 1);
        }
        return out;
    };
    for (int pass = 0; pass < 3; ++pass) {
        for (std::size_t y = 0; y < h; ++y) {
            std::vector<std::uint64_t> line(b.begin() + std::ptrdiff_t(y * w), b.begin() + std::ptrdiff_t(y * w + w));
            auto out = filter(line);
            for (std::size_t x = 0; x < w; ++x) b[y * w + x] = std::uint8_t(out[x]);
        }
        for (std::size_t x = 0; x < w; ++x) {
            std::vector<std::uint64_t> line(h);
            for (std::size_t y = 0; y < h; ++y) line[y] = b[y * w + x];
            auto out = filter(line);
            for (std::size_t y = 0; y < h; ++y) b[y * w + x] = std::uint8_t(out[y]);
        }
    }
}

TEST(Blur, MatchesItsFormula) {
    std::mt19937 rng(7);
    struct Case {
        std::size_t w, h;
        float blur;  // radius max(round(blur / 2), 1)
    };
    for (Case c : std::vector<Case>{{1, 1, 0}, {7, 3, 2}, {23, 17, 5}, {40, 9, 31}, {5, 30, 80}, {12, 12, 200000}}) {
        SCOPED_TRACE(c.blur);
        std::vector<std::uint8_t> bytes(c.w * c.h);
        for (auto& v : bytes) v = rng() % 3 == 0 ? 0 : std::uint8_t(rng());
        std::vector<std::uint8_t> expected = bytes;
        const std::uint64_t r = std::max<std::uint64_t>(std::uint64_t(std::llround(c.blur / 2)), 1);
        reference_blur(expected, c.w, c.h, r);
        box_blur(bytes, std::int32_t(c.w), std::int32_t(c.h), c.blur);
        EXPECT_EQ(bytes, expected);
    }
}

TEST(Blur, BoxShapesWithRepeatedRowsAndColumns) {
    // A box's coverage: bands of equal rows and equal columns, which the blur
    // copies instead of filtering again, around rough edges and a hole; radii
    // on both sides of the single-precision range.
    std::mt19937 rng(11);
    struct Case {
        std::size_t w, h;
        float blur;
    };
    for (Case c : std::vector<Case>{{60, 50, 6}, {61, 40, 1}, {70, 24, 30}, {48, 48, 4094}, {48, 48, 4096}}) {
        SCOPED_TRACE(c.blur);
        std::vector<std::uint8_t> bytes(c.w * c.h, 0);
        for (std::size_t y = 5; y + 5 < c.h; ++y)
            for (std::size_t x = 4; x + 4 < c.w; ++x) bytes[y * c.w + x] = 255;
        for (std::size_t x = 4; x + 4 < c.w; ++x) bytes[5 * c.w + x] = std::uint8_t(rng());  // a rough top edge
        for (std::size_t y = 5; y + 5 < c.h; ++y) bytes[y * c.w + 4] = std::uint8_t(rng());  // and left edge
        bytes[(c.h / 2) * c.w + c.w / 2] = 0;  // one hole breaks the middle band
        std::vector<std::uint8_t> expected = bytes;
        const std::uint64_t r = std::max<std::uint64_t>(std::uint64_t(std::llround(c.blur / 2)), 1);
        reference_blur(expected, c.w, c.h, r);
        box_blur(bytes, std::int32_t(c.w), std::int32_t(c.h), c.blur);
        EXPECT_EQ(bytes, expected);
    }
}

}  // namespace
}  // namespace tessaline::shadow
