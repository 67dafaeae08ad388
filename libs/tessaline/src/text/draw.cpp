// Drawing text onto a canvas: an optional outline stroked under the glyphs,
// the glyphs themselves (coverage through the style's gamma table in one
// colour, colour glyphs blended pixel by pixel), then the decoration.

#include "text/fonts_impl.hpp"

#include "tessaline/canvas/canvas.hpp"
#include "tessaline/geometry.hpp"

#include <algorithm>
#include <cmath>

#include FT_OUTLINE_H

namespace tessaline {
namespace {

// State passed through FreeType's outline callbacks. ox and oy are the glyph's origin on the
// canvas, cx and cy the current point that a quadratic segment starts from, and open tells that a
// contour still has to be closed.
struct OutlineSink {
    Path::Builder* builder;
    float ox, oy;
    float cx = 0, cy = 0;
    bool open = false;
    // Outline coordinates are in 1/64 pixel with y pointing up, while the canvas has y pointing
    // down: a y of 96 with oy at 20 lands on 18.5.
    float px(FT_Pos v) const { return ox + static_cast<float>(v) / 64.0f; }
    float py(FT_Pos v) const { return oy - static_cast<float>(v) / 64.0f; }
};

int move_to(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    // FreeType does not report the end of a contour, so the next one closes it, and draw_text
    // closes the last. Returning 0 from a callback lets the decomposition go on.
    if (s->open) s->builder->close();
    s->cx = s->px(to->x);
    s->cy = s->py(to->y);
    s->builder->move_to(s->cx, s->cy);
    s->open = true;
    return 0;
}
int line_to(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->cx = s->px(to->x);
    s->cy = s->py(to->y);
    s->builder->line_to(s->cx, s->cy);
    return 0;
}
int conic_to(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    // A quadratic segment as the cubic of the same curve.
    float qx = s->px(c->x), qy = s->py(c->y), x = s->px(to->x), y = s->py(to->y);
    // Each cubic control point lies two thirds of the way from an end point to the quadratic one:
    // from 0 over 3 to 6 gives 2 and 4.
    s->builder->cubic_to(s->cx + 2.0f / 3 * (qx - s->cx), s->cy + 2.0f / 3 * (qy - s->cy), x + 2.0f / 3 * (qx - x),
                         y + 2.0f / 3 * (qy - y), x, y);
    s->cx = x;
    s->cy = y;
    return 0;
}
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->cx = s->px(to->x);
    s->cy = s->py(to->y);
    s->builder->cubic_to(s->px(c1->x), s->py(c1->y), s->px(c2->x), s->py(c2->y), s->cx, s->cy);
    return 0;
}

// The buffer's text with spans: the span ranges of the text in span order;
// each piece remembers its colour.
struct Piece {
    // Bytes of the joined text, with the end exclusive.
    std::uint32_t from, to;
    Color color;
};

}  // namespace

