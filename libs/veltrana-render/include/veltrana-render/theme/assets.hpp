#pragma once
// The pictures and font files a theme names, checked against fixed limits
// and loaded once: SVG and PNG image fills, and the font files of its "fonts"
// list. They come from the theme's own folder, or for a built-in theme from
// files compiled into the program. A file that is refused is logged and left
// out; it never stops the theme.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tessaline/image/svg.hpp"
#include "tessaline/pixmap.hpp"
#include "veltrana-base/result.hpp"
#include "veltrana-render/theme/file.hpp"

namespace veltrana::render::theme {

// One file stored in the program with a built-in theme; the path is written
// as a theme writes it ("images/heart.svg"). Both views point at static data.
struct EmbeddedFile {
    std::string_view path;
    std::string_view bytes;
};

using EmbeddedFiles = std::span<const EmbeddedFile>;

// A theme's checked font files and decoded pictures. Images are keyed by the
// path exactly as the theme writes it.
struct Assets {
    std::vector<std::filesystem::path> fonts;  // in list order, no repeats
    NameMap<tessaline::SharedPixmap> pngs;
    NameMap<std::shared_ptr<tessaline::SvgImage>> svgs;
};

namespace assets {

inline constexpr std::uint64_t max_svg_bytes = 4u << 20;
inline constexpr std::uint64_t max_font_bytes = 32u << 20;
// A PNG file has no byte limit of its own in the format; this one only keeps
// a hostile file from being read into memory whole. A 4096 x 4096 picture
// compresses far below it.
inline constexpr std::uint64_t max_png_bytes = 64u << 20;
inline constexpr std::uint32_t max_picture_side = 4096;

// The reasons a file is refused, as logged.
inline constexpr std::string_view outside_folder = "路径不在主题目录里";
inline constexpr std::string_view missing = "不存在";
inline constexpr std::string_view too_large = "太大";
inline constexpr std::string_view unreadable = "读不进来";
inline constexpr std::string_view not_png = "读不进来（只认 PNG）";
inline constexpr std::string_view not_svg = "不是能解析的 SVG";

// The bytes of a file: owned when read from disk, borrowed from the program
// when embedded.
using Bytes = std::variant<std::string, std::string_view>;
std::string_view view(const Bytes& bytes);

// Whether every part of the path is a plain name or "." ("/" and "\" both
// separate): no "..", no root, no drive or UNC prefix. The empty path passes.
bool stays_in_folder(std::string_view path);

// The file at `path` inside `folder` (at most `limit` bytes), or, when it
// does not exist there, the embedded file of exactly that name; else the
// refusal text.
base::Result<Bytes, std::string_view> check_asset_path(const std::filesystem::path& folder, EmbeddedFiles fallback,
                                                       std::string_view path, std::uint64_t limit);

// The document, or "不是能解析的 SVG" / "太大" (a side above 4096).
base::Result<std::shared_ptr<tessaline::SvgImage>, std::string_view> parse_svg(std::string_view bytes);
// The premultiplied picture, or "读不进来（只认 PNG）" / "太大". The size in the
// header is checked before anything is decoded.
base::Result<tessaline::SharedPixmap, std::string_view> decode_png(std::string_view bytes);

// Every image path of the theme's frame fills, repeats included: the
// components, the vertical and horizontal windows, the status root, the
// panel's three fills.
std::vector<std::string> collect_image_paths(const ThemeFile& theme);
void collect_node_images(const NodeSpec& node, std::vector<std::string>& out);

// A theme read from `folder`: its images (from the folder, else from the
// parent's embedded files) and its font files.
Assets load_assets(const ThemeFile& theme, const std::filesystem::path& folder, EmbeddedFiles fallback);
// A built-in theme: images from its embedded files only, no fonts.
Assets load_embedded_assets(const ThemeFile& theme, EmbeddedFiles files);

}  // namespace assets
}  // namespace veltrana::render::theme
