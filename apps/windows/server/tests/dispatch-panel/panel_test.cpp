// The symbol panel: its grid, keys, window events and view.

#include "fakes.hpp"

#include "dispatch/panel/panel.hpp"

#include <gtest/gtest.h>

namespace veltrana::server::dispatch::testing {
namespace {

using Kind = ui::SymbolPanelEvent::Kind;
using core::candidate::layout::CandidateLayout;

// Each text carries its own index, so a cell's text tells which entry landed there.
std::vector<Candidate> entries(std::size_t n) {
    std::vector<Candidate> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(entry("s" + std::to_string(i)));
    return out;
}

// Makes a grid of any shape without a catalog, for row counts that the test catalog cannot
// produce.
panel::PanelGrid grid_of(std::size_t count, std::size_t columns, std::uint64_t highlight = 0,
                         std::uint64_t first_row = 0) {
    return panel::PanelGrid{CandidateLayout(entries(count), columns, 0), highlight, first_row};
}

// The side panel open over the test catalog, its grid built.
struct PanelRig : ActiveRig {
    // The panel is open as soon as the rig exists. Tests call open() again after a step that
    // closed it, which also puts the highlight back on the first cell.
    PanelRig() { open(); }
    void open() {
        // The state has to exist before show_side_panel, which builds the grid from the panel's
        // current category.
        state.engine.panel = core::engine::panel::State::create("", {}, {}, &test_catalog());
        state.show_side_panel();
    }
    // Valid only while the panel is shown; once it has been closed the optional is empty and must
    // not be read through here.
    const panel::PanelGrid& grid() const { return *state.panel_grid; }
    std::string current_name() const { return state.engine.panel->current().name; }
};

TEST(PanelGrid, CellPositionOfADigitInTheHighlightedRow) {
    const panel::PanelGrid grid = grid_of(12, 8, 10);
    struct Case {
        std::uint64_t n;
        panel::grid::CellPosition expected;
    };
    // With the highlight on 10 and eight columns, the row starts at 8, so digit 3 gives 8 + 3 - 1
    // = 10. Digit 5 gives 12, one past the last of twelve entries, and is marked as not usable. 0
    // and 9 name no column at all.
    const Case cases[] = {
        {1, {true, 8}}, {3, {true, 10}}, {4, {true, 11}}, {5, {false, 12}},  // past the entries
        {8, {false, 15}}, {0, {}}, {9, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(panel::grid::cell_position(grid, c.n), c.expected) << c.n;
}

TEST(PanelGrid, VisibleRowsArePaddedAndAtMostSix) {
    struct Case {
        std::size_t count, columns;
        std::uint64_t first_row;
        std::size_t rows, first_text;
    };
    // Ten entries in four columns need three rows, the last with two entries and two padding
    // cells. Forty make ten rows, and from row 2 at most six are shown, starting with entry 2 * 4
    // = 8.
    const Case cases[] = {
        {10, 4, 0, 3, 0},  // the last row padded
        {0, 4, 0, 1, 0},   // an empty grid shows one empty row
        {40, 4, 2, 6, 8},  // rows 2..7 of 10
        {40, 4, 9, 1, 36}, // the last row alone
        {10, 4, 9, 0, 0},  // a first row past the end shows nothing
    };
    for (const Case& c : cases) {
        const auto rows = panel::grid_rows(grid_of(c.count, c.columns, 0, c.first_row));
        ASSERT_EQ(rows.size(), c.rows) << c.count << "/" << c.first_row;
        for (const auto& row : rows) {
            EXPECT_EQ(row.size(), c.columns);
        }
        // The single row of an empty grid is all padding and has no entry text to compare.
        if (c.count > 0 && !rows.empty()) {
            EXPECT_EQ(rows.front().front().text, "s" + std::to_string(c.first_text));
        }
    }
    const auto rows = panel::grid_rows(grid_of(10, 4));
    // Row 2, column 1 is entry 9, the last of ten; the cells after it are padding.
    EXPECT_FALSE(rows[2][1].empty);
    EXPECT_TRUE(rows[2][2].empty);
    EXPECT_TRUE(rows[2][3].empty);
}

TEST(SidePanel, ShowingBuildsTheGridOfTheCurrentCategory) {
    PanelRig rig;
    ASSERT_TRUE(rig.state.panel_grid.has_value());
    EXPECT_EQ(rig.current_name(), "标点");
    EXPECT_EQ(rig.grid().layout.candidates().size(), 12u);
    EXPECT_EQ(rig.grid().columns(), 10u);
    EXPECT_GE(rig.grid().columns(), 1u);
    EXPECT_EQ(rig.grid().highlight, 0u);

    // Closing the engine's panel does not go through the dispatch, so it is the next
    // show_side_panel that has to drop the old grid.
    rig.state.engine.close_panel();
    rig.state.show_side_panel();
    EXPECT_FALSE(rig.state.panel_grid.has_value());
}

// The open popup blocks the panel, and so does the lack of an active session. The engine's panel
// and the grid appear together or not at all.
TEST(SidePanel, OpensForTheActiveSessionOnlyWhenNotShown) {
    ActiveRig rig;
    rig.state.selection_translation.state = SelectionTranslation::State::Waiting;
    rig.state.open_symbol_panel(session_id);
    EXPECT_FALSE(rig.state.engine.panel.has_value());

    rig.state.selection_translation.state = SelectionTranslation::State::Closed;
    rig.state.open_symbol_panel(session_id);
    EXPECT_TRUE(rig.state.engine.panel.has_value());
    EXPECT_TRUE(rig.state.panel_grid.has_value());
    EXPECT_TRUE(panel::shown(rig.state));

    ActiveRig idle;
    idle.state.active_session.reset();
    idle.state.open_symbol_panel(std::nullopt);
    EXPECT_FALSE(idle.state.engine.panel.has_value());
}

TEST(SidePanel, CloseAndCommit) {
    PanelRig rig;
    // Closing answers the key with a commit that carries no text, so the key is consumed and
    // nothing is inserted.
    EXPECT_EQ(panel::close_panel(rig.state), KeyHandling::commit());
    EXPECT_FALSE(rig.state.engine.panel.has_value());
    EXPECT_FALSE(rig.state.panel_grid.has_value());

    rig.open();
    // An index past the entries commits nothing and leaves the panel open, unlike a real cell,
    // which closes it.
    EXPECT_EQ(panel::commit_cell(rig.state, 99), std::nullopt);
    EXPECT_TRUE(rig.state.panel_grid.has_value());
    EXPECT_EQ(panel::commit_cell(rig.state, 1), "。");
    EXPECT_FALSE(rig.state.panel_grid.has_value());
    EXPECT_FALSE(rig.state.engine.panel.has_value());

    rig.open();
    EXPECT_EQ(panel::commit_highlighted_cell(rig.state), KeyHandling::commit("，"));
    EXPECT_EQ(panel::commit_highlighted_cell(rig.state), KeyHandling::keep());  // no grid any more
}

// Walks the twelve entries in ten columns: Right goes from 0 to 1, and Down to 11, the last entry.
// Another Down has no row to go to.
TEST(SidePanel, GridKeys) {
    PanelRig rig;
    const std::uint64_t columns = rig.grid().columns();
    ASSERT_EQ(columns, 10u);

    EXPECT_EQ(panel::grid_key(rig.state, vk(0x27)), KeyHandling::keep());  // Right
    EXPECT_EQ(rig.grid().highlight, 1u);
    EXPECT_EQ(panel::grid_key(rig.state, vk(0x28)), KeyHandling::keep());  // Down
    EXPECT_EQ(rig.grid().highlight, 1 + columns);
    EXPECT_EQ(panel::grid_key(rig.state, vk(0x28)), KeyHandling::keep());  // Down on the last row stays
    EXPECT_EQ(rig.grid().highlight / columns, 1u);
    // Digits pick in the highlighted row; one past the entries does nothing.
    EXPECT_EQ(panel::grid_key(rig.state, ch(U'3')), KeyHandling::keep());
    EXPECT_EQ(panel::grid_key(rig.state, vk(0x21)), KeyHandling::keep());  // PageUp to the first row
    EXPECT_EQ(rig.grid().highlight, 1u);
    EXPECT_EQ(panel::grid_key(rig.state, vk(0x26)), KeyHandling::keep());  // Up on the first row stays
    EXPECT_EQ(rig.grid().highlight, 1u);

    // Now the first row is highlighted, and the same digit picks entry 2.
    EXPECT_EQ(panel::grid_key(rig.state, ch(U'3')), KeyHandling::commit("！"));
    EXPECT_FALSE(rig.state.panel_grid.has_value());

    rig.open();
    protocol::KeyEvent ctrl = ch(U'c');
    ctrl.modifiers.ctrl = true;
    // Keys with Ctrl belong to the application, so shortcuts keep working while the panel is open.
    EXPECT_EQ(panel::grid_key(rig.state, ctrl), KeyHandling::pass());
    EXPECT_EQ(panel::grid_key(rig.state, vk(0x2E)), KeyHandling::keep());  // Delete: nothing
    EXPECT_EQ(panel::grid_key(rig.state, ch(U'@')), KeyHandling::keep());
    EXPECT_EQ(panel::grid_key(rig.state, vk(0x0D)), KeyHandling::commit("，"));

    // Backspace and Escape both close the panel without inserting text.
    for (std::uint32_t closing : {0x08u, 0x1Bu}) {
        rig.open();
        EXPECT_EQ(panel::grid_key(rig.state, vk(closing)), KeyHandling::commit()) << closing;
        EXPECT_FALSE(rig.state.engine.panel.has_value());
    }

    // A letter closes the panel and goes on to start a composition.
    rig.open();
    // No answer at all, as opposed to keep or pass, tells the caller to go on handling the key
    // itself.
    EXPECT_EQ(panel::grid_key(rig.state, ch(U'n')), std::nullopt);
    EXPECT_FALSE(rig.state.panel_grid.has_value());
    EXPECT_FALSE(rig.state.engine.panel.has_value());
}

// The brackets step through the categories inside one group, while Tab and Shift+Tab change the
// group. Each change rebuilds the grid, as the entry counts show.
TEST(SidePanel, GroupsAndCategories) {
    PanelRig rig;
    EXPECT_EQ(panel::grid_key(rig.state, ch(U']')), KeyHandling::keep());
    EXPECT_EQ(rig.current_name(), "数学");
    EXPECT_EQ(rig.grid().layout.candidates().size(), 4u);
    EXPECT_EQ(panel::grid_key(rig.state, ch(U'[')), KeyHandling::keep());
    EXPECT_EQ(rig.current_name(), "标点");

    EXPECT_EQ(panel::grid_key(rig.state, vk(0x09)), KeyHandling::keep());  // Tab: the emoji group
    EXPECT_EQ(rig.current_name(), "笑脸");
    EXPECT_EQ(rig.grid().layout.candidates().front().text, "😀");
    EXPECT_EQ(panel::grid_key(rig.state, vk(0x09, true)), KeyHandling::keep());
    EXPECT_EQ(rig.current_name(), "标点");
}

TEST(SidePanelEvents, CellClicksHighlightAndAClickElsewhereChangesNothing) {
    PanelRig rig;
    panel::handle_panel_event(rig.state, {Kind::CellClick, false, 2});
    EXPECT_EQ(rig.grid().highlight, 2u);
    // Repeating a single click on the highlighted cell must not count as a double click; only the
    // event's flag decides that.
    panel::handle_panel_event(rig.state, {Kind::CellClick, false, 2});
    EXPECT_EQ(rig.grid().highlight, 2u);
    panel::handle_panel_event(rig.state, {Kind::CellClick, false, 50});  // no entry there
    EXPECT_EQ(rig.grid().highlight, 2u);
    // A double click outside the entries neither commits nor closes the panel, even with the
    // largest possible index.
    panel::handle_panel_event(rig.state, {Kind::CellClick, true, ~0ULL});
    EXPECT_TRUE(rig.state.panel_grid.has_value());

    // Scrolling a grid of fewer than seven rows moves nothing.
    panel::handle_panel_event(rig.state, {Kind::Scroll, false, 3});
    EXPECT_EQ(rig.grid().first_row, 0u);
    EXPECT_EQ(rig.grid().highlight, 2u);

    // TabClick counts the tabs inside the current group, whereas VisibleTab counts the groups
    // themselves.
    panel::handle_panel_event(rig.state, {Kind::TabClick, false, 1});
    EXPECT_EQ(rig.current_name(), "数学");
    panel::handle_panel_event(rig.state, {Kind::VisibleTab, false, 1});
    EXPECT_EQ(rig.current_name(), "笑脸");

    panel::handle_panel_event(rig.state, {Kind::Close, false, 0});
    EXPECT_FALSE(rig.state.panel_grid.has_value());
    EXPECT_FALSE(rig.state.engine.panel.has_value());

    // Without a panel nothing happens.
    panel::handle_panel_event(rig.state, {Kind::TabClick, false, 1});
    EXPECT_FALSE(rig.state.engine.panel.has_value());
}

TEST(SidePanelEvents, ScrollingATallGridPullsTheHighlightAlong) {
    PanelRig rig;
    // Forty entries in four columns are more than the six rows shown at once, which the catalog's
    // own categories never reach.
    rig.state.panel_grid = grid_of(40, 4);  // ten rows
    panel::handle_panel_event(rig.state, {Kind::Scroll, false, 2});
    EXPECT_EQ(rig.grid().first_row, 2u);
    // The highlight began in row 0, which scrolled out of view, so it moves to the first visible
    // row.
    EXPECT_EQ(rig.grid().highlight / 4, 2u);
    // A scroll upwards travels as a negative number in an unsigned field. It has to be read as
    // signed and stop at row 0 instead of wrapping round.
    panel::handle_panel_event(rig.state, {Kind::Scroll, false, static_cast<std::uint64_t>(-100)});
    EXPECT_EQ(rig.grid().first_row, 0u);
    panel::handle_panel_event(rig.state, {Kind::CellClick, false, 5});
    EXPECT_EQ(rig.grid().highlight, 5u);
}

TEST(SidePanelEvents, DoubleClickHoldsTheCommitForTheSession) {
    PanelRig rig;
    panel::handle_panel_event(rig.state, {Kind::CellClick, true, 1});
    EXPECT_FALSE(rig.state.panel_grid.has_value());
    // A mouse event has no key reply to carry the text, so it waits in the pending commit under
    // the active session.
    EXPECT_EQ(rig.state.pending_commit.session, session_id);
    EXPECT_EQ(rig.state.pending_commit.text, "。");

    PanelRig old;
    // A text service of protocol 7 gets no held commit, so the panel stays open and the pick is
    // not lost unseen.
    old.state.sessions[session_id].protocol = 7;
    panel::handle_panel_event(old.state, {Kind::CellClick, true, 1});
    EXPECT_TRUE(old.state.panel_grid.has_value());
    EXPECT_FALSE(old.state.pending_commit.text.has_value());
}

TEST(SidePanelView, CarriesTabsRowsHighlightAndPageLabel) {
    PanelRig rig;
    rig.state.options.appearance = options::Appearance::Dark;
    rig.state.panel_grid = grid_of(10, 4, 5);
    const ui::PanelView view = panel::panel_view(rig.state);
    EXPECT_EQ(view.tabs, (std::vector<std::string>{"标点", "数学"}));
    EXPECT_EQ(view.current_tab, 0u);
    EXPECT_EQ(view.visible_kinds, (std::vector<std::uint8_t>{core::panel::symbols_kind, core::panel::emoji_kind}));
    EXPECT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.columns, 4u);
    EXPECT_EQ(view.highlighted, 5u);
    // The label counts rows: highlight 5 in four columns lies in the second of three rows.
    EXPECT_EQ(view.page_label, "2/3");
    EXPECT_EQ(view.appearance, options::Appearance::Dark);
    EXPECT_FALSE(view.draft.has_value());
    // The shown group's place among the groups, for the window's pills.
    EXPECT_EQ(view.current_group, 0u);
    // Despite its name, this step changes the group shown, as the next check confirms.
    ASSERT_TRUE(rig.state.engine.panel->cycle_category(1));
    EXPECT_EQ(panel::panel_view(rig.state).current_group, 1u);

    rig.state.panel_grid = grid_of(3, 4);
    // Everything fits in a single row, so there is no position worth a label.
    EXPECT_FALSE(panel::panel_view(rig.state).page_label.has_value());

    rig.state.engine.close_panel();
    // The grid set above is still there, but without an engine panel the view is the default one.
    EXPECT_EQ(panel::panel_view(rig.state), ui::PanelView{});
}

}  // namespace
}  // namespace veltrana::server::dispatch::testing
