// The host without a display: events through a recording window, frames
// built on request, element lookup and screenshots of a small page.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tessaline/host/clipboard.hpp"
#include "tessaline/host/host.hpp"
#include "tessaline/image/png.hpp"

namespace tessaline {
namespace {

using host::Host;
namespace we = host::window_event;
namespace in = ui::input;

// Drives a Host without a display and checks what reaches the application and what is asked of the
// window. Page is the application: it builds a small fixed layout, records the messages it is
// given and hands out queued window requests. Recorder is the window: it logs calls and keeps the
// last picture presented. Tests send events or wake-ups to the host between the two, then compare
// these records. Later tests add a panel that is shown, slid, raised and hidden.
FontLibrary fonts() {
    auto library = FontLibrary::load("zh-CN");
    if (!library) throw std::runtime_error(library.error().describe());
    return std::move(*library);
}

layout::Style sized(float w, float h) {
    layout::Style s;
    s.size = {layout::Dimension::length(w), layout::Dimension::length(h)};
    // Without this the layout could squeeze the box when space is short, and the row positions the
    // tests count on would shift.
    s.flex_shrink = 0;
    return s;
}

BoxContent solid(Color c) {
    BoxContent b;
    b.fill.value = Fill::Solid{c};
    return b;
}

// A "content" scroll area holding a column of boxes 100 px apart, the last
// one far below; a text input at the top; every event recorded.
struct Page : host::Application {
    std::vector<ui::InputEvent>* seen = nullptr;
    std::vector<std::string> updates;
    std::vector<std::string> texts;
    // Makes update refuse the first message it records, which is how the application asks to
    // close.
    bool quit_on_first = false;
    std::optional<ui::WidgetKey> highlighted;
    Color field_color = Color::rgba(255, 255, 255);
    std::optional<ui::WidgetKey> highlight() const override { return highlighted; }
    // Window requests handed out one at a time, in order.
    std::vector<host::WindowRequest> requests;
    // Requests queued when the focus goes.
    std::vector<host::WindowRequest> on_focus_lost;
    bool done = false;
    // Takes the oldest request off the queue. An empty result tells the caller there is nothing
    // left, so it can ask again until then.
    std::optional<host::WindowRequest> take_window_request() override {
        if (requests.empty()) return std::nullopt;
        host::WindowRequest r = requests.front();
        requests.erase(requests.begin());
        return r;
    }
    // Adds the prepared requests behind the ones already waiting. They take effect when the host
    // next asks for a request.
    void focus_lost() override { requests.insert(requests.end(), on_focus_lost.begin(), on_focus_lost.end()); }
    bool poll() override { return true; }
    bool finished() const override { return done; }

