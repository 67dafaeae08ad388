#include "ui/candidates/click.hpp"

namespace veltrana::server::ui::candidates {

std::optional<std::int64_t> wheel_step(std::int32_t& remainder, std::int32_t delta) {
    const std::int64_t sum = std::int64_t{remainder} + delta;
    const std::int64_t notches = sum / 120;
    // A remainder stays within one notch, so it always fits again.
    remainder = static_cast<std::int32_t>(sum - notches * 120);
    if (notches == 0) return std::nullopt;
    return -notches;
}

std::optional<CandidateHit> ClickState::hit_test(std::int32_t x, std::int32_t y) const {
    const auto px = static_cast<float>(std::int64_t{x} - origin_x);
    const auto py = static_cast<float>(std::int64_t{y} - origin_y);
    for (const painter::ClickRegion& region : regions) {
        if (region.contains(px, py)) return region.target;
    }
    return std::nullopt;
}

}  // namespace veltrana::server::ui::candidates
