/*
 * Wraps pixmap and mask memory in Cairo surfaces without copying, and replays paths, colours and
 * shaders as Cairo calls. fill_into_mask strings the steps together: surface, context, path, fill,
 * flush. intersect_mask fills a second mask that way and multiplies it into the first.
 */
#include "canvas/raster.hpp"

#include <algorithm>
#include <cmath>

#include "tessaline/canvas/pixel_math.hpp"

namespace tessaline::canvas::raster {

Surface surface_over(Pixmap& p) {
    // An ARGB32 pixel is a native-endian 32-bit word, and the rows have no padding, hence the
    // stride of width * 4.
    auto* data = reinterpret_cast<unsigned char*>(p.words().data());
    return Surface(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, static_cast<int>(p.width()),
                                                       static_cast<int>(p.height()), static_cast<int>(p.width() * 4)));
}

Surface surface_over(const Pixmap& p) {
    // Cairo takes mutable memory even for a source it only reads.
    return surface_over(const_cast<Pixmap&>(p));
}

Surface surface_over(Mask& m) {
    return Surface(cairo_image_surface_create_for_data(m.bytes.data(), CAIRO_FORMAT_A8, static_cast<int>(m.width),
                                                       static_cast<int>(m.height), static_cast<int>(m.stride)));
}

Surface surface_over(const Mask& m) { return surface_over(const_cast<Mask&>(m)); }

void append_path(cairo_t* cr, const Path& path) {
    // Drops whatever path the context held, so a second call replaces the first path rather than
    // extending it.
    cairo_new_path(cr);
    auto points = path.points();
    // Moves on by as many points as each verb owns, in step with how Path::Builder stored them.
    std::size_t i = 0;
    for (Path::Verb v : path.verbs()) {
        switch (v) {
        case Path::Verb::Move:
            cairo_move_to(cr, points[i].x, points[i].y);
            i += 1;
            break;
        case Path::Verb::Line:
            cairo_line_to(cr, points[i].x, points[i].y);
            i += 1;
            break;
        case Path::Verb::Cubic:
            cairo_curve_to(cr, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, points[i + 2].x,
                           points[i + 2].y);
            i += 3;
            break;
        case Path::Verb::Close:
            cairo_close_path(cr);
            break;
        }
    }
}

void set_color(cairo_t* cr, Color c) {
    // Cairo takes straight alpha here and premultiplies itself; already premultiplied channels
    // would darken translucent colours.
    cairo_set_source_rgba(cr, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.alpha() / 255.0);
}

namespace {

void add_stops(cairo_pattern_t* p, const std::vector<GradientStop>& stops) {
    for (const GradientStop& s : stops) {
        // A position of 1.5 becomes 1, while NaN or either infinity becomes 0.
        double pos = std::isfinite(s.position) ? std::clamp<double>(s.position, 0.0, 1.0) : 0.0;
        Color c = s.color;
        cairo_pattern_add_color_stop_rgba(p, pos, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0,
                                          c.alpha() / 255.0);
    }
}

}  // namespace

// Tries the shader's alternatives in turn; what remains at the end must be an ImagePattern, or
// std::get throws. The PAD extend carries the end colours, or the image's edge pixels, on outside.
Pattern make_pattern(const Shader& shader) {
    if (const auto* g = std::get_if<LinearGradient>(&shader)) {
        Pattern p(cairo_pattern_create_linear(g->start.x, g->start.y, g->end.x, g->end.y));
        add_stops(p.get(), g->stops);
        cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_PAD);
        return p;
    }
    if (const auto* g = std::get_if<RadialGradient>(&shader)) {
        Pattern p(cairo_pattern_create_radial(g->start.x, g->start.y, g->start_radius, g->end.x, g->end.y,
                                              g->end_radius));
        add_stops(p.get(), g->stops);
        cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_PAD);
        return p;
    }
    if (const auto* solid = std::get_if<SolidShader>(&shader)) {
        Color c = solid->color;
        return Pattern(cairo_pattern_create_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.alpha() / 255.0));
    }
    const auto& img = std::get<ImagePattern>(shader);
    // The pattern keeps its own reference to the surface, so s may go at return. The pixels still
    // belong to img.image, which must live as long as the pattern.
    Surface s = surface_over(*img.image);
    Pattern p(cairo_pattern_create_for_surface(s.get()));
    cairo_pattern_set_filter(p.get(), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_PAD);
    // Cairo's pattern matrix maps canvas space to pattern space: the inverse.
    cairo_matrix_t m;
    // With sx 2 and tx 10 the matrix has scale 0.5 and offset -5, so canvas x 30 reads image x 10.
    // A zero scale would divide by zero here, which is why make_image_pattern refuses it.
    cairo_matrix_init(&m, 1.0 / img.transform.sx, 0, 0, 1.0 / img.transform.sy, -img.transform.tx / img.transform.sx,
                      -img.transform.ty / img.transform.sy);
    cairo_pattern_set_matrix(p.get(), &m);
    return p;
}

void fill_into_mask(Mask& mask, const Path& path) {
    Surface s = surface_over(mask);
    Context cr(cairo_create(s.get()));
    cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
    // An opaque source makes the alpha stored in the mask equal to the coverage.
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
    append_path(cr.get(), path);
    cairo_fill(cr.get());
    // Cairo may still hold pending drawing; the flush completes it before mask.bytes is read
    // directly.
    cairo_surface_flush(s.get());
}

void intersect_mask(Mask& mask, const Path& path) {
    std::optional<Mask> cover = Mask::create(mask.width, mask.height);
    if (!cover) return;
    fill_into_mask(*cover, path);
    // Masks of equal size from Mask::create have equal strides, so one index serves both. Coverage
    // 128 in each leaves about 64.
    for (std::size_t i = 0; i < mask.bytes.size(); ++i) mask.bytes[i] = static_cast<std::uint8_t>(mul255(mask.bytes[i], cover->bytes[i]));
}

}  // namespace tessaline::canvas::raster
