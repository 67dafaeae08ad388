/*
 * Tests how Pages picks the page to build from the window state, and that its messages carry the
 * settings window's own Message type. One test builds two pages in turn, then unwraps messages
 * with from_ui to check their contents; the other builds each page from an untouched App and
 * compares the number of parts.
 */
#include "page_host.hpp"
#include "settings/message.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "tessaline/interact/interaction.hpp"
#include "view/pages.hpp"

namespace veltrana::settings::view::testing {
namespace {

struct Dispatch : PageTest {
    App state;
    Pages pages{std::nullopt};
    std::vector<std::size_t> variants;

    void SetUp() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        // The test app's own messages are ignored, because Pages supplies its own; the checks read
        // those instead of app->said.
        app->build = [this](ui::FrameScene& f, const Look& look, const Messages&) {
            return pages.build(f, look, state, 1064);
        };
    }
};

TEST_F(Dispatch, BuildsItsPagesAndSpeaksTheWindowsMessages) {
    state.page = Page::Input;
    frame();
    state.page = Page::Shortcuts;
    frame();
    const ui::Interaction& seen = host.interaction();
    EXPECT_NE(seen.find_entry(ui::key::derive_indexed(0, "recorder", 7)), nullptr);
    // Kept in a local because from_ui returns a pointer rather than a copy.
    const auto start = pages.messages().start_shortcut_capture(ShortcutSlot::CommitRaw);
    const Message* m = from_ui(start);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->is<msg::CaptureShortcut>());
    EXPECT_EQ(m->get<msg::CaptureShortcut>()->slot, ShortcutSlot::CommitRaw);
    ui::KeyInput key{ui::Key::character("k"), true, false, true, true, false};
    const auto captured_ui = pages.messages().capture_shortcut_key(key, ShortcutSlot::Predict);
    const Message* captured = from_ui(captured_ui);
    ASSERT_NE(captured, nullptr);
    const auto* c = captured->get<msg::ShortcutCaptured>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->trigger.has(RecordedTrigger::Shift));
    EXPECT_TRUE(c->trigger.has(RecordedTrigger::Control));
    EXPECT_FALSE(c->trigger.has(RecordedTrigger::Alt));
    EXPECT_EQ(c->trigger.key.text, "k");
    const auto set_ui = pages.messages().set_bool("general", "animations", false);
    const Message* set = from_ui(set_ui);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->is<msg::SetValue>());
    EXPECT_EQ(set->get<msg::SetValue>()->key, "animations");
}

// Every page builds from a window state that has loaded nothing yet, and a
// byte beyond the pages builds the input page.
TEST_F(Dispatch, EveryPageBuildsFromAnEmptyState) {
    const Look look = Look::make(false, 1);
    std::vector<std::size_t> counts;
    // Runs one past the last page on purpose: that extra value must build the same number of parts
    // as page 0.
    for (std::uint8_t p = 0; p <= page_count; ++p) {
        // A new one for each page, so nothing carries over from the page before.
        const ui::Interaction interaction;
        ui::FrameScene f(interaction);
        auto built = pages.build_page(f, look, state, static_cast<Page>(p), 600);
        ASSERT_TRUE(built.ok()) << int(p);
        counts.push_back(built->size());
    }
    EXPECT_GT(counts[static_cast<std::size_t>(Page::Input)], 0u);
    EXPECT_EQ(counts.back(), counts.front());
    // Input, candidates and language: a heading and a card per section.
    EXPECT_EQ(counts[0], 12u);
    // With two parts a section, 12, 8 and 6 mean six, four and three sections.
    EXPECT_EQ(counts[1], 8u);
    EXPECT_EQ(counts[2], 6u);
}

}  // namespace
}  // namespace veltrana::settings::view::testing