    // Builds the page anew for each frame, children before parents because add_node needs the ids
    // of the children. The first failure is returned as it is. Elements get the same keys in every
    // frame, so the host can match scrolling, focus and highlight to them.
    Result<NodeId> view(ui::FrameScene& f, float, std::uint32_t width, std::uint32_t height) override {
        const ui::WidgetKey area_key = ui::key::Builder(0).text("content").number(0).finish();
        const Point offset = f.interaction().scroll_state(area_key).offset;
        std::vector<NodeId> rows;
        for (int i = 0; i < 12; ++i) {
            // A row is 60 high and the gap 40, so row i starts 100 x i below the top of the
            // content. All twelve take 12 x 60 + 11 x 40 = 1160, well over the area's 560.
            auto row = f.scene.add_node(sized(200, 60), Content::box(solid(Color::rgba(40 * (i % 6), 120, 200))), {});
            if (!row) return row;
            ui::Interactive r;
            r.click = ui::Message::of(std::string("row") + std::to_string(i));
            f.add_interactive(ui::key::child_at(0, static_cast<std::uint64_t>(i)), *row, std::move(r));
            rows.push_back(*row);
        }
        layout::Style column;
        column.flex_direction = layout::FlexDirection::Column;
        column.gap = {40, 40};
        // Scrolling is done by the page itself: the offset read from the host becomes a negative
        // margin that pulls the column upwards.
        column.margin.top = layout::Dimension::length(-offset.y);
        column.flex_shrink = 0;
        auto content = f.scene.add_node(column, Content::none(), rows);
        if (!content) return content;
        layout::Style area;
        // Out of the normal flow, the area spans 100 to 500 across and 100 to 660 down, whatever
        // the field above it measures.
        area.position = layout::Position::Absolute;
        area.inset.left = layout::Dimension::length(100);
        area.inset.top = layout::Dimension::length(100);
        area.size = {layout::Dimension::length(400), layout::Dimension::length(560)};
        area.flex_direction = layout::FlexDirection::Column;
        auto area_node = f.scene.add_node(area, Content::none(), {*content});
        if (!area_node) return area_node;
        f.scene.set_clip(*area_node, 0);
        ui::Interactive a;
        // Names the node that moves inside the area, which is larger than the area itself.
        a.scroll_content = *content;
        f.add_interactive(area_key, *area_node, std::move(a));
        auto field = f.scene.add_node(sized(300, 30), Content::box(solid(field_color)), {});
        if (!field) return field;
        ui::Interactive t;
        // The prefix keeps composition text and committed text apart in the recorded updates.
        t.text_handler = [this](const ui::TextInput& ti) -> std::optional<ui::Message> {
            return ui::Message::of(std::string(ti.kind == ui::TextInputKind::Commit ? "commit:" : "preedit:") + ti.text);
        };
        t.focusable = true;
        // Only character keys carry text worth recording; the others all arrive as "key:named".
        t.key_handler = [](const ui::KeyInput& k) -> std::optional<ui::Message> {
            return ui::Message::of(std::string("key:") + (k.key.code == ui::Key::Character ? k.key.text : "named"));
        };
        f.add_interactive(ui::key::derive(0, "field"), *field, std::move(t));
        layout::Style root = sized(static_cast<float>(width), static_cast<float>(height));
        return f.scene.add_node(root, Content::box(solid(Color::rgba(250, 250, 250))), {*field, *area_node});
    }
    bool update(const ui::Message& m) override {
        // Every message sent by this page holds a string, which is what makes the unchecked
        // dereference valid.
        updates.push_back(*m.get<std::string>());
        // The message is recorded before it is refused, so the size is 1 for the first one.
        // Clearing updates makes the next message the first again.
        if (quit_on_first && updates.size() == 1) return false;
        return true;
    }
};

// A window that carries out nothing on a screen. It answers size and scale from plain fields,
// which a test may set directly, and counts or logs what the host asks of it.
struct Recorder : host::Window {
    std::uint32_t w = 800, h = 600;
    float scale = 1.5f;
    int redraws = 0, presents = 0, part_presents = 0;
    std::vector<IntRect> parts;
    std::vector<std::pair<std::int32_t, std::int32_t>> positions;
    bool ended = false;
    std::optional<bool> ime;
    std::vector<std::uint32_t> last;
    // Moves, sizes, presents, shows, hides and focus, in order.
    std::vector<std::string> calls;
    std::uint32_t width() const override { return w; }
    std::uint32_t height() const override { return h; }
    float scale_factor() const override { return scale; }
    void request_redraw() override { ++redraws; }
    void set_cursor(ui::CursorKind) override {}
    void set_ime_allowed(bool a) override { ime = a; }
    void set_ime_area(std::int32_t, std::int32_t, std::uint32_t, std::uint32_t) override {}
    void set_outer_position(std::int32_t x, std::int32_t y) override {
        positions.emplace_back(x, y);
        calls.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    }
    void set_inner_size(std::uint32_t width, std::uint32_t height) override {
        // The new size holds at once, so a present later in the same wake-up already sees it.
        w = width;
        h = height;
        calls.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
    }
    void set_visible(bool visible) override { calls.push_back(visible ? "show" : "hide"); }
    bool iconified = false;
    bool minimized() const override { return iconified; }
    void restore() override {
        iconified = false;
        calls.push_back("restore");
    }
    void focus() override { calls.push_back("focus"); }
    veltrana::base::Result<void, std::string> present(std::span<const std::uint32_t> p, std::uint32_t pw,
                                                      std::uint32_t ph) override {
        ++presents;
        calls.push_back("present " + std::to_string(pw) + "x" + std::to_string(ph));
        // The span only views the host's pixels, so they are copied to be compared after later
        // frames.
        last.assign(p.begin(), p.end());
        return {};
    }
    veltrana::base::Result<void, std::string> present_rects(std::span<const std::uint32_t> p, std::uint32_t,
                                                            std::uint32_t, std::span<const IntRect> rects) override {
        ++part_presents;
        // The host passes the full picture here too, with the rectangles saying which parts of it
        // changed. That lets a test compare a partial repaint with a whole one.
        last.assign(p.begin(), p.end());
        parts.assign(rects.begin(), rects.end());
        return {};
    }
    void end_loop() override { ended = true; }
};

struct Fixture : ::testing::Test {
    // The host owns the page through the unique_ptr on the next line; this pointer only looks in.
    // It must stay declared before host, whose initialiser uses it.
    Page* page = new Page;
    Host host{std::unique_ptr<host::Application>(page), fonts()};
    Recorder window;
    void attach() { host.attach_window(&window, host::WindowOptions::make("t", 800, 600)); }
    // Builds a frame directly at scale 1 and 800 x 800, without a window or a redraw event.
    void build() { ASSERT_TRUE(host.build_frame(1, 800, 800, std::chrono::steady_clock::now()).ok()); }
    // Gives the text field the focus by clicking it through its key, which needs a frame to find
    // it in. Updates are cleared at the end so that a test sees only what it causes itself.
    void focus_field() {
        build();
        ASSERT_TRUE(host.click_element(ui::key::derive(0, "field")).ok());
        ASSERT_EQ(host.interaction().focused, ui::key::derive(0, "field"));
        page->updates.clear();
    }
};

TEST(HostBlit, PixelBytesBecomeArgbAndWhatLiesBeyondIsBlack) {
    auto p = Pixmap::make(2, 1);
    ASSERT_TRUE(p.ok());
    p->set_pixel(0, 0, 0x80302010u);  // bytes R 0x10, G 0x20, B 0x30, A 0x80
    // Filled with white beforehand, so any pixel the copy failed to write would stand out from the
    // expected black.
    std::vector<std::uint32_t> out(6, 0xFFFFFFFFu);
    host::blit::blit_rows(*p, 0, 0, out, 3, 2);
    // Red and blue change places between the two layouts: 0x80302010 becomes 0x80102030. The other
    // five are the untouched second source pixel and the four positions outside the 2 x 1 source.
    EXPECT_EQ(out, (std::vector<std::uint32_t>{0x80102030u, 0, 0, 0, 0, 0}));
}

TEST_F(Fixture, LineWheelAtScaleOneAndAHalfScrollsSixtyPixels) {
    attach();
    build();
    // The pointer has to be over the scroll area first, since the wheel acts on what lies under
    // it. (200, 200) is within 100 to 500 by 100 to 660.
    host.window_event(we::PointerMoved{200, 200});
    const Point before = host.interaction().scroll_state(ui::key::Builder(0).text("content").number(0).finish()).offset;
    host.window_event(we::WheelLines{0, -1});
    const Point after = host.interaction().scroll_state(ui::key::Builder(0).text("content").number(0).finish()).offset;
    // One line towards the user raises the offset by 60, which is 40 times the window's scale of
    // 1.5.
    EXPECT_EQ(after.y - before.y, 60);
    EXPECT_GE(window.redraws, 1);
}

TEST_F(Fixture, TypedLetterArrivesAsKeyThenTextOnlyWithATextInput) {
    attach();
    build();
    // The field's key handler is reached even though nothing has the focus yet; only the text is
    // held back.
    host.window_event(we::KeyPressed{ui::Key::character("a"), "a"});
    EXPECT_EQ(page->updates, std::vector<std::string>{"key:a"});  // no focused text input: no text
    focus_field();
    host.window_event(we::KeyPressed{ui::Key::character("a"), "a"});
    EXPECT_EQ(page->updates, (std::vector<std::string>{"key:a", "commit:a"}));
}

// Ctrl with a lower-case v becomes a commit of the clipboard text and never shows up as a key. The
// upper-case V is passed on as a key, and its text "V" is dropped because ctrl is still held.
TEST_F(Fixture, CtrlVPastesAndAnUpperCaseVIsAKeyWithoutText) {
    struct Board : host::clipboard::Backend {
        std::string text;
        veltrana::base::Result<std::string, std::string> get() override { return text; }
        veltrana::base::Result<void, std::string> set(const std::string& t) override {
            text = t;
            return {};
        }
    };
    // Shared with the installed clipboard, so that the test can change the text while the host is
    // using it.
    auto board = std::make_shared<Board>();
    host::clipboard::install(board);
    attach();
    focus_field();
    host.window_event(we::Modifiers{false, false, true, false});
    host.window_event(we::KeyPressed{ui::Key::character("v"), ""});
    EXPECT_TRUE(page->updates.empty());  // empty clipboard: nothing at all
    board->text = "粘贴";
    host.window_event(we::KeyPressed{ui::Key::character("v"), ""});
    host.window_event(we::KeyPressed{ui::Key::character("V"), "V"});
    EXPECT_EQ(page->updates, (std::vector<std::string>{"commit:粘贴", "key:V"}));
    // The clipboard backend is global, so it is removed again for the tests that follow.
    host::clipboard::install(nullptr);
}

TEST_F(Fixture, EveryMessageReachesTheApplicationAfterOneAsksToClose) {
    page->quit_on_first = true;
    attach();
    focus_field();
    page->quit_on_first = true;
    page->updates.clear();
    host.window_event(we::KeyPressed{ui::Key::character("q"), "q"});
    // One key press yields two messages, the key and its text. The first is answered with a
    // request to close, and the second must still be delivered.
    EXPECT_EQ(page->updates.size(), 2u);
    EXPECT_TRUE(host.quit());
    EXPECT_TRUE(window.ended);
}

TEST_F(Fixture, ClosingCommitsTheCompositionFirst) {
    attach();
    focus_field();
    host.window_event(we::Preedit{"zhong"});
    host.window_event(we::CloseRequested{});
    // The unfinished composition would be lost with the window, so it is turned into a commit
    // before the loop ends.
    EXPECT_EQ(page->updates, (std::vector<std::string>{"preedit:zhong", "commit:zhong"}));
    EXPECT_TRUE(window.ended);
}

TEST_F(Fixture, RedrawPresentsAndTurnsTheInputMethodOnForTheField) {
    attach();
    host.window_event(we::RedrawRequested{});
    EXPECT_EQ(window.presents, 1);
    EXPECT_EQ(window.last.size(), 800u * 600u);
    // The last pixel shows the page background, 250 in each channel with full alpha, in the
    // window's ARGB order.
    EXPECT_EQ(window.last.back(), 0xFFFAFAFAu);
    EXPECT_EQ(window.last[0], 0xFFFFFFFFu);  // the white field at the top left
    focus_field();
    host.window_event(we::RedrawRequested{});
    // Only the redraw after the field gained the focus is expected to have turned the input method
    // on.
    EXPECT_EQ(window.ime, true);
    const int presents = window.presents;
    // A width of 0 leaves no pixels to paint, so the redraw has to be dropped without a present.
    window.w = 0;
    host.window_event(we::Resized{});
    host.window_event(we::RedrawRequested{});
    EXPECT_EQ(window.presents, presents);  // nothing painted at width 0
}

TEST_F(Fixture, RevealScrollsAnElementBelowTheAreaByItsDistancePlusTheMargin) {
    build();
    const ui::WidgetKey content = ui::key::Builder(0).text("content").number(0).finish();
    // Row 6 spans 700..760 at offset 0 and the area ends at 660: 100 below, a wheel of 140.
    const ui::WidgetKey row6 = ui::key::child_at(0, 6);
    const float below = host.interaction().find_entry(row6)->rect.bottom() - 660;
    ASSERT_EQ(below, 100);
    ASSERT_TRUE(host.reveal_element(row6).ok());
    // The row's bottom is brought 40 above the area's end, so the offset is the missing 100 plus
    // that margin.
    EXPECT_EQ(host.interaction().scroll_state(content).offset.y, below + 40);
    const ui::WidgetKey row0 = ui::key::child_at(0, 0);
    const auto generation = host.interaction().scroll_generation;
    // With the offset at 140, row 3 spans 260 to 320, inside the area's 100 to 660. The generation
    // counter shows that no scrolling took place at all, not even one that ended where it began.
    ASSERT_TRUE(host.reveal_element(ui::key::child_at(0, 3)).ok());  // already inside, margins spared
    EXPECT_EQ(host.interaction().scroll_generation, generation);
    // No element has this key, so the call must fail and leave an error that can be described.
    EXPECT_FALSE(host.hover_element(12345).ok());
    EXPECT_EQ(host::describe(host.hover_element(12345).error()), "找不到元素");
    // Row 11 starts at 1200 when unscrolled, far below the area's end at 660, and the click has to
    // reach it all the same.
    ASSERT_TRUE(host.click_element(ui::key::child_at(0, 11)).ok());
    EXPECT_EQ(page->updates.back(), "row11");
    (void)row0;
}

TEST_F(Fixture, AHighlightIsScrolledIntoViewOnceAndTheUserMayScrollAway) {
    const ui::WidgetKey content = ui::key::Builder(0).text("content").number(0).finish();
    page->highlighted = ui::key::child_at(0, 9);
    build();
    const float revealed = host.interaction().scroll_state(content).offset.y;
    EXPECT_GT(revealed, 0);
    host.handle_event(in::PointerMoved{200, 200});
    // Scrolls back by exactly the revealed distance, as a user would, so that the offset returns
    // to 0.
    host.handle_event(in::Wheel{0, -revealed});
    build();
    build();
    // The highlight was still set during both builds. Revealing it on every frame would have moved
    // the page back down and taken scrolling away from the user.
    EXPECT_EQ(host.interaction().scroll_state(content).offset.y, 0);
    page->highlighted.reset();
    // A frame without the highlight is needed in between; only then does the same key count as new
    // and get revealed a second time.
    build();
    page->highlighted = ui::key::child_at(0, 9);
    build();
    EXPECT_EQ(host.interaction().scroll_state(content).offset.y, revealed);
}

TEST_F(Fixture, ScreenshotsAreNumberedFromOne) {
    const auto folder = std::filesystem::temp_directory_path() / "tessaline-host-shots";
    // Clears what an earlier run left behind, since an old 01.png would satisfy the check below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    host::ShotCounter counter{0, folder};
    ASSERT_TRUE(host.screenshot_region(counter, "一").ok());
    EXPECT_TRUE(std::filesystem::exists(folder / "01.png"));
    // Numbers are padded to two digits and simply grow beyond that: after 0 comes 01.png, after 99
    // comes 100.png.
    counter.count = 99;
    ASSERT_TRUE(host.screenshot_region(counter, "百").ok());
    EXPECT_TRUE(std::filesystem::exists(folder / "100.png"));
    auto png = image::read_png(folder / "01.png");
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png->width(), 1640u);
    EXPECT_EQ(png->height(), 1240u);
}

TEST_F(Fixture, StateChangedRebuildsTheFrameAndBuildingClearsIt) {
    attach();
    host.window_event(we::RedrawRequested{});
    ASSERT_FALSE(host.dirty());
    // Whole and partial presents are added up, so a needless repaint of either kind would be
    // caught.
    const int presents = window.presents + window.part_presents;
    host.window_event(we::RedrawRequested{});  // nothing changed, nothing moves
    EXPECT_EQ(window.presents + window.part_presents, presents);
    host.state_changed = true;
    EXPECT_TRUE(host.dirty());
    host.window_event(we::RedrawRequested{});
    EXPECT_FALSE(host.state_changed);
    EXPECT_FALSE(host.dirty());
}

TEST_F(Fixture, AChangeIsPresentedInPartUnlessFullRepaintIsOn) {
    // Without animations the only difference between two frames is the one the test makes.
    host.stage().animations_off = true;
    attach();
    focus_field();
    // The tour's click built its frame at its own size: the window's first.
    host.state_changed = true;
    host.window_event(we::RedrawRequested{});
    // Copied now, because the next present overwrites the recorder's picture.
    const std::vector<std::uint32_t> before = window.last;
    // The field at the top left changes colour; the rest of the page stays.
    page->field_color = Color::rgba(255, 0, 0);
    host.state_changed = true;
    window.part_presents = 0;
    host.window_event(we::RedrawRequested{});
    ASSERT_EQ(window.part_presents, 1);
    ASSERT_FALSE(window.parts.empty());
    // Every repainted rectangle must end near the field at the top left. A rectangle covering the
    // page would show the right picture but repaint far too much.
    for (const IntRect& r : window.parts) {
        EXPECT_LE(r.x1, 300 + 4);  // the field's 300 x 30 and the anti-aliasing slack
        EXPECT_LE(r.y1, 30 + 4);
    }
    EXPECT_EQ(window.last[0], 0xFFFF0000u);
    // The corner furthest from the field lies outside the repainted parts and has to keep its
    // earlier pixel.
    EXPECT_EQ(window.last.back(), before.back());
    // The same picture as a whole repaint gives.
    const std::vector<std::uint32_t> partial = window.last;
    host.full_repaint = true;
    host.state_changed = true;
    const int whole = window.presents;
    host.window_event(we::RedrawRequested{});
    EXPECT_EQ(window.presents, whole + 1);
    // Repainting everything must give the same pixels as the partial repaint did, which shows that
    // no changed spot was missed.
    EXPECT_EQ(window.last, partial);
}

TEST_F(Fixture, AnExposedWindowGetsItsPictureAgain) {
    attach();
    host.window_event(we::RedrawRequested{});
    const int presents = window.presents;
    // Nothing in the page has changed, so a redraw alone would present nothing. The exposure is
    // what makes the host present the whole picture again.
    host.window_event(we::Exposed{});
    host.window_event(we::RedrawRequested{});
    EXPECT_EQ(window.presents, presents + 1);
    EXPECT_EQ(window.last.back(), 0xFFFAFAFAu);
}

TEST_F(Fixture, AThemeChangeReachesTheApplicationAndRebuilds) {
    struct Themed : Page {
        std::vector<host::Theme> themes;
        void set_system_theme(host::Theme t) override { themes.push_back(t); }
    };
    // The new host takes ownership of this page and the raw pointer is kept for reading the
    // themes. The fixture's own host and page are not used here.
    auto* themed = new Themed;
    Host h{std::unique_ptr<host::Application>(themed), fonts()};
    h.attach_window(&window, host::WindowOptions::make("t", 800, 600));
    h.window_event(we::RedrawRequested{});
    ASSERT_FALSE(h.dirty());
    const int redraws = window.redraws;
    h.window_event(we::ThemeChanged{host::Theme::Dark});
    EXPECT_TRUE(h.dirty());
    EXPECT_EQ(window.redraws, redraws + 1);
    // The Light entry was delivered before the event, so the application learns the theme at the
    // start and not only when it changes.
    EXPECT_EQ(themed->themes, (std::vector<host::Theme>{host::Theme::Light, host::Theme::Dark}));
}

TEST_F(Fixture, APanelSlidesEasedOutAndShowsItsKeptFrameOnTheWay) {
    auto options = host::WindowOptions::make("panel", 800, 600);
    options.panel = true;
    host.attach_window(&window, options);
    // Leaves a painted frame behind, which the slide then presents at each step without the page
    // being built again.
    host.window_event(we::RedrawRequested{});
    const int presents = window.presents;
    // Slides from (0, 0) to (100, 200).
    host.start_slide({0, 0, 100, 200, std::nullopt});
    // The times are made up by adding to t0, so the test neither sleeps nor depends on how fast it
    // runs.
    const auto t0 = std::chrono::steady_clock::now();
    using ms = std::chrono::milliseconds;
    // Table: time since the first step, the position, whether it goes on.
    const struct {
        int at;
        std::int32_t x, y;
        bool more;
    } steps[] = {
        {0, 0, 0, true},
        {35, 57, 115, true},     // f = 0.25: 1 - 0.75^3 = 0.578, truncated
        {112, 99, 198, true},    // f = 0.8: 0.992
        {140, 100, 200, false},  // f = 1: at the end, the slide is over
    };
    for (const auto& s : steps) {
        window.positions.clear();
        const auto next = host.about_to_wait(t0 + ms(s.at));
        ASSERT_EQ(window.positions.size(), 1u) << s.at;
        EXPECT_EQ(window.positions[0], std::make_pair(s.x, s.y)) << s.at;
        if (s.more) {
            // While the slide goes on, the host asks to be woken 8 ms later for the next step.
            EXPECT_EQ(next, t0 + ms(s.at) + ms(8)) << s.at;
        }
    }
    EXPECT_EQ(window.presents, presents + 4);  // the kept frame at every step
    window.positions.clear();
    // A step after the end must not move the window again, or it would jump back whenever someone
    // had moved it.
    host.about_to_wait(t0 + ms(200));
    EXPECT_TRUE(window.positions.empty());
}

}  // namespace
}  // namespace tessaline

