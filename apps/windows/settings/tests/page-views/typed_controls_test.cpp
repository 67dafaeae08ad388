// The window's number boxes and combo boxes driven by real input events in
// a headless host over the whole window: typed numbers reach config.toml
// through the update step's rounding and clamping, and choices made from an
// open list or with the arrow keys write the chosen value.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "../state/fixture.hpp"
#include "panel/window.hpp"
#include "tessaline/host/host.hpp"
#include "tessaline/image/png.hpp"

namespace veltrana::panel::testing {
namespace {

namespace in = tessaline::ui::input;

// Runs the whole LegacyWindow in a headless host on the config file of a Rig. The host owns the
// window and the plain pointer only looks into it, so it is valid as long as the host is. The host
// is declared last and therefore destroyed first, while the Rig is still there.
struct WindowRig {
    Rig rig;
    LegacyWindow* window = nullptr;
    std::unique_ptr<tessaline::host::Host> host;

    WindowRig(std::string text, std::string section, std::vector<std::string> font_families = {})
        : rig(std::move(text)) {
        // The window gets its own copy of the state. Changes made by events show up in
        // window->state() and in the file that rig.read() returns, but not in rig.state.
        Settings state = rig.state;
        state.section = std::move(section);
        state.font_families = std::move(font_families);
        auto app = std::make_unique<LegacyWindow>(std::move(state), std::make_shared<MessageQueue>());
        // The pointer has to be taken before the window is moved into the host.
        window = app.get();
        auto fonts = tessaline::FontLibrary::load("zh-CN");
        if (!fonts) throw std::runtime_error(fonts.error().describe());
        host = std::make_unique<tessaline::host::Host>(std::move(app), std::move(*fonts));
        frame();
    }
    // The ASSERT macros return from the function they stand in, so this helper must return void,
    // and a failure here ends the helper but not the test that called it.
    void frame() {
        ASSERT_TRUE(host->build_frame(1, 1100, 1400, std::chrono::steady_clock::now()).ok());
    }
    // A new frame follows each click and each event, so the next step finds the elements that
    // belong to the changed state, such as the items of a list that has just opened.
    void click(ui::WidgetKey k) {
        auto done = host->click_element(k);
        ASSERT_TRUE(done.ok()) << tessaline::host::describe(done.error());
        frame();
    }
    void send(const ui::InputEvent& e) {
        host->handle_event(e);
        frame();
    }
    // A picture next to the test program, for a person to look at.
    void shoot(const std::string& name) {
        auto shot = host->build_frame(1, 1100, 1400, std::chrono::steady_clock::now() + std::chrono::seconds(2));
        ASSERT_TRUE(shot.ok());
        auto region = tessaline::host::Host::window_region(*shot);
        ASSERT_TRUE(region.ok());
        // The folder is found through /proc, so the pictures need a Linux system to be written.
        const auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "artefacts" / "page-views";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / name, std::ios::binary) << tessaline::image::encode_png(*region);
    }
    void key(ui::Key k) { send(in::KeyPressed{ui::KeyInput{std::move(k)}}); }
    void type(const std::string& text) {
        // Empty text sends no event at all, so a case with "" tests a box that was emptied and
        // then committed.
        if (!text.empty()) send(in::Text{{ui::TextInputKind::Commit, text}});
    }
};

// Number and combo boxes are keyed by their setting's name alone, without the "legacy" scope of
// the pages' own elements.
ui::WidgetKey control(std::string_view key) { return ui::key::derive(0, key); }

TEST(TypedNumbers, EnterCommitsTheTypedTextRoundedAndClamped) {
    struct Case {
        std::string typed;
        std::string expected;
    };
    // The stored value stays between 1 and 9: "0" and "-3" become 1, "12" becomes 9. 4.5 rounds up
    // to 5, and the blanks around 7 are ignored. Text that isn't taken as a number, which includes
    // "1e3" and nothing at all, leaves the stored 4.
    const Case cases[] = {
        {"0", "page_size = 1"},  {"12", "page_size = 9"}, {"4.5", "page_size = 5"}, {" 7 ", "page_size = 7"},
        {"-3", "page_size = 1"}, {"abc", "page_size = 4"}, {"", "page_size = 4"},   {"1e3", "page_size = 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed \"" + c.typed + "\"");
        // Each case gets a new window and file, so it starts from 4 again and no half-typed text
        // carries over.
        WindowRig w("[general]\npage_size = 4\n", "general");
        w.click(control("page_size"));
        // Removes the single digit that stands in the box, so that the typed text replaces it and
        // isn't joined to it.
        w.key(ui::Key::Backspace);
        w.type(c.typed);
        EXPECT_EQ(w.rig.read(), "[general]\npage_size = 4\n") << "typing alone writes nothing";
        w.key(ui::Key::Enter);
        EXPECT_EQ(w.rig.read(), "[general]\n" + c.expected + "\n");
        // While typing, the text is held in text_fields. An entry left there after the commit
        // would go on hiding the stored value, for example "12" over a stored 9.
        EXPECT_FALSE(w.window->state().text_fields.contains("page_size"))
            << "after the commit the box shows the stored value again";
    }
}

// The step button and the Up key write at once, 4 to 5 and 5 to 6, with no Enter needed; typed
// text waits until the focus leaves the box.
TEST(TypedNumbers, StepsAndLeavingTheBoxCommit) {
    WindowRig w("[general]\npage_size = 4\n", "general");
    w.click(ui::key::derive(control("page_size"), "increase"));
    EXPECT_EQ(w.rig.read(), "[general]\npage_size = 5\n");
    w.click(control("page_size"));
    w.key(ui::Key::Up);
    EXPECT_EQ(w.rig.read(), "[general]\npage_size = 6\n") << "Up steps the focused box";
    // Deletes the 6 that the Up key left, so the box holds just "2" when Tab moves on.
    w.key(ui::Key::Backspace);
    w.type("2");
    w.send(in::KeyPressed{ui::KeyInput{ui::Key::Tab}});
    EXPECT_EQ(w.rig.read(), "[general]\npage_size = 2\n") << "leaving the box commits it";
}

TEST(TypedNumbers, CloudDebounceTakesTypedValues) {
    struct Case {
        std::string typed;
        std::string expected;
    };
    // 50 lies below the smallest value and is raised to 100; 250.5 rounds up to 251.
    const Case cases[] = {{"50", "debounce_ms = 100"}, {"250.5", "debounce_ms = 251"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        WindowRig w("[predict]\ndebounce_ms = 300\n", "cloud");
        // This box carries its table's name in the key, unlike "page_size".
        w.click(control("predict.debounce_ms"));
        // One Backspace for each digit of 300.
        for (int i = 0; i < 3; ++i) w.key(ui::Key::Backspace);
        w.type(c.typed);
        w.key(ui::Key::Enter);
        EXPECT_EQ(w.rig.read(), "[predict]\n" + c.expected + "\n");
    }
}

TEST(ComboChoices, AClickOnAnItemOfTheOpenListWritesItsValue) {
    struct Case {
        std::size_t item;
        std::string expected;
    };
    // Item 2 is left out because it is the stored "ctrl+alt+f", and choosing it could not show a
    // write.
    const Case cases[] = {
        {0, "toggle_traditional = \"\""},
        {1, "toggle_traditional = \"ctrl+shift+f\""},
        {3, "toggle_traditional = \"alt+shift+f\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        WindowRig w("[shortcut]\ntoggle_traditional = \"ctrl+alt+f\"\n", "shortcut");
        const ui::WidgetKey box = control("toggle_traditional");
        w.click(box);
        // The items are elements only while the list is open, so this stops the case before a
        // click that would find nothing.
        ASSERT_EQ(w.window->state().open_choice, "toggle_traditional");
        // An item's key comes from the box's key, the word "item" and its position counted from 0.
        w.click(ui::key::child_at(ui::key::derive(box, "item"), c.item));
        EXPECT_EQ(w.rig.read(), "[shortcut]\n" + c.expected + "\n");
        EXPECT_FALSE(w.window->state().open_choice) << "choosing closes the list";
    }
}

TEST(ComboChoices, KeysChooseAndCloseWithoutAClick) {
    WindowRig w("[shortcut]\ntoggle_traditional = \"ctrl+alt+f\"\n", "shortcut");
    const ui::WidgetKey box = control("toggle_traditional");
    w.click(box);
    w.key(ui::Key::Escape);
    EXPECT_FALSE(w.window->state().open_choice) << "Escape closes the list";
    EXPECT_EQ(w.rig.read(), "[shortcut]\ntoggle_traditional = \"ctrl+alt+f\"\n");
    // The list is closed, but the box still has the focus, so Down moves the choice itself from
    // item 2 to item 3 and writes it straight away. Home then goes to the first item.
    w.key(ui::Key::Down);
    EXPECT_EQ(w.rig.read(), "[shortcut]\ntoggle_traditional = \"alt+shift+f\"\n");
    w.key(ui::Key::Home);
    EXPECT_EQ(w.rig.read(), "[shortcut]\ntoggle_traditional = \"\"\n");
}

TEST(ComboChoices, ACustomCombinationIsTheFifthItemAndChoosingItWritesNothing) {
    const std::string text = "[shortcut]\ntoggle_traditional = \"ctrl+shift+g\"\n";
    WindowRig w(text, "shortcut");
    const ui::WidgetKey box = control("toggle_traditional");
    w.click(box);
    // Position 4 is the extra item for the stored combination. Comparing the whole text also shows
    // that the file keeps its "ctrl" spelling, although the label says "control".
    w.click(ui::key::child_at(ui::key::derive(box, "item"), 4));
    EXPECT_EQ(w.rig.read(), text);
}

TEST(FontSuggestions, TypedTextListsMatchingFamiliesAndAPickWritesIt) {
    const std::vector<std::string> families{"DejaVu Sans", "DejaVu Serif", "Noto Sans CJK SC"};
    const ui::WidgetKey box = control("font");
    // The position counts within the matches shown, not within all families: for "sans" the second
    // suggestion is "Noto Sans CJK SC", which is third in the full list.
    const auto suggestion = [&](std::size_t i) { return ui::key::child_at(ui::key::derive(box, "suggestion"), i); };
    {
        WindowRig w("[general]\n", "candidates", families);
        // The box has neither focus nor text yet, so the families given to the window must not
        // appear by themselves.
        EXPECT_FALSE(w.host->interaction().find_entry(suggestion(0))) << "no list before anything is typed";
        w.click(box);
        w.type("sans");
        EXPECT_EQ(w.rig.read(), "[general]\n") << "a name that is no family writes nothing";
        // The match ignores case and looks anywhere in the name, so "sans" finds "DejaVu Sans" and
        // "Noto Sans CJK SC" but not "DejaVu Serif".
        ASSERT_TRUE(w.host->interaction().find_entry(suggestion(1)));
        EXPECT_FALSE(w.host->interaction().find_entry(suggestion(2))) << "only the two families holding \"sans\"";
        w.shoot("candidates-font-suggestions.png");
        w.click(suggestion(1));
        EXPECT_EQ(w.rig.read(), "[general]\nfont = \"Noto Sans CJK SC\"\n");
        // The typed "sans" has to be dropped with the pick, or the box would go on showing it in
        // place of the chosen family.
        EXPECT_FALSE(w.window->state().text_fields.contains("font"));
        EXPECT_FALSE(w.host->interaction().find_entry(suggestion(0))) << "the pick closes the list";
    }
    {
        WindowRig w("[general]\n", "candidates", families);
        w.click(box);
        // Unlike a number box, this one writes while typing, as soon as the text equals a family's
        // name apart from case; no Enter is sent here.
        w.type("dejavu serif");
        EXPECT_EQ(w.rig.read(), "[general]\nfont = \"DejaVu Serif\"\n") << "a family in other case is written as listed";
        EXPECT_FALSE(w.host->interaction().find_entry(suggestion(0))) << "a matched name needs no list";
    }
}

// For a person to look at: the list lies over the rows below, inside the window.
TEST(ComboChoices, OpenListPicture) {
    WindowRig w("[shortcut]\ntoggle_traditional = \"ctrl+alt+f\"\n", "shortcut");
    // The click leaves the list open, and nothing is chosen before the picture is taken.
    w.click(control("toggle_traditional"));
    w.shoot("shortcut-open-combo.png");
}

}  // namespace
}  // namespace veltrana::panel::testing
