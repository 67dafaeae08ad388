/*
 * Reads a font's size-dependent letter spacing from its trak table and turns it into pixels.
 * read_tracking_table fills parallel lists of point sizes and font-unit values, value_at
 * interpolates between them, and pixels scales the result by the em. A font whose tables are
 * absent or too short yields no table at all.
 */
#include "tessaline/text/tracking.hpp"

#include "text/sfnt.hpp"

namespace tessaline {

using text::detail::be16;
using text::detail::be32;

// The first size not below p picks the segment, so the sizes must ascend. With sizes 12 and 24 and
// values 0 and -20, p = 18 gives 0 + 6 * -20 / 12 = -10. Outside the range the nearest end value
// holds.
float TrackingTable::value_at(float p) const {
    for (std::size_t j = 0; j < sizes.size(); ++j) {
        if (!(p <= sizes[j])) continue;
        if (j >= values.size()) break;
        if (j == 0) return values[0];
        if (sizes[j] > sizes[j - 1]) {
            return static_cast<float>(values[j - 1]) +
                   (p - sizes[j - 1]) * static_cast<float>(values[j] - values[j - 1]) / (sizes[j] - sizes[j - 1]);
        }
        return values[j - 1];
    }
    return values.empty() ? 0.0f : static_cast<float>(values.back());
}

// point_size picks the value and size scales it: -10 units at 1000 per em and size 20 give -0.2.
float TrackingTable::pixels(float point_size, float size) const {
    if (!(units_per_em > 0)) return 0;
    return value_at(point_size) / units_per_em * size;
}

namespace fonts {

std::optional<TrackingTable> read_tracking_table(std::span<const std::byte> font, std::uint32_t index) {
    auto head = text::detail::find_table(font, index, "head");
    if (!head || head->size() < 20) return std::nullopt;
    auto trak = text::detail::find_table(font, index, "trak");
    if (!trak || trak->size() < 8) return std::nullopt;
    const auto t = *trak;
    std::size_t horizontal = be16(t, 6);
    if (horizontal > t.size() || t.size() - horizontal < 8) return std::nullopt;
    std::size_t tracks = be16(t, horizontal), count = be16(t, horizontal + 2);
    std::size_t size_table = be32(t, horizontal + 4);
    TrackingTable out;
    out.units_per_em = be16(*head, 18);
    if (size_table + 4 * count > t.size()) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        out.sizes.push_back(static_cast<float>(static_cast<std::int32_t>(be32(t, size_table + 4 * i))) / 65536.0f);
    }
    for (std::size_t k = 0; k < tracks; ++k) {
        std::size_t rec = horizontal + 8 + 8 * k;
        if (rec + 8 > t.size()) return std::nullopt;
        auto track = static_cast<std::int32_t>(be32(t, rec));
        // Track 0 is the normal spacing; a font that lacks it gives no table.
        if (track != 0) continue;
        std::size_t values_at = be16(t, rec + 6);
        if (values_at + 2 * count > t.size()) return std::nullopt;
        for (std::size_t i = 0; i < count; ++i) {
            out.values.push_back(static_cast<std::int16_t>(be16(t, values_at + 2 * i)));
        }
        return out;
    }
    return std::nullopt;
}

}  // namespace fonts
}  // namespace tessaline
