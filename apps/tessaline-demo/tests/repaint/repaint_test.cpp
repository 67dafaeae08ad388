// Repainting only what changed: the demo page driven through two hosts at
// once, one that repaints damage only and one that paints every frame
// whole. Their pictures must agree pixel for pixel after every step, and a
// keystroke must repaint a small part of the page.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "page.hpp"
#include "tessaline/host/host.hpp"
#include "tessaline/image/png.hpp"
#include "tessaline/stage/partial.hpp"
#include "tessaline/text/family_table.hpp"

namespace tessaline::demo {
namespace {

namespace in = ui::input;
using Clock = std::chrono::steady_clock;

FontLibrary library() {
    auto l = FontLibrary::load("zh-CN");
    if (!l) throw std::runtime_error(l.error().describe());
    return std::move(*l);
}

struct Twin {
    DemoApp* app = new DemoApp;
    host::Host host{std::unique_ptr<host::Application>(app), library()};
};

struct Repaint : ::testing::Test {
    Twin partial, whole;
    Clock::time_point now = Clock::now();
    std::vector<IntRect> damage;

    void SetUp() override { whole.host.full_repaint = true; }

    // Builds both frames; once transitions run, steps time on until both
    // pages rest, the way a window repaints them.
    void frame() {
        now += std::chrono::milliseconds(1);
        auto a = partial.host.build_frame(2, 1640, 1240, now);
        auto b = whole.host.build_frame(2, 1640, 1240, now);
        ASSERT_TRUE(a.ok() && b.ok());
        damage = a->damage;
        EXPECT_TRUE(b->damage.empty());
        Pixmap pa = a->pixmap, pb = b->pixmap;
        for (int tick = 0; (a->delay || b->delay) && tick < 100; ++tick) {
            now += std::chrono::milliseconds(50);
            auto ra = stage::partial::render_partial(partial.host.stage(), partial.host.fonts(), now);
            auto rb = stage::partial::render_partial(whole.host.stage(), whole.host.fonts(), now);
            ASSERT_TRUE(ra.ok() && rb.ok());
            if (*ra) pa = (*ra)->pixmap, a->delay = (*ra)->delay;
            else a->delay.reset();
            if (*rb) pb = (*rb)->pixmap, b->delay = (*rb)->delay;
            else b->delay.reset();
        }
        ASSERT_EQ(pa.width(), pb.width());
        ASSERT_EQ(pa.height(), pb.height());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < pa.words().size(); ++i) differing += pa.words()[i] != pb.words()[i];
        ASSERT_EQ(differing, 0u) << "pixels differ from a whole repaint";
        // As the window does once it has shown the picture.
        partial.host.stage().return_picture(pa, partial.host.fonts());
        last = std::move(pa);
    }
    void both(const ui::InputEvent& e) {
        partial.host.handle_event(e);
        whole.host.handle_event(e);
    }
    void click(ui::WidgetKey k) {
        ASSERT_TRUE(partial.host.click_element(k).ok());
        ASSERT_TRUE(whole.host.click_element(k).ok());
        frame();
    }
    void type(std::string t) {
        ui::KeyInput i;
        i.key = ui::Key::character(t);
        both(in::KeyPressed{i});
        both(in::Text{{ui::TextInputKind::Commit, t}});
        frame();
    }
    void key(ui::Key k) {
        ui::KeyInput i;
        i.key = std::move(k);
        both(in::KeyPressed{i});
        frame();
    }
    double damaged_share() const {
        return double(stage::damage::area_of(damage)) / double(last.width()) / double(last.height());
    }
    Pixmap last = *Pixmap::make(1, 1);
};

TEST_F(Repaint, AKeystrokeRepaintsTheFieldAloneAndMatchesAWholeRepaint) {
    frame();
    click(DemoApp::key_of("name"));
    ASSERT_EQ(partial.host.interaction().focused, DemoApp::key_of("name"));
    const ui::KeyedNode* field = partial.host.interaction().find_entry(DemoApp::key_of("name"));
    ASSERT_NE(field, nullptr);
    for (const char* t : {"a", "b", "张", "三", " ", "c"}) {
        type(t);
        ASSERT_FALSE(damage.empty()) << t;
        EXPECT_LT(damaged_share(), 0.05) << t;
        // The damage stays around the field (its rectangle is in window
        // pixels; the frame's origin is 0 here, nothing reaching outside).
        for (const IntRect& r : damage) {
            EXPECT_GE(r.y0, field->rect.y - 40) << t;
            EXPECT_LE(r.y1, field->rect.bottom() + 40) << t;
        }
    }
    EXPECT_EQ(partial.app->state.field.text, "ab张三 c");
    key(ui::Key::Left);
    key(ui::Key::Backspace);
    key(ui::Key::Home);
    EXPECT_EQ(partial.app->state.field.text, "ab张三c");
    both(in::Text{{ui::TextInputKind::Preedit, "zhong"}});
    frame();
    EXPECT_FALSE(damage.empty());
    const auto folder = std::filesystem::temp_directory_path() / "tessaline-demo-repaint";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "after-typing.png", std::ios::binary | std::ios::trunc) << image::encode_png(last);
}

TEST_F(Repaint, ChangesAllOverThePageMatchAWholeRepaint) {
    frame();
    click(DemoApp::key_of("wifi"));
    click(ui::key::child_at(DemoApp::key_of("appearance"), 2));
    click(DemoApp::key_of("card"));
    key(ui::Key::Escape);
    click(DemoApp::key_of("notes"));
    type("x");
    key(ui::Key::Enter);
    type("y");
    // Scrolling moves every row: painted whole or in part, the same pixels.
    both(in::PointerMoved{600, 900});
    both(in::Wheel{0, 120});
    frame();
    both(in::Wheel{0, -40});
    frame();
}

TEST_F(Repaint, OtherFontsRepaintEverything) {
    frame();
    frame();
    // The same scene, but its texts may now draw in other faces.
    auto table = std::make_shared<FamilyTable>(std::vector<std::string>{"Noto Serif CJK SC", "system"});
    partial.host.fonts().set_family_chain(table);
    whole.host.fonts().set_family_chain(table);
    frame();
    EXPECT_TRUE(damage.empty());
}

TEST_F(Repaint, NothingChangedRepaintsNothing) {
    frame();
    frame();
    frame();
    // One empty rectangle: the picture is the previous one.
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_TRUE(damage[0].empty());
}

}  // namespace
}  // namespace tessaline::demo
