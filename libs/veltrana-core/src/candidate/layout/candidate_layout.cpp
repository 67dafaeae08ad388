/*
 * Arranges a candidate list, its pinned custom entries and a set of extra suggestions into one row
 * of slots, cut into pages of page_size_. set_extras decides which suggestions are kept;
 * slot_count and cells then work the arrangement out again on every call from candidates_ and
 * extras_, so no stored layout can go stale. A cell carries a kind and an index, which entry turns
 * back into a candidate. With neither pins nor extras, the lookups by page and by slot skip cells
 * and read the list directly.
 */
#include "veltrana-core/candidate/layout/candidate_layout.hpp"

#include "veltrana-core/layout/grid.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>

namespace veltrana::core::candidate::layout {

namespace {

// Texts are compared byte for byte: a suggestion equal to a shown text
// would only show the same thing twice.
bool text_among(const Candidate& c, std::span<const Candidate> list) {
    return std::any_of(list.begin(), list.end(), [&](const Candidate& other) { return other.text == c.text; });
}

bool is_custom(const Candidate& c) { return c.kind == CandidateKind::Custom; }

// a − b, or 0 when b is larger.
std::size_t less_or_zero(std::size_t a, std::size_t b) { return a > b ? a - b : 0; }

// A CJK character is the unit and Latin letters are narrower; an extra cell
// needs room besides its text for the mark that sets it apart from the list.
constexpr double wide_width = 1.0;
constexpr double ascii_width = 0.62;
constexpr double extra_mark_width = 1.1;
constexpr double widest_column = 4.0;

// Two CJK characters and one Latin letter shown as an extra need 2 × 1.0 + 0.62 + 1.1 = 3.72; four
// CJK characters as an extra would need 5.1 and are cut to 4.0.
double cell_width(const Candidate& c, bool extra) {
    double width = 0.0;
    for (char32_t ch : base::text::scalars(c.text)) width += ch < 0x80 ? ascii_width : wide_width;
    // The text's own width first, then room for the mark.
    if (extra) width += extra_mark_width;
    return std::min(width, widest_column);
}

}  // namespace

// page_size_ is raised to at least 1 because it is used as a divisor and modulus. The loop reads
// the member, as the parameter has been moved from by then.
CandidateLayout::CandidateLayout(CandidateList candidates, std::size_t page_size, std::size_t extra_limit)
    : candidates_(std::move(candidates)), page_size_(std::max<std::size_t>(page_size, 1)), extra_limit_(extra_limit) {
    // One pass over a list of a few hundred; the words waiting are no pins.
    for (const Candidate& c : candidates_.made()) {
        if (!is_custom(c)) continue;
        has_custom_ = true;
        largest_custom_ = std::max(largest_custom_, static_cast<std::size_t>(c.custom_position));
    }
}

std::size_t CandidateLayout::grid_columns(std::span<const Candidate> candidates) {
    return ::veltrana::core::layout::grid_columns(candidates);
}

// Replaces the earlier extras and returns how many were kept. Pointers to extras handed out by
// entry or candidate_at do not survive this call.
std::size_t CandidateLayout::set_extras(std::span<const Candidate> offered, bool extras_first) {
    extras_first_ = extras_first;
    extras_.clear();

    // With an empty list the extras may fill a whole page, and extra_limit_ does not apply.
    std::size_t limit = page_size_;
    if (!candidates_.empty()) {
        std::size_t taken = 0;
        if (extras_first) {
            // Only pins on the first page take room from the extras there.
            const std::span<const Candidate> made = candidates_.made();
            taken = static_cast<std::size_t>(
                std::count_if(made.begin(), made.end(), [&](const Candidate& c) {
                    return is_custom(c) && c.custom_position >= 1 && c.custom_position <= page_size_;
                }));
        } else {
            // The extras end the first page, so every pin up to the last one
            // must stay in front of them; a pin beyond the first page leaves
            // no room at all.
            taken = std::max<std::size_t>(largest_custom_, 1);
        }
        // With the extras at the end of a page of 9, a last pin at 7 and a limit of 3, min(9 − 7,
        // 3) leaves room for 2. Without pins, taken is 1, so one slot stays free for the list.
        limit = std::min(less_or_zero(page_size_, taken), extra_limit_);
    }

    std::vector<Candidate> customs;
    if (extras_first) {
        const std::span<const Candidate> made = candidates_.made();
        std::copy_if(made.begin(), made.end(), std::back_inserter(customs), is_custom);
    }
    // With the extras in front, only pins rule out a suggestion: any other list entry with the
    // same text gives way to it in cells. With the extras behind, the list wins, including the
    // words still waiting. customs must outlive this span.
    const std::span<const Candidate> shown = extras_first ? std::span<const Candidate>(customs) : candidates_.made();
    for (const Candidate& c : offered) {
        if (extras_.size() >= limit) break;
        // The second test drops a text that was offered twice.
        if (text_among(c, shown) || text_among(c, extras_)) continue;
        if (!extras_first && candidates_.waiting_text(c.text)) continue;
        Candidate kept = c;
        // An offered entry may itself be a custom one; clearing kind and position keeps it from
        // being taken for a pin.
        kept.kind = CandidateKind::Cloud;
        kept.custom_position = 0;
        extras_.push_back(std::move(kept));
    }
    return extras_.size();
}

// cells sizes its result by this count, so both must leave out the same entries. With the extras
// in front, list entries repeated among them are not counted. A pin at 12 in a list of 5 gives 12
// slots, 7 of them empty.
std::size_t CandidateLayout::slot_count() const {
    const std::size_t pinned = largest_custom_;
    if (!extras_first_) return std::max(pinned, candidates_.size()) + extras_.size();
    const std::vector<Candidate>& all = candidates_.all();
    const auto distinct = static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [&](const Candidate& c) { return !text_among(c, extras_); }));
    return std::max(pinned, extras_.size() + distinct);
}

