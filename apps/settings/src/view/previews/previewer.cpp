/*
 * Draws sample candidate windows into pixmaps and remembers each under a key of the theme id and
 * the request's values. `fitted` goes through `candidate_window` for its first drawing and for the
 * smaller one, so both end up in the same cache. Without a text window, which needs fonts, a
 * request not in the cache gives null at once.
 */
#include "view/previews/previewer.hpp"

#include <bit>
#include <cmath>

#include "veltrana-base/log/log.hpp"
#include "veltrana-render/renderer/preview.hpp"
#include "veltrana-render/renderer/rendered.hpp"

namespace veltrana::settings::view::previews {

namespace renderer = render::renderer;

namespace {

tessaline::SharedPixmap to_pixmap(const renderer::RenderedFrame& frame) {
    auto made = tessaline::Pixmap::make(frame.width, frame.height);
    if (!made) return nullptr;
    tessaline::Pixmap pixmap = std::move(*made);
    // The pixels are read as tightly packed rows of four bytes each, with no gap between rows.
    const std::uint8_t* p = frame.pixels.data();
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        for (std::uint32_t x = 0; x < frame.width; ++x, p += 4) {
            // The first byte lands in the lowest bits whatever the machine's byte order: 01 02 03
            // 04 becomes 0x04030201.
            pixmap.set_pixel(x, y, std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                       std::uint32_t{p[3]} << 24);
        }
    }
    return std::make_shared<const tessaline::Pixmap>(std::move(pixmap));
}

}  // namespace

std::size_t PreviewKeyHash::operator()(const PreviewKey& k) const noexcept {
    std::size_t h = std::hash<std::string>{}(k.theme);
    const auto mix = [&h](std::uint64_t v) { h ^= std::hash<std::uint64_t>{}(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    // Each field compared by operator== besides the theme is mixed in here; a new key field needs
    // a line too if it is to spread the hashes.
    mix(k.dark);
    mix(k.layout);
    mix(k.count);
    mix(k.scale_bits);
    mix(k.sizes);
    return h;
}

std::uint64_t size_pair(float candidate, float annotation) {
    // The candidate size takes the high half: sizes 1.0 and 2.0 give 0x3F80000040000000.
    return std::uint64_t{std::bit_cast<std::uint32_t>(candidate)} << 32 | std::bit_cast<std::uint32_t>(annotation);
}

Previewer::Previewer(std::optional<tessaline::FontLibrary> fonts) {
    if (fonts) window_ = std::make_unique<renderer::RenderedWindow>(renderer::new_text_context(std::move(*fonts)));
}
// Defined here because the header only declares RenderedWindow, and unique_ptr needs the complete
// type to delete it.
Previewer::~Previewer() = default;
Previewer::Previewer(Previewer&&) noexcept = default;
Previewer& Previewer::operator=(Previewer&&) noexcept = default;

Previewer Previewer::font_library() {
    auto library = tessaline::FontLibrary::load("zh-CN");
    if (!library) {
        VLOG_WARN("veltrana_settings::previews", "字体库加载失败，不画候选窗预览",
                  base::log::field("error", library.error().describe()));
        return Previewer(std::nullopt);
    }
    return Previewer(std::move(*library));
}

tessaline::SharedPixmap Previewer::candidate_window(const render::Renderer& shown, bool dark, std::uint8_t layout,
                                                    std::uint32_t count, float scale, std::uint64_t sizes) {
    // `dark` and `sizes` only tell cached images apart; the drawing takes its look from `shown`,
    // so the caller must pass values that match it.
    PreviewKey key{shown.id(), dark, layout, count, std::bit_cast<std::uint32_t>(scale), sizes};
    if (auto hit = cache_.find(key); hit != cache_.end()) return hit->second;
    if (!window_) return nullptr;
    renderer::RenderData data = renderer::preview_frame();
    if (data.items.size() > count) data.items.resize(count);
    // Cutting the list can leave the highlight past its end: with 3 items left, a highlight at
    // index 3 is dropped.
    if (data.highlight && *data.highlight >= data.items.size()) data.highlight.reset();
    auto frame = renderer::render_candidates(*window_, data, layout, shown.with_animations(false), scale);
    if (!frame) {
        VLOG_WARN("veltrana_settings::previews", "候选窗预览画不出来", base::log::field("error", frame.error().describe()),
                  base::log::field("theme", shown.id()));
        // Only finished images enter the cache, so a later request for the same key tries again.
        return nullptr;
    }
    tessaline::SharedPixmap image = to_pixmap(*frame);
    if (image) cache_[std::move(key)] = image;
    return image;
}

std::optional<float> fit_scale(float scale, float width, float height, float max_width, float max_height) {
    float fit = std::min(max_width / width, max_height / height);
    if (std::isnan(fit)) fit = max_width / width;
    if (fit >= 1) return std::nullopt;
    // Rounding down to a step keeps the result within the limits and bounds the number of sizes
    // cached while a window is resized. A 400 x 200 image in 270 x 200 has fit 0.675, snapped to
    // 0.65, so scale 2 becomes 1.3. A fit under 0.05 snaps to 0 and is raised to 0.05, which may
    // still be too large.
    const float snapped = std::floor(fit * 20) / 20;
    return scale * std::max(snapped, 0.05f);
}

tessaline::SharedPixmap Previewer::fitted(const render::Renderer& shown, bool dark, std::uint8_t layout,
                                          std::uint32_t count, float scale, std::uint64_t sizes, float max_width,
                                          float max_height) {
    // The size is known only once the image is drawn, so the full scale comes first; the smaller
    // one is a fresh drawing, not a resized pixmap.
    tessaline::SharedPixmap image = candidate_window(shown, dark, layout, count, scale, sizes);
    if (!image) return nullptr;
    const auto smaller = fit_scale(scale, static_cast<float>(image->width()), static_cast<float>(image->height()),
                                   max_width, max_height);
    if (!smaller) return image;
    return candidate_window(shown, dark, layout, count, *smaller, sizes);
}

}  // namespace veltrana::settings::view::previews
