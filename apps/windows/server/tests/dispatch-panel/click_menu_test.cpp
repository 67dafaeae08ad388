// Clicks in the candidate window, the candidate menu and its editor.

#include "fakes.hpp"

#include "dispatch/key/click.hpp"
#include "dispatch/key/menu.hpp"

#include "veltrana-platform/config/file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>

namespace veltrana::server::dispatch::testing {
namespace {

namespace window = ui::window;
namespace hit = ui::hit;

// Only the page size differs from the defaults. The tests pass 2, so that four candidates already
// make two pages.
options::EngineOptions page_of(std::uint64_t size) {
    options::EngineOptions o;
    o.page_size = size;
    return o;
}

// Reduces a menu to its action numbers in display order, so one comparison checks both which items
// are offered and their sequence.
std::vector<std::uint32_t> actions_of(const ui::CandidateMenu& menu) {
    std::vector<std::uint32_t> out;
    for (const auto& e : menu.entries) out.push_back(e.action);
    return out;
}

// A clicked position counts from the start of the shown page, not of the whole list. With two
// slots a page and the highlight on slot 2, the page starts at slot 2, so position 1 means slot 3.
TEST(CandidateClick, CommitsTheClickedCandidateOfTheShownPageForTheSession) {
    ActiveRig rig(page_of(2));
    rig.type("nihao");
    // Slot 3 is read below, so fewer than four slots must end the test here.
    ASSERT_GE(rig.state.slot_count(), 4u);
    rig.state.highlight = 2;  // the second page
    // Read before the click, because the test types a new composition afterwards and slot 3 then
    // belongs to another list.
    const std::string expected = rig.text_at(3);

    key::handle_window_event(rig.state, window::Click{hit::Candidate{1}});

    // The clicked text is held together with the session it belongs to, because a window event has
    // no key reply that could carry it.
    EXPECT_EQ(rig.state.pending_commit.session, session_id);
    EXPECT_EQ(rig.state.pending_commit.text, expected);

    // A second click before the session's next reply is appended.
    rig.type("zhongguo");
    const std::string second = rig.text_at(0);
    key::handle_window_event(rig.state, window::Click{hit::Candidate{0}});
    // The held text grows by appending: a second click must not replace a first one that the
    // session has not yet collected.
    EXPECT_EQ(rig.state.pending_commit.text, expected + second);
}

// A translation target names the candidate's position and then the index of the sense, so {0, 0}
// commits the first sense of the first candidate in place of the candidate's own text.
TEST(CandidateClick, TranslationTargetCommitsTheChosenSense) {
    ActiveRig rig;
    auto translator = std::make_unique<FakeTranslator>();
    translator->entries["你好"] = english("hello");
    rig.state.engine.learning_translator = std::move(translator);
    rig.type("nihao");
    // The table has an entry for this one word only, so the rest of the test depends on it
    // standing first.
    ASSERT_EQ(rig.text_at(0), "你好");
    rig.state.refresh_translations("你好");
    ASSERT_TRUE(rig.state.candidate_at(0)->translation.has_value());

    key::handle_window_event(rig.state, window::Click{hit::Translation{0, 0}});
    EXPECT_EQ(rig.state.pending_commit.text, "hello");
}

TEST(CandidateClick, ClicksThatCommitNothing) {
    struct Case {
        const char* name;
        ui::CandidateHit target;
        // A plain function pointer is enough because none of the setup lambdas captures anything.
        void (*setup)(ActiveRig&);
    };
    // Each case spoils one condition of a click that would otherwise commit: the target, the
    // session, the popup or the composition. A new condition in the click path deserves a row
    // here.
    const Case cases[] = {
        {"past the page", hit::Candidate{9}, [](ActiveRig&) {}},
        {"largest position", hit::Candidate{~0ULL}, [](ActiveRig&) {}},
        {"second sense missing", hit::Translation{0, 1}, [](ActiveRig&) {}},
        {"preedit", hit::Preedit{}, [](ActiveRig&) {}},
        {"notice", hit::Notice{}, [](ActiveRig&) {}},
        {"old text service", hit::Candidate{0}, [](ActiveRig& r) { r.state.sessions[session_id].protocol = 7; }},
        {"no session", hit::Candidate{0}, [](ActiveRig& r) { r.state.active_session.reset(); }},
        {"popup open",
         hit::Candidate{0},
         [](ActiveRig& r) { r.state.selection_translation.state = SelectionTranslation::State::Waiting; }},
        {"not composing",
         hit::Candidate{0},
         [](ActiveRig& r) {
             // The rig does not call recompose after this, so the case covers a click that arrives
             // before the list has been rebuilt.
             r.state.engine.reset_composition();
         }},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case keeps one setup, such as a lowered protocol, from being the
        // hidden reason why a later case commits nothing.
        ActiveRig rig;
        rig.type("nihao");
        c.setup(rig);
        key::handle_window_event(rig.state, window::Click{c.target});
        EXPECT_FALSE(rig.state.pending_commit.text.has_value()) << c.name;
    }
}

// One step is a whole page: with two slots a page, +1 takes the highlight from 0 to 2 and -1
// brings it back to 0. The wheel-like PageStep and the click on a Page target go through the same
// handler and must agree.
TEST(CandidateClick, PageStepsMoveThePageOnlyWhileComposing) {
    ActiveRig rig(page_of(2));
    rig.type("nihao");
    key::handle_window_event(rig.state, window::PageStep{1});
    EXPECT_EQ(rig.state.highlight, 2u);
    key::handle_window_event(rig.state, window::Click{hit::Page{-1}});
    EXPECT_EQ(rig.state.highlight, 0u);

    // The highlight is at 0 with a further page available, so if it stays at 0 the reason is the
    // missing session and not the end of the list.
    rig.state.active_session.reset();
    key::handle_window_event(rig.state, window::PageStep{1});
    EXPECT_EQ(rig.state.highlight, 0u);
}

// ---- The menu ----

struct MenuRig : ActiveRig {
    // Both pointers only observe. The engine in the rig's state owns the fakes, so the pointers
    // hold as long as a test does not replace these collaborators.
    FakeUserData* user = nullptr;
    FakeTranslator* translator = nullptr;