std::vector<LayoutCell> CandidateLayout::cells() const {
    const std::size_t extra_count = extras_.size();
    const std::size_t total = slot_count();
    // With the extras behind, the list and its pins are laid out alone first and the extras
    // inserted afterwards.
    const std::size_t base = extras_first_ ? total : total - extra_count;
    std::vector<LayoutCell> cells(base);
    // Every cell: the whole list.
    const std::vector<Candidate>& candidates = candidates_.all();

    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        // Positions count from 1, so a pin at 3 goes to cells[2]; the lower bound keeps 0 from
        // wrapping around in the subtraction.
        if (is_custom(c) && c.custom_position >= 1 && c.custom_position <= base) {
            cells[static_cast<std::size_t>(c.custom_position) - 1] = LayoutCell::candidate(i);
        }
    }

    // Starting at extra_count marks the extras as used up, so the loop below fills the gaps from
    // the list alone.
    std::size_t next_extra = extras_first_ ? 0 : extra_count;
    std::size_t next_candidate = 0;
    for (LayoutCell& cell : cells) {
        if (!cell.is_empty()) continue;
        if (next_extra < extra_count) {
            cell = LayoutCell::extra(next_extra++);
            continue;
        }
        // next_candidate only moves forward, which keeps unpinned entries in list order. Pins are
        // passed over because they already have their cells.
        while (next_candidate < candidates.size() &&
               (is_custom(candidates[next_candidate]) || text_among(candidates[next_candidate], extras_))) {
            ++next_candidate;
        }
        // Gaps left in front of a far pin stay empty.
        if (next_candidate == candidates.size()) break;
        cell = LayoutCell::candidate(next_candidate++);
    }

    if (!extras_first_ && extra_count > 0) {
        // The extras end the first page: with 5 per page and 2 extras they go in at 3 and fill
        // slots 3 and 4. A list of 2 is too short for that, so they follow it at 2.
        const std::size_t at = std::min(less_or_zero(page_size_, extra_count), base);
        std::vector<LayoutCell> inserted;
        inserted.reserve(extra_count);
        for (std::size_t i = 0; i < extra_count; ++i) inserted.push_back(LayoutCell::extra(i));
        cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
    }
    return cells;
}

std::size_t CandidateLayout::page_count() const {
    const std::size_t slots = slot_count();
    return slots / page_size_ + (slots % page_size_ != 0 ? 1 : 0);
}

bool CandidateLayout::in_list_order() const {
    return extras_.empty() && !has_custom_;
}

std::vector<LayoutCell> CandidateLayout::page_slots(std::size_t page) const {
    if (in_list_order()) {
        const std::size_t n = candidates_.size();
        // Checked before page is multiplied, so a huge page number cannot overflow start.
        if (page >= (n + page_size_ - 1) / page_size_) return {};
        const std::size_t start = page * page_size_;
        const std::size_t end = std::min(n, start + page_size_);
        std::vector<LayoutCell> out;
        out.reserve(end - start);
        for (std::size_t i = start; i < end; ++i) out.push_back(LayoutCell::candidate(i));
        return out;
    }
    std::vector<LayoutCell> all = cells();
    if (page >= page_count()) return {};
    const std::size_t start = page * page_size_;
    const std::size_t end = std::min(all.size(), start + page_size_);
    return {all.begin() + static_cast<std::ptrdiff_t>(start), all.begin() + static_cast<std::ptrdiff_t>(end)};
}

const Candidate* CandidateLayout::candidate_at(std::size_t slot) const {
    if (in_list_order()) return slot < candidates_.size() ? &candidates_[slot] : nullptr;
    const std::vector<LayoutCell> all = cells();
    return slot < all.size() ? entry(all[slot]) : nullptr;
}

// Returns null for an empty cell or an index out of range; otherwise the pointer refers to this
// layout's own data.
const Candidate* CandidateLayout::entry(const LayoutCell& cell) const {
    switch (cell.kind) {
        case LayoutCell::Kind::Candidate:
            return cell.index < candidates_.size() ? &candidates_[cell.index] : nullptr;
        case LayoutCell::Kind::Extra:
            return cell.index < extras_.size() ? &extras_[cell.index] : nullptr;
        case LayoutCell::Kind::Empty:
            break;
    }
    return nullptr;
}

// Limits the first row so that the last view is full: 10 pages with 6 visible rows allow 4 at
// most, and fewer pages than rows give 0.
std::size_t CandidateLayout::first_page_index(std::size_t row) const {
    return std::min(row, less_or_zero(page_count(), visible_rows));
}

// Returns a half-open range of rows. An empty layout still counts as one row, and a first_row past
// the end gives an empty range.
std::pair<std::size_t, std::size_t> CandidateLayout::page_window(std::size_t first_row) const {
    const std::size_t rows = std::max<std::size_t>(page_count(), 1);
    const std::size_t end = first_row >= rows ? rows : std::min(rows, first_row + visible_rows);
    return {std::min(first_row, end), end};
}

// Widths are taken over all pages, so a column stays equally wide while scrolling; a column
// without entries stays 0.
std::vector<double> CandidateLayout::grid_column_widths() const {
    std::vector<double> widths(page_size_, 0.0);
    const std::vector<LayoutCell> all = cells();
    for (std::size_t slot = 0; slot < all.size(); ++slot) {
        const Candidate* c = entry(all[slot]);
        if (c == nullptr) continue;
        double& column = widths[slot % page_size_];
        column = std::max(column, cell_width(*c, all[slot].kind == LayoutCell::Kind::Extra));
    }
    return widths;
}

}  // namespace veltrana::core::candidate::layout