float Fonts::draw_text(Canvas& canvas, std::string_view text, const TextStyle& style, float x, float y,
                       std::optional<float> wrap, const std::vector<TextSpan>& spans) {
    std::string joined;
    std::vector<Piece> pieces;
    std::string_view shown = text;
    // With spans, only the text they cover is drawn: what lies outside them is dropped, and
    // overlapping spans repeat their text.
    if (!spans.empty()) {
        for (const auto& span : spans) {
            // Bounded in 64 bits before narrowing: a span of 3 to 9 on a text of 5 bytes becomes 3
            // to 5.
            auto start = static_cast<std::size_t>(std::min<std::uint64_t>(span.start, text.size()));
            auto end = static_cast<std::size_t>(std::min<std::uint64_t>(span.end, text.size()));
            if (end < start) continue;
            auto from = static_cast<std::uint32_t>(joined.size());
            joined.append(text.substr(start, end - start));
            pieces.push_back({from, static_cast<std::uint32_t>(joined.size()),
                              Color::rgba(span.color[0], span.color[1], span.color[2], span.color[3])});
        }
        shown = joined;
    }
    // Glyph starts are byte offsets into the shown text, the same scale as the pieces. Without
    // spans there are no pieces and the style's colour applies.
    auto colour_at = [&](std::uint32_t byte) {
        for (const auto& p : pieces) {
            if (byte >= p.from && byte < p.to) return p.color;
        }
        return style.color;
    };

    auto& impl = *impl_;
    auto lines = impl.engine.layout(shown, impl.attrs_of(style), style.size, style.line_height, wrap);

    // All outlines of the text go into one path, stroked before any glyph is filled, so no stroke
    // covers a neighbouring glyph.
    if (style.outline.present) {
        Path::Builder builder;
        bool any = false;
        for (const auto& line : lines) {
            float base = y + std::round(line.baseline);
            float track = 0;
            for (const auto& g : line.glyphs) {
                auto* face = impl.engine.open(g.face);
                if (face != nullptr && face->scalable && !face->color) {
                    impl.engine.prepare_for_raster(*face, style.weight, style.size);
                    // An embedded bitmap would come without an outline to stroke, so bitmaps are
                    // ruled out.
                    if (FT_Load_Glyph(face->ft, g.id, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
                        face->ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                        OutlineSink sink{&builder, x + track + g.x + g.x_offset, base - g.y_offset};
                        FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
                        FT_Outline_Decompose(&face->ft->glyph->outline, &funcs, &sink);
                        if (sink.open) builder.close();
                        any = true;
                    }
                }
                // Added for skipped glyphs too, or the outlines after them would drift from the
                // fills drawn below.
                track += impl.tracking(g.face, style);
            }
        }
        if (any) {
            if (auto path = std::move(builder).finish()) {
                // The stroke straddles the contour and the fill covers its inner half, so twice
                // the width leaves the requested width visible.
                canvas.stroke_path_round(*path, style.outline.width * 2, style.outline.color);
            }
        }
    }

    const auto& gamma = impl.gamma(style.gamma);
    float widest = 0;
    std::vector<std::uint8_t> mapped;
    for (const auto& line : lines) {
        float base = std::round(line.baseline);
        float track = 0;
        for (const auto& g : line.glyphs) {
            float gx = x + track + g.x + g.x_offset;
            float gy = y - g.y_offset;
            float fx = std::floor(gx);
            // The fraction of x picks one of four glyph images, so cached images are reused at
            // quarter pixel steps: an x of 10.5 gives pixel 10 and bin 2.
            int bin = std::clamp(saturate_i32((gx - fx) * 4.0), 0, 3);
            const auto* img = impl.glyph_cache.image(impl.engine, g.face, g.id, style.size, style.weight, bin);
            // Counted before the null check, so a glyph without an image still takes its spacing.
            track += impl.tracking(g.face, style);
            if (img == nullptr) continue;
            auto px = saturate_i32(static_cast<double>(fx) + img->left);
            auto py = saturate_i32(static_cast<double>(std::round(gy)) + base - img->top);
            if (img->kind == text::detail::GlyphImage::Kind::Coverage) {
                mapped.resize(img->data.size());
                for (std::size_t i = 0; i < img->data.size(); ++i) mapped[i] = gamma[img->data[i]];
                canvas.fill_coverage(px, py, img->width, img->height, mapped, colour_at(g.start));
            } else if (img->kind == text::detail::GlyphImage::Kind::Color && img->pixels) {
                // Pixel by pixel, each with alpha, source-over; the style's
                // colour plays no part.
                canvas.blend_pixels(px, py, *img->pixels);
            }
        }
        widest = std::max(widest, line.width + track);
    }

    if (!lines.empty() && (style.decoration == 0 || style.decoration == 1)) {
        const auto& last = lines.back();
        float width = last.width;
        for (const auto& g : last.glyphs) width += impl.tracking(g.face, style);
        // Positive is below the baseline: at size 28, decoration 1 sits 3.92 pixels under it and
        // decoration 0 sits 8.4 above, both 2 pixels thick. Below size 14 the thickness stays at
        // 1.
        float f = style.decoration == 1 ? 0.14f : -0.3f;
        canvas.fill_rect(x, y + last.baseline + f * style.size, width, std::max(style.size / 14.0f, 1.0f), style.color);
    }
    return widest;
}

}  // namespace tessaline
