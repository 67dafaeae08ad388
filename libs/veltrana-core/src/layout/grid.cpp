/*
 * Estimates how wide candidates are, with a full-width character as 1.0, derives a column count
 * from the widest one, and finds the filled cell nearest to a wanted column.
 */
#include "veltrana-core/layout/grid.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>

namespace veltrana::core::layout {

float candidate_width(const Candidate& candidate) {
    if (candidate.kind == CandidateKind::Emoji) return 1.0f;
    float width = 0.0f;
    for (char32_t c : base::text::scalars(candidate.text)) {
        // Combining marks and variation selectors draw on the character before them, so they add
        // no width.
        if ((c >= 0x300 && c <= 0x36F) || (c >= 0xFE00 && c <= 0xFE0F)) continue;
        width += c < 0x80 ? 0.6f : 1.0f;
    }
    return width;
}

std::size_t grid_columns(std::span<const Candidate> candidates) {
    float widest = 1.0f;
    for (const auto& candidate : candidates) widest = std::max(widest, candidate_width(candidate));
    widest = std::min(widest, 8.0f);
    // "abc" measures 1.8 and allows 10 columns, while three ideographs measure 3.0 and allow 6.
    if (widest <= 2.2f) return 10;
    if (widest <= 5.0f) return 6;
    return 4;
}

std::optional<std::size_t> nearest_usable_column(std::span<const std::optional<std::size_t>> row, std::size_t first,
                                                 std::size_t end, std::size_t target) {
    std::optional<std::size_t> best;
    std::size_t best_distance = 0;
    for (std::size_t column = first; column < end && column < row.size(); ++column) {
        if (!row[column]) continue;
        // The smaller value is subtracted from the larger because the unsigned difference would
        // otherwise wrap.
        std::size_t distance = column > target ? column - target : target - column;
        // Columns rise, so a later column of equal distance never wins.
        if (!best || distance < best_distance) {
            best = column;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace veltrana::core::layout
