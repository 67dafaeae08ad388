#include "tessaline/paint/shadow.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "tessaline/canvas/pixel_math.hpp"

namespace tessaline::shadow {

namespace {

using veltrana::base::err;

// One line of a box filter through `line` (scratch of n values). Sums are
// 64-bit and the radius is only saturated, so an absurd blur still gives the
// exact result of its formula rather than overflowing.
void box_line(std::uint8_t* data, std::size_t step, std::size_t n, std::uint64_t r, std::vector<std::uint8_t>& line) {
    for (std::size_t k = 0; k < n; ++k) line[k] = data[k * step];
    const std::uint64_t width = 2 * r + 1;
    std::uint64_t sum = 0;
    const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(n, r + 1));
    for (std::size_t k = 0; k < first; ++k) sum += line[k];
    for (std::size_t k = 0; k < n; ++k) {
        data[k * step] = static_cast<std::uint8_t>((sum + r) / width);
        if (k + r + 1 < n) sum += line[static_cast<std::size_t>(k + r + 1)];
        if (k >= r) sum -= line[static_cast<std::size_t>(k - r)];
    }
}

// The filter of radius r below 32,768 down every column at once, row by
// row, so that memory is read in order and the per-column work vectorises.
// Sums stay below 2^24 and the division is a multiplication by the
// reciprocal: (n + 1/2) / width lies at least 1/(2 width) from a whole
// number, far beyond the error of the type (a float is exact up to the
// radius box_blur uses it for; every radius to 2047 was checked).
template <class Real>
void box_columns(std::uint8_t* data, std::size_t w, std::size_t h, std::uint32_t r, std::vector<std::uint8_t>& rows,
                 std::vector<std::uint32_t>& sums) {
    std::copy(data, data + w * h, rows.begin());
    std::fill(sums.begin(), sums.end(), 0u);

    // Columns equal to their left neighbour in every row give its result: a
    // box's shadow has a wide band of them, which is filled in afterwards.
    std::vector<std::uint8_t> same(w, 1);
    if (w > 0) same[0] = 0;
    for (std::size_t k = 0; k < h; ++k) {
        const std::uint8_t* row = rows.data() + k * w;
        for (std::size_t x = 1; x < w; ++x) same[x] &= static_cast<std::uint8_t>(row[x] == row[x - 1]);
    }
    std::size_t skip_from = w, skip_to = w;
    for (std::size_t x = 1, start = 0; x <= w; ++x) {
        if (x < w && same[x]) {
            if (!start) start = x;
            continue;
        }
        if (start && x - start > skip_to - skip_from) skip_from = start, skip_to = x;
        start = 0;
    }
    if (skip_to - skip_from < 16) skip_from = skip_to = w;
    const std::pair<std::size_t, std::size_t> spans[2] = {{0, skip_from}, {skip_to, w}};

    const Real inverse = Real(1) / (Real(2) * Real(r) + Real(1));
    const Real bias = Real(r) + Real(0.5);
    const std::size_t first = std::min<std::size_t>(h, std::size_t{r} + 1);
    for (const auto& [x0, x1] : spans)
        for (std::size_t k = 0; k < first; ++k)
            for (std::size_t x = x0; x < x1; ++x) sums[x] += rows[k * w + x];
    for (std::size_t k = 0; k < h; ++k) {
        std::uint8_t* out = data + k * w;
        for (const auto& [x0, x1] : spans) {
            for (std::size_t x = x0; x < x1; ++x)
                out[x] = static_cast<std::uint8_t>(static_cast<std::uint32_t>((Real(sums[x]) + bias) * inverse));
            if (k + r + 1 < h) {
                const std::uint8_t* in = rows.data() + (k + r + 1) * w;
                for (std::size_t x = x0; x < x1; ++x) sums[x] += in[x];
            }
            if (k >= r) {
                const std::uint8_t* in = rows.data() + (k - r) * w;
                for (std::size_t x = x0; x < x1; ++x) sums[x] -= in[x];
            }
        }
        if (skip_from < skip_to) std::fill(out + skip_from, out + skip_to, out[skip_from - 1]);
    }
}

// The same filter along every row; the running sum is the only chain from
// one byte to the next. A row equal to the one above gives the same result,
// which is copied: a box's shadow is mostly such rows.
template <class Real>
void box_rows(std::uint8_t* data, std::size_t w, std::size_t h, std::uint32_t r, std::vector<std::uint8_t>& line,
              std::vector<std::uint8_t>& above) {
    const Real inverse = Real(1) / (Real(2) * Real(r) + Real(1));
    const Real bias = Real(r) + Real(0.5);
    const std::size_t first = std::min<std::size_t>(w, std::size_t{r} + 1);
    for (std::size_t y = 0; y < h; ++y) {
        std::uint8_t* row = data + y * w;
        if (y > 0 && std::equal(row, row + w, above.begin())) {
            std::copy(row - w, row, row);
            continue;
        }
        std::copy(row, row + w, line.begin());
        std::uint32_t sum = 0;
        for (std::size_t k = 0; k < first; ++k) sum += line[k];
        for (std::size_t k = 0; k < w; ++k) {
            row[k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>((Real(sum) + bias) * inverse));
            if (k + r + 1 < w) sum += line[k + r + 1];
            if (k >= r) sum -= line[k - r];
        }
        // This row's input is what the next row is compared with.
        std::swap(line, above);
    }
}

// The shape's coverage in a mask-sized canvas: the alpha of every pixel.
Result<std::vector<std::uint8_t>> paint_coverage(std::int32_t w, std::int32_t h, Rect rect, float spread,
                                                 ShapePainter paint_shape) {
    auto pixmap = Pixmap::make(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    if (!pixmap) return err(pixmap.error());
    Canvas canvas(std::move(*pixmap));
    auto painted = paint_shape(canvas, rect, spread);
    if (!painted) return err(painted.error());
    Pixmap out = std::move(canvas).into_pixmap();
    std::vector<std::uint8_t> coverage;
    coverage.reserve(out.words().size());
    for (std::uint32_t word : out.words()) coverage.push_back(static_cast<std::uint8_t>(word >> 24));
    return coverage;
}

}  // namespace

void box_filter(std::span<std::uint8_t> line, std::uint64_t r) {
    std::vector<std::uint8_t> scratch(line.size());
    box_line(line.data(), 1, line.size(), r, scratch);
}

void box_blur(std::span<std::uint8_t> bytes, std::int32_t width, std::int32_t height, float blur) {
    if (width <= 0 || height <= 0) return;
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    if (bytes.size() < w * h) return;
    // Half away from zero, saturating (NaN gives 0), at least 1.
    std::uint64_t r = veltrana::base::numbers::round_to_int<std::uint32_t>(static_cast<double>(blur) * 0.5);
    r = std::max<std::uint64_t>(r, 1);
    if (r >= 32768) {
        std::vector<std::uint8_t> line(std::max(w, h));
        for (int pass = 0; pass < 3; ++pass) {
            for (std::size_t y = 0; y < h; ++y) box_line(bytes.data() + y * w, 1, w, r, line);
            for (std::size_t x = 0; x < w; ++x) box_line(bytes.data() + x, w, h, r, line);
        }
        return;
    }
    const auto radius = static_cast<std::uint32_t>(r);
    std::vector<std::uint8_t> line(w), above(w), rows(w * h);
    std::vector<std::uint32_t> sums(w);
    // Single precision is exact up to this radius: the quotient lies at least
    // 1/(2 width) from a whole number, far beyond a float's error there, and
    // it halves the work of the conversions.
    constexpr std::uint32_t float_radius = 2047;
    for (int pass = 0; pass < 3; ++pass) {
        if (radius <= float_radius) {
            box_rows<float>(bytes.data(), w, h, radius, line, above);
            box_columns<float>(bytes.data(), w, h, radius, rows, sums);
        } else {
            box_rows<double>(bytes.data(), w, h, radius, line, above);
            box_columns<double>(bytes.data(), w, h, radius, rows, sums);
        }
    }
}

Result<std::optional<ShadowMask>> shadow_mask(std::int32_t canvas_width, std::int32_t canvas_height, Rect rect,
                                              const Shadow& s, ShapePainter paint_shape) {
    const double m = 2.0 * double(s.blur) + std::fabs(double(s.spread));
    const double ox = s.inset ? rect.x : double(rect.x) + s.offset_x;
    const double oy = s.inset ? rect.y : double(rect.y) + s.offset_y;
    // The region is clipped to the canvas here, before any allocation: a
    // huge blur or spread reaches at most the canvas's edges.
    const std::int32_t left = std::max(saturate_i32(std::floor(ox - m)), 0);
    const std::int32_t top = std::max(saturate_i32(std::floor(oy - m)), 0);
    const std::int32_t right = std::min(saturate_i32(std::ceil(ox + rect.width + m)), canvas_width);
    const std::int32_t bottom = std::min(saturate_i32(std::ceil(oy + rect.height + m)), canvas_height);
    if (right <= left || bottom <= top) return std::optional<ShadowMask>();
    const std::int32_t w = right - left, h = bottom - top;

    const Rect offset{float(double(rect.x) + s.offset_x - left), float(double(rect.y) + s.offset_y - top), rect.width,
                      rect.height};
    ShadowMask mask{{}, left, top, w, h};
    if (!s.inset) {
        auto drop = paint_coverage(w, h, offset, s.spread, paint_shape);
        if (!drop) return err(drop.error());
        mask.coverage = std::move(*drop);
        box_blur(mask.coverage, w, h, s.blur);
        return std::optional<ShadowMask>(std::move(mask));
    }
    // The blurred outside of the shrunken, shifted shape, cut to the node's own.
    auto inside = paint_coverage(w, h, Rect{rect.x - float(left), rect.y - float(top), rect.width, rect.height}, 0,
                                 paint_shape);
    if (!inside) return err(inside.error());
    auto outside = paint_coverage(w, h, offset, -s.spread, paint_shape);
    if (!outside) return err(outside.error());
    for (std::uint8_t& b : *outside) b = static_cast<std::uint8_t>(255 - b);
    box_blur(*outside, w, h, s.blur);
    mask.coverage = std::move(*inside);
    for (std::size_t i = 0; i < mask.coverage.size(); ++i)
        mask.coverage[i] = static_cast<std::uint8_t>(canvas::mul255(mask.coverage[i], (*outside)[i]));
    return std::optional<ShadowMask>(std::move(mask));
}

}  // namespace tessaline::shadow
