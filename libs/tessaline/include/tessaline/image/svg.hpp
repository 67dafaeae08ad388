#pragma once
// A parsed SVG document (theme icons, image fills) that hands out bitmaps of
// itself at any pixel size, keeping the last few sizes.
//
// Documents come from themes, which anyone may write, so a document never
// reaches outside itself: images it references by path or URL are left out
// (only data: URLs are decoded), and nothing is fetched.
//
// An image may be shared between threads: its cache has its own lock, held
// for the lookup, the rendering and the insertion of one size.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tessaline/geometry.hpp"
#include "tessaline/pixmap.hpp"
#include "veltrana-base/result.hpp"

namespace tessaline {

// The SVG parser's own words for a document it could not read.
struct SvgError {
    std::string message;
};

class SvgImage {
public:
    static veltrana::base::Result<std::shared_ptr<SvgImage>, SvgError> parse(std::string_view bytes);

    SvgImage(const SvgImage&) = delete;
    SvgImage& operator=(const SvgImage&) = delete;
    ~SvgImage();

    // The whole document's size in its user units.
    Size size() const;

    // The whole document stretched to width x height (aspect ratio not
    // kept); null for a side of 0 or beyond the bitmap cap. The 8 most
    // recent sizes are kept, first in first out; a hit does not refresh one.
    SharedPixmap rasterize(std::uint32_t width, std::uint32_t height) const;

    // How many sizes the cache holds now.
    std::size_t cached_sizes() const;

    static constexpr std::size_t cache_capacity = 8;

private:
    struct Impl;
    explicit SvgImage(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessaline
