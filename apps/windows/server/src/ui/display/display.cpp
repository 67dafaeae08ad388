#include "ui/display/display.hpp"

#include <charconv>
#include <cmath>

namespace veltrana::server::ui::display {

RoutedEvent route(const Event& event, WindowId window) {
    if (const auto* pointer = std::get_if<PointerEvent>(&event)) {
        return pointer->window == window ? RoutedEvent{true, pointer} : RoutedEvent{};
    }
    if (const auto* wheel = std::get_if<WheelEvent>(&event)) return {wheel->window == window, nullptr};
    if (const auto* key = std::get_if<KeyEvent>(&event)) return {key->window == window, nullptr};
    return {};
}

std::vector<std::uint8_t> to_bgra_bytes(const tessaline::Pixmap& picture) {
    std::vector<std::uint8_t> bytes(std::size_t{picture.width()} * picture.height() * 4);
    write_bgra_bytes(picture, bytes.data(), std::size_t{picture.width()} * 4);
    return bytes;
}

void write_bgra_bytes(const tessaline::Pixmap& picture, std::uint8_t* out, std::size_t stride) {
    for (std::uint32_t y = 0; y < picture.height(); ++y) {
        std::uint8_t* row = out + stride * y;
        for (std::uint32_t x = 0; x < picture.width(); ++x) {
            const std::uint32_t p = picture.pixel(x, y);  // red in the low byte
            *row++ = static_cast<std::uint8_t>(p >> 16);
            *row++ = static_cast<std::uint8_t>(p >> 8);
            *row++ = static_cast<std::uint8_t>(p);
            *row++ = static_cast<std::uint8_t>(p >> 24);
        }
    }
}

std::uint32_t dpi_from(std::string_view resources, std::int32_t pixels, std::int32_t millimetres) {
    constexpr std::string_view key = "Xft.dpi:";
    std::size_t at = 0;
    while ((at = resources.find(key, at)) != std::string_view::npos) {
        if (at == 0 || resources[at - 1] == '\n') {
            std::string_view value = resources.substr(at + key.size());
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            double dpi = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), dpi);
            (void)end;
            if (error == std::errc() && std::isfinite(dpi) && dpi > 0 && dpi < 10000) {
                return static_cast<std::uint32_t>(std::max(96.0, std::round(dpi)));
            }
            break;
        }
        at += key.size();
    }
    if (pixels > 0 && millimetres > 0) {
        const double dpi = pixels * 25.4 / millimetres;
        if (std::isfinite(dpi) && dpi < 10000) return static_cast<std::uint32_t>(std::max(96.0, std::round(dpi)));
    }
    return 96;
}

}  // namespace veltrana::server::ui::display
