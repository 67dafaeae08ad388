/*
 * Picks a DPI from two sources, the desktop's resource text first and the screen's physical size
 * second, and falls back to 96. No result is below 96.
 */
#include "tessaline/host/screen_scale.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tessaline::host {

std::uint32_t dpi_from(std::string_view resources, std::int32_t pixels, std::int32_t millimetres) {
    constexpr std::string_view key = "Xft.dpi:";
    std::size_t at = 0;
    while ((at = resources.find(key, at)) != std::string_view::npos) {
        // The key counts only at the start of a line, so a longer name that ends in it is passed
        // over.
        if (at == 0 || resources[at - 1] == '\n') {
            std::string_view value = resources.substr(at + key.size());
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            double dpi = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), dpi);
            (void)end;
            if (error == std::errc() && std::isfinite(dpi) && dpi > 0 && dpi < 10000) {
                return static_cast<std::uint32_t>(std::max(96.0, std::round(dpi)));
            }
            // The first line with the key decides: an unusable value there leads to the physical
            // size, not to a later line.
            break;
        }
        at += key.size();
    }
    if (pixels > 0 && millimetres > 0) {
        // 25.4 millimetres make an inch: 3840 pixels over 600 mm give 162.56, rounded to 163.
        const double dpi = pixels * 25.4 / millimetres;
        if (std::isfinite(dpi) && dpi < 10000) return static_cast<std::uint32_t>(std::max(96.0, std::round(dpi)));
    }
    return 96;
}

}  // namespace tessaline::host
