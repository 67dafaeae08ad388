#pragma once
// The toolkit's drawing surface: one pixmap plus a stack of clips. Shapes
// (rectangles, paths, strokes, images) go to the rasteriser with the clip as
// a coverage mask when one is needed; pixel drawing (glyph coverage, pixel
// blocks, copies) is integer arithmetic on premultiplied pixels here, with
// v x m scaled by 1/255 as (v x m + 127) div 255. Both honour the same clips.
// Coordinates are canvas pixels; the canvas keeps no transform.
//
// No operation reports an error: geometry that cannot be drawn (non-finite,
// negative sizes) draws nothing, and pixel operations never address a pixel
// outside the pixmap or the clip rectangle.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tessaline/canvas/clip.hpp"
#include "tessaline/canvas/mask.hpp"
#include "tessaline/canvas/path.hpp"
#include "tessaline/canvas/shader.hpp"
#include "tessaline/color.hpp"
#include "tessaline/pixmap.hpp"

namespace tessaline {

enum class BlendMode : std::uint8_t { SourceOver, Clear };

class Canvas {
public:
    explicit Canvas(Pixmap pixmap);
    Canvas(Canvas&&) noexcept;
    Canvas& operator=(Canvas&&) noexcept;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas();

    // The pixmap; clips still on the stack are discarded.
    Pixmap into_pixmap() &&;

    std::uint32_t width() const { return pixmap_.width(); }
    std::uint32_t height() const { return pixmap_.height(); }
    const Pixmap& pixmap() const { return pixmap_; }

    // A rounded-rectangle clip intersected with those already on the stack.
    void push_clip(float x, float y, float width, float height, float radius);
    void pop_clip();
    const canvas::clip::ClipEntry* top_clip() const { return clips_.empty() ? nullptr : &clips_.back(); }
    std::size_t clip_depth() const { return clips_.size(); }

    void fill_rect(float x, float y, float width, float height, Color color);
    void fill_path(const Path& path, Color color, BlendMode mode = BlendMode::SourceOver);
    void fill_rounded_rect(float x, float y, float width, float height, float radius, Color color);
    // Through the clip and the caller's mask (canvas-sized) together.
    void fill_path_with_shader(const Path& path, const Shader& shader, const Mask* mask = nullptr);
    // Butt caps, miter joins, miter limit 4.
    void stroke_path(const Path& path, float stroke_width, Color color);
    // Round caps and joins.
    void stroke_path_round(const Path& path, float stroke_width, Color color);
    // Nearest-neighbour, source-over, at the given opacity.
    void draw_image(std::int32_t x, std::int32_t y, const Pixmap& image, float opacity);
    // The image placed by `transform` (image pixels to canvas pixels): bilinear,
    // source-over, at the given opacity, through the clip. A map that is not
    // finite or not invertible (a scale of 0) draws nothing.
    void draw_image_transformed(const Pixmap& image, const Affine& transform, float opacity);

    // One coverage byte a pixel, rows of `width` bytes, in one colour.
    void fill_coverage(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       std::span<const std::uint8_t> coverage, Color color);
    // `premultiplied` in Color's bit layout.
    void blend_pixel(std::int32_t x, std::int32_t y, std::uint32_t premultiplied);
    void blend_pixels(std::int32_t x, std::int32_t y, const Pixmap& source);
    void draw_pixmap(std::int32_t x, std::int32_t y, const Pixmap& source);
    // Replaces pixels, no blending; the clip rectangle applies, its mask not.
    void copy_pixmap(std::int32_t x, std::int32_t y, const Pixmap& source);

    // How the last shape operation was clipped (Nothing also when it was
    // refused): lets tests see the masking rules at work.
    canvas::clip::ShapeClip last_shape_clip() const { return last_shape_clip_; }

private:
    struct Raster;
    struct Open;

    // The open rectangle and mask of pixel drawing.
    Open open_rect();
    // The top entry's mask, built now when needed; null when unavailable.
    const Mask* top_mask();
    template <class Draw>
    void draw_shape(Edges widened_bounds, Draw&& draw);
    void stroke(const Path& path, float stroke_width, Color color, bool round);
    // The rasteriser and the pixel operations share the pixmap's memory:
    // each side is told about the other's writes once, when they alternate,
    // not on every call (glyph drawing makes many small pixel calls).
    void begin_pixels();
    void begin_raster();
    void blend_at(const Open& open, std::int64_t x, std::int64_t y, std::uint32_t native);

    Pixmap pixmap_;
    std::vector<canvas::clip::ClipEntry> clips_;
    std::unique_ptr<Raster> raster_;
    canvas::clip::ShapeClip last_shape_clip_ = canvas::clip::ShapeClip::Nothing;
    bool raster_drew_ = false;
    bool pixels_written_ = false;
};

}  // namespace tessaline
