#pragma once
// PNG images for bitmap fills. Files come from themes, so their sizes are
// bounded before anything is spent on them: the file's length is capped
// before it is read, and the dimensions in its header are checked before a
// single row is decompressed. A tiny file that claims 100,000 x 100,000
// pixels is refused from its header, not after gigabytes of decoding.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "tessaline/geometry.hpp"
#include "tessaline/pixmap.hpp"
#include "veltrana-base/result.hpp"

namespace tessaline::image {

struct PngLimits {
    std::size_t max_file_bytes = 16u << 20;
    std::uint32_t max_side = max_bitmap_side;
    std::uint64_t max_pixels = std::uint64_t{4096} * 4096;
};

struct PngError {
    enum class Kind {
        // The file could not be read (missing, not a regular file, …).
        Read,
        // The file is longer than the limit.
        FileTooLarge,
        // The header's dimensions are 0 or beyond the limits.
        TooManyPixels,
        // Not a PNG, or broken.
        Malformed,
    };
    Kind kind = Kind::Malformed;
    std::string message;
};

// Premultiplied pixels of the PNG held in `bytes`.
veltrana::base::Result<Pixmap, PngError> decode_png(std::string_view bytes, const PngLimits& limits = {});
// The same from a file, read through the shared bounded reader.
veltrana::base::Result<Pixmap, PngError> read_png(const std::filesystem::path& path, const PngLimits& limits = {});

// The pixmap as an 8-bit RGBA PNG (colours un-premultiplied); empty when
// the encoder fails.
std::string encode_png(const Pixmap& pixmap);

}  // namespace tessaline::image
