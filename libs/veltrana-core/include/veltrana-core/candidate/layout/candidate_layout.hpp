#pragma once
// Where each entry of one ranked candidate list is shown: the flat sequence
// of slots, its pages, the extra cells that cloud suggestions get, and the
// highlight moves of the expanded grid view. The dispatch builds one after
// every query, the symbol panel one over its own entries.
//
// The layout never reorders what it was given. It stores no slots either:
// every call derives them again from the list, the extras and the two flags,
// so no call can leave another's answer stale and any order of calls gives
// the same answers.
//
// Slot s lies on page s / page_size, column s % page_size. In the grid view a
// page is one row and six rows are visible at a time.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/candidate/candidate_list.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace veltrana::core::candidate::layout {

// Rows the grid view shows at once.
inline constexpr std::size_t visible_rows = 6;

// One derived slot: an element of the list, an extra cell, or a blank.
struct LayoutCell {
    enum class Kind : std::uint8_t { Empty, Candidate, Extra };

    Kind kind = Kind::Empty;
    // Into the layout's candidates or extras, by `kind`; 0 for Empty.
    std::size_t index = 0;

    static LayoutCell empty() { return {}; }
    static LayoutCell candidate(std::size_t i) { return {Kind::Candidate, i}; }
    static LayoutCell extra(std::size_t i) { return {Kind::Extra, i}; }
    bool is_empty() const { return kind == Kind::Empty; }

    friend bool operator==(const LayoutCell&, const LayoutCell&) = default;
};

// The answer of a highlight move: whether anything changed, and the slot the
// highlight is on afterwards (the old one when nothing moved).
struct GridMove {
    bool moved = false;
    std::size_t slot = 0;

    friend bool operator==(const GridMove&, const GridMove&) = default;
};

class CandidateLayout {
public:
    // Takes the list over. A page size of 0 becomes 1; no extras, and extras
    // go to the end of the first page until set_extras says otherwise.
    CandidateLayout(CandidateList candidates, std::size_t page_size, std::size_t extra_limit);

    // The column count of a grid of these candidates (10, 6 or 4), which the
    // symbol panel uses as its page size.
    static std::size_t grid_columns(std::span<const Candidate> candidates);

    // Replaces the extra cells by those of `offered` that fit and repeat no
    // text already shown, each made a Cloud candidate; `extras_first` puts
    // them in the first free slots instead of at the end of the first page.
    // Returns how many were kept.
    std::size_t set_extras(std::span<const Candidate> offered, bool extras_first);

    // The whole list, every word made; list() as it stands.
    const std::vector<Candidate>& candidates() const { return candidates_.all(); }
    const CandidateList& list() const { return candidates_; }
    const std::vector<Candidate>& extras() const { return extras_; }
    std::size_t page_size() const { return page_size_; }
    std::size_t extra_limit() const { return extra_limit_; }
    bool extras_first() const { return extras_first_; }

    std::size_t slot_count() const;
    std::vector<LayoutCell> cells() const;
    // Slot count / page size, rounded up; 0 without slots.
    std::size_t page_count() const;
    // At most page_size cells from the page's first slot; none past the end.
    std::vector<LayoutCell> page_slots(std::size_t page) const;
    // The entry in the slot; null past the end or for a blank cell. Valid
    // until the next set_extras or the layout's end.
    const Candidate* candidate_at(std::size_t slot) const;
    // The entry a cell of this layout refers to; null for a blank cell.
    const Candidate* entry(const LayoutCell& cell) const;

    // The first grid row for a view that wants to start at `row` but must
    // still show six rows where there are that many.
    std::size_t first_page_index(std::size_t row) const;
    // The rows [start, end) the grid view shows from `first_row`.
    std::pair<std::size_t, std::size_t> page_window(std::size_t first_row) const;
    // Per column the widest text shown in it over all rows, in CJK
    // characters; page_size values, 0 for a column without entries.
    std::vector<double> grid_column_widths() const;

    // The grid view's highlight moves. Each keeps `first_row` such that the
    // highlighted row stays visible. grid_step moves to the next entry in the
    // direction's sign, grid_move by whole rows to the nearest entry of the
    // column, grid_scroll moves the view and takes the highlight along only
    // when its row left the view.
    GridMove grid_step(std::size_t& first_row, std::size_t highlight, std::int64_t direction) const;
    GridMove grid_move(std::size_t& first_row, std::size_t highlight, std::int64_t rows) const;
    GridMove grid_scroll(std::size_t& first_row, std::size_t highlight, std::int64_t rows) const;
    // The slot of the entry of `row` nearest to `column` (the lower column on
    // a tie); none when the row has no entry.
    std::optional<std::size_t> nearest_in_row(std::size_t row, std::size_t column) const;

private:
    // Without extras and pins slot i holds entry i: the slots of a page or
    // one slot are then read off the list, not derived for the whole of it
    // (the dispatch asks for both after every key, of lists of hundreds).
    bool in_list_order() const;

    // Its words far down stay waiting until a page shows them: the slots of
    // a list without pins or extras are its places, and its pins and
    // extras are among the places made.
    CandidateList candidates_;
    // The list never changes once taken over, while every frame asks for
    // the slot count and the order of its cells several times: what of it
    // the pins decide is counted once, not by a pass over the whole list
    // each time.
    bool has_custom_ = false;
    std::size_t largest_custom_ = 0;
    std::vector<Candidate> extras_;
    std::size_t page_size_;
    std::size_t extra_limit_;
    bool extras_first_ = false;
};

}  // namespace veltrana::core::candidate::layout
