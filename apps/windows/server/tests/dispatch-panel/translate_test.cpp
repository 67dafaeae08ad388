// The keys of the side panel's translation group and its draft.

#include "fakes.hpp"

#include "dispatch/key/panel_translate.hpp"
#include "dispatch/panel/panel.hpp"

#include <gtest/gtest.h>

namespace veltrana::server::dispatch::testing {
namespace {

namespace translate = key::panel::translate;
using Kind = ui::SymbolPanelEvent::Kind;

// The side panel open on its translation group (English first).
struct TranslateRig : ActiveRig {
    TranslateRig() {
        state.engine.panel =
            core::engine::panel::State::create("", {}, {}, &test_catalog()).with_language_categories(1);
        state.engine.panel->select_kind(core::engine::panel::translation_kind);
        state.show_side_panel();
        EXPECT_TRUE(state.engine.panel_is_editing());
    }
    const core::engine::panel::Draft& draft() const { return state.engine.panel->draft(); }
    std::optional<KeyHandling> key(const protocol::KeyEvent& k) {
        auto handled = translate::handle_key(state, k);
        if (handled && handled->kind == KeyHandling::Kind::Commit) state.recompose();
        return handled;
    }
};

TEST(PanelTranslate, CtrlASelectsTheDraftOnlyWithoutAComposition) {
    TranslateRig rig;
    rig.state.engine.panel_insert_text("abc");
    protocol::KeyEvent ctrl_a = vk(0x41);
    ctrl_a.modifiers.ctrl = true;
    EXPECT_EQ(rig.key(ctrl_a), KeyHandling::keep());
    EXPECT_EQ(rig.draft().selection_range(), (std::pair<std::size_t, std::size_t>{0, 3}));

    rig.type("ni");
    EXPECT_EQ(rig.key(ctrl_a), KeyHandling::pass());
    protocol::KeyEvent alt = ch(U'x');
    alt.modifiers.alt = true;
    EXPECT_EQ(rig.key(alt), KeyHandling::pass());
}

TEST(PanelTranslate, CandidatesGoIntoTheDraft) {
    TranslateRig rig;
    rig.type("nihao");
    const std::string second = rig.text_at(1);
    EXPECT_EQ(rig.key(ch(U'2')), KeyHandling::commit());
    EXPECT_EQ(rig.draft().text, second);
    EXPECT_TRUE(rig.state.engine.composition.empty());

    rig.type("nihao");
    const std::string first = rig.text_at(0);
    EXPECT_EQ(rig.key(ch(U' ')), KeyHandling::commit());
    EXPECT_EQ(rig.draft().text, second + first);

    // Punctuation while composing: the highlighted candidate, then the mark.
    rig.type("nihao");
    EXPECT_EQ(rig.key(ch(U',')), KeyHandling::commit());
    EXPECT_EQ(rig.draft().text, second + first + first + "，");

    // A letter extends the composition; the host gets nothing.
    rig.type("ni");
    EXPECT_EQ(rig.key(ch(U'h')), std::nullopt);
    EXPECT_EQ(translate::insert_candidate(rig.state, 999), false);
}

TEST(PanelTranslate, TypingWithoutAComposition) {
    TranslateRig rig;
    EXPECT_EQ(rig.key(ch(U'n')), std::nullopt);  // starts a composition
    EXPECT_EQ(rig.key(ch(U'1')), KeyHandling::commit());
    EXPECT_EQ(rig.key(ch(U'?')), KeyHandling::commit());
    EXPECT_EQ(rig.draft().text, "1？");

    protocol::KeyEvent caps = ch(U'a');
    caps.modifiers.caps = true;
    EXPECT_EQ(rig.key(caps), KeyHandling::commit());
    EXPECT_EQ(rig.draft().text, "1？a");
    EXPECT_EQ(rig.key(vk(0x10)), std::nullopt);  // no character
}

TEST(PanelTranslate, EditingKeysMoveTheDraftCursor) {
    TranslateRig rig;
    rig.state.engine.panel_insert_text("abcd");
    EXPECT_EQ(rig.key(vk(0x24)), KeyHandling::keep());  // Home
    EXPECT_EQ(rig.draft().cursor, 0u);
    EXPECT_EQ(rig.key(vk(0x23)), KeyHandling::keep());  // End
    EXPECT_EQ(rig.draft().cursor, 4u);
    EXPECT_EQ(rig.key(vk(0x25)), KeyHandling::keep());  // Left
    EXPECT_EQ(rig.draft().cursor, 3u);
    EXPECT_EQ(rig.key(vk(0x25, true)), KeyHandling::keep());  // Shift+Left selects
    EXPECT_EQ(rig.draft().selection_range(), (std::pair<std::size_t, std::size_t>{2, 3}));
    EXPECT_EQ(rig.key(vk(0x2E)), KeyHandling::commit());  // Delete the selection
    EXPECT_EQ(rig.draft().text, "abd");
    EXPECT_EQ(rig.key(vk(0x08)), KeyHandling::commit());  // Backspace
    EXPECT_EQ(rig.draft().text, "ad");

    // The window's caret clicks move the same cursor.
    panel::handle_panel_event(rig.state, {Kind::Caret, false, 0});
    EXPECT_EQ(rig.draft().cursor, 0u);
}

TEST(PanelTranslate, ArrowsAndPagesMoveTheHighlightWhileComposing) {
    options::EngineOptions o;
    o.page_size = 2;
    TranslateRig rig;
    rig.state.options = o;
    rig.type("nihao");
    const std::uint64_t count = rig.state.slot_count();
    ASSERT_GE(count, 4u);
    EXPECT_EQ(rig.key(vk(0x28)), KeyHandling::keep());  // Down: a page
    EXPECT_EQ(rig.state.highlight, 2u);
    EXPECT_TRUE(rig.state.navigated);
    EXPECT_EQ(rig.key(vk(0x25)), KeyHandling::keep());  // Left: one back
    EXPECT_EQ(rig.state.highlight, 1u);
    EXPECT_EQ(rig.key(vk(0x21)), KeyHandling::keep());  // PageUp clamps at the first
    EXPECT_EQ(rig.state.highlight, 0u);
    EXPECT_EQ(translate::move_highlight(rig.state, 1000), KeyHandling::keep());
    EXPECT_EQ(rig.state.highlight, count - 1);
    EXPECT_EQ(translate::move_highlight(rig.state, std::numeric_limits<std::int64_t>::min()), KeyHandling::keep());
    EXPECT_EQ(rig.state.highlight, 0u);

    // A click on a candidate under the draft puts it in.
    rig.state.highlight = 2;
    const std::string third = rig.text_at(2);
    panel::handle_panel_event(rig.state, {Kind::PageCandidate, false, 0});
    EXPECT_EQ(rig.draft().text, third);
}

TEST(PanelTranslate, BackspaceAndEscapeClose) {
    {
        TranslateRig rig;
        EXPECT_EQ(rig.key(vk(0x08)), KeyHandling::commit());
        EXPECT_FALSE(rig.state.engine.panel.has_value());
        EXPECT_FALSE(rig.state.panel_grid.has_value());
    }
    {
        TranslateRig rig;
        rig.state.engine.panel_insert_text("abc");
        rig.type("ni");
        EXPECT_EQ(rig.key(vk(0x1B)), KeyHandling::commit());
        EXPECT_TRUE(rig.state.engine.composition.empty());
        EXPECT_FALSE(rig.state.engine.panel.has_value());
        EXPECT_FALSE(rig.state.panel_grid.has_value());
    }
    {
        TranslateRig rig;
        rig.type("ni");
        EXPECT_EQ(rig.key(vk(0x1B)), KeyHandling::commit());  // empty draft: only the panel goes
        EXPECT_FALSE(rig.state.engine.panel.has_value());
        EXPECT_FALSE(rig.state.engine.composition.empty());
    }
}

TEST(PanelTranslate, EnterCommitsOnlyAFinishedTranslation) {
    TranslateRig rig;
    rig.state.engine.panel_insert_text("你好世界");
    EXPECT_EQ(rig.key(vk(0x0D)), KeyHandling::keep());
    EXPECT_TRUE(rig.state.engine.panel.has_value());

    auto& draft = rig.state.engine.panel->draft();
    const auto request = draft.request_text(*rig.state.engine.panel->target_language());
    ASSERT_TRUE(request.has_value());
    draft.completed = core::engine::panel::CompletedTranslation{request->text, request->target, "hello world"};
    EXPECT_EQ(rig.key(vk(0x0D)), KeyHandling::commit("hello world"));
    EXPECT_FALSE(rig.state.panel_grid.has_value());
    EXPECT_FALSE(rig.state.engine.panel.has_value());
}

TEST(PanelTranslate, TabAndBracketsChangeGroupAndLanguage) {
    TranslateRig rig;
    const std::string before = rig.state.engine.panel->current().name;
    EXPECT_EQ(rig.key(ch(U']')), KeyHandling::keep());
    EXPECT_NE(rig.state.engine.panel->current().name, before);
    EXPECT_TRUE(rig.state.engine.panel_is_editing());
    EXPECT_EQ(rig.key(ch(U'[')), KeyHandling::keep());
    EXPECT_EQ(rig.state.engine.panel->current().name, before);

    EXPECT_EQ(rig.key(vk(0x09)), KeyHandling::keep());
    EXPECT_FALSE(rig.state.engine.panel_is_editing());
    EXPECT_TRUE(rig.state.panel_grid.has_value());
}

TEST(PanelTranslate, TheViewCarriesTheDraftAndTheCandidatePage) {
    TranslateRig rig;
    rig.state.engine.panel_insert_text("ab");
    rig.type("nihao");
    rig.state.highlight = 1;
    const ui::PanelView view = panel::panel_view(rig.state);
    ASSERT_TRUE(view.draft.has_value());
    EXPECT_EQ(view.draft->text, "ab");
    EXPECT_EQ(view.draft->cursor, 2u);
    EXPECT_EQ(view.draft->composition, "nihao");
    EXPECT_EQ(view.draft->page_first, 0u);
    EXPECT_EQ(view.draft->page_end, 9u);
    EXPECT_EQ(view.draft->highlight_offset, 1u);
    ASSERT_FALSE(view.draft->candidates.empty());
    EXPECT_EQ(view.draft->candidates.front().text, rig.text_at(0));
    EXPECT_FALSE(view.draft->placeholder.empty());
    EXPECT_FALSE(view.status.empty());
}

}  // namespace
}  // namespace veltrana::server::dispatch::testing
