#pragma once
// Tracking from a face's 'trak' table: the normal track's values by point
// size, in font units. Read from the font's own bytes, once per face.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tessaline {

struct TrackingTable {
    std::vector<float> sizes;
    std::vector<std::int16_t> values;
    float units_per_em = 0;

    // The tracking in font units at point size `p`, interpolated between
    // the table's sizes, held flat beyond them.
    float value_at(float p) const;
    // In pixels for a font of `size` pixels.
    float pixels(float point_size, float size) const;
};

namespace fonts {

// The table of face `index` (a collection's directory entry, or the file's
// only face); none when the face has no usable 'head' and 'trak' or the
// track data reaches outside the table.
std::optional<TrackingTable> read_tracking_table(std::span<const std::byte> font, std::uint32_t index);

}  // namespace fonts
}  // namespace tessaline
