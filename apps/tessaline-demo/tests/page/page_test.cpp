// The demo page driven headless through the host, the way the screenshot
// tour drives a page: clicks by element key, keys and text as input events.

#include <gtest/gtest.h>

#include <filesystem>

#include "page.hpp"
#include "tessaline/host/host.hpp"
#include "tessaline/image/png.hpp"
#include "tessaline/widgets/text_field/text_field.hpp"

namespace tessaline::demo {
namespace {

namespace in = ui::input;

// Fixture for a headless host around one DemoApp. The host owns the app through the unique_ptr,
// and app is only a borrowed pointer for reading and setting state. It must stay declared before
// host, whose initializer takes it over.
struct Page : ::testing::Test {
    DemoApp* app = new DemoApp;
    host::Host host{std::unique_ptr<host::Application>(app), [] {
                        // A failed font load throws out of the member initializer, so the test
                        // fails with the library's own description and never runs without fonts.
                        auto l = FontLibrary::load("zh-CN");
                        if (!l) throw std::runtime_error(l.error().describe());
                        return std::move(*l);
                    }()};
    // Builds the first frame so that a test can look elements up by key at once, as the slider
    // test does with find_entry.
    void SetUp() override { frame(); }
    // Builds at scale 2 in a window of 1640 by 1240 pixels, so expected distances are twice their
    // unscaled size. A failed ASSERT leaves only this helper: the test is marked failed but its
    // body goes on.
    void frame() { ASSERT_TRUE(host.build_frame(2, 1640, 1240, std::chrono::steady_clock::now()).ok()); }
    void click(ui::WidgetKey k) {
        auto done = host.click_element(k);
        ASSERT_TRUE(done.ok()) << host::describe(done.error());
    }
    void press(ui::Key k, bool ctrl = false) {
        ui::KeyInput i;
        i.key = std::move(k);
        // Sets both modifiers together, so a shortcut is recognised whichever of the two the
        // receiver looks at.
        i.ctrl = i.command = ctrl;
        host.handle_event(in::KeyPressed{i});
        frame();
    }
    // Sends text with no key press before it, as for input method text or a block with line
    // breaks. Use type for a typed character.
    void text(std::string t, ui::TextInputKind kind = ui::TextInputKind::Commit) {
        host.handle_event(in::Text{{kind, std::move(t)}});
        frame();
    }
    // A typed character as the window delivers it: the key, then its text.
    void type(std::string t) {
        ui::KeyInput i;
        i.key = ui::Key::character(t);
        host.handle_event(in::KeyPressed{i});
        host.handle_event(in::Text{{ui::TextInputKind::Commit, t}});
        frame();
    }
};

TEST_F(Page, WritesAPictureOfEveryWidget) {
    const auto folder = std::filesystem::temp_directory_path() / "tessaline-demo";
    std::filesystem::create_directories(folder);
    // Counting from 0 makes the first picture 01.png, the name read back below.
    host::ShotCounter counter{0, folder};
    app->state.field.text = "张三";
    // Offsets count UTF-8 bytes: the two characters take 3 bytes each, so 6 is the end of the
    // text. Equal caret and anchor mean no selection.
    app->state.field.caret = app->state.field.anchor = 6;
    click(ui::key::derive(0, "wifi"));
    click(ui::key::derive(0, "name"));
    host.handle_event(in::KeyPressed{{ui::Key::Tab, false, false, false, false, false}});
    ASSERT_TRUE(host.screenshot_region(counter, "控件页").ok());
    auto png = image::read_png(folder / "01.png");
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png->width(), 1640u);
    // The page's background at the bottom right corner.
    EXPECT_EQ(png->pixel(1639, 1239), Color::rgba(0xf6, 0xf8, 0xf5).premultiplied());
}

TEST_F(Page, TheInfoTipAndTheTooltipOpenWhileHovered) {
    const ui::WidgetKey tip = ui::key::derive(0, "tip", "about");
    ASSERT_TRUE(host.hover_element(tip).ok());
    // Hovering alone changes no picture already built; this frame lays the page out with the
    // pointer over the icon.
    frame();
    const ui::KeyedNode* icon = host.interaction().find_entry(tip);
    ASSERT_NE(icon, nullptr);
    auto shot = host.build_frame(2, 1640, 1240, std::chrono::steady_clock::now());
    ASSERT_TRUE(shot.ok());
    auto region = host::Host::window_region(*shot);
    ASSERT_TRUE(region.ok());
    // The popup's white fill 20 px below the icon, over the grey page.
    const auto below = region->pixel(static_cast<std::uint32_t>(icon->rect.x + 30),
                                     static_cast<std::uint32_t>(icon->rect.y + icon->rect.height + 40));
    EXPECT_EQ(below, Color::rgba(255, 255, 255).premultiplied());
    const auto folder = std::filesystem::temp_directory_path() / "tessaline-demo";
    std::filesystem::create_directories(folder);
    // Starts at 1 because the folder is shared with the picture test, whose 01.png would otherwise
    // be overwritten.
    host::ShotCounter counter{1, folder};
    ASSERT_TRUE(host.hover_element(tip).ok());
    ASSERT_TRUE(host.screenshot_region(counter, "说明提示").ok());
    ASSERT_TRUE(host.hover_element(ui::key::derive(0, "volume")).ok());
    frame();
    ASSERT_TRUE(host.screenshot_region(counter, "音量提示").ok());
    // The info tip can be clicked as well as hovered, and logs the same entry as the help link.
    click(tip);
    EXPECT_EQ(app->state.log.back(), "link");
}

TEST_F(Page, ClicksReachTheirControls) {
    // The cases run in order on one page without a reset. "size 17" is the default 16 plus one
    // step, and child indexes count from 0, so child 2 is the third appearance option.
    struct Case {
        ui::WidgetKey key;
        std::string logged;
    } cases[] = {
        {ui::key::derive(0, "wifi"), "wifi on"},
        {ui::key::child_at(ui::key::derive(0, "appearance"), 2), "choice 2"},
        {ui::key::derive(ui::key::derive(0, "size"), "increase"), "size 17"},
        {ui::key::derive(0, "link", "help"), "link"},
        {ui::key::child_at(ui::key::derive(0, "pages"), 3), "row 3"},
    };
    for (const Case& c : cases) {
        click(c.key);
        ASSERT_FALSE(app->state.log.empty());
        EXPECT_EQ(app->state.log.back(), c.logged);
    }
    // The click itself must still succeed: a disabled control is found by its key but adds nothing
    // to the log.
    const std::size_t before = app->state.log.size();
    click(ui::key::derive(0, "locked"));  // disabled
    EXPECT_EQ(app->state.log.size(), before);
}

TEST_F(Page, ArrowKeysStepTheFocusedSelectorAndStepper) {
    // Clicking one option gives the focus to the whole selector, whose key has no option index, so
    // the arrows then act on the selector.
    click(ui::key::child_at(ui::key::derive(0, "appearance"), 0));
    EXPECT_EQ(host.interaction().focused, ui::key::derive(0, "appearance"));
    press(ui::Key::Left);  // first option: nothing
    EXPECT_EQ(app->state.choice, 0u);
    // Starting from 0, the three presses give 1, 2 and 2: the choice stops at the last option and
    // does not wrap round.
    press(ui::Key::Right);
    press(ui::Key::Right);
    press(ui::Key::Right);  // last option: nothing
    EXPECT_EQ(app->state.choice, 2u);
    // The button takes the size from 16 to 15 and focuses the stepper as a whole; the two Up
    // presses then give 16 and 17.
    click(ui::key::derive(ui::key::derive(0, "size"), "decrease"));
    EXPECT_EQ(host.interaction().focused, ui::key::derive(0, "size"));
    press(ui::Key::Up);
    press(ui::Key::Up);
    EXPECT_EQ(app->state.size, 16 - 1 + 2);
}

TEST_F(Page, TheTextFieldTakesTypingTheInputMethodAndPastes) {
    click(ui::key::derive(0, "name"));
    ASSERT_EQ(host.interaction().focused, ui::key::derive(0, "name"));
    type("a");
    // Unfinished input method text is held in preedit, apart from text, until a commit replaces
    // it.
    text("zhong", ui::TextInputKind::Preedit);
    EXPECT_EQ(app->state.field.preedit, "zhong");
    text("中文");
    EXPECT_EQ(app->state.field.text, "a中文");
    EXPECT_EQ(app->state.field.preedit, "");
    // A single-line field drops carriage returns and line feeds, so only "abc" is inserted at the
    // caret.
    text("a\r\nb\rc");
    EXPECT_EQ(app->state.field.text, "a中文abc");
    // Home leaves the caret at 0 with nothing selected, so the full copy below can only come from
    // the select-all shortcut.
    press(ui::Key::Home);
    press(ui::Key::character("a"), true);
    press(ui::Key::character("c"), true);
    EXPECT_EQ(app->last_clipboard, "a中文abc");
    press(ui::Key::Enter);
    EXPECT_EQ(app->state.submitted, "a中文abc");
    click(ui::key::derive(0, "notes"));
    // The click puts the caret wherever it lands, so it is set to the start afterwards. In a
    // multi-line field "\r\n" becomes a single "\n".
    app->state.notes.caret = app->state.notes.anchor = 0;
    text("x\r\ny");
    EXPECT_EQ(app->state.notes.text, "x\ny第一行\n第二行");
}

TEST_F(Page, EscapeClosesTheMenuThenTheCardThenQuits) {
    click(ui::key::derive(0, "card"));
    click(ui::key::derive(0, "menu"));
    ASSERT_TRUE(app->state.menu && app->state.card);
    host.handle_event(in::PointerPressed{});  // nothing focused: the root takes the keys
    host.handle_event(in::PointerReleased{});
    frame();
    // Each Escape undoes one layer: the menu first although the card was opened before it, and the
    // application quits only once both are closed. The frame between presses lets the next key
    // meet the updated page.
    for (const char* want : {"close menu", "close card", "quit"}) {
        ui::KeyInput esc;
        esc.key = ui::Key::Escape;
        host.handle_event(in::KeyPressed{esc});
        frame();
        EXPECT_EQ(app->state.log.back(), want);
    }
    EXPECT_TRUE(host.quit());
}

TEST_F(Page, DraggingTheSliderFollowsThePointerAndWheelScrollsThePage) {
    const ui::KeyedNode* s = host.interaction().find_entry(ui::key::derive(0, "volume"));
    ASSERT_NE(s, nullptr);
    const Rect r = s->rect;
    // The slider runs from 0 to 100 across its width, so 0.8 of the way gives 80. The press alone
    // sets the value, before any release or new frame.
    host.handle_event(in::PointerMoved{r.x + r.width * 0.8f, r.y + r.height / 2});
    host.handle_event(in::PointerPressed{});
    EXPECT_EQ(app->state.slider, 80);
    // With the button still held, a pointer 100 pixels left of the slider keeps dragging it, and
    // the value is clamped to 0.
    host.handle_event(in::PointerMoved{r.x - 100, r.y});
    EXPECT_EQ(app->state.slider, 0);
    // The button must go up before the next move, since moves while it is held set the slider.
    host.handle_event(in::PointerReleased{});
    frame();
    // A wheel event carries only distances, so the pointer is first placed over the page content.
    host.handle_event(in::PointerMoved{400, 600});
    host.handle_event(in::Wheel{0, 200});
    frame();
    EXPECT_GT(host.interaction().scroll_state(DemoApp::content_key()).offset.y, 0);
}

TEST_F(Page, AMultiLineFieldScrollsToKeepTheCaretLineInViewAndBackToItsTop) {
    const ui::WidgetKey notes = DemoApp::key_of("notes");
    click(notes);
    ASSERT_EQ(host.interaction().focused, notes);
    // The test writes this state directly, without messages, so changes show only once a new frame
    // is built.
    auto& field = app->state.notes;
    field.text = "一\n二\n三\n四\n五\n六\n七\n八";
    // Looks the part up afresh on each call, because every frame lays it out anew. A missing part
    // is recorded as a failure and gives an empty rectangle, as a fatal ASSERT cannot be used in a
    // function that returns a value.
    const auto rect = [&](std::string_view part) {
        const ui::KeyedNode* e = host.interaction().find_entry(ui::key::derive(notes, part));
        EXPECT_NE(e, nullptr) << part;
        return e ? e->rect : Rect{};
    };
    // Table: where the caret goes, and whether the content must scroll.
    const struct {
        // A byte offset. The eight lines hold 3 bytes each plus 7 line breaks, 31 in all: 31 is
        // the end of the last line, 27 the end of the seventh, and 4 the start of the second. The
        // order alternates, so each step must scroll the other way.
        std::size_t caret;
        bool scrolled;
    } steps[] = {{field.text.size(), true}, {0, false}, {field.text.size() - 4, true}, {4, false}};
    for (const auto& step : steps) {
        field.caret = field.anchor = step.caret;
        // The offset comes from the previous frame's caret: two frames settle it.
        frame();
        frame();
        const Rect caret = rect("caret"), line = rect("line"), view = rect("view");
        if (step.scrolled) {
            // The content's top lies above the view's top exactly when the field has scrolled
            // down.
            EXPECT_LT(line.y, view.y) << step.caret;
            // The caret's line is the last visible one.
            EXPECT_NEAR(caret.bottom(), view.bottom(), 1.0f) << step.caret;
        } else {
            EXPECT_EQ(line.y, view.y) << step.caret;
            EXPECT_GE(caret.y, view.y) << step.caret;
            EXPECT_LE(caret.bottom(), view.bottom()) << step.caret;
        }
    }
}

TEST_F(Page, TheSearchFieldShowsItsIconBeforeTheText) {
    const ui::WidgetKey search = DemoApp::key_of("search");
    frame();
    const ui::KeyedNode* box = host.interaction().find_entry(search);
    const ui::KeyedNode* view = host.interaction().find_entry(ui::key::derive(search, "view"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(view, nullptr);
    // A filled field: 9 px of padding, the 13 px icon, a 7 px gap (scale 2).
    EXPECT_NEAR(view->rect.x - box->rect.x, (9 + 13 + 7) * 2, 0.5f);
    auto shot = host.build_frame(2, 1640, 1240, std::chrono::steady_clock::now());
    ASSERT_TRUE(shot.ok());
    auto region = host::Host::window_region(*shot);
    ASSERT_TRUE(region.ok());
    // Some pixel of the icon carries the muted text colour's darkness.
    bool drawn = false;
    // Searches the icon's square, 13 px at scale 2 and so 26 pixels a side, starting 18 pixels in
    // for the 9 px of padding and centred on the box's height. One dark pixel is enough, since the
    // icon need not fill its square.
    for (int y = 0; y < 26 && !drawn; ++y)
        for (int x = 0; x < 26 && !drawn; ++x) {
            const Color c(region->pixel(static_cast<std::uint32_t>(box->rect.x + 18 + x),
                                        static_cast<std::uint32_t>(box->rect.y + box->rect.height / 2 - 13 + y)));
            drawn = c.red() < 0xc0;
        }
    EXPECT_TRUE(drawn);
    click(search);
    type("设置");
    EXPECT_EQ(app->state.search.text, "设置");
}

TEST_F(Page, AFieldWithAutofocusTakesTheFocusWhenNothingHasIt) {
    // A page of its own: one plain field, one with the flag.
    struct Two : host::Application {
        // The options keep pointers to these states, so they are members that outlive each view
        // call.
        text_field::TextFieldState a, b;
        Result<NodeId> view(ui::FrameScene& f, float scale, std::uint32_t, std::uint32_t) override {
            widgets::UiMetrics m;
            m.scale = scale;
            text_field::TextFieldOptions plain, chosen;
            plain.state = &a;
            chosen.state = &b;
            // The flagged field comes second, so taking the focus cannot be explained by being
            // first on the page.
            chosen.autofocus = true;
            auto wrap = [](text_field::TextEdit) { return ui::Message::of(std::string("edit")); };
            auto x = text_field::text_field(f, plain, m, "plain", std::nullopt, std::nullopt, std::nullopt, wrap);
            if (!x) return x;
            auto y = text_field::text_field(f, chosen, m, "chosen", std::nullopt, std::nullopt, std::nullopt, wrap);
            if (!y) return y;
            return f.scene.add_node(layout::Style{}, Content::none(), {*x, *y});
        }
        bool update(const ui::Message&) override { return true; }
    };
    host::Host h{std::make_unique<Two>(), *FontLibrary::load("zh-CN")};
    // No input event is sent: building a single frame must be enough to move the focus.
    ASSERT_TRUE(h.build_frame(1, 400, 200, std::chrono::steady_clock::now()).ok());
    EXPECT_EQ(h.interaction().focused, ui::key::derive(0, "chosen"));
}

}  // namespace
}  // namespace tessaline::demo
