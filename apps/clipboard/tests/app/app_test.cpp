/*
 * Drives an App without a window: signals go in through handle, panel messages through
 * handle_message, and the results are read back from its state, its window request and the jobs it
 * started. The history is a real store in a scratch folder, while the clock and the jobs are
 * fakes, so times advance only when a test says so and nothing touches the desktop's clipboard or
 * focus.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "clipboard_app/app.hpp"
#include "veltrana-clipboard/digest.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::clipboard_app {
namespace {

using clipboard::ClipContent;
using clipboard::ClipKind;
using clipboard::PanelEdge;
namespace m = message;

// Records each job as one string, in call order. Tests compare the whole vector, so an extra or
// repeated job fails them as surely as a missing one.
struct FakeJobs final : Jobs {
    std::vector<std::string> done;
    void paste(system::ItemContent item, system::WindowId target) override {
        done.push_back("paste " + item.text + " to " + std::to_string(target));
    }
    void copy_and_refocus(system::ItemContent item, system::WindowId target) override {
        done.push_back("copy " + item.text + " to " + std::to_string(target));
    }
    void refocus(system::WindowId target) override { done.push_back("refocus " + std::to_string(target)); }
    void copy(system::ItemContent item) override { done.push_back("clipboard " + item.text); }
};

// The scratch folder is declared before the App, so it is destroyed after it and the store's file
// outlasts its user. The App's clock reads now through this, so a Rig must stay where it was
// built.
struct Rig {
    testing::ScratchDir dir;
    std::shared_ptr<FakeJobs> jobs = std::make_shared<FakeJobs>();
    std::int64_t now = 1'000'000;
    std::unique_ptr<App> app;

    explicit Rig(clipboard::ClipboardSettings settings = {}, std::optional<PanelEdge> edge = std::nullopt) {
        auto store = clipboard::store::Store::open(dir.path() / "history.db", 1000);
        EXPECT_TRUE(store);
        app = std::make_unique<App>(
            RunInput{std::move(*store), dir.path() / "history.db", ListenerConfig{settings, std::nullopt, false}, edge},
            [this] { return now; }, jobs);
    }
    void copy(const std::string& text) {
        // Each copy gets a later time than the one before, 1'001'000 and then 1'002'000, which
        // keeps the newest-first order definite.
        now += 1000;
        app->handle(Captured{ClipContent::from_text(text, "/usr/bin/gedit", {})});
    }
    // Sends a toggle, so on a visible panel the same call hides it. Window 42 plays the one that
    // had the focus and should later get it back or receive the paste.
    void show(clipboard::panel::Area area = {0, 0, 1920, 1040}, float scale = 1) {
        app->handle(Toggle{std::nullopt, 42, area, scale});
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& item : app->items()) out.push_back(item.text);
        return out;
    }
};

TEST(App, ToggleShowsAtTheEdgeAndHidesGivingTheFocusBack) {
    Rig rig;
    rig.copy("one");
    rig.copy("two");
    // A work area 300 pixels high at scale 1.5, bottom edge.
    rig.show({0, 0, 1000, 300}, 1.5f);
    EXPECT_TRUE(rig.app->visible());
    EXPECT_EQ(rig.texts(), (std::vector<std::string>{"two", "one"}));
    const WindowRequest shown = rig.app->take_window_request();
    EXPECT_EQ(shown.kind, WindowRequest::Kind::Show);
    // The panel fills the 300 pixel area and starts at y = 300, just past its bottom edge.
    EXPECT_EQ(shown.rect, (clipboard::panel::Rect{0, 0, 1000, 300}));
    EXPECT_EQ(shown.start, (clipboard::panel::Point{0, 300}));
    // Taking the request cleared it, so a second take finds none.
    EXPECT_EQ(rig.app->take_window_request().kind, WindowRequest::Kind::None);

    rig.app->handle_message(m::SearchText{"t"});
    rig.show();
    EXPECT_FALSE(rig.app->visible());
    EXPECT_EQ(rig.app->take_window_request().kind, WindowRequest::Kind::Hide);
    EXPECT_EQ(rig.jobs->done, (std::vector<std::string>{"refocus 42"}));
    // The query lasts until the next show clears it.
    EXPECT_EQ(rig.app->query(), "t");
    rig.show();
    EXPECT_EQ(rig.app->query(), "");
}

TEST(App, CopiesRefreshTheShownListAndSearchNarrowsIt) {
    Rig rig;
    // Shown before anything is copied, so the list has to follow the captures by itself.
    rig.show();
    rig.copy("apple pie");
    rig.copy("banana");
    EXPECT_EQ(rig.texts(), (std::vector<std::string>{"banana", "apple pie"}));
    // The capitals check that search ignores case.
    rig.app->handle_message(m::SearchText{"APPLE"});
    EXPECT_EQ(rig.texts(), (std::vector<std::string>{"apple pie"}));
    // The query is cleared first, so that the filter alone accounts for the empty list.
    rig.app->handle_message(m::SearchText{""});
    rig.app->handle_message(m::SetFilter{clipboard::store::KindFilter::Image});
    EXPECT_TRUE(rig.texts().empty());
    EXPECT_EQ(rig.app->recorded(), 2u);
}

TEST(App, SelectionMenuAndActivate) {
    Rig rig;
    // Newest first, the rows are c, b, a at 0, 1, 2.
    for (const char* t : {"a", "b", "c"}) rig.copy(t);
    rig.show();
    // The selection stops at both ends instead of wrapping: up from row 0 stays at 0, and five
    // steps down stop at 2.
    rig.app->handle_message(m::MoveSelection{false});
    EXPECT_EQ(rig.app->selected(), 0u);
    for (int i = 0; i < 5; ++i) rig.app->handle_message(m::MoveSelection{true});
    EXPECT_EQ(rig.app->selected(), 2u);

    // Enter with the menu open closes it and pastes nothing.
    rig.app->handle_message(m::OpenMenu{1, 10, 20});
    // Opening the menu on row 1 also moves the selection there from row 2, which is why the later
    // Enter pastes b and not a.
    ASSERT_TRUE(rig.app->context_menu());
    rig.app->handle_message(m::ActivateSelection{});
    EXPECT_FALSE(rig.app->context_menu());
    EXPECT_TRUE(rig.jobs->done.empty());
    EXPECT_TRUE(rig.app->visible());

    // Enter pastes the selected row into the previous window and hides.
    rig.now += 1000;
    rig.app->handle_message(m::ActivateSelection{});
    EXPECT_EQ(rig.jobs->done, (std::vector<std::string>{"paste b to 42"}));
    EXPECT_FALSE(rig.app->visible());
    // The pasted item moved to the front.
    rig.show();
    EXPECT_EQ(rig.texts().front(), "b");
}

TEST(App, DeleteKeepsTheSelectionInTheList) {
    Rig rig;
    for (const char* t : {"a", "b", "c"}) rig.copy(t);
    rig.show();
    rig.app->handle_message(m::MoveSelection{true});
    rig.app->handle_message(m::MoveSelection{true});
    // Row 2 is a, the last and selected row. Once action 3 has deleted it, index 2 no longer
    // exists and the selection falls back to 1.
    rig.app->handle_message(m::OpenMenu{2, 0, 0});
    rig.app->handle_message(m::MenuAction{3});
    EXPECT_EQ(rig.texts(), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(rig.app->selected(), 1u);
    // Row 0 is deleted twice, c and then b, because the rows move up after each deletion. The
    // selection must end at 0 even with no row left.
    for (int i = 0; i < 2; ++i) {
        rig.app->handle_message(m::OpenMenu{0, 0, 0});
        rig.app->handle_message(m::MenuAction{3});
    }
    EXPECT_TRUE(rig.texts().empty());
    EXPECT_EQ(rig.app->selected(), 0u);
    // A menu action without a menu does nothing.
    rig.app->handle_message(m::MenuAction{3});
}

TEST(App, EditorOnlyForTextAndSavedWhenAsked) {
    Rig rig;
    rig.copy("draft");
    rig.now += 1000;
    // Captured after the draft, so the image is row 0 and the text row 1.
    rig.app->handle(Captured{ClipContent::from_image("png-bytes", "thumb", "")});
    rig.show();
    ASSERT_EQ(rig.app->items().size(), 2u);
    rig.app->handle_message(m::OpenMenu{0, 0, 0});
    // Action 2 opens the editor on a text row; on the image it must leave it closed.
    rig.app->handle_message(m::MenuAction{2});
    EXPECT_FALSE(rig.app->editor());

    rig.app->handle_message(m::OpenMenu{1, 0, 0});
    rig.app->handle_message(m::MenuAction{2});
    ASSERT_TRUE(rig.app->editor());
    EXPECT_EQ(rig.app->editor()->text, "draft");
    rig.app->handle_message(m::EditorText{"final"});
    rig.app->handle_message(m::SaveEdit{});
    EXPECT_FALSE(rig.app->editor());
    EXPECT_NE(std::find(rig.texts().begin(), rig.texts().end(), "final"), rig.texts().end());
}

TEST(App, EscapeClosesTheMenuFirstThenHides) {
    Rig rig;
    rig.copy("x");
    rig.show();
    rig.app->handle_message(m::OpenMenu{0, 0, 0});
    rig.app->handle_message(m::HidePanel{});
    EXPECT_TRUE(rig.app->visible());
    rig.app->handle_message(m::HidePanel{});
    EXPECT_FALSE(rig.app->visible());
    // One refocus for two messages: closing the menu alone gives no focus back.
    EXPECT_EQ(rig.jobs->done, (std::vector<std::string>{"refocus 42"}));
}

TEST(App, EdgeChangesHideTheShownPanelUnlessFixed) {
    Rig rig;
    rig.show();
    clipboard::ClipboardSettings left;
    left.edge = PanelEdge::Left;
    rig.app->handle(SettingsChanged{left});
    EXPECT_FALSE(rig.app->visible());
    EXPECT_EQ(rig.app->edge(), PanelEdge::Left);

    // The edge given at start outranks the settings, so the same change leaves this one at the
    // top.
    Rig fixed({}, PanelEdge::Top);
    fixed.app->handle(SettingsChanged{left});
    EXPECT_EQ(fixed.app->edge(), PanelEdge::Top);
}

TEST(App, ReceivedItemGoesOnTheClipboardUnlessSwitchedOff) {
    for (bool on : {true, false}) {
        clipboard::ClipboardSettings settings;
        settings.sync_to_clipboard = on;
        Rig rig(settings);
        rig.copy("from the laptop");
        // The signal names an item by the digest of its content, so this must be the very text
        // copied above, and the item must be in the store before the signal arrives.
        const std::string id = clipboard::store::content_digest(clipboard::store::DigestKind::Text, "from the laptop");
        rig.app->handle(SyncSignal{clipboard_sync::event::TransferFinished{"peer", id, clipboard::SyncKind::Text}});
        if (on) {
            EXPECT_EQ(rig.jobs->done, (std::vector<std::string>{"clipboard from the laptop"}));
        } else {
            // Shows too that a capture by itself starts no job, so the entry in the other case
            // comes from the signal.
            EXPECT_TRUE(rig.jobs->done.empty());
        }
    }
}

TEST(App, DevicesPageNameAndPairingForm) {
    Rig rig;
    rig.show();
    rig.app->handle_message(m::OpenDevices{});
    EXPECT_TRUE(rig.app->devices_open());
    // The address passed in is already filled into the form, leaving the code to be typed.
    rig.app->handle_message(m::BeginPairing{"192.168.1.5:53319"});
    EXPECT_EQ(rig.app->pairing().kind, PairingForm::Kind::AddressEntry);
    EXPECT_EQ(rig.app->pairing().address, "192.168.1.5:53319");
    rig.app->handle_message(m::PairingFields{" 10.0.0.2:53319 ", "123456"});
    EXPECT_EQ(rig.app->pairing().code, "123456");
    // Without the sync service nothing is dialled.
    rig.app->handle_message(m::ConnectPairing{});
    EXPECT_TRUE(rig.app->device_status().empty());
    rig.app->handle_message(m::CancelPairing{});
    EXPECT_EQ(rig.app->pairing().kind, PairingForm::Kind::None);
    // Hiding the panel closes the devices page too.
    rig.app->handle_message(m::HidePanel{});
    EXPECT_FALSE(rig.app->devices_open());
    // HidePanel closes one layer at a time, here the page, so the toggle below still finds a
    // visible panel to hide.
    EXPECT_TRUE(rig.app->visible());
    rig.app->handle_message(m::OpenDevices{});
    rig.show();
    EXPECT_FALSE(rig.app->devices_open());
}

TEST(App, SavedDeviceNameGoesIntoTheConfiguration) {
    testing::ScratchDir dir;
    const auto config = dir.path() / "config.toml";
    { std::ofstream(config) << "# mine\n[general]\nui_language = \"en\"\n"; }
    auto store = clipboard::store::Store::open(dir.path() / "history.db", 1000);
    ASSERT_TRUE(store);
    // Built by hand because Rig passes no configuration path, and saving the name needs a file to
    // write to.
    App app(RunInput{std::move(*store), dir.path() / "history.db", ListenerConfig{{}, config, false}, std::nullopt},
            [] { return std::int64_t{5}; }, std::make_shared<FakeJobs>());
    app.handle_message(m::SaveDeviceName{"  书房电脑 "});
    std::ifstream in(config);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // A search back from position 0 can match only at the very start, so this proves that the
    // user's own comment survived the save.
    EXPECT_EQ(text.rfind("# mine\n", 0), 0u) << text;
    auto loaded = clipboard::settings::load(text);
    ASSERT_TRUE(loaded);
    // The spaces around the name were trimmed before it was written.
    EXPECT_EQ(loaded->device_name, "书房电脑");
}

TEST(App, FileSizeDetails) {
    // A leading plus is accepted, and 1536 / 1024 gives 1.5. One byte short of 1024 stays in
    // bytes.
    EXPECT_EQ(file_size_detail("+1536"), "1.5 KB");
    EXPECT_EQ(file_size_detail("1023"), "1023 B");
    EXPECT_FALSE(file_size_detail("abc"));
    EXPECT_FALSE(file_size_detail(""));
    EXPECT_FALSE(file_size_detail("+"));
    // Too large for 64 bits: it must give no result rather than a wrapped size.
    EXPECT_FALSE(file_size_detail("99999999999999999999999"));
}

}  // namespace
}  // namespace veltrana::clipboard_app
