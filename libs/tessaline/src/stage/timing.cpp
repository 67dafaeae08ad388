/*
 * Turns elapsed time into eased values: an easing curve, a blend of two transition states, and
 * keyframe animations sampled at a moment. An animation's keyframes are clamped and sorted when it
 * is made, and sampling relies on that order to find the neighbours around the current progress.
 * Each property is sampled on its own from the keyframes that set it, with the easing applied
 * inside each interval, not over the whole run. The state blend takes its fraction as given and
 * applies no easing.
 */
#include "tessaline/stage/timing.hpp"

#include <algorithm>
#include <cmath>

#include "veltrana-base/numbers/float_order.hpp"

namespace tessaline {

namespace {

// The curve runs from (0, 0) to (1, 1), so only the two inner control points are stored and the
// term of the start point drops out.
struct Bezier {
    float x1, y1, x2, y2;
    static float curve(float s, float a, float b) {
        float u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    }
    float x(float s) const { return curve(s, x1, x2); }
    float y(float s) const { return curve(s, y1, y2); }
    float dx(float s) const {
        float u = 1 - s;
        return 3 * u * u * x1 + 6 * u * s * (x2 - x1) + 3 * s * s * (1 - x2);
    }
};

Bezier control_points(const Easing& e) {
    switch (e.kind) {
        case Easing::Kind::Ease: return {0.25f, 0.1f, 0.25f, 1.0f};
        case Easing::Kind::EaseIn: return {0.42f, 0.0f, 1.0f, 1.0f};
        case Easing::Kind::EaseOut: return {0.0f, 0.0f, 0.58f, 1.0f};
        case Easing::Kind::EaseInOut: return {0.42f, 0.0f, 0.58f, 1.0f};
        case Easing::Kind::CubicBezier: return {e.x1, e.y1, e.x2, e.y2};
        case Easing::Kind::Linear: break;
    }
    return {0, 0, 1, 1};
}

}  // namespace

std::optional<Easing> Easing::from_name(std::string_view name) {
    if (name == "linear") return named(Kind::Linear);
    if (name == "ease") return named(Kind::Ease);
    if (name == "ease-in") return named(Kind::EaseIn);
    if (name == "ease-out") return named(Kind::EaseOut);
    if (name == "ease-in-out") return named(Kind::EaseInOut);
    return std::nullopt;
}

float Easing::apply(float t) const {
    // NaN is tested first because clamp would pass it through.
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    if (kind == Kind::Linear) return t;
    Bezier b = control_points(*this);
    // Newton's method finds the curve parameter whose x is t; where the
    // slope is too flat for it, bisection does.
    float s = t;
    // The eighth round only tests the result of the seventh step.
    for (int check = 1; check <= 8; ++check) {
        float err = b.x(s) - t;
        if (std::fabs(err) < 1e-5f) return b.y(s);
        if (check == 8) break;
        float slope = b.dx(s);
        if (std::fabs(slope) < 1e-6f) break;
        s = std::max(0.0f, s - err / slope);
    }
    // Halving the interval needs x to rise with s, which holds while x1 and x2 lie in 0..1.
    float low = 0, high = 1;
    s = t;
    for (int i = 0; i < 30; ++i) {
        if (b.x(s) < t) low = s;
        else high = s;
        s = (low + high) / 2;
    }
    return b.y((low + high) / 2);
}

TransitionState TransitionState::lerp(const TransitionState& from, const TransitionState& to, float t) {
    // t is not clamped here, so a t outside 0..1 extrapolates; sizes and opacity are bounded
    // afterwards for that reason.
    auto mix = [t](float a, float b) { return a + (b - a) * t; };
    auto size = [&](float a, float b) {
        float v = mix(a, b);
        return v > 0 ? v : 0.0f;  // also NaN gives 0
    };
    TransitionState r;
    r.x = mix(from.x, to.x);
    r.y = mix(from.y, to.y);
    r.width = size(from.width, to.width);
    r.height = size(from.height, to.height);
    float o = mix(from.opacity, to.opacity);
    r.opacity = std::isnan(o) ? o : std::clamp(o, 0.0f, 1.0f);
    // A colour missing on one side is replaced by the other side's colour with its top byte
    // zeroed, 0xFF336699 becoming 0x00336699, so the blend starts or ends on the same hue.
    auto clear = [](Color c) { return Color(c.value & 0x00FFFFFFu); };
    if (from.color && to.color) r.color = Color::mix(*from.color, *to.color, t);
    else if (from.color) r.color = Color::mix(*from.color, clear(*from.color), t);
    else if (to.color) r.color = Color::mix(clear(*to.color), *to.color, t);
    return r;
}

Animation Animation::make(std::vector<Keyframe> keyframes, Duration duration, bool loop, Easing easing) {
    for (Keyframe& k : keyframes) k.at = std::clamp(k.at, 0.0f, 1.0f);
    // The sort is stable so that keyframes sharing a time keep their given order: sampling eases
    // towards the first of them and leaves from the last, which makes a jump.
    std::stable_sort(keyframes.begin(), keyframes.end(), [](const Keyframe& a, const Keyframe& b) {
        return veltrana::base::numbers::TotalLess{}(a.at, b.at);
    });
    return {std::move(keyframes), duration, easing, loop};
}

NodeTransform Animation::sample(Duration elapsed) const {
    float p = elapsed.as_secs_f32() / duration.as_secs_f32();
    if (loop) {
        // Only the fraction of the round counts: 2.25 gives 0.25, and a whole number starts again
        // at 0.
        p = p - std::trunc(p);
    } else {
        // A zero duration gives NaN or infinity: the animation's end.
        p = std::isnan(p) ? 1.0f : std::min(p, 1.0f);
    }
    struct Pair {
        float at, value;
    };
    std::vector<Pair> pairs;
    // With rest 0 and a single keyframe of 10 at 0.5, the pairs are (0, 0), (0.5, 10), (1, 0), and
    // linear easing gives 5 at progress 0.75.
    auto property = [&](std::optional<float> Keyframe::*field, float rest) {
        pairs.clear();
        for (const Keyframe& k : keyframes)
            if (k.*field) pairs.push_back({k.at, *(k.*field)});
        if (pairs.empty()) return rest;
        // The animation starts from rest before its first keyframe and
        // returns to rest after its last.
        if (pairs.front().at > 0) pairs.insert(pairs.begin(), {0, rest});
        if (pairs.back().at < 1) pairs.push_back({1, rest});
        if (p <= pairs.front().at) return pairs.front().value;
        if (pairs.size() == 1 || p >= pairs.back().at) return pairs.back().value;
        for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
            const Pair& a = pairs[i];
            const Pair& b = pairs[i + 1];
            if (a.at <= p && p <= b.at) {
                float e = b.at - a.at > 0 ? easing.apply((p - a.at) / (b.at - a.at)) : 1.0f;
                return a.value + (b.value - a.value) * e;
            }
        }
        return pairs.back().value;  // only a NaN progress gets here
    };
    NodeTransform r;
    r.dx = property(&Keyframe::x, 0);
    r.dy = property(&Keyframe::y, 0);
    r.rotate = property(&Keyframe::rotate, 0);
    r.scale = property(&Keyframe::scale, 1);
    float o = property(&Keyframe::opacity, 1);
    // Control points with y outside 0..1 can overshoot, so opacity is clamped while offsets,
    // rotation and scale keep the overshoot.
    r.opacity = std::isnan(o) ? o : std::clamp(o, 0.0f, 1.0f);
    return r;
}

}  // namespace tessaline
