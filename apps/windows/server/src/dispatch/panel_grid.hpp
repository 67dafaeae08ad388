#pragma once
// The symbol panel's grid of cells: the entries of the panel's current
// category laid out with one layout page per grid row, the highlighted cell
// and the first visible row. The panel window shows six rows at a time.

#include "veltrana-core/candidate/layout/candidate_layout.hpp"

#include <cstdint>

namespace veltrana::server::dispatch::panel {

struct PanelGrid {
    // The page size is the column count.
    core::candidate::layout::CandidateLayout layout;
    // An absolute cell index.
    std::uint64_t highlight = 0;
    std::uint64_t first_row = 0;

    std::uint64_t columns() const { return layout.page_size(); }
};

}  // namespace veltrana::server::dispatch::panel
