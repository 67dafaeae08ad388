#include "clipboard_app/view/palette.hpp"

#include "tessaline/widgets/metrics.hpp"

namespace veltrana::clipboard_app::view {

namespace {

constexpr tessaline::Color c(std::uint32_t rgb, std::uint8_t alpha = 0xFF) {
    return tessaline::Color::rgba(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF, alpha);
}

}  // namespace

Palette palette(bool dark, std::uint64_t accent_pair, bool backdrop) {
    const tessaline::Color accent(static_cast<std::uint32_t>(dark ? accent_pair >> 32 : accent_pair));
    const std::uint8_t back = backdrop ? 0xC8 : 0xFF;
    if (dark) {
        return {c(0xC58AF9), c(0x8FCB9B), c(0x9A9A9A), c(0xE8A870),
                c(0xFFFFFF), c(0xFFFFFF, 0xC8), accent, c(0x000000),
                c(0xFFFFFF, 0x0F), c(0xFFFFFF, 0x15), c(0x3A3A3A), c(0xFFFFFF),
                c(0x2B2B2B), c(0x2C2C2C), c(0xFFFFFF, 0x15), c(0xFFFFFF, 0x0F), c(0xFFFFFF, 0x0A), c(0xFFFFFF, 0x0F),
                c(0xFFFFFF), c(0xFFFFFF), c(0x000000), c(0xFFFFFF, 0x0F), c(0x000000, 0x5A), c(0x202020, back)};
    }
    return {c(0x773AB5), c(0x0F7B0F), c(0x6E6E6E), c(0xA85412),
            c(0x000000, 0xE4), c(0x000000, 0x9B), accent, c(0xFFFFFF),
            c(0x000000, 0x0A), c(0x000000, 0x10), c(0xFFFFFF), c(0x000000, 0xE4),
            c(0xFBFBFB), c(0xF9F9F9), c(0x000000, 0x14), c(0x000000, 0x0A), c(0x000000, 0x06), c(0x000000, 0x0A),
            c(0x000000, 0xE4), c(0x000000, 0xE4), c(0xFFFFFF), c(0xFDFDFD), c(0x000000, 0x24), c(0xF3F3F3, back)};
}

std::uint64_t default_accent_pair() {
    const std::uint64_t light = tessaline::widgets::UiMetrics{}.accent_color.value;
    const std::uint64_t dark = tessaline::widgets::UiMetrics::dark(1).accent_color.value;
    return light | dark << 32;
}

}  // namespace veltrana::clipboard_app::view
