// The highlight moves of the expanded grid view: one page per row, six rows
// visible, the first visible row kept by the caller and updated here.

#include "veltrana-core/candidate/layout/candidate_layout.hpp"

#include "veltrana-core/layout/grid.hpp"

#include <algorithm>
#include <cstdint>

namespace veltrana::core::candidate::layout {

namespace {

// base + delta clamped to 0 … top, without leaving the unsigned range on the
// way (a caller may scroll by any signed amount).
std::size_t clamped_add(std::size_t base, std::int64_t delta, std::size_t top) {
    if (delta >= 0) {
        const auto step = static_cast<std::uint64_t>(delta);
        return base >= top || step >= top - base ? top : base + step;
    }
    const std::uint64_t step = static_cast<std::uint64_t>(-(delta + 1)) + 1;
    return step >= base ? 0 : std::min(base - step, top);
}

std::optional<std::size_t> nearest(const std::vector<LayoutCell>& cells, std::size_t page_size, std::size_t row,
                                   std::size_t column) {
    // Also keeps row × page_size from overflowing.
    if (row > cells.size() / page_size) return std::nullopt;
    const std::size_t start = row * page_size;
    std::vector<std::optional<std::size_t>> columns(page_size);
    for (std::size_t c = 0; c < page_size && start + c < cells.size(); ++c) {
        if (!cells[start + c].is_empty()) columns[c] = start + c;
    }
    const auto found = ::veltrana::core::layout::nearest_usable_column(columns, 0, page_size, column);
    if (!found) return std::nullopt;
    return columns[*found];
}

void keep_visible(std::size_t& first_row, std::size_t row) {
    if (row < first_row) {
        first_row = row;
    } else if (row - first_row >= visible_rows) {
        first_row = row - (visible_rows - 1);
    }
}

}  // namespace

std::optional<std::size_t> CandidateLayout::nearest_in_row(std::size_t row, std::size_t column) const {
    return nearest(cells(), page_size_, row, column);
}

GridMove CandidateLayout::grid_step(std::size_t& first_row, std::size_t highlight, std::int64_t direction) const {
    const GridMove stay{false, highlight};
    if (direction == 0) return stay;
    const std::vector<LayoutCell> all = cells();
    std::size_t slot = highlight;
    for (;;) {
        if (direction > 0) {
            if (all.empty() || slot >= all.size() - 1) return stay;
            ++slot;
        } else {
            if (slot == 0 || slot - 1 >= all.size()) return stay;
            --slot;
        }
        if (!all[slot].is_empty()) break;
    }
    keep_visible(first_row, slot / page_size_);
    return {true, slot};
}

GridMove CandidateLayout::grid_move(std::size_t& first_row, std::size_t highlight, std::int64_t rows) const {
    const GridMove stay{false, highlight};
    const std::vector<LayoutCell> all = cells();
    if (rows == 0 || all.empty()) return stay;
    const std::size_t last = page_count() - 1;
    const std::size_t column = highlight % page_size_;
    const std::size_t row = highlight / page_size_;
    // A row without entries is passed over in the same direction, so a move
    // down never lands above where it was aimed.
    for (std::size_t target = clamped_add(row, rows, last); target != row;) {
        if (const auto slot = nearest(all, page_size_, target, column)) {
            keep_visible(first_row, target);
            return {true, *slot};
        }
        if (rows > 0) {
            if (target == last) break;
            ++target;
        } else {
            if (target == 0) break;
            --target;
        }
    }
    return stay;
}

GridMove CandidateLayout::grid_scroll(std::size_t& first_row, std::size_t highlight, std::int64_t rows) const {
    const std::size_t pages = page_count();
    const std::size_t top = pages > visible_rows ? pages - visible_rows : 0;
    const std::size_t moved_to = clamped_add(first_row, rows, top);
    if (moved_to == first_row) return {false, highlight};
    first_row = moved_to;

    const std::size_t row = highlight / page_size_;
    const std::size_t last_visible = moved_to + (visible_rows - 1);
    if (row >= moved_to && row <= last_visible) return {true, highlight};

    // The highlight's row left the view: take the highlight to the visible
    // row nearest to where it was, in its column as far as the row allows.
    const std::vector<LayoutCell> all = cells();
    const std::size_t column = highlight % page_size_;
    if (row < moved_to) {
        for (std::size_t r = moved_to; r < std::min(pages, moved_to + visible_rows); ++r) {
            if (const auto slot = nearest(all, page_size_, r, column)) return {true, *slot};
        }
    } else {
        for (std::size_t r = last_visible + 1; r-- > moved_to;) {
            if (const auto slot = nearest(all, page_size_, r, column)) return {true, *slot};
        }
    }
    return {true, highlight};
}

}  // namespace veltrana::core::candidate::layout
