#include "clipboard_app/system/app_icons.hpp"

#include "tessaline/image/png.hpp"
#include "tessaline/image/svg.hpp"
#include "veltrana-base/file/read.hpp"

namespace veltrana::clipboard_app::system {

namespace fs = std::filesystem;

namespace {
constexpr std::size_t max_icon_bytes = 1024 * 1024;
}  // namespace

std::optional<tessaline::Fill> load_icon_file(const fs::path& file) {
    const std::string ext = file.extension().string();
    tessaline::Fill fill;
    if (ext == ".png") {
        tessaline::image::PngLimits limits;
        limits.max_file_bytes = max_icon_bytes;
        limits.max_side = 1024;
        limits.max_pixels = std::uint64_t{1024} * 1024;
        auto pixmap = tessaline::image::read_png(file, limits);
        if (!pixmap) return std::nullopt;
        fill.value = tessaline::Fill::Image{std::make_shared<const tessaline::Pixmap>(std::move(*pixmap)), false, 1, {}};
        return fill;
    }
    if (ext == ".svg") {
        auto bytes = base::file::read_regular(file, max_icon_bytes);
        if (!bytes) return std::nullopt;
        auto image = tessaline::SvgImage::parse(*bytes);
        if (!image) return std::nullopt;
        const tessaline::Size size = (*image)->size();
        if (!(size.width > 0) || !(size.height > 0)) return std::nullopt;
        fill.value = tessaline::Fill::Svg{std::move(*image), false, 1, {}};
        return fill;
    }
    return std::nullopt;
}

const tessaline::Fill* AppIcons::cached(const std::string& program) const {
    const auto found = cache_.find(program);
    return found != cache_.end() && found->second ? &*found->second : nullptr;
}

const tessaline::Fill* AppIcons::icon(const std::string& program) {
    if (program.empty()) return nullptr;
    if (auto found = cache_.find(program); found != cache_.end()) return found->second ? &*found->second : nullptr;
    // Many programs over a long session: start the memory over rather
    // than grow without end.
    if (cache_.size() >= capacity) cache_.clear();
    auto [at, inserted] = cache_.emplace(program, look_up(program));
    return at->second ? &*at->second : nullptr;
}

std::optional<tessaline::Fill> AppIcons::look_up(const fs::path& program) {
    if (!index_) index_ = std::make_unique<desktop::Index>(desktop::scan(desktop::data_dirs()), desktop::search_path());
    if (!theme_) theme_ = std::make_unique<icons::ThemeLookup>(icons::ThemeLookup::from_environment());
    // Without an entry, many programs' icons carry the program's name.
    std::string name = program.filename().string();
    if (const desktop::Entry* entry = index_->find(program)) {
        const fs::path icon = entry->icon;
        if (icon.is_absolute()) return load_icon_file(icon);
        name = entry->icon;
        // An old-style name with its extension.
        if (icon.extension() == ".png" || icon.extension() == ".svg" || icon.extension() == ".xpm")
            name = icon.stem().string();
    }
    if (auto file = theme_->find(name, source_icon_size)) return load_icon_file(*file);
    return std::nullopt;
}

}  // namespace veltrana::clipboard_app::system