namespace tessaline {
namespace {

// A show request that slides sideways: y is 50 at both ends and the height is 300, so only the two
// x positions and the width vary.
host::WindowRequest show_at(std::int32_t from_x, std::int32_t x, std::uint32_t width = 400) {
    return {host::WindowRequest::Kind::Show, from_x, 50, x, 50, width, 300};
}
const host::WindowRequest hide{host::WindowRequest::Kind::Hide};
const host::WindowRequest raise{host::WindowRequest::Kind::Raise};

// Attaches the window as a panel before each test, so these tests must not call attach themselves.
// The recorder still reports 800 x 600 until a show resizes it.
struct PanelFixture : Fixture {
    void SetUp() override {
        auto options = host::WindowOptions::make("panel", 420, 360);
        options.panel = true;
        host.attach_window(&window, options);
    }
};

TEST_F(PanelFixture, AShowPaintsAtTheNewSizeBeforeTheWindowAppearsThenSlides) {
    page->requests = {show_at(-400, 0)};
    host.wake_up();
    // The window is placed, sized and painted while still hidden. Showing it before the present
    // would put an old picture, or one of the wrong size, on the screen for a moment.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"move -400,50", "size 400x300", "present 400x300", "show", "focus"}));
    EXPECT_FALSE(host.hidden());
    // The slide moves from the start towards the target, showing the kept frame.
    window.calls.clear();
    const auto t0 = std::chrono::steady_clock::now();
    // The first step only starts the clock and leaves the window at its start. The second comes
    // 200 ms later, past the 140 ms a slide takes, and so lands on the target.
    host.about_to_wait(t0);
    host.about_to_wait(t0 + std::chrono::milliseconds(200));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"move -400,50", "present 400x300", "move 0,50", "present 400x300"}));
}

