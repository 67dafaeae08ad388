/*
 * Feeds frames to update_element and end_element and checks what the application's UI side gets to
 * see. Frames come from frame_of or are built by hand, and most go through show. The results are
 * then read from two places: the record kept by host.ui (begun, updated, ended) and the element
 * kept in the holder. The holder is part of the fixture's state and keeps its element between
 * calls, so loops over cases call end_element before each frame to start without one.
 */
#include <gtest/gtest.h>

#include "candidate_list/candidate_list.hpp"
#include "document_fixture.hpp"

namespace document_tests {
namespace {

using tsf::candidate_list::drawn_by_application;
using tsf::candidate_list::end_element;
using tsf::candidate_list::update_element;

class CandidateListTest : public DocumentTest {
protected:
    tsf::UiElementHolder& holder() { return state().ui_element; }
    // Passes host.document as the context, which is where the element's document_id comes from;
    // the null-context case has to call update_element itself.
    void show(const protocol::Frame& frame) { update_element(holder(), frame, host.document); }
};

TEST_F(CandidateListTest, TheSameFrameTwiceIsPublishedOnce) {
    auto frame = frame_of("ni", {"你", "泥"});
    frame.page = 1;
    frame.page_count = 3;
    show(frame);
    show(frame);
    // Beginning the element also publishes one update, so the first frame gives begun=1 and
    // updated=1, and the identical second frame adds nothing to either.
    ASSERT_EQ(host.ui.begun.size(), 1u);
    EXPECT_EQ(host.ui.updated.size(), 1u);
    // This pointer is read again after later frames, so the test also requires that a running
    // element is changed in place and not replaced.
    auto element = host.ui.current();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->candidates, (std::vector<std::string>{"你", "泥"}));
    EXPECT_EQ(element->document_id, doc().id);
    EXPECT_EQ(element->page, 1u);
    EXPECT_EQ(element->page_count, 3u);
    EXPECT_TRUE(element->shown);

    // A change of the highlight alone counts as a new frame: updated goes from 1 to 2 while the
    // candidates stay the same.
    frame.highlight = 1;
    show(frame);
    EXPECT_EQ(host.ui.updated.size(), 2u);
    EXPECT_EQ(element->selection, 1u);

