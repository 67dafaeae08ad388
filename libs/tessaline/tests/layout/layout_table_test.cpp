// Flex and grid layouts as a table: a tree, the room it is given and the
// rectangle every node gets (relative to its parent, in preorder), including
// the candidate-row and candidate-table shapes the themes build.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support.hpp"

namespace tessaline::layout::testing {
namespace {

// The code checks the layout engine by comparing computed rectangles with expected ones written
// out by hand. `cases` collects named trees built from nodes, leaves and word runs, with style
// lambdas that change only the fields a case is about, and the single test runs each tree in its
// room and compares node by node. The candidate builders are shared by several cases, so changing
// a margin or size in one of them shifts the expected numbers of every case that uses it.
// Rectangles are matched by position in the list, which makes the order of children in a tree part
// of the expectation.
Style style(const std::function<void(Style&)>& f) {
    Style s;
    f(s);
    return s;
}

// Turns off the default stretching, so that items keep their own heights and a case about widths,
// margins or insets isn't mixed up with it.
Style row_start() {
    return style([](Style& s) { s.align_items = Align::Start; });
}

// `expected` needs one entry for each node of `tree`, the root first, with absolute and hidden
// nodes included; a missing entry fails the size check before any rectangle is compared.
struct Case {
    std::string name;
    Shape tree;
    Size<AvailableSpace> room;
    std::vector<Rect> expected;
};

Size<AvailableSpace> definite(float w, float h) { return {AvailableSpace::definite(w), AvailableSpace::definite(h)}; }

// The horizontal candidate item of the base theme: a padded row with an
// absolute highlight reaching 5 px past both sides, an index label and a word.
Shape candidate_item(float word_width) {
    // The item is as wide as label, label margin and word: 7 + 3 + 32 = 42 for a word of 32. The
    // word's box is the taller one with 4 + 19 = 23, and the bottom padding of 4 makes the item 27
    // high. `margins` and `sides` take top, right, bottom, left.
    return node(style([](Style& s) {
                    s.align_items = Align::Start;
                    s.padding = sides(0, 0, 4, 0);
                }),
                {node(style([](Style& s) {
                     // Being absolute, the highlight adds nothing to the item's size; its insets
                     // of -5 on the left and right make it 10 wider, so an item of 42 gets a
                     // highlight of 52 at x = -5.
                     s.position = Position::Absolute;
                     s.inset = margins(0, -5, 0, -5);
                 })),
                 leaf(7, 14, style([](Style& s) { s.margin = margins(8, 3, 0, 0); })),
                 node(style([](Style& s) {
                          s.align_items = Align::Start;
                          s.margin = margins(4, 0, 0, 0);
                      }),
                      {leaf(word_width, 19)})});
}

// One candidate of the base theme's table: a highlight spanning the row
// (stretched, 4 px past both sides), an index label in column 1 and a word in
// column 2.
std::vector<Shape> table_row(int row, float index_width, float word_width) {
    // The highlight comes first, then the index and the word, and the expected lists follow the
    // same order of three rectangles per row.
    return {
        node(style([row](Style& s) {
            s.margin = margins(0, -4, 0, -4);
            // Line -1 is the last line of the explicit columns, so the highlight spans all three,
            // including the flexible one, and follows the table's width.
            s.grid_column = {GridLine::at(1), GridLine::at(-1)};
            s.grid_row = {GridLine::at(row), GridLine::auto_()};
            // The table aligns its items to the start, which would leave this empty box with no
            // size. Stretching on both axes makes it fill the spanned cells, and the side margins
            // of -4 then add 8 to its width.
            s.align_self = Align::Stretch;
            s.justify_self = Align::Stretch;
        })),
        leaf(index_width, 14, style([row](Style& s) {
                 s.margin = margins(8, 0, 0, 0);
                 s.grid_column = {GridLine::at(1), GridLine::auto_()};
                 s.grid_row = {GridLine::at(row), GridLine::auto_()};
             })),
        leaf(word_width, 19, style([row](Style& s) {
                 // The left margin of 8 belongs to the word's column: a word of 30 makes that
                 // column 38 wide and starts 8 past the column's edge.
                 s.margin = margins(4, 0, 0, 8);
                 s.grid_column = {GridLine::at(2), GridLine::auto_()};
                 s.grid_row = {GridLine::at(row), GridLine::auto_()};
             })),
    };
}

Style table_style() {
    return style([](Style& s) {
        s.display = Display::Grid;
        // The first two columns fit their content. The third takes the free space as a fraction,
        // and since only the highlight reaches into it, it can shrink to nothing when there is no
        // definite width.
        s.grid_template_columns = {Track::minmax_auto(), Track::minmax_auto(),
                                   Track::minmax(Dimension::auto_(), Track::Max::Fraction, 1)};
        // The row minimum decides the height here: the index needs 8 + 14 = 22 and the word 4 + 19
        // = 23, both below 27. A taller cell can still raise the row, as the maximum is auto.
        s.grid_auto_rows = {Track::minmax(px(27), Track::Max::Auto, 0)};
        s.align_items = s.justify_items = Align::Start;
        // Packing the tracks at the start keeps the content columns and rows at their own sizes
        // instead of letting the auto tracks stretch into spare room.
        s.align_content = s.justify_content = Distribute::Start;
    });
}

// Joins the rows into one list of children in the order given. The parts are taken by value, so
// their shapes can be moved out without touching anything the caller holds.
std::vector<Shape> concat(std::vector<std::vector<Shape>> parts) {
    std::vector<Shape> out;
    for (auto& p : parts)
        for (auto& s : p) out.push_back(std::move(s));
    return out;
}

Style candidate_grid(float gap) {
    return style([gap](Style& s) {
        s.display = Display::Grid;
        // The first column is at least 48 wide and both may grow with their content. With
        // justify-content left at its default they also share spare room: in 200 with a gap of 8,
        // content takes 48 + 60, the other 84 is split into 42 each, and the second column starts
        // at 90 + 8 = 98.
        s.grid_template_columns = {Track::minmax(px(48), Track::Max::Auto, 0), Track::minmax(px(0), Track::Max::Auto, 0)};
        // The first value is the gap between columns and the second the one between rows, so rows
        // follow each other directly at 19.
        s.gap = {gap, 0};
        s.align_items = s.justify_items = Align::Start;
        s.align_content = Distribute::Start;
    });
}

// Both lines are given, so automatic placement plays no part. The grid aligns items to the start,
// and the cell keeps its width w and height 19 even in a wider column.
Shape grid_cell(int row, int col, float w) {
    return leaf(w, 19, style([row, col](Style& s) {
                    s.grid_row = {GridLine::at(row), GridLine::auto_()};
                    s.grid_column = {GridLine::at(col), GridLine::auto_()};
                }));
}

std::vector<Case> cases() {
    std::vector<Case> c;
    // Row items stretch to the line's height (align-items normal).
    c.push_back({"row_stretches", node({}, {leaf(10, 10), leaf(20, 5), leaf(30, 8)}), max_content(),
                 {{0, 0, 60, 10}, {0, 0, 10, 10}, {10, 0, 20, 10}, {30, 0, 30, 10}}});
    c.push_back({"row_align_start", node(row_start(), {leaf(10, 10), leaf(20, 5)}), max_content(),
                 {{0, 0, 30, 10}, {0, 0, 10, 10}, {10, 0, 20, 5}}});
    // Padding and border sit inside the size; the gap is between items.
    c.push_back({"padding_border_gap",
                 node(style([](Style& s) {
                          // Border and padding add 6 on each side, so the first item starts at (6,
                          // 6). The width is 6 + 10 + 4 + 20 + 6 = 46 and the height 6 + 10 + 6 =
                          // 22.
                          s.padding = sides(5, 5, 5, 5);
                          s.border = sides(1, 1, 1, 1);
                          s.gap = {4, 4};
                      }),
                      {leaf(10, 10), leaf(20, 10)}),
                 max_content(),
                 {{0, 0, 46, 22}, {6, 6, 10, 10}, {20, 6, 20, 10}}});
    // Growing shares the free space by the grow factors.
    c.push_back({"grow",
                 node(style([](Style& s) { s.size.width = px(100); }),
                      {leaf(10, 10, style([](Style& s) { s.flex_grow = 1; })),
                       leaf(30, 10, style([](Style& s) { s.flex_grow = 3; }))}),
                 max_content(),
                 {{0, 0, 100, 10}, {0, 0, 25, 10}, {25, 0, 75, 10}}});
    // Shrinking is weighted by the base sizes.
    c.push_back({"shrink_weighted",
                 node(style([](Style& s) { s.size.width = px(50); }),
                      {node(style([](Style& s) { s.size = {px(40), px(10)}; })),
                       node(style([](Style& s) { s.size = {px(60), px(10)}; }))}),
                 max_content(),
                 {{0, 0, 50, 10}, {0, 0, 20, 10}, {20, 0, 30, 10}}});
    // Content never shrinks below its min-content width (automatic minimum).
    c.push_back({"shrink_stops_at_content", node(style([](Style& s) { s.size.width = px(50); }), {leaf(40, 10), leaf(60, 10)}),
                 max_content(), {{0, 0, 50, 10}, {0, 0, 40, 10}, {40, 0, 60, 10}}});
    // ...but wrapping content does, down to its longest word.
    c.push_back({"shrink_wrapping_text", node(style([](Style& s) { s.size.width = px(50); }), {words(4), words(6)}),
                 max_content(), {{0, 0, 50, 20}, {0, 0, 20, 20}, {20, 0, 30, 20}}});
    // With a basis of 0 the whole 100 counts as free space and is halved, whatever the content.
    // Starting from the content widths of 10 and 30 instead, equal factors would give 40 and 60.
    c.push_back({"basis_zero_grow",
                 node(style([](Style& s) { s.size.width = px(100); }),
                      {leaf(10, 10, style([](Style& s) { s.flex_grow = 1; s.flex_basis = px(0); })),
                       leaf(30, 10, style([](Style& s) { s.flex_grow = 1; s.flex_basis = px(0); }))}),
                 max_content(),
                 {{0, 0, 100, 10}, {0, 0, 50, 10}, {50, 0, 50, 10}}});
    // An even split would give 20 each, but the first item can't go below its content of 30. It is
    // fixed there and the second gets the remaining 10.
    c.push_back({"basis_zero_keeps_content_min",
                 node(style([](Style& s) { s.size.width = px(40); }),
                      {leaf(30, 10, style([](Style& s) { s.flex_grow = 1; s.flex_basis = px(0); })),
                       leaf(2, 10, style([](Style& s) { s.flex_grow = 1; s.flex_basis = px(0); }))}),
                 max_content(),
                 {{0, 0, 40, 10}, {0, 0, 30, 10}, {30, 0, 10, 10}}});
    // Two leaves of 10 in a width of 100 leave 80 free, so the cases using this style differ only
    // in where those 80 go.
    auto justify = [](Distribute d) {
        return style([d](Style& s) {
            s.size.width = px(100);
            s.justify_content = d;
        });
    };
    c.push_back({"justify_center", node(justify(Distribute::Center), {leaf(10, 10), leaf(10, 10)}), max_content(),
                 {{0, 0, 100, 10}, {40, 0, 10, 10}, {50, 0, 10, 10}}});
    c.push_back({"justify_end", node(justify(Distribute::End), {leaf(10, 10), leaf(10, 10)}), max_content(),
                 {{0, 0, 100, 10}, {80, 0, 10, 10}, {90, 0, 10, 10}}});
    c.push_back({"justify_between", node(justify(Distribute::SpaceBetween), {leaf(10, 10), leaf(10, 10)}), max_content(),
                 {{0, 0, 100, 10}, {0, 0, 10, 10}, {90, 0, 10, 10}}});
    // Each item gets 80 / 2 = 40 around it, half on either side: the first starts at 20 and the
    // second at 20 + 10 + 40 = 70.
    c.push_back({"justify_around", node(justify(Distribute::SpaceAround), {leaf(10, 10), leaf(10, 10)}), max_content(),
                 {{0, 0, 100, 10}, {20, 0, 10, 10}, {70, 0, 10, 10}}});
    // The free 80 is cut into three equal gaps, before, between and after the items. The second
    // starts at two gaps plus 10, which is 190 / 3.
    c.push_back({"justify_evenly", node(justify(Distribute::SpaceEvenly), {leaf(10, 10), leaf(10, 10)}), max_content(),
                 {{0, 0, 100, 10}, {80.0f / 3, 0, 10, 10}, {190.0f / 3, 0, 10, 10}}});
    // Automatic margins take the free space before justify-content does.
    c.push_back({"auto_margin_pushes_right",
                 node(justify(Distribute::Center),
                      {leaf(10, 10), leaf(10, 10, style([](Style& s) { s.margin.left = Dimension::auto_(); }))}),
                 max_content(),
                 {{0, 0, 100, 10}, {0, 0, 10, 10}, {90, 0, 10, 10}}});
    // Automatic margins on all four sides split the free space on both axes, (100 - 10) / 2 = 45
    // and (30 - 10) / 2 = 10, and they keep the item from being stretched to the height of 30.
    c.push_back({"auto_margins_centre",
                 node(style([](Style& s) { s.size = {px(100), px(30)}; }),
                      {leaf(10, 10, style([](Style& s) { s.margin = {Dimension::auto_(), Dimension::auto_(), Dimension::auto_(), Dimension::auto_()}; }))}),
                 max_content(),
                 {{0, 0, 100, 30}, {45, 10, 10, 10}}});
    // Negative margins pull a neighbour closer (the theme's pager frame).
    c.push_back({"negative_margin", node(row_start(), {leaf(10, 10), leaf(10, 10, style([](Style& s) { s.margin = margins(0, -5, 0, -3); }))}),
                 max_content(), {{0, 0, 12, 10}, {0, 0, 10, 10}, {7, 0, 10, 10}}});
    // In a column the cross axis is the width, so the first leaf widens from 10 to the 20 of the
    // widest one, while the heights stay as they are and add up to 15.
    c.push_back({"column_stretches_width",
                 node(style([](Style& s) { s.flex_direction = FlexDirection::Column; }), {leaf(10, 10), leaf(20, 5)}),
                 max_content(), {{0, 0, 20, 15}, {0, 0, 20, 10}, {0, 10, 20, 5}}});
    // The same leaf takes four positions in a height of 30: centred at 10, at the end at 20, at
    // the start at 0, and, with no alignment of its own, stretched to the full 30.
    c.push_back({"align_self",
                 node(style([](Style& s) { s.size.height = px(30); }),
                      {leaf(10, 10, style([](Style& s) { s.align_self = Align::Center; })),
                       leaf(10, 10, style([](Style& s) { s.align_self = Align::End; })),
                       leaf(10, 10, style([](Style& s) { s.align_self = Align::Start; })),
                       leaf(10, 10)}),
                 max_content(),
                 {{0, 0, 40, 30}, {0, 10, 10, 10}, {10, 20, 10, 10}, {20, 0, 10, 10}, {30, 0, 10, 30}}});
    // Two leaves of 20 and a gap of 5 need 45 and fit into 50; a third would need 70 and goes to a
    // new line. `more` runs last, so a case can add to these settings or override them.
    auto wrapping = [](std::function<void(Style&)> more) {
        return style([more](Style& s) {
            s.flex_wrap = FlexWrap::Wrap;
            s.size.width = px(50);
            s.gap = {5, 5};
            more(s);
        });
    };
    // Without a definite height the lines keep their height of 10, so the second starts at 10 + 5
    // = 15 and the total is 25.
    c.push_back({"wrap_lines", node(wrapping([](Style&) {}), {leaf(20, 10), leaf(20, 10), leaf(20, 10)}), max_content(),
                 {{0, 0, 50, 25}, {0, 0, 20, 10}, {25, 0, 20, 10}, {0, 15, 20, 10}}});
    // align-content normal stretches the lines into a definite height.
    c.push_back({"wrap_lines_stretch",
                 node(wrapping([](Style& s) { s.size.height = px(45); }), {leaf(20, 10), leaf(20, 10), leaf(20, 10)}),
                 max_content(), {{0, 0, 50, 45}, {0, 0, 20, 20}, {25, 0, 20, 20}, {0, 25, 20, 20}}});
    // The lines need 10 + 5 + 10 = 25 of the 45, and the 20 left over goes above them: they start
    // at 20 and 35 and keep their height, unlike in the stretching case before.
    c.push_back({"wrap_lines_align_content_end",
                 node(wrapping([](Style& s) {
                          s.size.height = px(45);
                          s.align_content = Distribute::End;
                      }),
                      {leaf(20, 10), leaf(20, 10), leaf(20, 10)}),
                 max_content(), {{0, 0, 50, 45}, {0, 20, 20, 10}, {25, 20, 20, 10}, {0, 35, 20, 10}}});
    // The limits apply to each item on its own: 80 is cut to 50 and 10 x 10 is raised to 30 x 12.
    // The parent's width of 80 is the sum of the limited widths, and its height of 12 comes from
    // the raised minimum.
    c.push_back({"min_max_sizes",
                 node(row_start(), {leaf(80, 10, style([](Style& s) { s.max_size.width = px(50); })),
                                    leaf(10, 10, style([](Style& s) { s.min_size = {px(30), px(12)}; }))}),
                 max_content(), {{0, 0, 80, 12}, {0, 0, 50, 10}, {50, 0, 30, 12}}});
    // min wins over max.
    c.push_back({"min_beats_max", node(row_start(), {leaf(10, 10, style([](Style& s) { s.min_size.width = px(40); s.max_size.width = px(20); }))}),
                 max_content(), {{0, 0, 40, 10}, {0, 0, 40, 10}}});
    // Braces and the helper use different orders: `margins` takes top, right, bottom, left, while
    // a braced list is left, right, top, bottom. So the first leaf moves 5 right and 3 down, and
    // the second moves 4 left and 2 up from its place at x = 10. The parent's size and the
    // neighbours' places ignore these shifts.
    c.push_back({"relative_insets",
                 node(row_start(), {leaf(10, 10, style([](Style& s) { s.inset = margins(3, 0, 0, 5); })),
                                    leaf(10, 10, style([](Style& s) { s.inset = {Dimension::auto_(), px(4), Dimension::auto_(), px(2)}; }))}),
                 max_content(), {{0, 0, 20, 10}, {5, 3, 10, 10}, {6, -2, 10, 10}}});
    // An absolute child stretched between its insets, against the padding box,
    // and left out of its parent's size.
    c.push_back({"absolute_between_insets",
                 node(style([](Style& s) { s.padding = sides(2, 2, 2, 2); }),
                      {node(style([](Style& s) { s.position = Position::Absolute; s.inset = margins(0, -5, 0, -5); })), leaf(36, 16)}),
                 max_content(), {{0, 0, 40, 20}, {-5, 0, 50, 20}, {2, 2, 36, 16}}});
    // Right and bottom insets are measured from the inside of the border: x = 100 - 1 - 3 - 10 =
    // 86 and y = 50 - 1 - 4 - 8 = 37.
    c.push_back({"absolute_right_bottom",
                 node(style([](Style& s) { s.size = {px(100), px(50)}; s.border = sides(1, 1, 1, 1); }),
                      {leaf(10, 8, style([](Style& s) { s.position = Position::Absolute; s.inset = {Dimension::auto_(), px(3), Dimension::auto_(), px(4)}; }))}),
                 max_content(), {{0, 0, 100, 50}, {86, 37, 10, 8}}});
    // The hidden node and its child still get entries, all zeros, so that the indices of later
    // nodes stay in step. The last leaf sits at 10, directly after the first.
    c.push_back({"display_none_is_skipped",
                 node(row_start(), {leaf(10, 10), node(style([](Style& s) { s.display = Display::None; }), {leaf(50, 50)}), leaf(10, 10)}),
                 max_content(), {{0, 0, 20, 10}, {0, 0, 10, 10}, {0, 0, 0, 0}, {0, 0, 0, 0}, {10, 0, 10, 10}}});
    // Wrapping text in a definite width takes more lines.
    c.push_back({"text_wraps_in_room", node(style([](Style& s) { s.flex_direction = FlexDirection::Column; }), {words(7)}),
                 definite(35, 100), {{0, 0, 30, 30}, {0, 0, 30, 30}}});
    // The items are 42 and 30 wide, so the second starts at 5 + 42 + 8 = 55 and the row ends at 55
    // + 30 + 5 = 90. The highlights reach outside their items without widening the row.
    c.push_back({"candidate_row",
                 node(style([](Style& s) {
                          s.align_items = Align::Start;
                          s.padding = sides(0, 5, 0, 5);
                          s.gap = {8, 8};
                      }),
                      {candidate_item(32), candidate_item(20)}),
                 max_content(),
                 {{0, 0, 90, 27},
                  {5, 0, 42, 27}, {-5, 0, 52, 27}, {0, 8, 7, 14}, {10, 4, 32, 19}, {0, 0, 32, 19},
                  {55, 0, 30, 27}, {-5, 0, 40, 27}, {0, 8, 7, 14}, {10, 4, 20, 19}, {0, 0, 20, 19}}});
    // The horizontal window: a column whose candidate row is stretched to the
    // widest line, with the pager pushed to the right end by its automatic
    // left margin and 5 px past the row's padding by its negative right one.
    c.push_back({"horizontal_window",
                 node(style([](Style& s) {
                          // The widest line is the text of 200, giving 200 + 16 = 216 with the
                          // padding. The height is 8 + 23 + 27 + 8 = 66, where 23 is the text
                          // line's 15 with 4 above and below.
                          s.flex_direction = FlexDirection::Column;
                          s.padding = sides(8, 8, 8, 8);
                          s.align_items = Align::Start;
                      }),
                      {node(style([](Style& s) {
                                s.align_items = Align::Start;
                                s.padding = sides(4, 0, 4, 0);
                            }),
                            {leaf(200, 15)}),
                       node(style([](Style& s) {
                                s.align_items = Align::Start;
                                // The column aligns its children to the start, which would leave
                                // the candidate row at its content width. Stretching it to 200
                                // creates the free space that the pager's automatic margin uses
                                // up.
                                s.align_self = Align::Stretch;
                                s.padding = sides(0, 5, 0, 5);
                                s.gap = {8, 8};
                            }),
                            {candidate_item(32), candidate_item(20),
                             node(style([](Style& s) {
                                      s.align_items = Align::Start;
                                      // The braced order is left, right, top, bottom. The row's
                                      // content ends at 200 - 5 = 195, the right margin of -5
                                      // moves the pager's edge to 200, and its width of 5 + 30 =
                                      // 35 puts it at x = 165.
                                      s.margin = {Dimension::auto_(), px(-5), px(0), px(0)};
                                      s.padding = sides(0, 0, 0, 5);
                                  }),
                                  {leaf(30, 14)})})}),
                 max_content(),
                 {{0, 0, 216, 66},
                  {8, 8, 200, 23}, {0, 4, 200, 15},
                  {8, 31, 200, 27},
                  {5, 0, 42, 27}, {-5, 0, 52, 27}, {0, 8, 7, 14}, {10, 4, 32, 19}, {0, 0, 32, 19},
                  {55, 0, 30, 27}, {-5, 0, 40, 27}, {0, 8, 7, 14}, {10, 4, 20, 19}, {0, 0, 20, 19},
                  {165, 0, 35, 14}, {5, 0, 30, 14}}});
    // The vertical window: its minimum width stretches the table, whose
    // flexible track takes what the content columns leave.
    c.push_back({"vertical_window_table",
                 node(style([](Style& s) {
                          s.flex_direction = FlexDirection::Column;
                          s.padding = sides(8, 8, 8, 8);
                          // The content alone would be narrower, so the minimum sets the width:
                          // 180 less 16 of padding leaves 164 for the table and 164 + 8 = 172 for
                          // the highlights.
                          s.min_size.width = px(180);
                          s.align_items = Align::Start;
                      }),
                      {node(style([](Style& s) {
                                // The assignment replaces the whole style, so settings of this
                                // case have to come after it; `align_self` set earlier would be
                                // lost.
                                s = table_style();
                                s.align_self = Align::Stretch;
                            }),
                            concat({table_row(1, 7, 30), table_row(2, 7, 20)}))}),
                 max_content(),
                 {{0, 0, 180, 70}, {8, 8, 164, 54},
                  {-4, 0, 172, 27}, {0, 8, 7, 14}, {15, 4, 30, 19},
                  {-4, 27, 172, 27}, {0, 35, 7, 14}, {15, 31, 20, 19}}});
    // The table: content columns packed at the start, the flexible last track
    // taking the rest, so the spanning highlight reaches the right edge.
    c.push_back({"candidate_table",
                 node(table_style(), concat({table_row(1, 7, 30), table_row(2, 7, 50), table_row(3, 8, 20)})),
                 {AvailableSpace::definite(100), AvailableSpace::max_content()},
                 {{0, 0, 100, 81},
                  {-4, 0, 108, 27}, {0, 8, 7, 14}, {16, 4, 30, 19},
                  {-4, 27, 108, 27}, {0, 35, 7, 14}, {16, 31, 50, 19},
                  {-4, 54, 108, 27}, {0, 62, 8, 14}, {16, 58, 20, 19}}});
    // Under max-content the flexible track is empty and the table is as wide
    // as its content columns.
    c.push_back({"candidate_table_max_content",
                 node(table_style(), concat({table_row(1, 7, 30), table_row(2, 8, 50)})), max_content(),
                 {{0, 0, 66, 54},
                  {-4, 0, 74, 27}, {0, 8, 7, 14}, {16, 4, 30, 19},
                  {-4, 27, 74, 27}, {0, 35, 8, 14}, {16, 31, 50, 19}}});
    // A tall cell grows its row past the minimum.
    c.push_back({"table_row_grows",
                 node(table_style(), concat({table_row(1, 7, 30), {leaf(10, 40, style([](Style& s) {
                                                                      // The cell is placed in row 2 by hand and has no
                                                                      // margins, so it starts at the column's edge, x = 7,
                                                                      // and not 15 like the word above it. Its 40 exceeds
                                                                      // the row minimum of 27, which makes the table 27 +
                                                                      // 40 = 67 high.
                                                                      s.grid_column = {GridLine::at(2), GridLine::auto_()};
                                                                      s.grid_row = {GridLine::at(2), GridLine::auto_()};
                                                                  }))}})),
                 max_content(),
                 {{0, 0, 45, 67}, {-4, 0, 53, 27}, {0, 8, 7, 14}, {15, 4, 30, 19}, {7, 27, 10, 40}}});
    // The candidate grid: auto maxima share the room beyond the content
    // (justify-content normal).
    c.push_back({"candidate_grid_stretched",
                 node(candidate_grid(8), {grid_cell(1, 1, 30), grid_cell(1, 2, 60), grid_cell(2, 1, 40), grid_cell(2, 2, 20)}),
                 {AvailableSpace::definite(200), AvailableSpace::max_content()},
                 {{0, 0, 200, 38}, {0, 0, 30, 19}, {98, 0, 60, 19}, {0, 19, 40, 19}, {98, 19, 20, 19}}});
    // With no definite width there is no spare room to share. The first column stays at its
    // minimum of 48, as its content needs only 40, so the second starts at 48 + 8 = 56 and the
    // total is 56 + 60 = 116.
    c.push_back({"candidate_grid_content",
                 node(candidate_grid(8), {grid_cell(1, 1, 30), grid_cell(1, 2, 60), grid_cell(2, 1, 40)}), max_content(),
                 {{0, 0, 116, 38}, {0, 0, 30, 19}, {56, 0, 60, 19}, {0, 19, 40, 19}}});
    // Items without placement fill the grid row by row.
    c.push_back({"grid_auto_placement",
                 node(style([](Style& s) {
                          s.display = Display::Grid;
                          s.grid_template_columns = {Track::length(10), Track::length(10)};
                          // The width is 10 + 1 + 10 = 21. The tallest leaf makes the first row 8
                          // high and the other one is stretched to it, so the second row starts at
                          // 8 + 2 = 10 and the total height is 15.
                          s.gap = {1, 2};
                      }),
                      {leaf(5, 5), leaf(5, 8), leaf(5, 5)}),
                 max_content(),
                 {{0, 0, 21, 15}, {0, 0, 10, 8}, {11, 0, 10, 8}, {0, 10, 10, 5}}});
    // A row fixed item takes the first free column of its row.
    c.push_back({"grid_row_fixed_placement",
                 node(style([](Style& s) {
                          s.display = Display::Grid;
                          // The first item holds column 1, so the second lands in column 2 at x =
                          // 10. Both are stretched from 5 to the column's 10, while the row stays
                          // 5 high.
                          s.grid_template_columns = {Track::length(10), Track::length(10)};
                      }),
                      {leaf(5, 5, style([](Style& s) { s.grid_column = {GridLine::at(1), GridLine::auto_()}; s.grid_row = {GridLine::at(1), GridLine::auto_()}; })),
                       leaf(5, 5, style([](Style& s) { s.grid_row = {GridLine::at(1), GridLine::auto_()}; }))}),
                 max_content(), {{0, 0, 20, 5}, {0, 0, 10, 5}, {10, 0, 10, 5}}});
    c.push_back({"grid_fr_tracks",
                 node(style([](Style& s) {
                          s.display = Display::Grid;
                          s.size.width = px(100);
                          // The fractions divide the whole 100 by 1 to 3, giving 25 and 75; the
                          // content of 5 is smaller than either share and doesn't disturb the
                          // split.
                          s.grid_template_columns = {Track::fr(1), Track::fr(3)};
                      }),
                      {leaf(5, 5), leaf(5, 5)}),
                 max_content(), {{0, 0, 100, 5}, {0, 0, 25, 5}, {25, 0, 75, 5}}});
    c.push_back({"grid_self_alignment",
                 node(style([](Style& s) {
                          s.display = Display::Grid;
                          s.grid_template_columns = {Track::length(40)};
                          // Every row is 20 high, with one item in each. The first is centred at
                          // (40 - 10) / 2 = 15 and sits at the bottom, y = 10. The second is
                          // pushed right to x = 30 by its automatic left margin, and those above
                          // and below centre it at 20 + 5 = 25.
                          s.grid_auto_rows = {Track::length(20)};
                      }),
                      {leaf(10, 10, style([](Style& s) { s.justify_self = Align::Center; s.align_self = Align::End; })),
                       leaf(10, 10, style([](Style& s) { s.margin = {Dimension::auto_(), px(0), Dimension::auto_(), Dimension::auto_()}; }))}),
                 max_content(), {{0, 0, 40, 40}, {15, 10, 10, 10}, {30, 25, 10, 10}}});
    return c;
}

TEST(LayoutTable, EveryCaseGivesItsRectangles) {
    for (const Case& k : cases()) {
        // The trace adds the case's name to a failure, and the one in the inner loop adds the
        // node's index, since all cases share the same four checks.
        SCOPED_TRACE(k.name);
        // A new Built for each case keeps its tree apart from those of the cases before it.
        Built b;
        std::vector<Rect> got = run(b, k.tree, k.room);
        // Stops the test when the counts differ, because the loop below indexes both lists with
        // the same i. The cases after the failing one are then not run.
        ASSERT_EQ(got.size(), k.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("node " + std::to_string(i));
            // The tolerance allows for float rounding, as in the positions that are thirds of a
            // pixel.
            EXPECT_NEAR(got[i].x, k.expected[i].x, 1e-3);
            EXPECT_NEAR(got[i].y, k.expected[i].y, 1e-3);
            EXPECT_NEAR(got[i].w, k.expected[i].w, 1e-3);
            EXPECT_NEAR(got[i].h, k.expected[i].h, 1e-3);
        }
    }
}

}  // namespace
}  // namespace tessaline::layout::testing
