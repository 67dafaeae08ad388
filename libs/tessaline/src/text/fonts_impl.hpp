#pragma once
// The text system's state, shared by measuring (fonts.cpp) and drawing
// (draw.cpp).

#include "tessaline/text/fonts.hpp"

#include "text/engine.hpp"
#include "text/glyph_cache.hpp"

#include <bit>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

namespace tessaline {

struct MeasureKey {
    std::string text;
    std::optional<std::uint32_t> wrap_width;
    std::uint32_t size = 0;
    std::uint32_t point_size = 0;
    std::uint32_t line_height = 0;
    std::uint16_t weight = 0;
    std::uint16_t family = 0;
    std::uint8_t style = 0;
    // A wrapped block and one line of the same text measure differently
    // (height and tracking), so the flag is part of the key.
    bool wrap = false;

    bool operator==(const MeasureKey&) const = default;
};

struct MeasureKeyHash {
    std::size_t operator()(const MeasureKey& k) const noexcept {
        std::size_t h = std::hash<std::string>()(k.text);
        auto mix = [&](std::uint64_t v) { h ^= std::hash<std::uint64_t>()(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(k.wrap_width ? (std::uint64_t{1} << 32 | *k.wrap_width) : 0);
        mix(std::uint64_t{k.size} << 32 | k.point_size);
        mix(std::uint64_t{k.line_height} << 32 | std::uint64_t{k.weight} << 16 | k.family);
        mix(std::uint64_t{k.style} << 1 | (k.wrap ? 1 : 0));
        return h;
    }
};

inline constexpr std::size_t measure_cache_cap = 4096;

class Fonts::Impl {
public:
    explicit Impl(FontLibrary lib);

    text::detail::Attrs attrs_of(const TextStyle& style) const;
    // Tracking in pixels after one glyph of this face.
    float tracking(FaceId face, const TextStyle& style);
    const std::optional<TrackingTable>& tracking_table(FaceId face);
    const std::array<std::uint8_t, 256>& gamma(float g);

    FontLibrary library;
    text::detail::Engine engine;
    text::detail::GlyphCache glyph_cache;
    std::vector<std::optional<std::string>> chain_families;
    std::vector<FaceId> synthetic_faces;
    std::map<FaceId, std::optional<TrackingTable>> tracking_tables;
    std::unordered_map<std::uint32_t, std::array<std::uint8_t, 256>> gamma_tables;
    std::set<std::string> loaded_files;
    std::unordered_map<MeasureKey, TextSize, MeasureKeyHash> measure_cache;
    std::shared_ptr<const FamilyTable> current_table;
    // Counts the changes after which a text may draw differently.
    std::uint64_t drawing_generation = 0;
};

}  // namespace tessaline