TEST_F(PanelFixture, RequestsAreCarriedOutInTurnAndAHideStopsTheSlideWhereItIs) {
    // Table: the requests one wake-up finds, what the window is asked, and
    // whether the panel ends hidden.
    const struct {
        std::vector<host::WindowRequest> requests;
        std::vector<std::string> calls;
        bool hidden;
    } cases[] = {
        {{hide}, {"hide"}, true},
        {{show_at(-400, 0), hide}, {"move -400,50", "size 400x300", "present 400x300", "show", "focus", "hide"}, true},
        {{hide, show_at(10, 20, 200)}, {"hide", "move 10,50", "size 200x300", "present 200x300", "show", "focus"}, false},
        // A raise focuses a shown window where it is and leaves a hidden one hidden.
        {{raise}, {"focus"}, false},
        {{hide, raise}, {"hide"}, true},
    };
    // All rows run on the same host, so each begins where the last one ended. The lone raise needs
    // the panel shown by the row before it, and reordering the table would change the results.
    for (const auto& c : cases) {
        window.calls.clear();
        page->requests = c.requests;
        host.wake_up();
        EXPECT_EQ(window.calls, c.calls);
        EXPECT_EQ(host.hidden(), c.hidden);
        if (c.hidden) {
            // No slide left: the idle step moves nothing and waits for events.
            window.calls.clear();
            // An empty answer means that no timed wake-up is wanted, which can only be right if
            // the hide has dropped the slide.
            EXPECT_FALSE(host.about_to_wait(std::chrono::steady_clock::now()).has_value());
            EXPECT_TRUE(window.calls.empty());
        }
    }
}

