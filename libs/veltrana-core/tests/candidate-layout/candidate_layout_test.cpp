// The slots, pages, extra cells and grid moves of one candidate list.

#include "veltrana-core/candidate/layout/candidate_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace veltrana::core::candidate::layout {
namespace {

// "C3:text" is a Custom candidate pinned to position 3; anything else a
// Chinese candidate of that text.
Candidate make(const std::string& spec) {
    // The size check and the colon keep a bare "C" an ordinary candidate, as many lists below use
    // it.
    if (spec.size() > 1 && spec[0] == 'C' && spec.find(':') != std::string::npos) {
        const auto colon = spec.find(':');
        // "C5:C" has its colon at index 2, so the position is the text between index 1 and 2, "5",
        // and the candidate's text is "C". A spec with a colon but no number there would throw.
        return candidate::custom(spec.substr(colon + 1), std::stoull(spec.substr(1, colon - 1)));
    }
    Candidate c;
    c.text = spec;
    return c;
}

std::vector<Candidate> list(std::vector<std::string> specs) {
    std::vector<Candidate> out;
    for (const auto& s : specs) out.push_back(make(s));
    return out;
}

// Gives w0, w1 and so on, so without pins or extras the number in a text equals its slot.
std::vector<Candidate> plain(std::size_t n) {
    std::vector<Candidate> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(make("w" + std::to_string(i)));
    return out;
}

// One text per cell: the entry's text, "+" and the text for an extra, "_"
// for a blank.
std::vector<std::string> shown(const CandidateLayout& layout, const std::vector<LayoutCell>& cells) {
    std::vector<std::string> out;
    for (const LayoutCell& cell : cells) {
        const Candidate* c = layout.entry(cell);
        if (c == nullptr) {
            out.push_back("_");
        } else {
            // The plus sign makes an extra differ from a list candidate of the same text, so a
            // wrong cell kind fails the comparison as well.
            out.push_back((cell.kind == LayoutCell::Kind::Extra ? "+" : "") + c->text);
        }
    }
    return out;
}

std::vector<std::string> shown(const CandidateLayout& layout) { return shown(layout, layout.cells()); }

using Texts = std::vector<std::string>;

TEST(CandidateLayout, AnEmptyListHasNoSlotsAndOneWindowRow) {
    CandidateLayout layout({}, 5, 2);
    EXPECT_EQ(layout.slot_count(), 0u);
    EXPECT_EQ(layout.page_count(), 0u);
    EXPECT_TRUE(layout.cells().empty());
    EXPECT_TRUE(layout.page_slots(0).empty());
    EXPECT_EQ(layout.candidate_at(0), nullptr);
    // The window covers one row although there are no slots, while the page count stays 0.
    EXPECT_EQ(layout.page_window(0), (std::pair<std::size_t, std::size_t>{0, 1}));
    EXPECT_EQ(layout.first_page_index(3), 0u);
    // The widths have one entry per column of the page, even with nothing to measure.
    EXPECT_EQ(layout.grid_column_widths(), std::vector<double>(5, 0.0));
    std::size_t first_row = 0;
    EXPECT_EQ(layout.grid_move(first_row, 0, 1), (GridMove{false, 0}));
    EXPECT_EQ(layout.grid_step(first_row, 0, 1), (GridMove{false, 0}));
    EXPECT_EQ(layout.nearest_in_row(0, 0), std::nullopt);
}

TEST(CandidateLayout, PageSizeZeroBecomesOne) {
    CandidateLayout layout(plain(3), 0, 0);
    EXPECT_EQ(layout.page_size(), 1u);
    EXPECT_EQ(layout.page_count(), 3u);
    // With one slot per page, the last of the three pages holds only the third candidate.
    EXPECT_EQ(shown(layout, layout.page_slots(2)), Texts{"w2"});
}

// Pins without extras: Custom candidates keep their slot, the rest fill the
// gaps in list order, and what no one fills stays blank.
TEST(CandidateLayout, CustomCandidatesKeepTheirPositions) {
    struct Case {
        const char* name;
        std::vector<std::string> list;
        Texts cells;
    };
    const std::vector<Case> cases = {
        {"pinned past the list", {"A", "B", "C5:C"}, {"A", "B", "_", "_", "C"}},
        {"pinned first", {"A", "B", "C1:C"}, {"C", "A", "B"}},
        {"a later pin takes the slot", {"C1:X", "C1:Y", "A"}, {"Y", "A", "_"}},
        {"position 0 is never shown", {"C0:X", "A"}, {"A", "_"}},
        {"plain list", {"A", "B"}, {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CandidateLayout layout(list(c.list), 9, 2);
        EXPECT_EQ(layout.slot_count(), c.cells.size());
        EXPECT_EQ(shown(layout), c.cells);
    }
}

// A list, its page size and extra limit, and the suggestions offered to it.
struct Offer {
    std::vector<std::string> list;
    std::size_t page_size;
    std::size_t limit;
    std::vector<std::string> offered;
    // True puts the extras before the unpinned candidates, false puts them at the end of the first
    // page.
    bool first;
};

// The layout of the offer after set_extras, and what that returned.
std::pair<CandidateLayout, std::size_t> laid_out(const Offer& offer) {
    CandidateLayout layout(list(offer.list), offer.page_size, offer.limit);
    // Stored before the return, which moves the layout into the pair.
    const std::size_t kept = layout.set_extras(list(offer.offered), offer.first);
    return {std::move(layout), kept};
}

// Pins keep their slots in both modes. With page size 5 and two extras kept, three slots remain
// before them: A, B and the pinned C; D, E and F follow after the extras. Extras placed first take
// the place of an equal unpinned candidate, so A, B, C with B offered stays at three slots. Only
// the empty list ignores the limit and fills its page.
TEST(CandidateLayout, ExtraCellsAtTheEndOfTheFirstPageOrFirst) {
    struct Case {
        const char* name;
        Offer offer;
        Texts cells;
    };
    const std::vector<Case> cases = {
        {"end of a short first page", {{"A", "B", "C1:C"}, 5, 2, {"X"}, false}, {"C", "A", "B", "+X"}},
        {"extras first", {{"A", "B", "C1:C"}, 5, 2, {"X"}, true}, {"C", "+X", "A", "B"}},
        {"list shorter than a page", {{"A", "B"}, 5, 3, {"X", "Y"}, false}, {"A", "B", "+X", "+Y"}},
        {"a pin before the extras keeps its slot",
         {{"A", "B", "C3:C", "D", "E", "F"}, 5, 2, {"X", "Y", "Z"}, false},
         {"A", "B", "C", "+X", "+Y", "D", "E", "F"}},
        {"extras first hide an equal candidate", {{"A", "B", "C"}, 5, 2, {"B"}, true}, {"+B", "A", "C"}},
        {"equal offers keep the first", {{"A"}, 5, 3, {"X", "X", "Y"}, true}, {"+X", "+Y", "A"}},
        {"no candidates: the page, whatever the limit",
         {{}, 3, 1, {"X", "Y", "Z", "V"}, false},
         {"+X", "+Y", "+Z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [layout, kept] = laid_out(c.offer);
        // The returned count has to be what was kept, not what was offered.
        EXPECT_EQ(kept, layout.extras().size());
        EXPECT_EQ(layout.extras_first(), c.offer.first);
        EXPECT_EQ(layout.slot_count(), c.cells.size());
        EXPECT_EQ(shown(layout), c.cells);
        // The offers are made as Chinese candidates, so the Cloud kind must have been set by the
        // layout.
        for (const Candidate& extra : layout.extras()) EXPECT_EQ(extra.kind, CandidateKind::Cloud);
    }
}

// Two extras take slots 3 and 4, so from slot 5 on each slot shows the candidate two places
// earlier: slot 5 holds w3 and slot 20 holds w18. The 22 slots need five pages of five, the last
// one with two entries.
TEST(CandidateLayout, ExtrasMoveTheRestOfTheFirstPageBack) {
    CandidateLayout layout(plain(20), 5, 2);
    ASSERT_EQ(layout.set_extras(list({"X", "Y"}), false), 2u);
    EXPECT_EQ(layout.slot_count(), 22u);
    EXPECT_EQ(shown(layout, layout.page_slots(0)), (Texts{"w0", "w1", "w2", "+X", "+Y"}));
    EXPECT_EQ(layout.candidate_at(5)->text, "w3");
    EXPECT_EQ(layout.candidate_at(3)->kind, CandidateKind::Cloud);
    EXPECT_EQ(layout.page_count(), 5u);
    EXPECT_EQ(shown(layout, layout.page_slots(4)), (Texts{"w18", "w19"}));
    // One page and one slot past the end give an empty page and a null candidate.
    EXPECT_TRUE(layout.page_slots(5).empty());
    EXPECT_EQ(layout.candidate_at(22), nullptr);
}

// Extras at the end must fit between the last pin and the end of the first page. With page size 5
// and a pin at 3 that leaves 2, so the third offer is dropped; a pin at 10 with page size 9 leaves
// 0. Extras placed first only lose the slots that pins take on the first page.
TEST(CandidateLayout, HowManyExtrasAreKept) {
    struct Case {
        const char* name;
        Offer offer;
        std::size_t kept;
    };
    const std::vector<Case> cases = {
        {"a pin beyond the first page leaves no room", {{"A", "C10:C"}, 9, 3, {"X"}, false}, 0},
        {"extras first count only first-page pins", {{"A", "C10:C"}, 9, 3, {"X"}, true}, 1},
        {"first page full of pins", {{"C1:P", "C2:Q", "C3:R", "A"}, 3, 3, {"X"}, true}, 0},
        {"the last pin bounds the room", {{"C3:P", "A"}, 5, 5, {"X", "Y", "Z"}, false}, 2},
        {"the limit bounds it", {{"A", "B", "C", "D", "E", "F", "G"}, 5, 1, {"X", "Y"}, false}, 1},
        {"a listed text is refused", {{"A", "B"}, 5, 2, {"B", "X"}, false}, 1},
        {"extras first refuse only pinned texts", {{"A", "C1:P"}, 5, 3, {"P", "A"}, true}, 1},
        {"limit 0", {{"A"}, 5, 0, {"X"}, false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(laid_out(c.offer).second, c.kept);
    }
}

TEST(CandidateLayout, SetExtrasReplacesAndCanBeCopiedIntoANewLayout) {
    CandidateLayout old_layout(list({"A", "B"}), 5, 3);
    old_layout.set_extras(list({"X", "Y"}), true);
    // The second call drops X and Y instead of adding to them, so the count is 1 although the
    // limit is 3.
    ASSERT_EQ(old_layout.set_extras(list({"Z"}), true), 1u);
    EXPECT_EQ(shown(old_layout), (Texts{"+Z", "A", "B"}));

    // A re-query keeps what the cloud offered for the old list.
    CandidateLayout next(list({"A", "C"}), 5, 3);
    next.set_extras(old_layout.extras(), old_layout.extras_first());
    EXPECT_EQ(shown(next), (Texts{"+Z", "A", "C"}));
}

// Every page and every slot, and one of each past the end, as the whole
// derivation of the slots gives them: plain lists are read off directly.
TEST(CandidateLayout, PagesAndSlotsAgreeWithTheWholeLayout) {
    // The offers cover an empty list, a last page partly filled and exactly filled, one slot per
    // page, a pin past the list and both places for extras, so that shortcuts for plain lists and
    // the general path meet the same check.
    const std::vector<Offer> offers = {
        {{}, 5, 2, {}, false},
        {{"A"}, 5, 2, {}, false},
        {{"A", "B", "C", "D", "E", "F", "G"}, 5, 2, {}, false},
        {{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}, 5, 2, {}, false},
        {{"A", "B", "C"}, 1, 0, {}, false},
        {{"A", "B", "C7:P", "D"}, 3, 2, {}, false},
        {{"A", "B", "C", "D", "E", "F"}, 5, 2, {"X", "B"}, false},
        {{"A", "B", "C", "D", "E", "F"}, 5, 2, {"X"}, true},
    };
    for (const Offer& offer : offers) {
        SCOPED_TRACE(::testing::PrintToString(offer.list) + " / " + ::testing::PrintToString(offer.offered));
        const CandidateLayout layout = laid_out(offer).first;
        const std::vector<LayoutCell> all = layout.cells();
        for (std::size_t slot = 0; slot <= all.size(); ++slot) {
            // Compares pointers, so both ways must reach the same stored candidate and not merely
            // an equal text.
            EXPECT_EQ(layout.candidate_at(slot), slot < all.size() ? layout.entry(all[slot]) : nullptr) << slot;
        }
        const std::size_t size = layout.page_size();
        for (std::size_t page = 0; page <= layout.page_count(); ++page) {
            // Clamping keeps the iterators valid for the page past the end. Seven entries with
            // page size 5 give page 1 the range 5 to 7, and page 2 would start at 10 but is
            // clamped to 7, which is empty.
            const std::size_t start = std::min(all.size(), page * size);
            const std::vector<LayoutCell> expected(all.begin() + static_cast<std::ptrdiff_t>(start),
                                                   all.begin() + static_cast<std::ptrdiff_t>(
                                                                     std::min(all.size(), start + size)));
            EXPECT_EQ(layout.page_slots(page), expected) << page;
        }
    }
}

// A Chinese character counts 1 and a Latin letter 0.62. Column 0 holds 中文 and 中文字, so its width is
// 3; column 1 holds "hello" and "b", so it is 5 times 0.62, or 3.1.
TEST(CandidateLayout, GridColumnWidthsInCjkCharacters) {
    CandidateLayout layout(list({"中文", "hello", "中文字", "b"}), 2, 2);
    const auto widths = layout.grid_column_widths();
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_DOUBLE_EQ(widths[0], 3.0);
    EXPECT_NEAR(widths[1], 3.1, 1e-9);

    // The extra's mark pushes five letters past the cap.
    CandidateLayout extras({}, 2, 2);
    extras.set_extras(list({"hello", "中文"}), false);
    const auto capped = extras.grid_column_widths();
    // The mark of an extra adds 1.1, so "hello" would need 4.2 and is cut to 4, while 中文 comes to
    // 3.1.
    EXPECT_DOUBLE_EQ(capped[0], 4.0);
    EXPECT_NEAR(capped[1], 3.1, 1e-9);

    // The mark is added to the text's width, not the other way round.
    CandidateLayout short_extra({}, 1, 1);
    short_extra.set_extras(list({"ab"}), false);
    // Compared exactly, so the order of the additions matters here, unlike in the checks with a
    // tolerance.
    EXPECT_EQ(short_extra.grid_column_widths(), (std::vector<double>{0.62 + 0.62 + 1.1}));

    // Blank cells leave their column at 0.
    CandidateLayout pinned(list({"C2:中文"}), 3, 0);
    EXPECT_EQ(pinned.grid_column_widths(), (std::vector<double>{0.0, 2.0, 0.0}));
}

// Wider candidates leave room for fewer columns: a widest text of one character gives 10, one of
// four characters gives 6.
TEST(CandidateLayout, GridColumnsComeFromTheWidestCandidate) {
    EXPECT_EQ(CandidateLayout::grid_columns(list({"一", "二"})), 10u);
    EXPECT_EQ(CandidateLayout::grid_columns(list({"一二三四"})), 6u);
}

// With one column, rows and slots have the same numbers. The view shows six rows, so ten rows
// allow a first row of at most 10 - 6 = 4, and 7 is brought back to 4.
TEST(CandidateLayout, FirstRowAndWindowOfTheGridView) {
    CandidateLayout ten(plain(10), 1, 0);
    EXPECT_EQ(ten.first_page_index(7), 4u);
    EXPECT_EQ(ten.first_page_index(2), 2u);
    EXPECT_EQ(ten.page_window(4), (std::pair<std::size_t, std::size_t>{4, 10}));
    // page_window only cuts the end off at the last row and does not move the start back, so it
    // gives two rows here and none for a start of 20.
    EXPECT_EQ(ten.page_window(8), (std::pair<std::size_t, std::size_t>{8, 10}));
    EXPECT_EQ(ten.page_window(20), (std::pair<std::size_t, std::size_t>{10, 10}));

    CandidateLayout three(plain(3), 1, 0);
    EXPECT_EQ(three.first_page_index(2), 0u);
    EXPECT_EQ(three.page_window(0), (std::pair<std::size_t, std::size_t>{0, 3}));
}

TEST(CandidateLayout, NearestInRowPrefersTheLowerColumnOnATie) {
    // Row 0: blank, P, blank, Q; row 1 does not exist.
    CandidateLayout layout(list({"C2:P", "C4:Q"}), 5, 0);
    ASSERT_EQ(shown(layout), (Texts{"_", "P", "_", "Q"}));
    // Columns 1 and 3 are both one step from column 2, and the lower one is taken.
    EXPECT_EQ(layout.nearest_in_row(0, 2), 1u);
    EXPECT_EQ(layout.nearest_in_row(0, 3), 3u);
    EXPECT_EQ(layout.nearest_in_row(0, 0), 1u);
    // Column 4 lies past the last slot but inside the page, and still finds its nearest neighbour.
    EXPECT_EQ(layout.nearest_in_row(0, 4), 3u);
    EXPECT_EQ(layout.nearest_in_row(1, 0), std::nullopt);
    // Multiplying the largest row number by the page size would wrap around, so a row this large
    // must be turned down and not land on a real slot.
    EXPECT_EQ(layout.nearest_in_row(static_cast<std::size_t>(-1), 0), std::nullopt);
}

TEST(CandidateLayout, GridStepPassesOverBlanksAndStopsAtTheEnds) {
    // P, blank, blank, Q with two columns.
    CandidateLayout layout(list({"C1:P", "C4:Q"}), 2, 0);
    std::size_t first_row = 0;
    // One step counts one candidate, not one slot, so it goes from 0 straight to 3; five steps
    // stop there as well.
    EXPECT_EQ(layout.grid_step(first_row, 0, 1), (GridMove{true, 3}));
    EXPECT_EQ(layout.grid_step(first_row, 0, 5), (GridMove{true, 3}));
    EXPECT_EQ(layout.grid_step(first_row, 3, -2), (GridMove{true, 0}));
    // At an end, or with a step of 0, the flag is false and the highlight stays.
    EXPECT_EQ(layout.grid_step(first_row, 3, 1), (GridMove{false, 3}));
    EXPECT_EQ(layout.grid_step(first_row, 0, -1), (GridMove{false, 0}));
    EXPECT_EQ(layout.grid_step(first_row, 0, 0), (GridMove{false, 0}));
    EXPECT_EQ(first_row, 0u);

    // The highlighted row stays in the six visible rows.
    CandidateLayout column(plain(10), 1, 0);
    first_row = 0;
    EXPECT_EQ(column.grid_step(first_row, 5, 1), (GridMove{true, 6}));
    // first_row is changed by the call. Row 6 lies just below rows 0 to 5, so the view moves by
    // one and shows rows 1 to 6.
    EXPECT_EQ(first_row, 1u);
    first_row = 2;
    EXPECT_EQ(column.grid_step(first_row, 1, -1), (GridMove{true, 0}));
    EXPECT_EQ(first_row, 0u);
}

TEST(CandidateLayout, GridMoveGoesOnPastBlankRows) {
    // Rows: P Q | blank blank | R S.
    CandidateLayout layout(list({"C1:P", "C2:Q", "C5:R", "C6:S"}), 2, 0);
    ASSERT_EQ(shown(layout), (Texts{"P", "Q", "_", "_", "R", "S"}));
    std::size_t first_row = 0;
    // Moves by rows and keeps the column: from slot 1 the next row is blank, so the move continues
    // to row 2, column 1, which is slot 5.
    EXPECT_EQ(layout.grid_move(first_row, 1, 1), (GridMove{true, 5}));
    EXPECT_EQ(layout.grid_move(first_row, 5, -1), (GridMove{true, 1}));
    // A distance beyond the grid stops at the last row that has a candidate, in the same column.
    EXPECT_EQ(layout.grid_move(first_row, 0, 100), (GridMove{true, 4}));
    EXPECT_EQ(layout.grid_move(first_row, 4, 1), (GridMove{false, 4}));
    EXPECT_EQ(layout.grid_move(first_row, 4, 0), (GridMove{false, 4}));
    EXPECT_EQ(layout.grid_move(first_row, 4, -100), (GridMove{true, 0}));

    // Rows: P Q | blank blank | blank: nothing below the first row.
    CandidateLayout trailing(list({"C1:P", "C2:Q", "C0:x", "C0:y", "C0:z"}), 2, 0);
    // The three candidates at position 0 are never shown but still count as slots, so rows exist
    // below with nothing to land on, and the highlight stays at 0.
    EXPECT_EQ(trailing.grid_move(first_row, 0, 1), (GridMove{false, 0}));

    CandidateLayout column(plain(20), 1, 0);
    first_row = 0;
    EXPECT_EQ(column.grid_move(first_row, 0, 8), (GridMove{true, 8}));
    // Row 8 becomes the lowest of the six visible rows, so the first one is 8 - 5 = 3.
    EXPECT_EQ(first_row, 3u);
    EXPECT_EQ(column.grid_move(first_row, 8, -8), (GridMove{true, 0}));
    EXPECT_EQ(first_row, 0u);
}

TEST(CandidateLayout, GridScrollTakesTheHighlightAlongWhenItsRowLeaves) {
    CandidateLayout six(plain(6), 1, 0);
    std::size_t first_row = 0;
    // Six rows fill the view exactly, so there is nothing to scroll in either direction.
    EXPECT_EQ(six.grid_scroll(first_row, 0, 3), (GridMove{false, 0}));
    EXPECT_EQ(six.grid_scroll(first_row, 0, -3), (GridMove{false, 0}));
    EXPECT_EQ(first_row, 0u);

    // 30 entries in 10 rows of three; the highlight keeps its column.
    CandidateLayout rows(plain(30), 3, 0);
    first_row = 0;
    // Ten rows allow a first row of at most 4. The highlight at slot 2 is in row 0, column 2; that
    // row leaves the view, so it moves to row 4, column 2, which is 4 * 3 + 2 = 14.
    EXPECT_EQ(rows.grid_scroll(first_row, 2, 4), (GridMove{true, 14}));
    EXPECT_EQ(first_row, 4u);
    // The view is already at its last position, so nothing moves and the flag is false.
    EXPECT_EQ(rows.grid_scroll(first_row, 14, 100), (GridMove{false, 14}));
    EXPECT_EQ(first_row, 4u);
    // The flag is true because the view moved, although row 4 is still visible and the highlight
    // stays at 14.
    EXPECT_EQ(rows.grid_scroll(first_row, 14, -4), (GridMove{true, 14}));
    EXPECT_EQ(first_row, 0u);
    first_row = 4;
    // Slot 28 is row 9, column 1. Scrolled to the top, the view ends at row 5, so the highlight
    // moves up to 5 * 3 + 1 = 16.
    EXPECT_EQ(rows.grid_scroll(first_row, 28, -100), (GridMove{true, 16}));
    EXPECT_EQ(first_row, 0u);
    EXPECT_EQ(rows.grid_scroll(first_row, 3, 1), (GridMove{true, 3}));
    EXPECT_EQ(first_row, 1u);
}

}  // namespace
}  // namespace veltrana::core::candidate::layout
