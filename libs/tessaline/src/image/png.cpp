/*
 * Turns PNG bytes into a premultiplied Pixmap and a Pixmap back into PNG bytes with straight
 * alpha, both through libpng. Decoding checks the file size, the signature and the claimed
 * dimensions before libpng starts, then reads the header and the rows in two separate steps. A
 * libpng error goes to on_error, which stores the text in the caller's Failure and jumps back into
 * the running step. Decoding reports that text as a PngError, while encoding reports any libpng
 * failure as an empty string.
 */
#include "tessaline/image/png.hpp"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "tessaline/color.hpp"
#include "veltrana-base/file/read.hpp"

namespace tessaline::image {

namespace {

using veltrana::base::err;

// A read position over borrowed bytes, which must outlive the decoding. The rule at <= size keeps
// the subtraction in read_source from wrapping.
struct Source {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
};

void read_source(png_structp png, png_bytep out, png_size_t length) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    // Compares with what is left instead of adding to the position, which could overflow: at 90 of
    // 100 bytes, a request for 20 exceeds the remaining 10. png_error does not return, so the copy
    // is not reached.
    if (length > s->size - s->at) png_error(png, "the file ends early");
    std::memcpy(out, s->data + s->at, length);
    s->at += length;
}

// Owned by the function that calls the step, so the message is still there after the jump.
struct Failure {
    char message[256] = "";
};

// libpng requires that an error handler never returns. A long message is cut to 255 characters,
// and the jump makes the setjmp of the running step return 1.
void on_error(png_structp png, png_const_charp message) {
    auto* f = static_cast<Failure*>(png_get_error_ptr(png));
    std::snprintf(f->message, sizeof f->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped and the work goes on.
void on_warning(png_structp, png_const_charp) {}

struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
};

// The two steps that run under libpng's longjmp error handling hold no
// object with a destructor, so a jump out of them skips nothing.
bool read_header(png_structp png, png_infop info, Header* out) {
    // The jump target is valid only while this function runs, so each step sets its own.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    return true;
}

// Rows decoded as 8-bit RGBA into `rows`, straight alpha.
bool read_rows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    // Together these bring every PNG colour type to four 8-bit channels: palettes, low bit depths
    // and transparency chunks are expanded, 16-bit samples cut to 8, gray widened to RGB, and 0xFF
    // alpha added where there is none. They must be set before png_read_update_info, which applies
    // them to the row size.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The caller's rows hold exactly four bytes per pixel, 400 for a width of 100; a longer row
    // would be written past its end.
    if (png_get_rowbytes(png, info) != png_get_image_width(png, info) * 4) png_error(png, "unexpected row layout");
    png_read_image(png, rows);
    return true;
}

std::optional<PngError> check_size(std::uint32_t width, std::uint32_t height, const PngLimits& limits) {
    // The product needs 64 bits: 65536 x 65536 would wrap to 0 in 32 and pass the pixel limit. A
    // zero side is refused with the same error kind.
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (width > 0 && height > 0 && width <= limits.max_side && height <= limits.max_side && pixels <= limits.max_pixels)
        return std::nullopt;
    return PngError{PngError::Kind::TooManyPixels,
                    fmt::format("the image is {}x{} pixels, beyond the limit", width, height)};
}

// Frees the libpng state on every return from decode_png, including when the info struct was never
// made.
struct ReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStruct() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

}  // namespace