TEST_F(Fixture, ARaiseRestoresAMinimisedWindowFirstAndLeavesAHiddenPanelAlone) {
    // Table: panel or main window, minimised or not, the requests one
    // wake-up finds, and what the window is asked.
    const struct {
        bool panel;
        bool minimized;
        std::vector<host::WindowRequest> requests;
        std::vector<std::string> calls;
    } cases[] = {
        {false, false, {raise}, {"focus"}},
        {false, true, {raise}, {"restore", "focus"}},
        {true, true, {raise}, {"restore", "focus"}},
        {true, true, {hide, raise}, {"hide"}},
        // Once back, a second raise only raises.
        {false, true, {raise, raise}, {"restore", "focus", "focus"}},
    };
    for (const auto& c : cases) {
        auto options = host::WindowOptions::make("t", 420, 360);
        options.panel = c.panel;
        // The window is attached again for every row, because being a panel is an option given
        // when attaching.
        host.attach_window(&window, options);
        // Shows the window first, since an earlier row may have left the panel hidden. The calls
        // this causes are cleared before the requests under test.
        page->requests = {show_at(0, 0)};
        host.wake_up();
        // Set only after the show. The recorder's restore resets it, which is why the second of
        // two raises finds the window no longer minimised.
        window.iconified = c.minimized;
        window.calls.clear();
        page->requests = c.requests;
        host.wake_up();
        EXPECT_EQ(window.calls, c.calls) << "panel " << c.panel << ", minimised " << c.minimized;
    }
}

