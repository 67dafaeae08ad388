/*
 * Builds dispatcher states by hand or by typing into a real engine, then checks the frames,
 * commits, paging, key hints and cloud answers that come out of them. The shared path is
 * state.composed: set_layout or recompose fills it, build_frame and reply_frame turn it into what
 * the window and the host get, and the move, commit and take calls change it or the highlight over
 * it. Frame and paging tests mostly set the fields directly, so a failure there does not depend on
 * dictionary results. Cloud tests swap in a predictor whose requests are recorded and whose
 * replies the test queues, so no network or timing is involved.
 */
#include "dispatch/composed.hpp"
#include "dispatch/state.hpp"

#include "../support/dispatch_rig.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace veltrana::server::dispatch {
namespace {

using testing::DispatchRig;
using ::testing::ElementsAre;
namespace config = platform::config;
using Kind = ComposedResult::Kind;

// Makes a candidate with just a text and a kind. The remaining fields keep their defaults, so a
// test that needs a translation sets it afterwards.
core::Candidate candidate(std::string text, core::CandidateKind kind = core::CandidateKind::Chinese) {
    core::Candidate c;
    c.text = std::move(text);
    c.kind = kind;
    return c;
}

// Candidates "c0" .. "c<n-1>", laid out as a query result would be.
void set_layout(DispatchState& state, std::size_t n, Kind kind = Kind::Ready) {
    // The page size and cloud slots are read from state.options, so a rig has to be given its
    // options before this runs. The highlight, grid row and navigated flag are left alone, and
    // tests set those themselves. With n = 0 there is still a query in place, which lets a test
    // assign its own CandidateLayout to it.
    std::vector<core::Candidate> list;
    for (std::size_t i = 0; i < n; ++i) list.push_back(candidate("c" + std::to_string(i)));
    auto result = std::make_shared<QueryResult>();
    result->composition_text = "ni";
    result->tail = "ni";
    result->cursor = 2;
    result->candidates = list;
    // The segments and the inline text come from the same helper the tests include from
    // composed.hpp, so the preedit "ni" seen in the frames is derived from the result and not
    // written here a second time.
    auto items = composed::result_items(*result);
    state.composed = ComposedResult{};
    state.composed.kind = kind;
    state.composed.query = QueryLayout{7,
                                       items.segments,
                                       CandidateLayout(list, state.options.page_size, state.options.cloud_slots),
                                       items.inline_text,
                                       items.inline_cursor,
                                       result,
                                       items.cursor};
}

// The listed texts in frame order. Blank padding cells of an open grid would appear as empty
// strings, since nothing is filtered.
std::vector<std::string> texts(const protocol::Frame& frame) {
    std::vector<std::string> out;
    for (const auto& c : frame.candidates.items) out.push_back(c.text);
    return out;
}

// Default options with another page size. Tests take the result by value and change further fields
// before they build the rig.
options::EngineOptions page_of(std::uint64_t size) {
    options::EngineOptions o;
    o.page_size = size;
    return o;
}

// ---- frames of a laid-out result ----

TEST(ComposedFrame, PageOfTheHighlight) {
    DispatchRig rig(page_of(5));
    set_layout(rig.state, 12);
    // With five to a page, slot 7 lies on page 7 / 5 = 1, which lists c5 to c9. Inside that page
    // it is entry 7 - 5 = 2, and twelve candidates need three pages.
    rig.state.highlight = 7;
    const auto frame = rig.state.build_frame();
    EXPECT_THAT(texts(frame), ElementsAre("c5", "c6", "c7", "c8", "c9"));
    EXPECT_EQ(frame.highlight, 2u);
    EXPECT_EQ(frame.page, 1u);
    EXPECT_EQ(frame.page_count, 3u);
    // Zero columns and no column widths are how a frame says that the grid is closed.
    EXPECT_EQ(frame.columns, 0u);
    EXPECT_TRUE(frame.column_ems.empty());
    ASSERT_FALSE(frame.preedit.empty());
    EXPECT_EQ(frame.preedit.front().text, "ni");
}

// An open grid has room for 6 x 5 = 30 cells, but twelve candidates fill only three rows, so the
// list is padded to 15 and not to 30. The highlight then counts from the start of the grid (7) and
// not from its page (2), while the page number is still 1.
TEST(ComposedFrame, GridListsSixPagesPaddedToFullRows) {
    DispatchRig rig(page_of(5));
    set_layout(rig.state, 12);
    rig.state.highlight = 7;
    rig.state.grid_row = 0;
    const auto frame = rig.state.build_frame();
    ASSERT_EQ(frame.candidates.items.size(), 15u);
    for (std::size_t i = 12; i < 15; ++i) {
        const auto& blank = frame.candidates.items[i];
        // Padding cells must carry nothing that a window could draw or a user could take for a
        // candidate, so each optional part is checked as well as the text.
        EXPECT_EQ(blank.text, "");
        EXPECT_EQ(blank.kind, protocol::CandidateKind::Chinese);
        EXPECT_TRUE(blank.syllables.empty());
        EXPECT_FALSE(blank.reading || blank.translation || blank.aux_code);
    }
    EXPECT_EQ(frame.columns, 5u);
    EXPECT_EQ(frame.column_ems.size(), 5u);
    EXPECT_EQ(frame.highlight, 7u);
    EXPECT_EQ(frame.page, 1u);
}

TEST(ComposedFrame, HighlightPastTheEndShowsTheLastCandidate) {
    DispatchRig rig(page_of(5));
    set_layout(rig.state, 12);
    // Slot 40 does not exist, so the frame falls back to the last one, 11. That is page 2 with c10
    // and c11, where it is entry 1.
    rig.state.highlight = 40;
    const auto frame = rig.state.build_frame();
    EXPECT_THAT(texts(frame), ElementsAre("c10", "c11"));
    EXPECT_EQ(frame.highlight, 1u);
    EXPECT_EQ(frame.page, 2u);
}

TEST(ComposedFrame, HiddenHighlightOnlyForHorizontalLeftRightKeys) {
    // Each row after the first two changes one condition of the first. The highlight is hidden
    // only when it has not been shown yet, the layout is horizontal and the left and right keys
    // move it; in the other rows slot 1 stays marked.
    struct Case {
        config::LayoutMode layout;
        config::HighlightKeys keys;
        bool shown;
        std::uint64_t highlight;
    };
    const Case cases[] = {
        {config::LayoutMode::Horizontal, config::HighlightKeys::LeftRight, false, no_highlight},
        {config::LayoutMode::Horizontal, config::HighlightKeys::LeftRight, true, 1},
        {config::LayoutMode::Horizontal, config::HighlightKeys::UpDown, false, 1},
        {config::LayoutMode::Vertical, config::HighlightKeys::LeftRight, false, 1},
    };
    for (const Case& c : cases) {
        auto o = page_of(5);
        o.layout = c.layout;
        o.highlight_keys = c.keys;
        DispatchRig rig(o);
        set_layout(rig.state, 3);
        rig.state.highlight = 1;
        rig.state.highlight_shown = c.shown;
        EXPECT_EQ(rig.state.build_frame().highlight, c.highlight) << static_cast<int>(c.layout) << c.shown;
    }
}

TEST(ComposedFrame, DiffersMarkWhereSentencesDifferFromTheFirst) {
    DispatchRig rig(page_of(5));
    const std::vector<core::Candidate> list{candidate("今天天气"), candidate("今天天汽"), candidate("x")};
    // An empty layout is put in place first for the query around it, then the layout is replaced
    // with the sentences under test.
    set_layout(rig.state, 0);
    rig.state.composed.query->layout = CandidateLayout(list, 5, 0);
    const auto frame = rig.state.build_frame();
    ASSERT_EQ(frame.differs.size(), 3u);
    EXPECT_TRUE(frame.differs[0].empty());
    // Ranges count UTF-8 bytes and leave out their end. The three equal characters take 3 x 3 = 9
    // bytes, so the fourth, the one that differs, covers bytes 9 to 12. The first sentence has no
    // mark because it is the reference, and "x" gets none either.
    EXPECT_THAT(frame.differs[1], ElementsAre(protocol::Range{9, 12}));
    EXPECT_TRUE(frame.differs[2].empty());

    // A later page is still marked against the list's first sentence.
    std::vector<core::Candidate> paged(5, candidate("x"));
    paged.front() = candidate("今天天气");
    paged.push_back(candidate("今天天汽"));
    rig.state.composed.query->layout = CandidateLayout(paged, 5, 0);
    // Slot 5 is the only entry of the second page, so differs has one element. The sentence it is
    // compared with is in slot 0, which this page does not list.
    rig.state.highlight = 5;
    const auto second = rig.state.build_frame();
    EXPECT_EQ(second.page, 1u);
    EXPECT_EQ(second.page_count, 2u);
    ASSERT_EQ(second.differs.size(), 1u);
    EXPECT_THAT(second.differs[0], ElementsAre(protocol::Range{9, 12}));
    // The highlight goes back to the first slot by hand, because set_layout does not reset it.
    rig.state.highlight = 0;

    // With no candidates there is no first sentence to compare with, and the list of marks must be
    // empty too.
    set_layout(rig.state, 0);
    EXPECT_TRUE(rig.state.build_frame().differs.empty());
}

// The learning language's table: one word.
class OneWordTranslator final : public core::engine::Translator {
public:
    std::optional<core::Language> language() const override { return core::Language::English; }
    // Each key other than the one word gives no translation, so a single list can show both a hit
    // and a miss.
    std::optional<core::Translation> lookup(std::string_view key) const override {
        if (key != "天") return std::nullopt;
        core::Translation t;
        t.language = core::Language::English;
        t.senses.push_back(core::Sense{std::nullopt, "day", std::nullopt, std::nullopt, false});
        return t;
    }
};

TEST(ComposedFrame, ListedCandidatesCarryTheTranslationsLookedUpForThem) {
    DispatchRig rig(page_of(5));
    rig.state.engine.set_learning_translator(std::make_unique<OneWordTranslator>());
    // Both candidates start with a Japanese translation that the English table cannot return.
    // Whatever the frame shows therefore tells where it came from: the table or the candidate.
    core::Translation own;
    own.language = core::Language::Japanese;
    own.senses.push_back(core::Sense{std::nullopt, "own", std::nullopt, std::nullopt, false});
    std::vector<core::Candidate> list{candidate("天"), candidate("地")};
    for (core::Candidate& c : list) c.translation = own;
    set_layout(rig.state, 0);
    rig.state.composed.query->layout = CandidateLayout(list, 5, 0);

    const auto frame = rig.state.build_frame();
    ASSERT_EQ(frame.candidates.items.size(), 2u);
    ASSERT_TRUE(frame.candidates.items[0].translation.has_value());
    EXPECT_EQ(frame.candidates.items[0].translation->language, protocol::Language::English);
    ASSERT_EQ(frame.candidates.items[0].translation->senses.size(), 1u);
    EXPECT_EQ(frame.candidates.items[0].translation->senses[0].text, "day");
    // A candidate's own translation gives way, also to none.
    EXPECT_FALSE(frame.candidates.items[1].translation.has_value());
    // The frame is made from the layout's candidates, which stay as they were.
    for (const core::Candidate& c : rig.state.composed.query->layout.candidates()) {
        // Frames are built again and again from one layout. If building one wrote the looked-up
        // translation back, the layout would change with each frame.
        ASSERT_TRUE(c.translation.has_value());
        EXPECT_EQ(c.translation->senses[0].text, "own");
    }
}

// ---- the other variants ----

TEST(ComposedFrame, EmptyTextAndListVariants) {
    auto o = page_of(5);
    o.layout = config::LayoutMode::Horizontal;
    o.aux_code_show = true;
    DispatchRig rig(o);
    // An Empty result gives a default frame even though the options ask for a horizontal layout
    // and auxiliary codes, so none of the options may leak into it.
    EXPECT_EQ(rig.state.build_frame(), protocol::Frame{});

    rig.state.composed.kind = Kind::Text;
    rig.state.composed.text = "abc";
    // The cursor of a Text result is taken from chars. It is set to 2 in a text of three letters
    // so that a cursor simply placed at the end would be noticed.
    rig.state.composed.chars = 2;
    rig.state.notice = "note";
    auto frame = rig.state.build_frame();
    ASSERT_EQ(frame.preedit.size(), 1u);
    EXPECT_EQ(frame.preedit[0].text, "abc");
    EXPECT_EQ(frame.cursor, 2u);
    EXPECT_EQ(frame.highlight, no_highlight);
    EXPECT_EQ(frame.page_count, 1u);
    EXPECT_EQ(frame.notice, "note");
    EXPECT_EQ(frame.layout, config::LayoutMode::Horizontal);
    EXPECT_TRUE(frame.aux_code_show);

    // The result is replaced as a whole, so nothing of the Text variant remains. The option for
    // auxiliary codes stays on, which shows that a List frame turns it off by itself.
    rig.state.composed = ComposedResult{};
    rig.state.composed.kind = Kind::List;
    rig.state.composed.text = "xin chào";
    rig.state.composed.candidates = {candidate("xin", core::CandidateKind::English),
                                     candidate("xinh", core::CandidateKind::English)};
    // Slot 9 is past a list of two and is clamped to entry 1.
    rig.state.highlight = 9;
    frame = rig.state.build_frame();
    EXPECT_THAT(texts(frame), ElementsAre("xin", "xinh"));
    EXPECT_EQ(frame.highlight, 1u);
    // The cursor stands at the end of the text and counts characters, not bytes: there are eight
    // characters, and the accented letter takes two bytes in UTF-8.
    EXPECT_EQ(frame.cursor, 8u);
    EXPECT_FALSE(frame.aux_code_show);
    EXPECT_FALSE(frame.notice);
}

// The popup takes precedence over the twelve candidates laid out below it. While it waits it shows
// a placeholder, then the translated text, each time as one highlighted cloud candidate without a
// preedit.
TEST(ComposedFrame, SelectionPopupShowsOneCloudCandidate) {
    DispatchRig rig(page_of(5));
    set_layout(rig.state, 12);
    rig.state.selection_translation.state = SelectionTranslation::State::Waiting;
    auto frame = rig.state.build_frame();
    ASSERT_EQ(frame.candidates.items.size(), 1u);
    EXPECT_EQ(frame.candidates.items[0].text, "翻译中…");
    EXPECT_EQ(frame.candidates.items[0].kind, protocol::CandidateKind::Cloud);
    EXPECT_TRUE(frame.preedit.empty());
    EXPECT_EQ(frame.highlight, 0u);
    EXPECT_EQ(frame.page_count, 1u);

    rig.state.selection_translation = {SelectionTranslation::State::Text, "hello"};
    frame = rig.state.build_frame();
    ASSERT_EQ(frame.candidates.items.size(), 1u);
    EXPECT_EQ(frame.candidates.items[0].text, "hello");
}

// Clients up to protocol 8 get kinds they can read: kaomoji and symbols are sent as emoji, and
// auxiliary code segments as typed text. From 9 on the kinds go out unchanged. Chinese candidates
// are the same for both.
TEST(ComposedFrame, ReplyFrameFollowsTheClientsProtocol) {
    for (std::uint32_t version : {8u, 9u}) {
        DispatchRig rig(page_of(5));
        std::vector<core::Candidate> list{candidate("(^_^)", core::CandidateKind::Kaomoji),
                                          candidate("→", core::CandidateKind::Symbol),
                                          candidate("你", core::CandidateKind::Chinese)};
        set_layout(rig.state, 0);
        rig.state.composed.query->layout = CandidateLayout(list, 5, 0);
        rig.state.composed.query->segments = {{"ni", protocol::SegmentKind::Typed},
                                              {"ab", protocol::SegmentKind::AuxCode}};
        // The reply frame takes the version from the active session, so the session entry and
        // active_session both have to be set before it is built.
        rig.state.sessions[1].protocol = version;
        rig.state.active_session = 1;
        const auto frame = rig.state.reply_frame();
        ASSERT_EQ(frame.candidates.items.size(), 3u);
        const bool old = version <= 8;
        EXPECT_EQ(frame.candidates.items[0].kind, old ? protocol::CandidateKind::Emoji : protocol::CandidateKind::Kaomoji);
        EXPECT_EQ(frame.candidates.items[1].kind, old ? protocol::CandidateKind::Emoji : protocol::CandidateKind::Symbol);
        EXPECT_EQ(frame.candidates.items[2].kind, protocol::CandidateKind::Chinese);
        ASSERT_EQ(frame.preedit.size(), 2u);
        EXPECT_EQ(frame.preedit[1].kind, old ? protocol::SegmentKind::Typed : protocol::SegmentKind::AuxCode);
        // The window keeps the kinds it knows.
        EXPECT_EQ(rig.state.build_frame().candidates.items[0].kind, protocol::CandidateKind::Kaomoji);
    }
}

// The host and the window may show different text for one composition. The inline text is changed
// to "nihk" here while the segments stay at "ni", so each frame reveals which of the two it reads.
TEST(ComposedFrame, ReplyFrameShowsTheHostItsOwnText) {
    DispatchRig rig(page_of(5));
    set_layout(rig.state, 3);
    rig.state.composed.query->inline_text = "nihk";
    rig.state.composed.query->inline_cursor = 4;
    auto frame = rig.state.reply_frame();
    ASSERT_EQ(frame.preedit.size(), 1u);
    EXPECT_EQ(frame.preedit[0].text, "nihk");
    EXPECT_EQ(frame.cursor, 4u);
    EXPECT_EQ(rig.state.build_frame().preedit[0].text, "ni");
}

// ---- the query after a key ----

TEST(Recompose, QueriesTheCompositionAndCommitsFromIt) {
    DispatchRig rig;
    // Leftovers of an earlier composition: a moved highlight, the navigated flag and an open grid.
    // The query after a key has to clear all three, or the new list would open at an old slot.
    rig.state.highlight = 3;
    rig.state.navigated = true;
    rig.state.grid_row = 1;
    rig.state.engine.type_text("nihao");
    rig.state.recompose();
    ASSERT_EQ(rig.state.composed.kind, Kind::Ready);
    EXPECT_EQ(rig.state.highlight, 0u);
    EXPECT_FALSE(rig.state.navigated);
    EXPECT_FALSE(rig.state.grid_row);
    ASSERT_TRUE(rig.state.candidate_at(0));
    EXPECT_EQ(rig.state.candidate_at(0)->text, "你好");
    const auto frame = rig.state.build_frame();
    ASSERT_FALSE(frame.candidates.items.empty());
    EXPECT_EQ(frame.candidates.items[0].text, "你好");
    EXPECT_EQ(frame.highlight, 0u);

    // The choice covers the whole of "nihao", so the commit leaves no letters behind and the next
    // recompose ends in Empty. That query also shows the highlight again, which is switched off
    // just before to make the change visible.
    EXPECT_EQ(rig.state.commit_at(0), "你好");
    rig.state.highlight_shown = false;
    rig.state.recompose();
    EXPECT_EQ(rig.state.composed.kind, Kind::Empty);
    EXPECT_TRUE(rig.state.highlight_shown);
    EXPECT_EQ(rig.state.build_frame(), protocol::Frame{});
}

// The result a key replaced is kept until the reply is sent, then freed;
// nothing shown comes from it.
TEST(Recompose, KeepsTheReplacedResultUntilReleased) {
    DispatchRig rig;
    rig.state.engine.type_text("nihao");
    rig.state.recompose();
    // The first query replaced an Empty result, so there is nothing yet to keep.
    EXPECT_EQ(rig.state.retired.kind, Kind::Empty);
    // The same letters are queried again, so the old and the new result read alike. What tells
    // them apart is the highlight returning to 0 and, further down, the addresses of their
    // candidate lists.
    rig.state.highlight = 1;
    rig.state.recompose();
    ASSERT_EQ(rig.state.retired.kind, Kind::Ready);
    ASSERT_TRUE(rig.state.retired.query);
    ASSERT_TRUE(rig.state.retired.query->layout.candidate_at(0));
    EXPECT_EQ(rig.state.retired.query->layout.candidate_at(0)->text, "你好");
    // The new result is the one shown, from its own first slot.
    EXPECT_EQ(rig.state.highlight, 0u);
    ASSERT_TRUE(rig.state.candidate_at(0));
    EXPECT_EQ(rig.state.candidate_at(0)->text, "你好");
    // Different addresses show that the shown result has its own list, so freeing the retired one
    // cannot take candidates away from it.
    EXPECT_NE(&rig.state.composed.query->layout.candidates(), &rig.state.retired.query->layout.candidates());
    rig.state.release_retired();
    EXPECT_EQ(rig.state.retired.kind, Kind::Empty);
    EXPECT_FALSE(rig.state.retired.query);
}

// The engine's caches of a committed composition wait for the reply too;
// an escaped one leaves them to the next, whose pages are a fresh engine's.
TEST(Recompose, ReleasesTheCommittedCompositionsCachesAfterTheReply) {
    DispatchRig rig;
    rig.state.engine.type_text("nihao");
    rig.state.recompose();
    // The cache must hold something before the commit, otherwise finding it empty afterwards would
    // prove nothing.
    ASSERT_GT(rig.state.engine.span_cache.borrow()->size(), 0u);
    EXPECT_EQ(rig.state.engine.commit_raw(), "nihao");
    // The commit empties the live cache at once, but its contents are only moved aside: held stays
    // true until release_retired frees them.
    EXPECT_EQ(rig.state.engine.span_cache.borrow()->size(), 0u);
    EXPECT_TRUE(rig.state.engine.released_composition.borrow()->held);
    rig.state.release_retired();
    EXPECT_FALSE(rig.state.engine.released_composition.borrow()->held);
}

TEST(Recompose, AnEscapedCompositionLeavesItsCachesToTheNext) {
    DispatchRig rig;
    rig.state.engine.type_text("nihao");
    rig.state.recompose();
    // An escape goes another way than a commit: the cache stays filled and nothing is set aside,
    // so release_retired has no composition to free.
    rig.state.engine.reset_composition();
    rig.state.recompose();
    EXPECT_GT(rig.state.engine.span_cache.borrow()->size(), 0u);
    EXPECT_FALSE(rig.state.engine.released_composition.borrow()->held);
    rig.state.release_retired();
    rig.state.engine.type_text("ni");
    rig.state.recompose();
    // A second engine that never saw "nihao" gives the expected pages. Were a leftover cache entry
    // to change a result, the two lists would differ in count or in text.
    DispatchRig fresh;
    fresh.state.engine.type_text("ni");
    fresh.state.recompose();
    // Without this check two empty lists would pass. The equal counts asserted next also make it
    // valid to dereference each candidate in the loop.
    ASSERT_GT(fresh.state.slot_count(), 0u);
    ASSERT_EQ(rig.state.slot_count(), fresh.state.slot_count());
    for (std::uint64_t i = 0; i < fresh.state.slot_count(); ++i) {
        EXPECT_EQ(rig.state.candidate_at(i)->text, fresh.state.candidate_at(i)->text) << i;
    }
}

// Valid slots run from 0 to slot_count() - 1. The index equal to the count is tried for each
// variant and gives no candidate; on an Empty result commit_at(0) gives no value, which is not the
// same as an empty string.
TEST(Recompose, SlotsOfEachVariant) {
    DispatchRig rig;
    EXPECT_EQ(rig.state.slot_count(), 0u);
    EXPECT_FALSE(rig.state.candidate_at(0));
    EXPECT_FALSE(rig.state.commit_at(0));
    rig.state.composed.kind = Kind::List;
    rig.state.composed.candidates = {candidate("xin"), candidate("chào")};
    EXPECT_EQ(rig.state.slot_count(), 2u);
    EXPECT_EQ(rig.state.candidate_at(1)->text, "chào");
    EXPECT_FALSE(rig.state.candidate_at(2));
    set_layout(rig.state, 4);
    EXPECT_EQ(rig.state.slot_count(), 4u);
    EXPECT_FALSE(rig.state.candidate_at(4));
}

TEST(Recompose, VietnameseChoiceGoesIntoTheBox) {
    DispatchRig rig;
    auto& box = rig.state.vietnamese_box;
    for (char32_t c : U"xin") box.push_letter(c);
    rig.state.composed.kind = Kind::List;
    rig.state.composed.candidates = {candidate("xin"), candidate("xinh")};
    // An empty string means the choice was handled but the host receives nothing yet. The word
    // goes into the box with a space behind it, and the letters it was made from are used up.
    EXPECT_EQ(rig.state.commit_at(1), "");
    EXPECT_EQ(box.text(), "xinh ");
    EXPECT_TRUE(box.letters().empty());
    // With words in front, a choice that extends the whole display replaces it.
    for (char32_t c : U"ch") box.push_letter(c);
    rig.state.composed = ComposedResult{};
    rig.state.composed.kind = Kind::List;
    // The box now shows "xinh ch", and this candidate begins with the word already there.
    // Replacing only the letters "ch" would give "xinh xinh chào ", so the display is replaced as
    // a whole.
    rig.state.composed.candidates = {candidate("xinh chào")};
    EXPECT_EQ(rig.state.commit_at(0), "");
    EXPECT_EQ(box.text(), "xinh chào ");
}

// ---- paging ----

TEST(Paging, MovePageWithoutGrid) {
    // Twelve candidates make pages that start at 0, 5 and 10, and a move lands on the first slot
    // of its page. From 2 back by one the highlight still goes to 0, but the page did not change,
    // so navigated stays false. From 40 the step is taken before the clamp: page 8 - 1 = 7 is
    // limited to page 2, slot 10. The other order would end at 5.
    struct Case {
        std::uint64_t from;
        std::int64_t by;
        std::uint64_t to;
        bool navigated;
    };
    const Case cases[] = {{0, 1, 5, true}, {7, 1, 10, true}, {10, 1, 10, false},
                          {7, -1, 0, true}, {2, -1, 0, false}, {40, -1, 10, true}};
    for (const Case& c : cases) {
        DispatchRig rig(page_of(5));
        set_layout(rig.state, 12);
        rig.state.highlight = c.from;
        rig.state.move_page(c.by);
        EXPECT_EQ(rig.state.highlight, c.to) << c.from << " by " << c.by;
        EXPECT_EQ(rig.state.navigated, c.navigated) << c.from << " by " << c.by;
        // The engine's counter of turned pages follows real page changes only, so a move stopped
        // at either end is not counted.
        EXPECT_EQ(rig.state.engine.pages, c.navigated ? 1u : 0u);
    }
}

TEST(Paging, CanMovePage) {
    DispatchRig rig(page_of(5));
    set_layout(rig.state, 12);
    // Slot 7 is on page 1 of pages 0 to 2, so one step either way is possible and two steps would
    // reach page 3 or -1.
    rig.state.highlight = 7;
    EXPECT_TRUE(rig.state.can_move_page(1));
    EXPECT_TRUE(rig.state.can_move_page(-1));
    EXPECT_FALSE(rig.state.can_move_page(2));
    EXPECT_FALSE(rig.state.can_move_page(-2));
    // A List result counts as a single page, so only the move by zero stays inside it.
    rig.state.composed = ComposedResult{};
    rig.state.composed.kind = Kind::List;
    rig.state.composed.candidates = {candidate("a"), candidate("b")};
    rig.state.highlight = 0;
    EXPECT_FALSE(rig.state.can_move_page(1));
    EXPECT_TRUE(rig.state.can_move_page(0));
}

TEST(Paging, GridMovesAndReturnsToStart) {
    DispatchRig rig(page_of(5));
    set_layout(rig.state, 12);
    // The first move both opens the grid and goes down a row in the same column: 1 + 5 = 6, then
    // 11. One more row would need slot 16, which does not exist.
    rig.state.highlight = 1;
    EXPECT_TRUE(rig.state.move_in_grid(1));
    EXPECT_EQ(rig.state.grid_row, 0u);
    EXPECT_EQ(rig.state.highlight, 6u);
    EXPECT_TRUE(rig.state.navigated);
    // Moving by rows does not count as turning a page.
    EXPECT_EQ(rig.state.engine.pages, 0u);
    EXPECT_TRUE(rig.state.move_in_grid(1));
    EXPECT_EQ(rig.state.highlight, 11u);
    // The last row: nothing moves, the grid was already open.
    EXPECT_FALSE(rig.state.move_in_grid(1));
    EXPECT_EQ(rig.state.highlight, 11u);

    rig.state.grid_to_start();
    EXPECT_EQ(rig.state.highlight, 0u);
    EXPECT_EQ(rig.state.grid_row, 0u);

    // A page move in the open grid jumps six rows, clamped to the last.
    rig.state.move_page(1);
    // Six rows of five would lead to slot 30. The last row starts at 10, and the highlight stops
    // there.
    EXPECT_EQ(rig.state.highlight, 10u);
    EXPECT_EQ(rig.state.engine.pages, 1u);
}

TEST(Paging, HorizontalGridPageKeysOpenTheGrid) {
    auto o = page_of(5);
    o.layout = config::LayoutMode::Horizontal;
    o.grid_page_keys = true;
    DispatchRig rig(o);
    set_layout(rig.state, 12);
    // The page key that opens the grid moves by one page, to slot 5. The jump of six rows applies
    // once the grid is already open.
    rig.state.move_page(1);
    EXPECT_EQ(rig.state.grid_row, 0u);
    EXPECT_EQ(rig.state.highlight, 5u);
    EXPECT_TRUE(rig.state.navigated);
}

TEST(Paging, OtherVariantsOnlyReportTheGrid) {
    DispatchRig rig(page_of(5));
    // The result is Empty, so no highlight can move. The return value is true because the call
    // found the grid closed, and false once grid_row is set. A page move has no effect either.
    EXPECT_TRUE(rig.state.move_in_grid(1));
    rig.state.grid_row = 0;
    EXPECT_FALSE(rig.state.move_in_grid(1));
    rig.state.move_page(1);
    EXPECT_EQ(rig.state.highlight, 0u);
}

// ---- key hint ----

TEST(KeyHint, DebounceFiresAfterItsDeadline) {
    // The time is passed in with each call, so the wait of 700 ms is checked without sleeping. The
    // key at 300 ms moves the deadline to 300 + 700 = 1000 ms.
    Debounce d;
    const auto t0 = Clock::now();
    EXPECT_FALSE(d.trigger("ab", false, t0));
    ASSERT_TRUE(d.deadline);
    EXPECT_EQ(*d.deadline, t0 + std::chrono::milliseconds(700));
    // A key 300 ms later restarts the wait; the same text does not.
    EXPECT_FALSE(d.trigger("abc", false, t0 + std::chrono::milliseconds(300)));
    EXPECT_EQ(*d.deadline, t0 + std::chrono::milliseconds(1000));
    EXPECT_FALSE(d.trigger("abc", false, t0 + std::chrono::milliseconds(400)));
    EXPECT_EQ(*d.deadline, t0 + std::chrono::milliseconds(1000));
    // Setting fired by hand stands for the deadline having passed. From then on new text shows the
    // hint at once and leaves no deadline running, although the time given is still t0.
    d.fired = true;
    EXPECT_TRUE(d.trigger("abcd", false, t0));
    EXPECT_FALSE(d.deadline);

    Debounce forced;
    // The forced form skips the wait and marks itself as fired, even on its first text.
    EXPECT_TRUE(forced.trigger("a", true, t0));
    EXPECT_TRUE(forced.fired);
}

TEST(KeyHint, ShuangpinSpellingByMode) {
    for (auto mode : {config::KeyHintMode::Off, config::KeyHintMode::Auto, config::KeyHintMode::Always}) {
        options::EngineOptions o;
        o.key_hint = mode;
        o.key_hint_opacity = 60;
        DispatchRig rig(o);
        // Scheme 0 reads the four keys "nihc" as two syllables, "ni" and "hao", and the hint lists
        // these, not the keys.
        rig.state.engine.set_shuangpin_scheme(0);
        rig.state.engine.type_text("nihc");
        const auto hint = rig.state.key_hint();
        if (mode == config::KeyHintMode::Always) {
            ASSERT_TRUE(hint);
            EXPECT_EQ(hint->kind, ui::KeyHint::Kind::Shuangpin);
            EXPECT_THAT(hint->items, ElementsAre("ni", "hao"));
            EXPECT_EQ(hint->opacity, 60);
        } else {
            EXPECT_FALSE(hint);
        }
        // Asking for the hint is what starts the wait in the automatic mode. In the other two
        // modes no deadline may remain, since one always shows the hint and the other never does.
        EXPECT_EQ(rig.state.key_hint_debounce.deadline.has_value(), mode == config::KeyHintMode::Auto);
        if (mode == config::KeyHintMode::Auto) {
            rig.state.key_hint_debounce.fired = true;
            EXPECT_TRUE(rig.state.key_hint());
        }
        // Ending the composition hides the hint in each mode and clears the stored text and the
        // fired flag. If fired stayed set, the next composition would show its hint without
        // waiting.
        rig.state.engine.reset_composition();
        EXPECT_FALSE(rig.state.key_hint());
        EXPECT_EQ(rig.state.key_hint_debounce.text, "");
        EXPECT_FALSE(rig.state.key_hint_debounce.fired);
    }
}

TEST(KeyHint, NoneWithoutShuangpinOrShapeCode) {
    options::EngineOptions o;
    // The mode that always shows a hint is chosen so that the missing hint can only come from
    // typing full pinyin.
    o.key_hint = config::KeyHintMode::Always;
    DispatchRig rig(o);
    rig.state.engine.type_text("nihao");
    EXPECT_FALSE(rig.state.key_hint());
}

// ---- popup and key output ----

TEST(SelectionPopup, ClosingHidesTheWindowAndDropsTheRequest) {
    DispatchRig rig;
    // Awaiting is set although no popup is open: closing nothing must neither call the window nor
    // end the wait of an ordinary composition.
    set_layout(rig.state, 3, Kind::Awaiting);
    rig.state.close_selection_translation();
    EXPECT_EQ(rig.calls->hides, 0);
    EXPECT_EQ(rig.state.composed.kind, Kind::Awaiting);

    rig.state.selection_translation.state = SelectionTranslation::State::Waiting;
    // The anchor and the shown panel are filled first so that clearing them can be seen. With the
    // popup open, closing also turns Awaiting into Ready, as the answer it waited for is no longer
    // wanted.
    rig.state.anchor = protocol::ScreenRect{1, 2, 3, 4};
    rig.state.shown_panel = ui::PanelView{};
    rig.state.close_selection_translation();
    EXPECT_TRUE(rig.state.selection_translation.closed());
    EXPECT_EQ(rig.state.composed.kind, Kind::Ready);
    EXPECT_FALSE(rig.state.anchor);
    EXPECT_FALSE(rig.state.shown_panel);
    EXPECT_EQ(rig.calls->hides, 1);
    EXPECT_EQ(rig.calls->panel_hides, 1);
}

TEST(KeyOutput, PendingTextGoesInFront) {
    // With no pending text, or an empty one, the key's handling is unchanged. Otherwise the text
    // is put before the commit, and a key that would only be kept becomes a commit of that text. A
    // key that would pass is committed with it as "xin" + ".", so that the character cannot arrive
    // before the text.
    struct Case {
        std::optional<std::string> pending;
        KeyHandling handling;
        KeyHandling expected;
    };
    const Case cases[] = {
        {std::nullopt, KeyHandling::pass(), KeyHandling::pass()},
        {std::string(), KeyHandling::pass(), KeyHandling::pass()},
        {"xin ", KeyHandling::commit("你"), KeyHandling::commit("xin 你")},
        {"xin ", KeyHandling::commit(), KeyHandling::commit("xin ")},
        {"xin ", KeyHandling::keep(), KeyHandling::commit("xin ")},
        {"xin", KeyHandling::pass(), KeyHandling::commit("xin.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(append_key_output(c.pending, c.handling, U'.'), c.expected) << c.pending.value_or("<none>");
    }
}

// ---- cloud answers ----

struct CloudLog {
    // Shared by the test and the predictor. The engine owns the predictor once it is set, so the
    // test reads requests and queues replies through this log instead.
    std::vector<core::engine::PredictRequest> requests;
    std::deque<core::engine::PredictReply> replies;
    int cancels = 0;
};

class FakePredictor final : public core::engine::CloudPredictor {
public:
    explicit FakePredictor(std::shared_ptr<CloudLog> log) : log_(std::move(log)) {}
    bool submit(core::engine::PredictRequest request) override {
        log_->requests.push_back(std::move(request));
        return true;
    }
    void cancel() override { ++log_->cancels; }
    std::optional<core::engine::PredictReply> take_reply() override {
        // Replies are handed out one at a time, in the order they were queued. An empty queue
        // means no answer has arrived and does not block.
        if (log_->replies.empty()) return std::nullopt;
        auto r = std::move(log_->replies.front());
        log_->replies.pop_front();
        return r;
    }
    // Always active, so the engine takes the cloud path; the last test covers a rig without this
    // predictor.
    bool is_active() const override { return true; }

private:
    std::shared_ptr<CloudLog> log_;
};

struct CloudRig {
    std::shared_ptr<CloudLog> cloud = std::make_shared<CloudLog>();
    DispatchRig rig;

    explicit CloudRig(options::EngineOptions o = cloud_options()) : rig(std::move(o)) {
        // The predictor keeps its own share of the log, so the log stays valid for whichever of
        // the two lasts longer.
        rig.state.engine.set_predictor(std::make_unique<FakePredictor>(cloud));
    }
    static options::EngineOptions cloud_options() {
        options::EngineOptions o;
        o.page_size = 5;
        o.cloud_enabled = true;
        o.cloud_slots = 2;
        return o;
    }
    void answer(std::uint64_t sequence, std::vector<core::engine::PredictItem> items,
                std::optional<std::string> sentence) {
        // This only queues the reply. Nothing in the state changes until the test calls
        // take_cloud_result, and the sequence should be that of the request being answered.
        cloud->replies.push_back({std::move(items), std::move(sentence), sequence});
    }
};

TEST(CloudAnswer, AnswerInTimeLeadsTheFirstPage) {
    CloudRig c;
    auto& state = c.rig.state;
    state.engine.type_text("nihao");
    state.recompose();
    ASSERT_EQ(state.composed.kind, Kind::Ready);
    // The automatic request went out with the composition.
    ASSERT_FALSE(c.cloud->requests.empty());
    EXPECT_EQ(c.cloud->requests.back().letters, "nihao");

    // Asking again by hand sends a forced request and puts the result into Awaiting. The
    // generation of the query then serves as the sequence number that the answer has to carry.
    ASSERT_TRUE(state.refresh_cloud_prediction());
    ASSERT_EQ(state.composed.kind, Kind::Awaiting);
    const std::uint64_t sequence = state.composed.query->generation;
    EXPECT_TRUE(c.cloud->requests.back().force);

    c.answer(sequence, {{"你号", {"ni", "hao"}, std::nullopt}}, "你好呀");
    state.take_cloud_result();
    EXPECT_EQ(state.composed.kind, Kind::Ready);
    EXPECT_EQ(state.cloud_sentence, "你好呀");
    const auto frame = state.build_frame();
    ASSERT_FALSE(frame.candidates.items.empty());
    // The cloud text is one that differs from the local first candidate "你好", so its lead on the
    // page can be seen. The sentence travels separately and appears in the frame's own field.
    EXPECT_EQ(frame.candidates.items[0].text, "你号");
    EXPECT_EQ(frame.candidates.items[0].kind, protocol::CandidateKind::Cloud);
    EXPECT_EQ(frame.sentence, "你好呀");
}

TEST(CloudAnswer, AfterNavigationOnlyTheSentenceIsTaken) {
    CloudRig c;
    auto& state = c.rig.state;
    state.engine.type_text("nihao");
    state.recompose();
    ASSERT_TRUE(state.refresh_cloud_prediction());
    // The user has moved in the list before the answer comes. Adding cloud candidates now would
    // shift the slots under the highlight, so the extras stay empty and only the sentence is
    // stored.
    state.navigated = true;
    c.answer(state.composed.query->generation, {{"你号", {"ni", "hao"}, std::nullopt}}, "你好呀");
    state.take_cloud_result();
    EXPECT_EQ(state.cloud_sentence, "你好呀");
    EXPECT_TRUE(state.composed.query->layout.extras().empty());
}

TEST(CloudAnswer, FillsTheSelectionPopup) {
    CloudRig c;
    auto& state = c.rig.state;
    ASSERT_TRUE(state.engine.translate_selection("hello"));
    // The sequence is read from the recorded request because translate_selection reports only
    // whether it was sent.
    const std::uint64_t sequence = c.cloud->requests.back().sequence;
    state.selection_translation.state = SelectionTranslation::State::Waiting;
    c.answer(sequence, {}, "你好");
    state.take_cloud_result();
    EXPECT_EQ(state.selection_translation.state, SelectionTranslation::State::Text);
    EXPECT_EQ(state.selection_translation.text, "你好");

    // The second answer has no sentence. The popup, which still shows the first translation,
    // closes instead of keeping old text for a new request.
    ASSERT_TRUE(state.engine.translate_selection("again"));
    c.answer(c.cloud->requests.back().sequence, {}, std::nullopt);
    state.take_cloud_result();
    EXPECT_TRUE(state.selection_translation.closed());
}

TEST(CloudAnswer, CandidateTranslationThatIsBlankIsReported) {
    CloudRig c;
    auto& state = c.rig.state;
    const auto sent = state.engine.request_translation_to("你好", core::Language::English);
    ASSERT_TRUE(sent.sent);
    state.pending_translation = PendingTranslation{candidate("你好"), sent.sequence, 6};
    // Three spaces are a reply but not a usable translation. The pending entry is dropped all the
    // same, so the state does not go on waiting, and the user is told by a notice.
    c.answer(sent.sequence, {}, "   ");
    state.take_cloud_result();
    EXPECT_FALSE(state.pending_translation);
    EXPECT_EQ(state.notice, "模型没有生成可用译文");
}

TEST(CloudAnswer, TranslationPanelTextBoxReplacesThePreedit) {
    CloudRig c;
    auto& state = c.rig.state;
    ASSERT_TRUE(state.engine.open_translation_panel());
    // The letters go into the panel's own text box and recompose is never called, so
    // state.composed is still Empty. The frame must take its preedit and cursor from the box:
    // "hi", with the cursor at 2.
    ASSERT_TRUE(state.engine.panel_type_key(U'h'));
    ASSERT_TRUE(state.engine.panel_type_key(U'i'));
    auto frame = state.build_frame();
    EXPECT_TRUE(frame.panel_text_box);
    EXPECT_FALSE(frame.symbol_panel);
    EXPECT_EQ(frame.preedit_mode, config::PreeditMode::Inline);
    ASSERT_EQ(frame.preedit.size(), 1u);
    EXPECT_EQ(frame.preedit[0].text, "hi");
    EXPECT_EQ(frame.cursor, 2u);
    EXPECT_FALSE(frame.window_preedit);

    // The grid has no candidates at all. That it is present is enough to mark the frame as a
    // symbol panel.
    state.panel_grid = panel::PanelGrid{CandidateLayout({}, 4, 0)};
    EXPECT_TRUE(state.build_frame().symbol_panel);
}

TEST(CloudAnswer, NothingWhileThePredictorIsOff) {
    DispatchRig rig;
    // This rig is given no predictor. A result that is already Awaiting is left as it is, since
    // there is no reply to take, and asking for a new prediction reports false.
    set_layout(rig.state, 3, Kind::Awaiting);
    rig.state.take_cloud_result();
    EXPECT_EQ(rig.state.composed.kind, Kind::Awaiting);
    EXPECT_FALSE(rig.state.refresh_cloud_prediction());
}

}  // namespace
}  // namespace veltrana::server::dispatch