    show(frame_of("nih", {"你好"}));
    EXPECT_EQ(host.ui.updated.size(), 3u);
    EXPECT_EQ(host.ui.begun.size(), 1u);
    EXPECT_EQ(element->candidates, (std::vector<std::string>{"你好"}));
}

// A host that draws the candidates itself learns where the caret stands in
// the inline composition (the corrections, which are not written inline,
// left out) and whether the candidates are the symbol panel's grid.
TEST_F(CandidateListTest, TheElementCarriesTheCompositionCaretAndTheGrid) {
    using Kind = protocol::SegmentKind;
    struct Case {
        const char* name;
        std::vector<protocol::PreeditSegment> preedit;
        // Counts characters over all segments, corrections included. In "after a correction", 6
        // covers "wo", "m" and "men", and taking out the one corrected character gives 5. In
        // "inside a correction", 3 lies within "mm", so the caret falls back to 2, the end of
        // "wo".
        std::uint64_t cursor;
        veltrana::platform::config::PreeditMode mode;
        // Empty means that the element reports no caret, as when the preedit is shown in the
        // window and nothing stands inline.
        std::optional<std::uint64_t> want;
    };
    const auto both = veltrana::platform::config::PreeditMode::Both;
    const Case cases[] = {
        {"at the end", {{"nihao", Kind::Typed}}, 5, both, 5},
        {"at the start", {{"nihao", Kind::Typed}}, 0, both, 0},
        {"inside", {{"ni", Kind::Typed}, {"hao", Kind::Rest}}, 3, both, 3},
        {"after a correction", {{"wo", Kind::Typed}, {"m", Kind::Corrected}, {"men", Kind::Rest}}, 6, both, 5},
        {"inside a correction", {{"wo", Kind::Typed}, {"mm", Kind::Corrected}, {"en", Kind::Rest}}, 3, both, 2},
        {"wide characters count once", {{"你h", Kind::Typed}}, 1, both, 1},
        {"shown in the window only", {{"ni", Kind::Typed}}, 2, veltrana::platform::config::PreeditMode::Window, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        end_element(holder());
        auto frame = frame_of("x", {"你"});
        frame.preedit = c.preedit;
        frame.cursor = c.cursor;
        frame.preedit_mode = c.mode;
        show(frame);
        ASSERT_NE(holder().element, nullptr);
        EXPECT_EQ(holder().element->composition_cursor, c.want);
        EXPECT_FALSE(holder().element->symbol_panel);
    }

    // The element of the last case is still running here, so the grid reaches it as an update and
    // symbol_panel has to turn from false to true. With the preedit cleared there is no
    // composition for a caret to stand in.
    auto grid = frame_of("", {"★", "☆", "", "♥"});
    grid.preedit.clear();
    grid.symbol_panel = true;
    grid.columns = 2;
    show(grid);
    ASSERT_NE(holder().element, nullptr);
    EXPECT_TRUE(holder().element->symbol_panel);
    EXPECT_EQ(holder().element->columns, 2u);
    EXPECT_EQ(holder().element->composition_cursor, std::nullopt);
}

TEST_F(CandidateListTest, TheSelectionNamesAListedCandidate) {
    struct Case {
        std::uint64_t highlight;
        std::uint32_t selection;
    };
    // Two candidates are listed, so 0 and 1 are the valid highlights. The first index past the end
    // (2), a larger one (7) and no_highlight all give selection 0. A selection of 0 therefore does
    // not prove that the engine highlighted the first candidate.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 0}, {7, 0}, {protocol::no_highlight, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.highlight);
        end_element(holder());
        auto frame = frame_of("ni", {"你", "泥"});
        frame.highlight = c.highlight;
        show(frame);
        ASSERT_NE(holder().element, nullptr);
        EXPECT_EQ(holder().element->selection, c.selection);
    }
}

TEST_F(CandidateListTest, TheSymbolPanelAloneKeepsTheElement) {
    show(frame_of("ni", {"你"}));
    // The panel flag is enough to keep the element alive with an empty candidate list. It takes a
    // frame with neither candidates nor panel, as the default one below, to end it.
    protocol::Frame panel;
    panel.symbol_panel = true;
    show(panel);
    ASSERT_NE(holder().element, nullptr);
    EXPECT_TRUE(holder().element->candidates.empty());
    EXPECT_TRUE(host.ui.ended.empty());

    show(protocol::Frame{});
    EXPECT_EQ(holder().element, nullptr);
    EXPECT_EQ(host.ui.ended.size(), 1u);
}

TEST_F(CandidateListTest, AnApplicationThatDrawsItselfIsRemembered) {
    // Set before the frame is shown, because that frame begins the element and the answer to the
    // begin is what gets remembered.
    host.ui.show = false;
    show(frame_of("ni", {"你"}));
    EXPECT_TRUE(drawn_by_application(holder()));
    EXPECT_TRUE(log.has("应用自己画候选（UI-less），Server 不画候选窗"));
    // The answer belongs to the element and goes with it; the next element has to ask again.
    end_element(holder());
    EXPECT_FALSE(drawn_by_application(holder()));
}

TEST_F(CandidateListTest, AFailedBeginLeavesTheEngineDrawing) {
    // A refused begin must leave no half-made element behind. If drawn_by_application answered
    // true here, neither the application nor the engine would draw the candidates.
    host.ui.fail_begin = "no UI";
    show(frame_of("ni", {"你"}));
    EXPECT_EQ(holder().element, nullptr);
    EXPECT_FALSE(drawn_by_application(holder()));
    EXPECT_TRUE(log.has("BeginUIElement 失败，候选照常由 Server 画: no UI"));
}

TEST_F(CandidateListTest, WithoutManagerOrContext) {
    // The two missing parts weigh differently: without a manager no element is made, while without
    // a context the element is made and merely lacks a document_id.
    holder().element_manager = nullptr;
    show(frame_of("ni", {"你"}));
    EXPECT_EQ(holder().element, nullptr);
    end_element(holder());  // nothing to end

    holder().element_manager = host.ui_element_manager();
    update_element(holder(), frame_of("ni", {"你"}), nullptr);
    ASSERT_NE(holder().element, nullptr);
    EXPECT_EQ(holder().element->document_id, std::nullopt);
}

}  // namespace
}  // namespace document_tests
