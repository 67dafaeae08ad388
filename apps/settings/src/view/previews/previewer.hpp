#pragma once
// The candidate window as the engine draws it, run inside the settings
// window on a sample frame: the live preview of the appearance page and the
// theme thumbnails. Drawn images are cached for the life of the window, so a
// page rebuilt on every frame draws each preview once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "tessaline/pixmap.hpp"
#include "tessaline/text/font_library.hpp"
#include "veltrana-render/renderer/renderer.hpp"

namespace veltrana::render::renderer {
class RenderedWindow;
}

namespace veltrana::settings::view::previews {

struct PreviewKey {
    std::string theme;
    bool dark = false;
    std::uint8_t layout = 0;
    std::uint32_t count = 0;
    std::uint32_t scale_bits = 0;  // the scale's float, bit for bit
    std::uint64_t sizes = 0;       // the two text sizes' floats, bit for bit

    friend bool operator==(const PreviewKey&, const PreviewKey&) = default;
};

struct PreviewKeyHash {
    std::size_t operator()(const PreviewKey& k) const noexcept;
};

// The two text sizes of a request packed for its key.
std::uint64_t size_pair(float candidate, float annotation);

class Previewer {
public:
    // Without fonts every request gives nothing (and nothing is tried).
    explicit Previewer(std::optional<tessaline::FontLibrary> fonts);
    ~Previewer();
    Previewer(Previewer&&) noexcept;
    Previewer& operator=(Previewer&&) noexcept;

    // The toolkit's font library for "zh-CN"; a failure is logged once.
    static Previewer font_library();

    // The first `count` sample candidates drawn by `renderer` (animations off).
    tessaline::SharedPixmap candidate_window(const render::Renderer& renderer, bool dark, std::uint8_t layout,
                                             std::uint32_t count, float scale, std::uint64_t sizes);
    // The same, redrawn smaller (in steps of 0.05 of the scale, at least 0.05)
    // when it does not fit max_width x max_height pixels; never enlarged.
    tessaline::SharedPixmap fitted(const render::Renderer& renderer, bool dark, std::uint8_t layout,
                                   std::uint32_t count, float scale, std::uint64_t sizes, float max_width,
                                   float max_height);

    std::size_t cached() const { return cache_.size(); }

private:
    std::unique_ptr<render::renderer::RenderedWindow> window_;
    std::unordered_map<PreviewKey, tessaline::SharedPixmap, PreviewKeyHash> cache_;
};

// The scale a preview of `width` x `height` is redrawn at to fit, or none when it fits.
std::optional<float> fit_scale(float scale, float width, float height, float max_width, float max_height);

}  // namespace veltrana::settings::view::previews