    MenuRig() {
        auto u = std::make_unique<FakeUserData>();
        // The address has to be taken before the move, since the unique_ptr is empty afterwards.
        // The translator below follows the same order.
        user = u.get();
        state.engine.user_data = std::move(u);
        auto t = std::make_unique<FakeTranslator>();
        translator = t.get();
        state.engine.learning_translator = std::move(t);
        // Typing comes last, so that the list is composed with both fakes already in place.
        type("nihao");
    }
};

// Pins the numbers and the order of the menu items. The other tests send these same numbers back
// as MenuAction, so renumbering an item means changing them together.
TEST(CandidateMenu, OffersTheItemsOfAnOrdinaryCandidate) {
    MenuRig rig;
    ASSERT_EQ(rig.text_at(0), "你好");
    key::handle_window_event(rig.state, window::ContextMenu{0, 100, 200});
    ASSERT_EQ(rig.calls->menus.size(), 1u);
    const ui::CandidateMenu& menu = rig.calls->menus.back();
    // Edit translation, pin, demote, delete; no regeneration while the cloud is off.
    EXPECT_EQ(actions_of(menu), (std::vector<std::uint32_t>{1, 3, 5, 7}));
    EXPECT_EQ(menu.position, 0u);
    EXPECT_EQ(menu.x, 100);
    EXPECT_EQ(menu.y, 200);
    EXPECT_EQ(menu.entries.front().label, platform::catalog::lookup_catalog_text("candidate_menu.edit_translation"));

    // The demotion is written straight into the store without a recompose. Action 6 still appears,
    // which shows that the menu looks up the demotion count at the moment it opens.
    rig.user->demote("nihao", "你好");
    key::handle_window_event(rig.state, window::ContextMenu{0, 0, 0});
    EXPECT_EQ(actions_of(rig.calls->menus.back()), (std::vector<std::uint32_t>{1, 3, 5, 6, 7}));
}

// Four events are sent, each with its own reason to be ignored, and the empty records at the end
// cover them all.
TEST(CandidateMenu, NoMenuForOldTextServicesOrWhileThePopupIsOpen) {
    MenuRig rig;
    rig.state.sessions[session_id].protocol = 7;
    key::handle_window_event(rig.state, window::ContextMenu{0, 0, 0});
    // Back to the current protocol, so that the open popup is the only thing left that can stop
    // the next two events.
    rig.state.sessions[session_id].protocol = 9;
    rig.state.selection_translation.state = SelectionTranslation::State::Text;
    key::handle_window_event(rig.state, window::ContextMenu{0, 0, 0});
    // An action is refused while the popup is open just as the menu is; otherwise this demote
    // would show up in the fake store.
    key::handle_window_event(rig.state, window::MenuAction{0, 5});
    rig.state.selection_translation.state = SelectionTranslation::State::Closed;
    key::handle_window_event(rig.state, window::ContextMenu{9, 0, 0});  // past the page
    EXPECT_TRUE(rig.calls->menus.empty());
    EXPECT_TRUE(rig.user->demotions.empty());
}

TEST(CandidateMenu, VietnameseCandidatesArePromotedAndDemotedNeverPinned) {
    MenuRig rig;
    // MenuRig has typed a pinyin composition. It has to go before letters enter the Vietnamese
    // box, or the menu would still belong to the other input.
    rig.state.engine.reset_composition();
    for (char c : std::string("xin")) rig.state.vietnamese_box.push_letter(static_cast<unsigned char>(c));
    // The list is filled in by hand instead of through recompose, which leaves exactly one known
    // candidate at position 0.
    rig.state.composed.kind = ComposedResult::Kind::List;
    rig.state.composed.text = rig.state.vietnamese_box.display();
    rig.state.composed.candidates = {entry("xin", CandidateKind::English)};

    key::handle_window_event(rig.state, window::ContextMenu{0, 1, 2});
    ASSERT_EQ(rig.calls->menus.size(), 1u);
    EXPECT_EQ(actions_of(rig.calls->menus.back()), (std::vector<std::uint32_t>{8, 5}));

    key::handle_window_event(rig.state, window::MenuAction{0, 5});
    // The stored input carries the prefix "vi:", so demoting this word does not touch the same
    // letters typed as pinyin.
    EXPECT_EQ(rig.user->demotion_count("vi:xin", "xin"), 1u);
    EXPECT_EQ(rig.state.notice, "「xin」已降权");
    key::handle_window_event(rig.state, window::MenuAction{0, 8});
    EXPECT_EQ(rig.state.notice, "「xin」已提权");
    key::handle_window_event(rig.state, window::MenuAction{0, 3});  // pin: nothing in this input
    // The notice left by the promotion is still there, which is how the test sees that the pin
    // action did nothing.
    EXPECT_EQ(rig.state.notice, "「xin」已提权");
}

// Numbers come from another process's window event, so any value can arrive. 0 and 9 lie just
// outside the actions 1 to 8 used in these tests, and 100 lies far outside.
TEST(CandidateMenu, ActionNumbersOutsideTheMenuDoNothing) {
    MenuRig rig;
    for (std::uint32_t action : {0u, 9u, 100u}) {
        key::handle_window_event(rig.state, window::MenuAction{0, action});
        EXPECT_FALSE(rig.state.notice.has_value()) << action;
        EXPECT_TRUE(rig.user->demotions.empty()) << action;
    }
    // Here the action is valid and only the position is not, so the lookup of the candidate has to
    // be what stops it.
    key::handle_window_event(rig.state, window::MenuAction{42, 5});  // no candidate there
    EXPECT_TRUE(rig.user->demotions.empty());
}

TEST(CandidateMenu, DemoteUndemoteAndDeleteReachTheEngine) {
    MenuRig rig;
    const std::string word = rig.text_at(0);
    key::handle_window_event(rig.state, window::MenuAction{0, 5});
    EXPECT_EQ(rig.user->demotion_count("nihao", word), 1u);
    EXPECT_EQ(rig.state.notice, platform::catalog::text_with_args("candidate_menu.demoted", {{"text", word}}));

    // The menu acts on the candidate shown after the recompose.
    const std::string now_first = rig.text_at(0);
    // Gives the candidate now in first place a demotion of its own, so that the undemote below has
    // something to remove whichever word that is.
    rig.user->demote("nihao", now_first);
    key::handle_window_event(rig.state, window::MenuAction{0, 6});
    // Zero and not merely one less: removing a demotion erases the whole count for this input and
    // word.
    EXPECT_EQ(rig.user->demotion_count("nihao", now_first), 0u);
    EXPECT_EQ(rig.state.notice, platform::catalog::text_with_args("candidate_menu.undemoted", {{"text", now_first}}));

    // Read again because lifting the demotion may have changed the order, and the delete acts on
    // whatever stands first now.
    const std::string shown = rig.text_at(0);
    key::handle_window_event(rig.state, window::MenuAction{0, 7});
    EXPECT_EQ(rig.user->deleted, (std::vector<std::string>{shown}));
    // The fake store answers a delete with {true, false}, and this is the notice for that answer.
    // The learning store's other answer is covered by the forget tests.
    EXPECT_EQ(rig.state.notice, platform::catalog::text_with_args("forget.user_word", {{"text", shown}}));
}

// An empty folder for one test, removed with the object. The destructor also runs when a failed
// ASSERT returns early from the test body.
class TempFolder {
public:
    TempFolder() {
        // The name of the running test keeps two tests of one run apart. current_test_info() is
        // null outside a test, so the object has to be created inside a test body.
        path_ = std::filesystem::temp_directory_path() /
                ("veltrana-dispatch-panel-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run under the same name may have left when it ended before the
        // destructor ran.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Follows one phrase through both places where a pin lives, the configuration file and the
// engine's custom phrases. Pinning and unpinning must change the two together, or the pin would be
// lost or come back at the next load.
TEST(CandidateMenu, PinAndUnpinRewriteTheConfigurationAndReachTheEngine) {
    // Declared before the rig and therefore destroyed after it, so the folder outlives the state
    // that holds a path into it.
    TempFolder folder;
    MenuRig rig;
    // No such file exists yet; the first pin has to create it.
    rig.state.reload.config_path = folder.path() / "config.toml";
    const std::string second = rig.text_at(1);

    key::handle_window_event(rig.state, window::MenuAction{1, 3});
    EXPECT_EQ(rig.state.notice, platform::catalog::text_with_args("candidate_menu.pinned",
                                                                  {{"text", second}, {"code", "nihao"}}));
    // Reads the phrases back through the configuration path, independently of the engine's copy
    // checked next.
    ASSERT_EQ(key::menu::load_pinned_phrases(rig.state).size(), 1u);
    ASSERT_EQ(rig.state.engine.custom_phrases.size(), 1u);
    EXPECT_EQ(rig.state.engine.custom_phrases.front().text, second);
    // The pinned phrase now leads the list as a custom candidate.
    ASSERT_EQ(rig.text_at(0), second);
    EXPECT_EQ(rig.state.candidate_at(0)->kind, CandidateKind::Custom);

    key::handle_window_event(rig.state, window::ContextMenu{0, 0, 0});
    const auto offered = actions_of(rig.calls->menus.back());
    EXPECT_NE(std::find(offered.begin(), offered.end(), 4u), offered.end());  // Unpin
    EXPECT_EQ(std::find(offered.begin(), offered.end(), 3u), offered.end());  // no second Pin

    // Position 0 and no longer 1, because pinning moved the phrase to the front.
    key::handle_window_event(rig.state, window::MenuAction{0, 4});
    EXPECT_EQ(rig.state.notice, platform::catalog::text_with_args("candidate_menu.unpinned", {{"text", second}}));
    EXPECT_TRUE(key::menu::load_pinned_phrases(rig.state).empty());
    EXPECT_TRUE(rig.state.engine.custom_phrases.empty());
}

// Without a path the pin cannot be stored, so it must not reach the engine either; it would work
// now and be gone after a restart.
TEST(CandidateMenu, PinWithoutAConfigurationPathSaysSo) {
    MenuRig rig;
    rig.state.reload.config_path.reset();
    key::handle_window_event(rig.state, window::MenuAction{0, 3});
    EXPECT_EQ(rig.state.notice, platform::catalog::lookup_catalog_text("candidate_menu.no_config"));
    EXPECT_TRUE(rig.state.engine.custom_phrases.empty());
}

// A file that does not parse and a path that is not set both come back as an empty list, not as an
// exception, so callers need no separate error branch.
TEST(CandidateMenu, UnreadableConfigurationGivesNoPinnedPhrases) {
    TempFolder folder;
    MenuRig rig;
    rig.state.reload.config_path = folder.path() / "config.toml";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the load reads it.
    std::ofstream(folder.path() / "config.toml") << "this is = = not toml\n";
    EXPECT_TRUE(key::menu::load_pinned_phrases(rig.state).empty());
    rig.state.reload.config_path.reset();
    EXPECT_TRUE(key::menu::load_pinned_phrases(rig.state).empty());
}

// The request is checked from both sides: without a predictor there is a notice and nothing
// pending, and with one there is exactly one request and a matching pending entry.
TEST(CandidateMenu, RegenerateAsksTheCloudOrSaysItCannot) {
    MenuRig rig;
    key::handle_window_event(rig.state, window::MenuAction{0, 2});
    EXPECT_EQ(rig.state.notice, "模型生成不可用");
    EXPECT_FALSE(rig.state.pending_translation.has_value());

    std::vector<core::engine::PredictRequest> sent;
    auto predictor = std::make_unique<FakePredictor>();
    // The predictor is moved into the engine, so its requests are recorded in a vector that the
    // test keeps for itself.
    predictor->sent = &sent;
    rig.state.engine.predictor = std::move(predictor);
    key::handle_window_event(rig.state, window::MenuAction{0, 2});
    EXPECT_EQ(rig.state.notice, "模型正在重新生成译文…");
    ASSERT_TRUE(rig.state.pending_translation.has_value());
    EXPECT_EQ(rig.state.pending_translation->candidate.text, rig.text_at(0));
    EXPECT_EQ(rig.state.pending_translation->language, 6u);
    ASSERT_EQ(sent.size(), 1u);
    // The pending entry keeps the sequence number of the request actually sent, which ties the two
    // together.
    EXPECT_EQ(rig.state.pending_translation->request, sent.front().sequence);
}

TEST(CandidateEditor, OpensWithTheCurrentTranslationAndStoresTheResult) {
    MenuRig rig;
    rig.translator->entries["你好"] = english("hello");
    // Needed because MenuRig typed its letters before the table had this entry, so the composed
    // candidates carry no translation yet.
    rig.state.refresh_translations("你好");
    key::handle_window_event(rig.state, window::MenuAction{0, 1});
    ASSERT_EQ(rig.calls->edits.size(), 1u);
    // The editor receives the position, the current translation to start from, and the candidate's
    // text, which can later come back with the result as a check.
    EXPECT_EQ(rig.calls->edits.back(), (ui::CandidateEdit{0, "hello", "你好"}));

    // Outer blanks are trimmed and the inner one stays: "  hi there " is stored as "hi there".
    key::handle_window_event(rig.state, window::EditorResult{"  hi there ", 0});
    EXPECT_EQ(rig.state.notice, "已更新「你好」的译文");
    ASSERT_EQ(rig.translator->personal_keys, (std::vector<std::string>{"你好"}));
    const auto shown = rig.state.candidate_at(0);
    // The new text is on the shown candidate at once, without typing or refreshing again.
    ASSERT_TRUE(shown && shown->translation);
    EXPECT_EQ(shown->translation->senses.front().text, "hi there");
}

// Blank text for a real candidate gives an explanation, while good text for a position with no
// candidate is dropped silently.
TEST(CandidateEditor, AnEmptyResultChangesNoTranslation) {
    MenuRig rig;
    key::handle_window_event(rig.state, window::EditorResult{"   ", 0});
    EXPECT_EQ(rig.state.notice, "译文不能为空，或当前未启用学习语言");
    EXPECT_TRUE(rig.translator->personal_keys.empty());

    // Cleared so that a notice seen below could only come from the second result.
    rig.state.notice.reset();
    key::handle_window_event(rig.state, window::EditorResult{"hello", 9});  // no candidate there
    EXPECT_FALSE(rig.state.notice.has_value());
}

// The menu and the editor carry the text of the candidate they were opened
// on: when the page has changed meanwhile, the candidate now at that
// position is another one and the action is dropped.
TEST(CandidateMenu, AnActionForACandidateNoLongerShownIsDropped) {
    MenuRig rig;
    const std::string word = rig.text_at(0);
    key::handle_window_event(rig.state, window::ContextMenu{0, 0, 0});
    ASSERT_EQ(rig.calls->menus.size(), 1u);
    EXPECT_EQ(rig.calls->menus.back().candidate, word);

    // Position and action are both valid here; only the text that travels with them differs from
    // the candidate shown. Events without that text, as in the tests above, are judged by position
    // alone.
    key::handle_window_event(rig.state, window::MenuAction{0, 5, std::string("另一个")});
    EXPECT_TRUE(rig.user->demotions.empty());
    EXPECT_FALSE(rig.state.notice.has_value());
    key::handle_window_event(rig.state, window::MenuAction{0, 5, word});
    EXPECT_EQ(rig.user->demotion_count("nihao", word), 1u);

    // The demotion moved the word down: an edit opened on it before finds
    // another candidate at its old place.
    const std::string now = rig.text_at(0);
    // The two results below mean something only if position 0 now holds another word than before.
    ASSERT_NE(now, word);
    rig.state.notice.reset();
    key::handle_window_event(rig.state, window::EditorResult{"hi", 0, word});
    EXPECT_FALSE(rig.state.notice.has_value());
    EXPECT_TRUE(rig.translator->personal_keys.empty());
    key::handle_window_event(rig.state, window::EditorResult{"hi", 0, now});
    EXPECT_EQ(rig.state.notice, "已更新「" + now + "」的译文");
}

// Translations are filled into existing candidates by matching their text, both in the engine's
// layout and in a composed list.
TEST(RefreshTranslations, ReachesListItemsAndLayoutCandidatesOfTheText) {
    MenuRig rig;
    rig.translator->entries["你好"] = english("hello");
    const std::uint64_t slots = rig.state.slot_count();
    rig.state.refresh_translations("你好");
    // A refresh must not add or remove slots, or positions already shown in the window would point
    // at other candidates.
    EXPECT_EQ(rig.state.slot_count(), slots);
    for (std::uint64_t i = 0; i < slots; ++i) {
        const auto c = rig.state.candidate_at(i);
        ASSERT_TRUE(c);
        // Checked in both directions: candidates with this text have a translation, and no other
        // candidate has one.
        EXPECT_EQ(c->translation.has_value(), c->text == "你好") << c->text;
    }

    // Replaces the composed result with a plain list, the second place a refresh has to reach.
    rig.state.composed = ComposedResult{};
    rig.state.composed.kind = ComposedResult::Kind::List;
    rig.state.composed.candidates = {entry("你好", CandidateKind::English), entry("好", CandidateKind::English)};
    rig.state.refresh_translations("你好");
    EXPECT_TRUE(rig.state.composed.candidates[0].translation.has_value());
    EXPECT_FALSE(rig.state.composed.candidates[1].translation.has_value());
}

// One call has two effects, an entry in the personal glossary and a translation on the list items
// with the same text. Neither happens without a glossary or with blank text.
TEST(StoreVietnameseTranslation, SetsThePersonalEntryAndTheListItems) {
    ActiveRig rig;
    rig.state.composed.kind = ComposedResult::Kind::List;
    rig.state.composed.candidates = {entry("xin", CandidateKind::English), entry("chao", CandidateKind::English)};
    rig.state.store_vietnamese_translation("xin", "请");  // no glossary: nothing to store into
    EXPECT_FALSE(rig.state.composed.candidates[0].translation.has_value());

    rig.state.vietnamese_glossary.emplace(Glossary(Language::Chinese), PersonalGlossary(Language::Chinese));
    rig.state.store_vietnamese_translation("xin", "   ");
    EXPECT_FALSE(rig.state.vietnamese_glossary->lookup("xin").has_value());

    // The input is trimmed and a leading abbreviation split off: "  v.\t请 \n" becomes the sense
    // "请" marked as a verb.
    rig.state.store_vietnamese_translation("xin", "  v.\t请 \n");
    const auto& shown = rig.state.composed.candidates[0].translation;
    ASSERT_TRUE(shown.has_value());
    ASSERT_EQ(shown->senses.size(), 1u);
    EXPECT_EQ(shown->senses[0].text, "请");
    EXPECT_EQ(shown->senses[0].part_of_speech, core::PartOfSpeech::Verb);
    EXPECT_FALSE(rig.state.composed.candidates[1].translation.has_value());
    EXPECT_TRUE(rig.state.vietnamese_glossary->lookup("xin").has_value());

    rig.state.store_vietnamese_translation("chao", "你好");
    ASSERT_TRUE(rig.state.composed.candidates[1].translation.has_value());
    // Without a leading abbreviation the part of speech stays empty instead of getting a default.
    EXPECT_FALSE(rig.state.composed.candidates[1].translation->senses[0].part_of_speech.has_value());
}

}  // namespace
}  // namespace veltrana::server::dispatch::testing
