// The demo page driven headless through the host, the way the screenshot
// tour drives a page: clicks by element key, keys and text as input events.

#include <gtest/gtest.h>

#include <filesystem>

#include "page.hpp"
#include "tessaline/host/host.hpp"
#include "tessaline/image/png.hpp"

namespace tessaline::demo {
namespace {

namespace in = ui::input;

struct Page : ::testing::Test {
    DemoApp* app = new DemoApp;
    host::Host host{std::unique_ptr<host::Application>(app), [] {
                        auto l = FontLibrary::load("zh-CN");
                        if (!l) throw std::runtime_error(l.error().describe());
                        return std::move(*l);
                    }()};
    void SetUp() override { frame(); }
    void frame() { ASSERT_TRUE(host.build_frame(2, 1640, 1240, std::chrono::steady_clock::now()).ok()); }
    void click(ui::WidgetKey k) {
        auto done = host.click_element(k);
        ASSERT_TRUE(done.ok()) << host::describe(done.error());
    }
    void press(ui::Key k, bool ctrl = false) {
        ui::KeyInput i;
        i.key = std::move(k);
        i.ctrl = i.command = ctrl;
        host.handle_event(in::KeyPressed{i});
        frame();
    }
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
    host::ShotCounter counter{0, folder};
    app->state.field.text = "张三";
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
    host::ShotCounter counter{1, folder};
    ASSERT_TRUE(host.hover_element(tip).ok());
    ASSERT_TRUE(host.screenshot_region(counter, "说明提示").ok());
    ASSERT_TRUE(host.hover_element(ui::key::derive(0, "volume")).ok());
    frame();
    ASSERT_TRUE(host.screenshot_region(counter, "音量提示").ok());
    click(tip);
    EXPECT_EQ(app->state.log.back(), "link");
}

TEST_F(Page, ClicksReachTheirControls) {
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
    const std::size_t before = app->state.log.size();
    click(ui::key::derive(0, "locked"));  // disabled
    EXPECT_EQ(app->state.log.size(), before);
}

TEST_F(Page, ArrowKeysStepTheFocusedSelectorAndStepper) {
    click(ui::key::child_at(ui::key::derive(0, "appearance"), 0));
    EXPECT_EQ(host.interaction().focused, ui::key::derive(0, "appearance"));
    press(ui::Key::Left);  // first option: nothing
    EXPECT_EQ(app->state.choice, 0u);
    press(ui::Key::Right);
    press(ui::Key::Right);
    press(ui::Key::Right);  // last option: nothing
    EXPECT_EQ(app->state.choice, 2u);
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
    text("zhong", ui::TextInputKind::Preedit);
    EXPECT_EQ(app->state.field.preedit, "zhong");
    text("中文");
    EXPECT_EQ(app->state.field.text, "a中文");
    EXPECT_EQ(app->state.field.preedit, "");
    text("a\r\nb\rc");
    EXPECT_EQ(app->state.field.text, "a中文abc");
    press(ui::Key::Home);
    press(ui::Key::character("a"), true);
    press(ui::Key::character("c"), true);
    EXPECT_EQ(app->last_clipboard, "a中文abc");
    press(ui::Key::Enter);
    EXPECT_EQ(app->state.submitted, "a中文abc");
    click(ui::key::derive(0, "notes"));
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
    host.handle_event(in::PointerMoved{r.x + r.width * 0.8f, r.y + r.height / 2});
    host.handle_event(in::PointerPressed{});
    EXPECT_EQ(app->state.slider, 80);
    host.handle_event(in::PointerMoved{r.x - 100, r.y});
    EXPECT_EQ(app->state.slider, 0);
    host.handle_event(in::PointerReleased{});
    frame();
    host.handle_event(in::PointerMoved{400, 600});
    host.handle_event(in::Wheel{0, 200});
    frame();
    EXPECT_GT(host.interaction().scroll_state(DemoApp::content_key()).offset.y, 0);
}

}  // namespace
}  // namespace tessaline::demo
