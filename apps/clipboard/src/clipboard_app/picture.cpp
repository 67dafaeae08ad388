#include "clipboard_app/picture.hpp"

#include <algorithm>
#include <cmath>

#include "tessaline/image/png.hpp"
#include "tessaline/pixmap.hpp"
#include "veltrana-base/log/log.hpp"

#define LOG_TARGET "veltrana_clipboard::picture"

namespace veltrana::clipboard_app::picture {

namespace log = base::log;
using tessaline::Pixmap;

namespace {

std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

// Bilinear resampling of premultiplied pixels, the sample points at the
// centres of the target pixels.
Pixmap scaled(const Pixmap& from, Pixmap to) {
    const double sx = static_cast<double>(from.width()) / to.width();
    const double sy = static_cast<double>(from.height()) / to.height();
    const auto clamp_index = [](double v, std::uint32_t size) {
        return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(size - 1)));
    };
    for (std::uint32_t y = 0; y < to.height(); ++y) {
        const double fy = std::max(0.0, (y + 0.5) * sy - 0.5);
        const std::uint32_t y0 = clamp_index(fy, from.height());
        const std::uint32_t y1 = std::min(y0 + 1, from.height() - 1);
        const double wy = fy - y0;
        for (std::uint32_t x = 0; x < to.width(); ++x) {
            const double fx = std::max(0.0, (x + 0.5) * sx - 0.5);
            const std::uint32_t x0 = clamp_index(fx, from.width());
            const std::uint32_t x1 = std::min(x0 + 1, from.width() - 1);
            const double wx = fx - x0;
            const std::uint32_t p[4] = {from.pixel(x0, y0), from.pixel(x1, y0), from.pixel(x0, y1), from.pixel(x1, y1)};
            const double w[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
            std::uint32_t out = 0;
            for (int c = 0; c < 4; ++c) {
                double v = 0;
                for (int k = 0; k < 4; ++k) v += w[k] * ((p[k] >> (8 * c)) & 0xFFu);
                out |= static_cast<std::uint32_t>(std::clamp(v + 0.5, 0.0, 255.0)) << (8 * c);
            }
            to.set_pixel(x, y, out);
        }
    }
    return to;
}

std::optional<std::string> thumbnail_of(const Pixmap& picture) {
    const float s = std::min(static_cast<float>(thumbnail_side) /
                                 static_cast<float>(std::max(picture.width(), picture.height())),
                             1.0f);
    const auto side = [s](std::uint32_t v) {
        const float f = static_cast<float>(v) * s;
        const std::uint32_t n = f >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<std::uint32_t>(f);
        return std::max<std::uint32_t>(n, 1);
    };
    auto target = Pixmap::create(side(picture.width()), side(picture.height()));
    if (!target) return std::nullopt;
    std::string png = tessaline::image::encode_png(scaled(picture, std::move(*target)));
    if (png.empty()) return std::nullopt;
    return png;
}

std::optional<Picture> encode_pixmap(const Pixmap& pixmap) {
    std::string png = tessaline::image::encode_png(pixmap);
    if (png.empty()) return std::nullopt;
    if (png.size() > max_png_bytes) {
        VLOG_INFO(LOG_TARGET, "image too large to record", log::field("size", png.size()));
        return std::nullopt;
    }
    auto thumbnail = thumbnail_of(pixmap);
    if (!thumbnail) return std::nullopt;
    return Picture{std::move(png), std::move(*thumbnail)};
}

bool too_many_pixels(std::uint32_t width, std::uint32_t height) {
    if (std::uint64_t{width} * height <= max_pixels) return false;
    VLOG_INFO(LOG_TARGET, "image too large to record", log::field("width", width), log::field("height", height));
    return true;
}

}  // namespace

std::optional<Picture> encode(std::uint32_t width, std::uint32_t height, std::string_view rgba) {
    if (too_many_pixels(width, height)) return std::nullopt;
    auto pixmap = Pixmap::create(width, height);
    if (!pixmap) return std::nullopt;
    const std::size_t count = std::min(rgba.size() / 4, std::size_t{width} * height);
    auto words = pixmap->words();
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(rgba[i * 4 + k]); };
        const std::uint32_t a = byte(3);
        const std::uint32_t p = a == 255 ? pack(byte(0), byte(1), byte(2), a)
                                         : pack(premultiply(byte(0), a), premultiply(byte(1), a),
                                                premultiply(byte(2), a), a);
        words[i] = Pixmap::to_native(p);
    }
    return encode_pixmap(*pixmap);
}

std::optional<Picture> from_encoded(std::string_view bytes) {
    // The header's dimensions are checked before any row is decoded.
    tessaline::image::PngLimits limits;
    limits.max_file_bytes = max_encoded_bytes;
    limits.max_pixels = max_pixels;
    auto decoded = tessaline::image::decode_png(bytes, limits);
    if (!decoded) {
        if (decoded.error().kind == tessaline::image::PngError::Kind::TooManyPixels)
            VLOG_INFO(LOG_TARGET, "image too large to record", log::field("error", decoded.error().message));
        return std::nullopt;
    }
    auto made = encode_pixmap(*decoded);
    if (!made) return std::nullopt;
    // The sender's own file is kept byte for byte.
    made->png.assign(bytes);
    return made;
}

}  // namespace veltrana::clipboard_app::picture
