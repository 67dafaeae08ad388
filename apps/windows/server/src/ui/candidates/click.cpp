/*
 * Turns raw mouse input into values the candidate window can act on: wheel movement into page
 * steps, and a screen point into the candidate, translation or page control under it. ClickState
 * shifts the point by its origin and looks up a region, and candidate_hit() then drops targets of
 * other kinds.
 */
#include "ui/candidates/click.hpp"

namespace veltrana::server::ui::candidates {

std::optional<std::int64_t> wheel_step(std::int32_t& remainder, std::int32_t delta) {
    const std::int64_t sum = std::int64_t{remainder} + delta;
    // Division truncates toward zero: a remainder of 100 plus a delta of 50 returns -1 and keeps
    // 30, while -100 alone is kept whole.
    const std::int64_t notches = sum / 120;
    // A remainder stays within one notch, so it always fits again.
    remainder = static_cast<std::int32_t>(sum - notches * 120);
    if (notches == 0) return std::nullopt;
    return -notches;
}

std::optional<CandidateHit> candidate_hit(const painter::HitTarget& target) {
    using painter::HitTarget;
    if (const auto* c = std::get_if<HitTarget::Candidate>(&target.value)) return hit::Candidate{c->slot};
    if (const auto* t = std::get_if<HitTarget::Translation>(&target.value)) {
        return hit::Translation{t->candidate, t->sense};
    }
    if (const auto* p = std::get_if<HitTarget::Page>(&target.value)) return hit::Page{p->delta};
    return std::nullopt;
}

std::optional<CandidateHit> ClickState::hit_test(std::int32_t x, std::int32_t y) const {
    const auto px = static_cast<float>(std::int64_t{x} - origin_x);
    const auto py = static_cast<float>(std::int64_t{y} - origin_y);
    const painter::HitRegion* region = render::renderer::hit_test(regions, px, py);
    if (region == nullptr) return std::nullopt;
    return candidate_hit(region->target);
}

}  // namespace veltrana::server::ui::candidates
