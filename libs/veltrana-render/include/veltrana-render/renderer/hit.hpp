#pragma once
// What a click on a rendered window hits: the targets every window's
// regions carry, and a region as a target with its rectangle.

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

namespace veltrana::render::renderer {

// A click in the symbol panel.
struct PanelHit {
    struct Group {
        std::uint64_t index = 0;
        bool operator==(const Group&) const = default;
    };
    struct Section {
        std::uint64_t index = 0;
        bool operator==(const Section&) const = default;
    };
    struct Cell {
        std::uint64_t index = 0;
        bool operator==(const Cell&) const = default;
    };
    struct Caret {
        std::uint64_t position = 0;
        bool operator==(const Caret&) const = default;
    };
    struct Candidate {
        std::uint64_t index = 0;
        bool operator==(const Candidate&) const = default;
    };
    // Carries nothing, so every two are equal.
    struct Close {
        bool operator==(const Close&) const = default;
    };
    std::variant<Group, Section, Cell, Caret, Candidate, Close> value;
    bool operator==(const PanelHit&) const = default;
};

struct HitTarget {
    struct Candidate {
        std::size_t slot = 0;
        bool operator==(const Candidate&) const = default;
    };
    struct Translation {
        std::size_t candidate = 0;
        std::size_t sense = 0;
        bool operator==(const Translation&) const = default;
    };
    // -1 or +1.
    struct Page {
        int delta = 0;
        bool operator==(const Page&) const = default;
    };
    struct MenuItem {
        std::size_t index = 0;
        bool operator==(const MenuItem&) const = default;
    };
    std::variant<Candidate, Translation, Page, MenuItem, PanelHit> value;
    bool operator==(const HitTarget&) const = default;
};

// Pixels relative to the content origin; a point hits it when
// x <= px < x + width and y <= py < y + height.
struct HitRegion {
    HitTarget target;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    bool contains(float px, float py) const { return x <= px && px < x + width && y <= py && py < y + height; }
    bool operator==(const HitRegion&) const = default;
};

// The first region of the list that holds the point; null when none does.
inline const HitRegion* hit_test(const std::vector<HitRegion>& regions, float px, float py) {
    for (const HitRegion& r : regions)
        if (r.contains(px, py)) return &r;
    return nullptr;
}

}  // namespace veltrana::render::renderer
