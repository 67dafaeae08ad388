#include "page_host.hpp"
#include "settings/message.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "view/pages.hpp"

namespace veltrana::settings::view::testing {
namespace {

struct Dispatch : PageTest {
    App state;
    Pages pages{std::nullopt};
    std::vector<std::size_t> variants;

    void SetUp() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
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
    EXPECT_TRUE(Pages::builds(Page::Appearance));
    EXPECT_FALSE(Pages::builds(Page::Input));
}

}  // namespace
}  // namespace veltrana::settings::view::testing
