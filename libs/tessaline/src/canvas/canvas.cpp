/*
 * Draws filled and stroked shapes, images, coverage maps and raw pixels into one pixmap, under a
 * stack of nested clips. Shapes and images go through a Cairo context laid over the pixmap's own
 * memory, by way of draw_shape or, for shaders, fill_path_with_shader; the pixel methods write
 * that memory directly, within limits taken from the top clip. Because both share one buffer,
 * begin_raster or begin_pixels must run before each kind of drawing. A clip entry has a
 * whole-pixel rectangle, and a canvas-sized mask that top_mask builds at first need and keeps with
 * the entry.
 */
#include "tessaline/canvas/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tessaline/canvas/pixel_math.hpp"
#include "canvas/raster.hpp"

namespace tessaline {

using canvas::clip::ClipEntry;
using canvas::clip::MaskState;
using canvas::clip::ShapeClip;

// Members are destroyed in reverse order, so the context goes before the surface it draws on.
struct Canvas::Raster {
    canvas::raster::Surface surface;
    canvas::raster::Context cr;
};

// The pixels a direct write may touch, x1 and y1 excluded. A non-null mask points into the top
// clip entry, so an Open must not be kept across a push or a pop.
struct Canvas::Open {
    std::int64_t x0, y0, x1, y1;
    const Mask* mask;
};

Canvas::Canvas(Pixmap pixmap) : pixmap_(std::move(pixmap)), raster_(std::make_unique<Raster>()) {
    // The surface is laid over the member, since the parameter's pixels have already been moved
    // away.
    raster_->surface = canvas::raster::surface_over(pixmap_);
    raster_->cr.reset(cairo_create(raster_->surface.get()));
    cairo_set_fill_rule(raster_->cr.get(), CAIRO_FILL_RULE_WINDING);
    cairo_set_antialias(raster_->cr.get(), CAIRO_ANTIALIAS_DEFAULT);
}

// The surface points into the pixmap's buffer, which a move of the vector
// keeps in place, so a moved canvas keeps drawing into the same memory.
Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;
// Defaulted here because deleting the Raster needs its complete type.
Canvas::~Canvas() = default;

// Cairo's pending drawing is flushed into the pixels, then the context and surface are released
// before the buffer they point into is handed over. The canvas cannot draw afterwards.
Pixmap Canvas::into_pixmap() && {
    if (raster_drew_) cairo_surface_flush(raster_->surface.get());
    raster_.reset();
    clips_.clear();
    return std::move(pixmap_);
}

// The new entry is made from the enclosing one, so drawing needs to consult only the top of the
// stack.
void Canvas::push_clip(float x, float y, float width, float height, float radius) {
    clips_.push_back(canvas::clip::make_entry(top_clip(), x, y, width, height, radius, pixmap_.width(),
                                              pixmap_.height()));
}

void Canvas::pop_clip() {
    if (!clips_.empty()) clips_.pop_back();
}

// Needs at least one clip on the stack. A failed creation is remembered as Unavailable, so it is
// not tried again for every shape, and null is returned. The pointer is good only while the entry
// stays where it is on the stack.
const Mask* Canvas::top_mask() {
    ClipEntry& t = clips_.back();
    if (t.mask_state == MaskState::NotBuilt) {
        t.mask = Mask::create(t.canvas_width, t.canvas_height);
        if (!t.mask) {
            t.mask_state = MaskState::Unavailable;
        } else {
            // The first outline fills the new mask; each further one is intersected with it,
            // leaving what lies inside all of them.
            canvas::raster::fill_into_mask(*t.mask, t.paths.front());
            for (std::size_t i = 1; i < t.paths.size(); ++i) canvas::raster::intersect_mask(*t.mask, t.paths[i]);
            t.mask_state = MaskState::Built;
        }
    }
    return t.mask_state == MaskState::Built ? &*t.mask : nullptr;
}

// ---- shape drawing -------------------------------------------------------

namespace {
Edges widen(Edges b, float m) { return {b.left - m, b.top - m, b.right + m, b.bottom + m}; }

// Confines drawing to the clip rectangle, so masking and groups touch only
// the pixels that can change.
void clip_to(cairo_t* cr, const ClipEntry* t) {
    if (!t) return;
    cairo_new_path(cr);
    // Converting before subtracting keeps the width and height from overflowing the integer type
    // of the bounds.
    cairo_rectangle(cr, t->bounds.x0, t->bounds.y0, double(t->bounds.x1) - t->bounds.x0,
                    double(t->bounds.y1) - t->bounds.y0);
    cairo_clip(cr);
}
}  // namespace

// `draw(cr, mask)` paints the shape, through `mask` when it is not null.
template <class Draw>
void Canvas::draw_shape(Edges b, Draw&& draw) {
    // The bounds b decide how much clipping the shape needs: outside the clip nothing is drawn,
    // and only a Masked shape is confined to the rectangle. The mask is added when the entry's
    // needs_mask says the rectangle is not enough.
    cairo_t* cr = raster_->cr.get();
    const Mask* mask = nullptr;
    const ClipEntry* t = top_clip();
    bool confined = false;
    if (t) {
        ShapeClip choice = canvas::clip::choose_shape_clip(*t, b);
        last_shape_clip_ = choice;
        if (choice == ShapeClip::Nothing) return;
        // Clips on whole pixels are their rectangle exactly: confining the
        // drawing to it is the mask, without making a canvas-sized one.
        if (choice == ShapeClip::Masked) {
            confined = true;
            if (t->needs_mask) mask = top_mask();
        }
    } else {
        last_shape_clip_ = ShapeClip::Unmasked;
    }
    begin_raster();
    // The save and restore pair undoes the clip, source, operator and line settings made by
    // clip_to and draw, so no shape affects the next. Cairo does not save the path, which is why
    // drawing code starts a new one.
    cairo_save(cr);
    clip_to(cr, confined ? t : nullptr);
    draw(cr, mask);
    cairo_restore(cr);
}

namespace {

// Fills the current path with the current source, through the mask.
void fill_masked(cairo_t* cr, const Mask* mask) {
    if (!mask) {
        cairo_fill(cr);
        return;
    }
    // The path becomes the clip and the source is painted through the mask, so the shape's
    // coverage and the mask's are both applied. The mask is as large as the canvas and is placed
    // at 0, 0, which requires an untransformed context.
    cairo_clip(cr);
    auto s = canvas::raster::surface_over(*mask);
    cairo_mask_surface(cr, s.get(), 0, 0);
}

// Paints whatever `paint` draws, through the mask: a group the size of the
// clip rectangle, masked onto the canvas.
template <class Paint>
void paint_masked(cairo_t* cr, const Mask* mask, Paint&& paint) {
    if (!mask) {
        paint();
        return;
    }
    // Popping the group also restores the state from before the push, then makes the finished
    // drawing the source. The mask is thus applied once, to the whole result.
    cairo_push_group(cr);
    paint();
    cairo_pop_group_to_source(cr);
    auto s = canvas::raster::surface_over(*mask);
    cairo_mask_surface(cr, s.get(), 0, 0);
}

}  // namespace

void Canvas::fill_rect(float x, float y, float width, float height, Color color) {
    // Starting from Nothing makes a refused rectangle report that it drew nothing; draw_shape
    // overwrites the value once it has chosen.
    last_shape_clip_ = ShapeClip::Nothing;
    // A non-finite or negative rectangle is refused outright: it comes from a
    // broken value and must not reach the rasteriser.
    Rect r{x, y, width, height};
    if (!r.is_drawable()) return;
    // One pixel of margin allows for antialiased edges: x 10.5 with width 20 is tested against the
    // clip as 9.5 to 31.5.
    draw_shape(widen({x, y, r.right(), r.bottom()}, 1), [&](cairo_t* cr, const Mask* mask) {
        canvas::raster::set_color(cr, color);
        cairo_new_path(cr);
        cairo_rectangle(cr, x, y, width, height);
        fill_masked(cr, mask);
    });
}

void Canvas::fill_path(const Path& path, Color color, BlendMode mode) {
    last_shape_clip_ = ShapeClip::Nothing;
    draw_shape(widen(path.bounds(), 1), [&](cairo_t* cr, const Mask* mask) {
        // The Clear operator erases what the path covers to transparent, whatever the colour.
        if (mode == BlendMode::Clear) cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        canvas::raster::set_color(cr, color);
        canvas::raster::append_path(cr, path);
        fill_masked(cr, mask);
    });
}

void Canvas::fill_rounded_rect(float x, float y, float width, float height, float radius, Color color) {
    last_shape_clip_ = ShapeClip::Nothing;
    if (auto p = rounded_rect_path(x, y, width, height, radius)) fill_path(*p, color, BlendMode::SourceOver);
}

void Canvas::fill_path_with_shader(const Path& path, const Shader& shader, const Mask* caller_mask) {
    last_shape_clip_ = ShapeClip::Nothing;
    Edges b = widen(path.bounds(), 1);
    const Mask* mask = caller_mask;
    std::optional<Mask> combined;
    const ClipEntry* t = top_clip();
    if (t) {
        ShapeClip choice = canvas::clip::choose_shape_clip(*t, b);
        last_shape_clip_ = choice;
        if (choice == ShapeClip::Nothing) return;
        if (choice == ShapeClip::Masked) {
            if (caller_mask) {
                // The caller's mask cut by every clip outline, for this call
                // only; the entry's own mask is neither used nor built.
                combined = *caller_mask;
                for (const Path& p : t->paths) canvas::raster::intersect_mask(*combined, p);
                mask = &*combined;
            } else {
                // The mask is requested even if needs_mask is false, because nothing here confines
                // the drawing to the clip rectangle.
                mask = top_mask();
            }
        }
    } else {
        last_shape_clip_ = ShapeClip::Unmasked;
    }
    cairo_t* cr = raster_->cr.get();
    begin_raster();
    auto pattern = canvas::raster::make_pattern(shader);
    float opacity = 1;
    // Only an image pattern carries an opacity of its own; other shaders are drawn with 1.
    if (const auto* img = std::get_if<ImagePattern>(&shader)) opacity = std::clamp(img->opacity, 0.0f, 1.0f);
    cairo_save(cr);
    cairo_set_source(cr, pattern.get());
    canvas::raster::append_path(cr, path);
    if (opacity < 1) {
        // A Cairo fill takes no opacity, so the path is turned into a clip and the source painted
        // inside it with alpha.
        cairo_clip(cr);
        paint_masked(cr, mask, [&] { cairo_paint_with_alpha(cr, opacity); });
    } else {
        fill_masked(cr, mask);
    }
    cairo_restore(cr);
}

void Canvas::stroke(const Path& path, float stroke_width, Color color, bool round) {
    last_shape_clip_ = ShapeClip::Nothing;
    if (!std::isfinite(stroke_width) || stroke_width < 0) return;
    draw_shape(widen(path.bounds(), stroke_width / 2 + 1), [&](cairo_t* cr, const Mask* mask) {
        // Cairo can clip to a filled path but not to a stroked one, so the stroke is masked as a
        // group rather than through fill_masked.
        paint_masked(cr, mask, [&] {
            canvas::raster::set_color(cr, color);
            cairo_set_line_width(cr, stroke_width);
            cairo_set_line_cap(cr, round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr, round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
            // Affects the miter joins only: corners sharper than about 29 degrees are cut off flat
            // instead of growing a long spike.
            cairo_set_miter_limit(cr, 4);
            canvas::raster::append_path(cr, path);
            cairo_stroke(cr);
        });
    });
}

void Canvas::stroke_path(const Path& path, float stroke_width, Color color) {
    stroke(path, stroke_width, color, false);
}

void Canvas::stroke_path_round(const Path& path, float stroke_width, Color color) {
    stroke(path, stroke_width, color, true);
}

void Canvas::draw_image(std::int32_t x, std::int32_t y, const Pixmap& image, float opacity) {
    last_shape_clip_ = ShapeClip::Nothing;
    // NaN draws nothing; beyond 0-1 is clamped.
    if (!(opacity > 0)) return;
    opacity = std::min(opacity, 1.0f);
    Edges b{float(x), float(y), float(x) + float(image.width()), float(y) + float(image.height())};
    // The bounds need no margin, as the image covers whole pixels at its own size.
    draw_shape(b, [&](cairo_t* cr, const Mask* mask) {
        auto s = canvas::raster::surface_over(image);
        cairo_new_path(cr);
        cairo_rectangle(cr, x, y, image.width(), image.height());
        // Clipping to the image first also keeps the group in paint_masked no larger than the
        // image.
        cairo_clip(cr);
        paint_masked(cr, mask, [&] {
            cairo_set_source_surface(cr, s.get(), x, y);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint_with_alpha(cr, opacity);
        });
    });
}

void Canvas::draw_image_transformed(const Pixmap& image, const Affine& m, float opacity) {
    last_shape_clip_ = ShapeClip::Nothing;
    // A broken matrix would put the rasteriser's context into an error state
    // for good, so it never gets there.
    if (!(opacity > 0) || !m.is_drawable()) return;
    opacity = std::min(opacity, 1.0f);
    const double w = image.width(), h = image.height();
    // The box starts inside out so that the first corner sets every side. All four corners are
    // needed, since a rotation can make any of them the outermost.
    Edges b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (Point p : {m.apply(0, 0), m.apply(w, 0), m.apply(0, h), m.apply(w, h)}) {
        b.left = std::fmin(b.left, p.x);
        b.top = std::fmin(b.top, p.y);
        b.right = std::fmax(b.right, p.x);
        b.bottom = std::fmax(b.bottom, p.y);
    }
    // Corners can still overflow to infinity with a drawable matrix. The fmin and fmax calls skip
    // NaN, so a side that got no number stays infinite and is refused here too.
    if (!std::isfinite(b.left) || !std::isfinite(b.top) || !std::isfinite(b.right) || !std::isfinite(b.bottom)) return;
    // Bilinear sampling reaches half a pixel beyond the mapped edges.
    draw_shape(widen(b, 1), [&](cairo_t* cr, const Mask* mask) {
        auto s = canvas::raster::surface_over(image);
        cairo_matrix_t matrix;
        cairo_matrix_init(&matrix, m.a, m.b, m.c, m.d, m.e, m.f);
        // The rectangle is added under the transform, then the restore drops the transform but
        // keeps the path, already mapped to the canvas. The mask is therefore applied in plain
        // canvas pixels.
        cairo_save(cr);
        cairo_transform(cr, &matrix);
        cairo_new_path(cr);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_restore(cr);
        cairo_clip(cr);
        // The pattern's matrix maps canvas space to image space: the inverse.
        cairo_matrix_t inverse = matrix;
        // If m scales by 2 and moves by 10, canvas x 30 has to read image x (30 - 10) / 2 = 10.
        cairo_matrix_invert(&inverse);
        paint_masked(cr, mask, [&] {
            cairo_set_source_surface(cr, s.get(), 0, 0);
            cairo_pattern_set_matrix(cairo_get_source(cr), &inverse);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
            cairo_paint_with_alpha(cr, opacity);
        });
    });
}

// ---- pixel drawing -------------------------------------------------------

void Canvas::begin_pixels() {
    // Cairo may hold drawing back, so it is flushed before the memory is read or written directly.
    // The two flags limit this to changes of side: a run of pixel calls flushes at most once.
    if (raster_drew_) cairo_surface_flush(raster_->surface.get());
    raster_drew_ = false;
    pixels_written_ = true;
}

void Canvas::begin_raster() {
    // Tells Cairo that the memory changed behind its back, so it discards anything it has cached
    // of it.
    if (pixels_written_) cairo_surface_mark_dirty(raster_->surface.get());
    pixels_written_ = false;
    raster_drew_ = true;
}

// Expects s premultiplied and in the pixmap's native order, and begin_pixels already called.
void Canvas::blend_at(const Open& e, std::int64_t x, std::int64_t y, std::uint32_t s) {
    if (x < e.x0 || x >= e.x1 || y < e.y0 || y >= e.y1) return;
    if (e.mask) s = canvas::scale_pixel(s, e.mask->at(std::uint32_t(x), std::uint32_t(y)));
    std::uint32_t& d = pixmap_.words()[std::size_t(y) * pixmap_.width() + std::size_t(x)];
    d = canvas::blend_over(s, d);
}

Canvas::Open Canvas::open_rect() {
    std::int64_t w = pixmap_.width(), h = pixmap_.height();
    if (clips_.empty()) return {0, 0, w, h, nullptr};
    const ClipEntry& t = clips_.back();
    // A clip beyond the canvas gives an empty range, not an error: 120 to 150 on a canvas 100 wide
    // becomes 120 to 100, which no pixel satisfies.
    Open e{std::max<std::int64_t>(t.bounds.x0, 0), std::max<std::int64_t>(t.bounds.y0, 0),
           std::min<std::int64_t>(t.bounds.x1, w), std::min<std::int64_t>(t.bounds.y1, h), nullptr};
    if (t.needs_mask) e.mask = top_mask();
    return e;
}

void Canvas::fill_coverage(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           std::span<const std::uint8_t> coverage, Color color) {
    if (width <= 0 || height <= 0) return;
    Open e = open_rect();
    // The premultiplied colour for each coverage value is worked out once, so the loops only look
    // it up. White with alpha 128 at coverage 128 gives about 64 in all four channels.
    std::uint32_t table[256];
    for (std::uint32_t c = 0; c < 256; ++c) {
        std::uint32_t a = canvas::mul255(c, color.alpha());
        Color straight(color.value);
        table[c] = Pixmap::to_native(canvas::mul255(straight.red(), a) | canvas::mul255(straight.green(), a) << 8 |
                                     canvas::mul255(straight.blue(), a) << 16 | a << 24);
    }
    begin_pixels();
    auto words = pixmap_.words();
    const std::int64_t stride = pixmap_.width();
    // Columns are cut before the loop. With x -5, width 20 and limits 0 to 100, j runs from 5 to
    // 20; with x 90 it runs from 0 to 10.
    const std::int64_t j0 = std::max<std::int64_t>(e.x0 - x, 0);
    const std::int64_t j1 = std::min<std::int64_t>(e.x1 - x, width);
    for (std::int64_t i = 0; i < height; ++i) {
        std::int64_t ty = y + i;
        if (ty < e.y0 || ty >= e.y1) continue;
        std::size_t row = static_cast<std::size_t>(i) * static_cast<std::size_t>(width);
        // Coverage that is too short ends the drawing after its last full row: 35 bytes at width
        // 10 give three rows.
        if (row + static_cast<std::size_t>(width) > coverage.size()) break;
        const std::uint8_t* cov = coverage.data() + row;
        // The row's pixel j of the coverage is the canvas's x + j (j0 keeps it
        // inside the canvas).
        std::uint32_t* line = words.data() + static_cast<std::size_t>(ty * stride);
        if (e.mask) {
            for (std::int64_t j = j0; j < j1; ++j) {
                // Mask and coverage multiply into one table index, so a pixel either leaves at
                // zero is skipped.
                const std::uint32_t c = canvas::mul255(e.mask->at(std::uint32_t(x + j), std::uint32_t(ty)), cov[j]);
                if (c != 0) line[x + j] = canvas::blend_over(table[c], line[x + j]);
            }
            continue;
        }
        for (std::int64_t j = j0; j < j1; ++j) {
            // A shadow's coverage is mostly zero where its box hides it;
            // runs of zeros are passed over eight at a time.
            if (j + 8 <= j1) {
                std::uint64_t eight;
                // Copied rather than read through a cast pointer, as cov + j need not be aligned
                // for eight bytes.
                std::memcpy(&eight, cov + j, 8);
                if (eight == 0) {
                    // Seven here and one from the loop make eight.
                    j += 7;
                    continue;
                }
            }
            const std::uint32_t c = cov[j];
            if (c != 0) line[x + j] = canvas::blend_over(table[c], line[x + j]);
        }
    }
}

void Canvas::blend_pixel(std::int32_t x, std::int32_t y, std::uint32_t premultiplied) {
    Open e = open_rect();
    begin_pixels();
    blend_at(e, x, y, Pixmap::to_native(premultiplied));
}

void Canvas::blend_pixels(std::int32_t x, std::int32_t y, const Pixmap& source) {
    Open e = open_rect();
    begin_pixels();
    const std::int64_t w = source.width();
    auto src = source.words();
    for (std::size_t i = 0; i < src.size(); ++i) {
        // The alpha is the top byte of a native word. With width 5, index 7 lands in column 2 of
        // row 1; a source without pixels never reaches the division.
        if ((src[i] >> 24) == 0) continue;
        blend_at(e, x + std::int64_t(i) % w, y + std::int64_t(i) / w, src[i]);
    }
}

void Canvas::draw_pixmap(std::int32_t x, std::int32_t y, const Pixmap& source) {
    Open e = open_rect();
    begin_pixels();
    auto words = pixmap_.words();
    auto src = source.words();
    const std::int64_t stride = pixmap_.width(), sw = source.width();
    const std::int64_t c0 = std::max<std::int64_t>(e.x0 - x, 0), c1 = std::min<std::int64_t>(e.x1 - x, sw);
    for (std::int64_t r = 0; r < std::int64_t(source.height()); ++r) {
        std::int64_t ty = y + r;
        if (ty < e.y0 || ty >= e.y1) continue;
        for (std::int64_t c = c0; c < c1; ++c) {
            std::int64_t tx = x + c;
            std::uint32_t s = src[std::size_t(r * sw + c)];
            // The mask is applied before the alpha is tested, so an opaque source pixel on a soft
            // clip edge is blended and not stored as it is.
            if (e.mask) s = canvas::scale_pixel(s, e.mask->at(std::uint32_t(tx), std::uint32_t(ty)));
            std::uint32_t a = s >> 24;
            if (a == 0) continue;
            std::uint32_t& d = words[std::size_t(ty * stride + tx)];
            d = a == 255 ? s : canvas::blend_over(s, d);
        }
    }
}

// Replaces pixels instead of blending them, transparent ones included. Only the clip's rectangle
// limits the copy; its mask is not consulted.
void Canvas::copy_pixmap(std::int32_t x, std::int32_t y, const Pixmap& source) {
    std::int64_t w = pixmap_.width(), h = pixmap_.height();
    std::int64_t ex0 = 0, ey0 = 0, ex1 = w, ey1 = h;
    if (!clips_.empty()) {
        const IntRect& b = clips_.back().bounds;
        ex0 = std::max<std::int64_t>(b.x0, 0), ey0 = std::max<std::int64_t>(b.y0, 0);
        ex1 = std::min<std::int64_t>(b.x1, w), ey1 = std::min<std::int64_t>(b.y1, h);
    }
    const std::int64_t sw = source.width();
    const std::int64_t c0 = std::max<std::int64_t>(ex0 - x, 0), c1 = std::min<std::int64_t>(ex1 - x, sw);
    // Must come before the copy: a negative difference would turn into a huge byte count for
    // memcpy.
    if (c1 <= c0) return;
    begin_pixels();
    auto words = pixmap_.words();
    auto src = source.words();
    for (std::int64_t r = 0; r < std::int64_t(source.height()); ++r) {
        std::int64_t ty = y + r;
        if (ty < ey0 || ty >= ey1) continue;
        std::memcpy(&words[std::size_t(ty * w + x + c0)], &src[std::size_t(r * sw + c0)],
                    std::size_t(c1 - c0) * sizeof(std::uint32_t));
    }
}

}  // namespace tessaline
