#pragma once
// The rasteriser's side of the canvas: Cairo surfaces over our pixmaps and
// masks, and our paths and shaders turned into Cairo's. Private to the
// library, so no user of the toolkit sees Cairo.

#include <cairo.h>

#include <memory>

#include "tessaline/canvas/mask.hpp"
#include "tessaline/canvas/path.hpp"
#include "tessaline/canvas/shader.hpp"
#include "tessaline/color.hpp"
#include "tessaline/pixmap.hpp"

namespace tessaline::canvas::raster {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;
using Pattern = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

// Surfaces that draw into, or read from, the given memory; the memory must
// outlive the surface. A source pixmap is only read.
Surface surface_over(Pixmap& pixmap);
Surface surface_over(const Pixmap& pixmap);
Surface surface_over(Mask& mask);
Surface surface_over(const Mask& mask);

void append_path(cairo_t* cr, const Path& path);
void set_color(cairo_t* cr, Color c);
Pattern make_pattern(const Shader& shader);

// The path's non-zero anti-aliased coverage, drawn into a zeroed mask.
void fill_into_mask(Mask& mask, const Path& path);
// Every byte multiplied by the path's coverage; bytes outside become 0.
void intersect_mask(Mask& mask, const Path& path);

}  // namespace tessaline::canvas::raster