TEST_F(PanelFixture, AHiddenPanelForgetsPointerPressAndFocusAndPaintsNothing) {
    // A frame has to exist before pointer events can find anything. Point (150, 150) then falls on
    // row 0, which spans 100 to 300 across and 100 to 160 down.
    host.window_event(we::RedrawRequested{});
    host.window_event(we::PointerMoved{150, 150});
    host.window_event(we::Button{we::Button::Left, true});
    ASSERT_TRUE(host.interaction().pressed.has_value());
    ASSERT_FALSE(host.interaction().hover_path.empty());
    page->requests = {hide};
    // Hiding must drop all four pieces of input state. Otherwise the panel would come back with a
    // button still held or a row still hovered from before.
    host.wake_up();
    EXPECT_FALSE(host.interaction().pressed.has_value());
    EXPECT_FALSE(host.interaction().focused.has_value());
    EXPECT_FALSE(host.interaction().pointer.has_value());
    EXPECT_TRUE(host.interaction().hover_path.empty());
    const int presents = window.presents;
    host.window_event(we::RedrawRequested{});
    // The redraw request arrives while the panel is hidden and must not reach the window as a
    // present.
    EXPECT_EQ(window.presents, presents);
}

TEST_F(PanelFixture, LosingTheFocusLetsTheApplicationHideThePanelAtOnce) {
    // The hide is not queued yet; the page adds it only when the host reports the lost focus.
    page->on_focus_lost = {hide};
    host.window_event(we::Focused{true});
    EXPECT_TRUE(window.calls.empty());
    host.window_event(we::Focused{false});
    // No wake-up follows the event, so the host has to collect the new request while handling the
    // lost focus itself.
    EXPECT_EQ(window.calls, std::vector<std::string>{"hide"});
}

