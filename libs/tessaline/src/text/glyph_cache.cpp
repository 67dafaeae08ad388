// Outline glyphs render to coverage, unhinted, at a quarter-pixel offset;
// colour glyphs (the emoji font's CBDT bitmaps) come through FreeType's
// colour bitmap path as premultiplied BGRA at the nearest strike and are
// scaled here to the requested size by averaging the covered source area.

#include "text/glyph_cache.hpp"

#include "tessaline/geometry.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include FT_OUTLINE_H

namespace tessaline::text::detail {
namespace {

// Each target pixel averages the source rectangle it covers, weighting source pixels by the
// overlap. A width of 3 at scale 0.5 rounds to 2 target pixels, each covering 1.5 source pixels:
// the first takes source 0 with weight 1 and source 1 with weight 0.5.
GlyphImage scale_color(const FT_Bitmap& bm, int left, int top, float scale) {
    GlyphImage out;
    out.kind = GlyphImage::Kind::Color;
    const int sw = static_cast<int>(bm.width), sh = static_cast<int>(bm.rows);
    // At least one pixel is kept each way, so a very small scale neither makes an empty image nor
    // divides by zero below.
    const int dw = std::max(1, saturate_i32(std::round(sw * scale)));
    const int dh = std::max(1, saturate_i32(std::round(sh * scale)));
    out.width = dw;
    out.height = dh;
    out.left = saturate_i32(std::round(left * scale));
    out.top = saturate_i32(std::round(top * scale));
    out.data.assign(static_cast<std::size_t>(dw) * dh * 4, 0);
    // The step comes from the rounded target size rather than from scale, so the target pixels
    // cover the source exactly.
    const double fx = static_cast<double>(sw) / dw, fy = static_cast<double>(sh) / dh;
    for (int y = 0; y < dh; ++y) {
        double y0 = y * fy, y1 = (y + 1) * fy;
        for (int x = 0; x < dw; ++x) {
            double x0 = x * fx, x1 = (x + 1) * fx;
            double acc[4] = {0, 0, 0, 0}, area = 0;
            for (int sy = static_cast<int>(y0); sy < std::min(sh, static_cast<int>(std::ceil(y1))); ++sy) {
                double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                if (wy <= 0) continue;
                const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(sy) * bm.pitch;
                for (int sx = static_cast<int>(x0); sx < std::min(sw, static_cast<int>(std::ceil(x1))); ++sx) {
                    double wx = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
                    if (wx <= 0) continue;
                    double w = wx * wy;
                    const unsigned char* p = row + sx * 4;  // B, G, R, A
                    // Swaps FreeType's B, G, R, A into R, G, B, A; the averages from here on are
                    // in that order.
                    acc[0] += p[2] * w;
                    acc[1] += p[1] * w;
                    acc[2] += p[0] * w;
                    acc[3] += p[3] * w;
                    area += w;
                }
            }
            auto* d = &out.data[(static_cast<std::size_t>(y) * dw + x) * 4];
            if (area <= 0) continue;
            // Alpha is settled first because premultiplied colour may not exceed it: an average of
            // 130 under alpha 128 is stored as 128.
            std::uint8_t a = static_cast<std::uint8_t>(std::clamp(std::lround(acc[3] / area), 0L, 255L));
            d[3] = a;
            for (int c = 0; c < 3; ++c) {
                d[c] = static_cast<std::uint8_t>(std::clamp(std::lround(acc[c] / area), 0L, static_cast<long>(a)));
            }
        }
    }
    return out;
}

}  // namespace

// Looks the image up by key and renders it on a miss. A glyph without an image is stored as empty,
// so it gives null from then on without being rendered again, but a face that fails to open is not
// remembered. The pointer refers into images_ and ends when the cache is emptied, by clear() or by
// a later miss.
const GlyphImage* GlyphCache::image(Engine& engine, FaceId face_id, std::uint32_t glyph, float size,
                                    std::uint16_t weight, int subpixel_bin) {
    OpenFace* face = engine.open(face_id);
    if (face == nullptr) return nullptr;
    // Inputs that do not affect the image are set to 0 so that requests share one entry: the
    // weight for a face without variation axes, and the offset for a colour face.
    Key key{face, glyph, std::bit_cast<std::uint32_t>(size), face->axes.empty() ? std::uint16_t{0} : weight,
            face->color ? 0 : subpixel_bin};
    if (auto it = images_.find(key); it != images_.end()) return it->second ? &*it->second : nullptr;
    std::optional<GlyphImage> result;
    // The face must be set to this weight and size before any glyph is loaded. The slot belongs to
    // the face and is overwritten by the next load, which is why the pixels are copied out below.
    engine.prepare_for_raster(*face, weight, size);
    FT_GlyphSlot slot = face->ft->glyph;
    if (face->scalable && !face->color) {
        if (FT_Load_Glyph(face->ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
            slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            // Outline coordinates are in 1/64 pixel, so one bin is 16 units and bin 3 shifts the
            // glyph right by 48/64, or 0.75 pixel. The shift has to come before rendering to show
            // in the coverage.
            FT_Outline_Translate(&slot->outline, subpixel_bin * 16, 0);
            // A text size from a theme number may be huge; no glyph image
            // is larger than any other bitmap the toolkit makes.
            FT_BBox box;
            FT_Outline_Get_CBox(&slot->outline, &box);
            // Checked on the outline's box, so an oversized bitmap is never allocated. The
            // division turns 1/64 units into pixels: 640 units are 10.
            bool fits = (box.xMax - box.xMin) / 64 < max_bitmap_side && (box.yMax - box.yMin) / 64 < max_bitmap_side;
            if (fits && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.width > 0 && slot->bitmap.rows > 0) {
                GlyphImage img;
                img.left = slot->bitmap_left;
                img.top = slot->bitmap_top;
                img.width = static_cast<int>(slot->bitmap.width);
                img.height = static_cast<int>(slot->bitmap.rows);
                img.data.resize(static_cast<std::size_t>(img.width) * img.height);
                // Rows are copied one by one because FreeType's pitch may be larger than the
                // width, while data is packed without gaps.
                for (int y = 0; y < img.height; ++y) {
                    std::copy_n(slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch, img.width,
                                img.data.begin() + static_cast<std::ptrdiff_t>(y) * img.width);
                }
                result = std::move(img);
            }
        }
    } else if (FT_Load_Glyph(face->ft, glyph, FT_LOAD_COLOR) == 0) {
        // A glyph that did not load as a bitmap, such as a plain outline in a colour face, is
        // rendered here and then handled by its pixel mode.
        if (slot->format != FT_GLYPH_FORMAT_BITMAP) FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL);
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.width > 0 && bm.rows > 0) {
            // A face with fixed strikes gives bitmaps at the strike's size: size 20 from a strike
            // of 100 is scale 0.2, and a bitmap 120 wide becomes 24. A scalable face has already
            // been rendered at size, so its scale is 1.
            float strike = face->scalable ? size : static_cast<float>(face->ft->size->metrics.y_ppem);
            float scale = strike > 0 ? size / strike : 1.0f;
            bool fits = bm.width * scale < max_bitmap_side && bm.rows * scale < max_bitmap_side;
            if (!fits) {
                // Too large to make, as above.
            } else if (bm.pixel_mode == FT_PIXEL_MODE_BGRA) {
                GlyphImage img = scale_color(bm, slot->bitmap_left, slot->bitmap_top, scale);
                img.pixels = Pixmap::create(static_cast<std::uint32_t>(img.width), static_cast<std::uint32_t>(img.height));
                if (img.pixels) {
                    for (std::int32_t y = 0; y < img.height; ++y) {
                        for (std::int32_t x = 0; x < img.width; ++x) {
                            const auto* p = &img.data[(static_cast<std::size_t>(y) * img.width + x) * 4];
                            // Packs red into the lowest byte and alpha into the highest.
                            img.pixels->set_pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                                  std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                                      std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
                        }
                    }
                    // The pixmap now holds the picture, so the byte copy is released rather than
                    // kept in the cache.
                    img.data.clear();
                    img.data.shrink_to_fit();
                    result = std::move(img);
                }
            } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                GlyphImage img;
                img.left = slot->bitmap_left;
                img.top = slot->bitmap_top;
                img.width = static_cast<int>(bm.width);
                img.height = static_cast<int>(bm.rows);
                img.data.resize(static_cast<std::size_t>(img.width) * img.height);
                for (int y = 0; y < img.height; ++y) {
                    std::copy_n(bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch, img.width,
                                img.data.begin() + static_cast<std::ptrdiff_t>(y) * img.width);
                }
                result = std::move(img);
            } else if (bm.pixel_mode == FT_PIXEL_MODE_LCD || bm.pixel_mode == FT_PIXEL_MODE_LCD_V) {
                // Only the kind is recorded, with sizes of 0 and no pixels. The caller still gets
                // a non-null pointer and has to look at kind.
                GlyphImage img;
                img.kind = GlyphImage::Kind::Subpixel;
                result = std::move(img);
            }
        }
    }
    // Bounded by emptying, as the measurement cache is: a window draws few
    // distinct glyphs, and an image handed out is used before the next call.
    if (images_.size() >= 8192) images_.clear();
    // Stored after the emptying above, so the returned pointer refers to an entry that has
    // survived it.
    auto& stored = images_.emplace(key, std::move(result)).first->second;
    return stored ? &*stored : nullptr;
}

}  // namespace tessaline::text::detail