veltrana::base::Result<Pixmap, PngError> decode_png(std::string_view bytes, const PngLimits& limits) {
    if (bytes.size() > limits.max_file_bytes)
        return err(PngError{PngError::Kind::FileTooLarge,
                            fmt::format("the image is {} bytes, more than {}", bytes.size(), limits.max_file_bytes)});
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
        return err(PngError{PngError::Kind::Malformed, "not a PNG image"});
    // The size the header claims, read from its bytes before the decoder
    // starts: the first chunk must be IHDR, width and height big-endian.
    if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR")
        return err(PngError{PngError::Kind::Malformed, "the PNG image has no header"});
    // Joins four bytes, highest first: 0, 0, 1, 2 give 258. The check for 24 bytes above covers
    // both reads, at 16 and at 20.
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
        return v;
    };
    if (auto refused = check_size(be32(16), be32(20), limits)) return err(std::move(*refused));

    Failure failure;
    ReadStruct rs;
    rs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
    if (!rs.png) return err(PngError{PngError::Kind::Malformed, "the PNG decoder could not start"});
    rs.info = png_create_info_struct(rs.png);
    if (!rs.info) return err(PngError{PngError::Kind::Malformed, "the PNG decoder could not start"});
    // Compressed text and profile chunks are bombs of their own: keep them small.
    png_set_chunk_malloc_max(rs.png, 1u << 20);
    // Limits how many ancillary chunks libpng keeps, as the line above limits the memory for one.
    png_set_chunk_cache_max(rs.png, 128);
    png_set_user_limits(rs.png, limits.max_side, limits.max_side);
    Source source{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
    png_set_read_fn(rs.png, &source, read_source);

    Header header;
    if (!read_header(rs.png, rs.info, &header)) return err(PngError{PngError::Kind::Malformed, failure.message});
    // The decoder's reading of the header, checked again.
    if (auto refused = check_size(header.width, header.height, limits)) return err(std::move(*refused));

    auto pixmap = Pixmap::create(header.width, header.height);
    if (!pixmap)
        return err(PngError{PngError::Kind::TooManyPixels,
                            fmt::format("the image is {}x{} pixels, beyond the limit", header.width, header.height)});
    // Rows are decoded as straight RGBA bytes into the pixmap's own words,
    // then premultiplied in place.
    auto words = pixmap->words();
    // Each row pointer leads into the pixmap itself, with no padding between rows: at width 100,
    // row 2 starts at word 200.
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 y = 0; y < header.height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(words.data() + std::size_t{y} * header.width);
    if (!read_rows(rs.png, rs.info, rows.data())) return err(PngError{PngError::Kind::Malformed, failure.message});

    for (std::size_t i = 0; i < words.size(); ++i) {
        // Reads the four channels byte by byte, so the machine's byte order does not matter. The
        // colour is complete before the same word is overwritten.
        const auto* p = reinterpret_cast<const std::uint8_t*>(&words[i]);
        Color c = Color::rgba(p[0], p[1], p[2], p[3]);
        words[i] = Pixmap::to_native(c.premultiplied());
    }
    return std::move(*pixmap);
}

veltrana::base::Result<Pixmap, PngError> read_png(const std::filesystem::path& path, const PngLimits& limits) {
    // The length is capped by the reader itself: a larger file is refused
    // before its bytes are read.
    auto bytes = veltrana::base::file::read_regular(path, limits.max_file_bytes);
    if (!bytes) {
        // A file refused by the reader for its size gets the same error kind as one refused by
        // decode_png.
        auto kind = bytes.error().kind == veltrana::base::file::ReadError::Kind::TooLarge ? PngError::Kind::FileTooLarge
                                                                                          : PngError::Kind::Read;
        return err(PngError{kind, bytes.error().describe()});
    }
    return decode_png(*bytes, limits);
}

namespace {

void write_sink(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// write_sink appends straight to the string, so nothing waits to be flushed.
void flush_sink(png_structp) {}

// Expects rows of 8-bit RGBA with straight alpha. As in the read steps, an error jumps back here
// and gives false.
bool write_rows(png_structp png, png_infop info, std::uint32_t w, std::uint32_t h, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::string encode_png(const Pixmap& pixmap) {
    std::vector<std::uint8_t> rgba = pixmap.to_rgba_bytes();
    // PNG stores straight alpha.
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        // Undoes the premultiplication with rounding: 64 at alpha 128 gives (16320 + 64) / 128 =
        // 128. Alpha 0 would divide by zero and 255 changes nothing, so both are skipped. The cap
        // at 255 handles a channel larger than its alpha.
        std::uint32_t a = rgba[i + 3];
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c)
            rgba[i + c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (rgba[i + c] * 255 + a / 2) / a));
    }
    std::vector<png_bytep> rows(pixmap.height());
    for (std::uint32_t y = 0; y < pixmap.height(); ++y) rows[y] = rgba.data() + std::size_t{y} * pixmap.width() * 4;
    std::string out;
    Failure failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    bool ok = info != nullptr;
    if (ok) {
        png_set_write_fn(png, &out, write_sink, flush_sink);
        ok = write_rows(png, info, pixmap.width(), pixmap.height(), rows.data());
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // A failure midway may leave bytes already appended; clearing them keeps empty as the sign of
    // failure, which screenshot_region tests.
    if (!ok) out.clear();
    return out;
}

}  // namespace tessaline::image
