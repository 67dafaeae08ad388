#pragma once
// The candidate window's mouse input: what a point hits, and the wheel's
// notches turned into page steps.

#include "ui/painter/plain.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace veltrana::server::ui::candidates {

// One wheel notch is 120. Adds `delta` to the remainder and returns the
// page step for the whole notches in it (a turn away from the user goes
// back), keeping the rest; none while less than a notch has gathered.
std::optional<std::int64_t> wheel_step(std::int32_t& remainder, std::int32_t delta);

// What a region's target means to the candidate window: a candidate, a
// translation or a page control; none for any other target.
std::optional<CandidateHit> candidate_hit(const painter::HitTarget& target);

struct ClickState {
    std::vector<painter::HitRegion> regions;
    // The screen point the regions are relative to.
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;
    std::int32_t wheel_remainder = 0;

    // The target of the first region that holds the screen point; none
    // when it hits nothing or a target the candidate window does not take.
    std::optional<CandidateHit> hit_test(std::int32_t x, std::int32_t y) const;
    void clear() {
        regions.clear();
        origin_x = origin_y = 0;
    }
};

}  // namespace veltrana::server::ui::candidates
