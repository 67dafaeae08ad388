/*
 * Loads the images a theme names and lists its font files, either from the theme's folder, with
 * embedded files standing in for missing images, or, for images only, from embedded files alone.
 * Both ways gather the image paths from the parsed theme and pass them to one loader, along with a
 * function that fetches the bytes, so only the source differs. A refusal is a short reason that
 * ends up in a log warning; the item is left out and loading goes on, so a bad asset does not fail
 * the theme.
 */
#include "veltrana-render/theme/assets.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "tessaline/image/png.hpp"
#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"

namespace veltrana::render::theme::assets {

namespace fs = std::filesystem;
namespace log = veltrana::base::log;

namespace {

void warn_image(const ThemeFile& theme, std::string_view path, std::string_view reason) {
    std::string message = "主题图片" + std::string(reason) + "，不画";
    VLOG_WARN("veltrana_render::theme::assets", message, log::field("id", theme.meta.id), log::field("path", path));
}

void warn_font(const ThemeFile& theme, std::string_view path, std::string_view reason) {
    std::string message = "主题字体" + std::string(reason) + "，不用";
    VLOG_WARN("veltrana_render::theme::assets", message, log::field("id", theme.meta.id), log::field("path", path));
}

// The extension alone decides how an image is read; contents are not sniffed.
bool is_svg_path(std::string_view path) {
    // Only the last part of the path is searched for a dot, so "a.svg/icon" has no extension.
    std::size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    // A dot at the front belongs to the name: ".svg" is not taken for an SVG.
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string_view ext = name.substr(dot + 1);
    if (ext.size() != 3) return false;
    // Lowers ASCII letters without consulting the locale, so "ICON.SVG" matches everywhere.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(ext[0]) == 's' && lower(ext[1]) == 'v' && lower(ext[2]) == 'g';
}

// Compares the path exactly as the theme writes it: "./a.png" does not find "a.png".
const EmbeddedFile* find_embedded(EmbeddedFiles files, std::string_view path) {
    auto it = std::find_if(files.begin(), files.end(), [&](const EmbeddedFile& f) { return f.path == path; });
    return it == files.end() ? nullptr : &*it;
}

void visit_fill(const FillSpec& fill, std::vector<std::string>& out) {
    if (const auto* image = std::get_if<ImageFill>(&fill.value)) out.push_back(image->image);
}

// One image path loaded into the maps, or the reason it was not. `read`
// gives the bytes of a path (from disk or embedded) or a refusal.
template <class ReadBytes>
void load_image(const ThemeFile& theme, const std::string& path, ReadBytes&& read, Assets& out) {
    // Several nodes may name the same image; once loaded it is not read or decoded again.
    if (out.pngs.contains(path) || out.svgs.contains(path)) return;
    if (is_svg_path(path)) {
        auto bytes = read(path, max_svg_bytes);
        if (!bytes) return warn_image(theme, path, bytes.error());
        auto svg = parse_svg(view(*bytes));
        if (!svg) return warn_image(theme, path, svg.error());
        out.svgs.emplace(path, std::move(*svg));
        return;
    }
    auto bytes = read(path, max_png_bytes);
    if (!bytes) return warn_image(theme, path, bytes.error());
    auto png = decode_png(view(*bytes));
    if (!png) return warn_image(theme, path, png.error());
    out.pngs.emplace(path, std::move(*png));
}

}  // namespace

// The view points into `bytes` when they are owned, so the caller must keep them alive while it
// uses the result.
std::string_view view(const Bytes& bytes) {
    if (const auto* owned = std::get_if<std::string>(&bytes)) return *owned;
    return std::get<std::string_view>(bytes);
}

// Judges the text of the path alone, without asking the disk. A part equal to ".." is refused
// wherever it stands, so "img/../a.png" fails although it would resolve inside the folder, while
// "..a/b.png" passes.
bool stays_in_folder(std::string_view path) {
    if (path.empty()) return true;
    // A root ("/a", "\a") and a UNC prefix ("\\server\share") both start
    // with a separator.
    if (path.front() == '/' || path.front() == '\\') return false;
    // A drive prefix: "C:", "C:a.png", "C:\a.png".
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        return false;
    }
    std::size_t start = 0;
    // For "a/.." the parts are "a" and then "..", which is refused. The last part sets start to
    // one past the size, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

// Refuses the path by its text before touching the disk, then prefers the folder's file over the
// embedded one.
base::Result<Bytes, std::string_view> check_asset_path(const fs::path& folder, EmbeddedFiles fallback,
                                                       std::string_view path, std::uint64_t limit) {
    if (!stays_in_folder(path)) return base::err(outside_folder);
    fs::path joined = folder / fs::path(std::string(path));
    std::error_code ec;
    fs::file_status status = fs::status(joined, ec);
    // The fallback serves only when the status query fails or finds nothing. A file that is there
    // but too large or unreadable is reported, not replaced.
    if (ec || !fs::exists(status)) {
        if (const EmbeddedFile* file = find_embedded(fallback, path)) return Bytes(file->bytes);
        return base::err(missing);
    }
    // Spares reading a file already known to be too large. The read below takes the limit as well,
    // which covers a size query that failed and a file that grew in between.
    if (fs::is_regular_file(status)) {
        std::uintmax_t size = fs::file_size(joined, ec);
        if (!ec && size > limit) return base::err(too_large);
    }
    auto bytes = base::file::read_regular(joined, static_cast<std::size_t>(limit));
    if (!bytes) {
        if (bytes.error().kind == base::file::ReadError::Kind::TooLarge) return base::err(too_large);
        return base::err(unreadable);
    }
    return Bytes(std::move(*bytes));
}

base::Result<std::shared_ptr<tessaline::SvgImage>, std::string_view> parse_svg(std::string_view bytes) {
    auto svg = tessaline::SvgImage::parse(bytes);
    if (!svg) return base::err(not_svg);
    tessaline::Size size = (*svg)->size();
    // Written as a negated comparison so that a NaN side is refused too; exactly 4096 passes.
    if (!(size.width <= 4096.0f) || !(size.height <= 4096.0f)) return base::err(too_large);
    return std::move(*svg);
}

base::Result<tessaline::SharedPixmap, std::string_view> decode_png(std::string_view bytes) {
    tessaline::image::PngLimits limits;
    // Set to the input's own length, so the side and pixel limits are what can refuse a picture.
    limits.max_file_bytes = bytes.size();
    limits.max_side = max_picture_side;
    // Widened before multiplying, so the square is computed in 64 bits.
    limits.max_pixels = std::uint64_t{max_picture_side} * max_picture_side;
    auto png = tessaline::image::decode_png(bytes, limits);
    if (!png) {
        if (png.error().kind == tessaline::image::PngError::Kind::TooManyPixels) return base::err(too_large);
        return base::err(not_png);
    }
    return tessaline::SharedPixmap(std::make_shared<const tessaline::Pixmap>(std::move(*png)));
}

// Lists a frame's own fill before those of its children. Components that a node names are not
// followed; collect_image_paths walks the components themselves.
void collect_node_images(const NodeSpec& node, std::vector<std::string>& out) {
    const auto* frame = node.kind.as<NodeKind::Frame>();
    if (frame == nullptr) return;
    if (frame->fill) visit_fill(*frame->fill, out);
    for (const auto& child : frame->children) collect_node_images(child, out);
}

// Repeated paths stay in the list; load_image skips those already loaded.
std::vector<std::string> collect_image_paths(const ThemeFile& theme) {
    std::vector<std::string> out;
    for (const auto& [name, node] : theme.components) collect_node_images(node, out);
    collect_node_images(theme.windows.vertical, out);
    collect_node_images(theme.windows.horizontal, out);
    if (theme.status.root) collect_node_images(*theme.status.root, out);
    visit_fill(theme.panel.background, out);
    visit_fill(theme.panel.pill_fill, out);
    visit_fill(theme.panel.highlight, out);
    return out;
}

Assets load_assets(const ThemeFile& theme, const fs::path& folder, EmbeddedFiles fallback) {
    Assets out;
    auto from_folder = [&](std::string_view path, std::uint64_t limit) {
        return check_asset_path(folder, fallback, path, limit);
    };
    for (const std::string& path : collect_image_paths(theme)) load_image(theme, path, from_folder, out);
    // Fonts are not opened here: each is checked by path and size, and only its path is kept.
    for (const BundledFont& font : theme.fonts) {
        if (!stays_in_folder(font.file)) {
            warn_font(theme, font.file, outside_folder);
            continue;
        }
        // Absolute and without "." parts, so one file written two ways is listed once.
        std::error_code ec;
        fs::path joined = fs::absolute(folder / fs::path(font.file), ec).lexically_normal();
        if (ec) joined = (folder / fs::path(font.file)).lexically_normal();
        // Sets ec afresh, so an earlier failure to make the path absolute is not mistaken for a
        // missing file.
        std::uintmax_t size = fs::file_size(joined, ec);
        if (ec) {
            // A folder or a missing file alike: nothing the font library could load.
            warn_font(theme, font.file, fs::exists(joined, ec) ? unreadable : missing);
            continue;
        }
        if (size > max_font_bytes) {
            warn_font(theme, font.file, too_large);
            continue;
        }
        if (std::find(out.fonts.begin(), out.fonts.end(), joined) == out.fonts.end()) out.fonts.push_back(joined);
    }
    return out;
}

Assets load_embedded_assets(const ThemeFile& theme, EmbeddedFiles files) {
    Assets out;
    // Takes a limit only to fit the call in load_image; bytes already in the program are returned
    // whatever their size.
    auto from_program = [&](std::string_view path, std::uint64_t) -> base::Result<Bytes, std::string_view> {
        if (const EmbeddedFile* file = find_embedded(files, path)) return Bytes(file->bytes);
        return base::err(missing);
    };
    for (const std::string& path : collect_image_paths(theme)) load_image(theme, path, from_program, out);
    return out;
}

}  // namespace veltrana::render::theme::assets
