/*
 * Sorts events by window and turns pictures into the byte order an X server takes.
 */
#include "ui/display/display.hpp"


namespace veltrana::server::ui::display {

RoutedEvent route(const Event& event, WindowId window) {
    if (const auto* pointer = std::get_if<PointerEvent>(&event)) {
        // The pointer looks into `event`, so the result must not outlive it.
        return pointer->window == window ? RoutedEvent{true, pointer} : RoutedEvent{};
    }
    if (const auto* wheel = std::get_if<WheelEvent>(&event)) return {wheel->window == window, nullptr};
    if (const auto* key = std::get_if<KeyEvent>(&event)) return {key->window == window, nullptr};
    return {};
}

std::vector<std::uint8_t> to_bgra_bytes(const tessaline::Pixmap& picture) {
    // Widened to size_t before multiplying, so a large picture does not overflow 32 bits.
    std::vector<std::uint8_t> bytes(std::size_t{picture.width()} * picture.height() * 4);
    write_bgra_bytes(picture, bytes.data(), std::size_t{picture.width()} * 4);
    return bytes;
}

void write_bgra_bytes(const tessaline::Pixmap& picture, std::uint8_t* out, std::size_t stride) {
    for (std::uint32_t y = 0; y < picture.height(); ++y) {
        std::uint8_t* row = out + stride * y;
        for (std::uint32_t x = 0; x < picture.width(); ++x) {
            // A pixel 0x80402010 has red 0x10, green 0x20, blue 0x40 and alpha 0x80, and is
            // written as 40 20 10 80.
            const std::uint32_t p = picture.pixel(x, y);  // red in the low byte
            *row++ = static_cast<std::uint8_t>(p >> 16);
            *row++ = static_cast<std::uint8_t>(p >> 8);
            *row++ = static_cast<std::uint8_t>(p);
            *row++ = static_cast<std::uint8_t>(p >> 24);
        }
    }
}

}  // namespace veltrana::server::ui::display