TEST_F(PanelFixture, InputAppliesTheRequestsItsMessagesLeft) {
    host.window_event(we::RedrawRequested{});
    page->requests = {hide};
    // The pointer event has nothing to do with the request. It shows that handling any input also
    // takes up what is waiting in the queue, without a separate wake-up.
    host.window_event(we::PointerMoved{150, 150});
    EXPECT_EQ(window.calls.back(), "hide");
}

TEST_F(PanelFixture, AnApplicationFinishedOnAnotherThreadEndsTheRun) {
    // The flag is set without any event or message, as another thread would do it, so the host can
    // only notice by asking finished() when woken.
    page->done = true;
    host.wake_up();
    EXPECT_TRUE(window.ended);
    EXPECT_TRUE(host.quit());
}

TEST(HeadlessPanel, RequestsWithoutAWindowOnlyChangeTheState) {
    auto* page = new Page;
    Host host{std::unique_ptr<host::Application>(page), fonts()};
    page->requests = {hide};
    // No window was ever attached, so the request must be applied without calling one. Only the
    // hidden state changes, and after a show the host also wants a new frame.
    host.apply_window_request();
    EXPECT_TRUE(host.hidden());
    page->requests = {show_at(0, 0)};
    host.apply_window_request();
    EXPECT_FALSE(host.hidden());
    EXPECT_TRUE(host.dirty());
}

}  // namespace
}  // namespace tessaline
