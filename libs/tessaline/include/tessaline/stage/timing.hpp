#pragma once
// The arithmetic that transitions and keyframe animations share: easing
// curves, the keyframe animation record, sampling it at a moment, and the
// interpolation of a transition's values. Nothing here keeps state or reads
// a clock; callers pass elapsed time or progress.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tessaline/color.hpp"

namespace tessaline {

// Whole seconds and nanoseconds, as clocks and theme durations give them.
struct Duration {
    std::uint64_t secs = 0;
    std::uint32_t nanos = 0;
    static Duration from_millis(std::uint64_t ms) {
        return {ms / 1000, static_cast<std::uint32_t>(ms % 1000 * 1'000'000)};
    }
    float as_secs_f32() const { return static_cast<float>(secs) + static_cast<float>(nanos) / 1e9f; }
    bool operator==(const Duration&) const = default;
};

struct Easing {
    // Numbered as themes know them; CubicBezier carries its control values.
    enum class Kind : std::uint8_t { Linear = 0, Ease = 1, EaseIn = 2, EaseOut = 3, EaseInOut = 4, CubicBezier = 5 };
    Kind kind = Kind::Linear;
    float x1 = 0, y1 = 0, x2 = 1, y2 = 1;

    static constexpr Easing linear() { return {}; }
    static constexpr Easing named(Kind k) { return {k, 0, 0, 1, 1}; }
    static constexpr Easing cubic_bezier(float x1, float y1, float x2, float y2) {
        return {Kind::CubicBezier, x1, y1, x2, y2};
    }
    // "linear", "ease", "ease-in", "ease-out", "ease-in-out"; none for
    // anything else.
    static std::optional<Easing> from_name(std::string_view name);

    // The eased progress at t, t clamped to 0..1.
    float apply(float t) const;

    bool operator==(const Easing&) const = default;
};

// The values of a keyframe animation at one moment; the identity is
// (0, 0, 0, 1, 1).
struct NodeTransform {
    float dx = 0;
    float dy = 0;
    float rotate = 0;  // degrees
    float scale = 1;
    float opacity = 1;
    bool operator==(const NodeTransform&) const = default;
};

// A transition's values at one moment: the rectangle in painting
// coordinates, the opacity, and the colour that replaces the content's own
// while it runs.
struct TransitionState {
    float x = 0, y = 0, width = 0, height = 0;
    float opacity = 1;
    std::optional<Color> color;

    // from + (to - from) x t, t already eased by the caller; sizes never
    // below 0, opacity within 0..1, a colour present on one side only fades
    // from or to its transparent self.
    static TransitionState lerp(const TransitionState& from, const TransitionState& to, float t);
    bool operator==(const TransitionState&) const = default;
};

struct Keyframe {
    std::optional<float> x, y, rotate, scale, opacity;
    float at = 0;  // 0 at the start of the animation, 1 at its end
};

struct Animation {
    std::vector<Keyframe> keyframes;  // sorted by `at`
    Duration duration;
    Easing easing;
    bool loop = false;

    // Clamps every `at` to 0..1 and sorts by it, keyframes at the same place
    // keeping their given order.
    static Animation make(std::vector<Keyframe> keyframes, Duration duration, bool loop, Easing easing);

    // The transform `elapsed` after the animation's clock started. The easing
    // shapes each segment between keyframes, not the whole run.
    NodeTransform sample(Duration elapsed) const;
};

}  // namespace tessaline
