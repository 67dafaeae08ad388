/*
 * Measures how far apart two images of equal size are by averaging each of the four bytes of a
 * pixel over square blocks and taking the largest gap between matching averages, so one stray
 * pixel counts for little.
 */
#include "tessaline/image/compare.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tessaline::image {
namespace {

std::vector<int> block_averages(const Pixmap& p, std::uint32_t block) {
    std::vector<int> out;
    for (std::uint32_t by = 0; by < p.height(); by += block)
        for (std::uint32_t bx = 0; bx < p.width(); bx += block)
            for (int shift = 0; shift < 32; shift += 8) {
                // Blocks at the right and bottom edges may be cut short: width 10 with block 4
                // leaves 2 columns. Counting the pixels visited keeps their average true.
                int sum = 0, n = 0;
                for (std::uint32_t y = by; y < std::min(by + block, p.height()); ++y)
                    for (std::uint32_t x = bx; x < std::min(bx + block, p.width()); ++x, ++n)
                        sum += int(p.pixel(x, y) >> shift & 0xFF);
                out.push_back(sum / n);
            }
    return out;
}

}  // namespace

std::optional<int> worst_block_difference(const Pixmap& a, const Pixmap& b, std::uint32_t block) {
    if (a.width() != b.width() || a.height() != b.height()) return std::nullopt;
    // A block of 0 would keep the loops in block_averages from advancing.
    block = std::max<std::uint32_t>(block, 1);
    const std::vector<int> x = block_averages(a, block), y = block_averages(b, block);
    int worst = 0;
    for (std::size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::abs(x[i] - y[i]));
    return worst;
}

}  // namespace tessaline::image
