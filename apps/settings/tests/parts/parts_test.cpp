// The shared parts built into a headless window: their messages and key
// handlers, and a picture of each kind in the light and the dark look.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tessaline/host/host.hpp"
#include "tessaline/image/png.hpp"
#include "tessaline/widgets/controls.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view {
namespace {

namespace ui = tessaline::ui;
namespace layout = tessaline::layout;
namespace controls = parts::controls;
using tessaline::NodeId;
using tessaline::Result;

// The payload behind each test message: a name for the control that sent it, and a number for
// controls that have a value.
struct Sent {
    std::string what;
    std::int64_t value = 0;
};
ui::Message sent(std::string what, std::int64_t value = 0) { return ui::Message::of(Sent{std::move(what), value}); }
// Makes a message comparable as text. No message gives "none", a message with another payload
// gives "?", and a Sent gives name and value, such as "size:85".
std::string what_of(const std::optional<ui::Message>& m) {
    if (!m) return "none";
    const Sent* s = m->get<Sent>();
    return s ? s->what + ":" + std::to_string(s->value) : "?";
}

// A page of every part, built the way a settings page builds.
class Gallery : public tessaline::host::Application {
public:
    // Read at the start of each view(), so a change shows with the next frame.
    bool dark = false;
    // Grows with each delivered message until a test clears it.
    std::vector<std::string> received;

    // Builds from the inside out: controls first, then the rows that hold them, the card around
    // the rows, and last the page. The first part that fails ends the build, and its error becomes
    // the result of view().
    Result<NodeId> view(ui::FrameScene& f, float scale, std::uint32_t width, std::uint32_t height) override {
        const Look look = Look::make(dark, scale);
        std::vector<NodeId> rows;
// Declares name in the surrounding scope for the lines that follow, so it can't be wrapped in a
// block and each name may be used once. A failed part is returned from view() as it stands; on
// success the node is read with *name.
#define TRY_NODE(name, expr)                          \
    auto name = (expr);                               \
    if (!name) return name
        // The keys given here are what the tests click by: f.key("save") is found again as
        // derive(0, "save"). Renaming one means changing both places.
        TRY_NODE(primary, controls::button(f, look, {"保存", true, false}, f.key("save"), sent("save")));
        TRY_NODE(secondary, controls::button(f, look, {"恢复默认", false, false}, f.key("reset"), sent("reset")));
        TRY_NODE(disabled, controls::button(f, look, {"删除", false, true}, f.key("delete"), sent("delete")));
        TRY_NODE(buttons, parts::gap_row(f, look, 8, {*primary, *secondary, *disabled}));
        parts::RowSpec b;
        b.title = "按钮";
        b.info = "主按钮、次按钮和停用的按钮";
        b.control = *buttons;
        // The spec is moved away here, so the rows further down use a spec of their own.
        TRY_NODE(button_row, parts::row(f, look, std::move(b)));
        rows.push_back(*button_row);

        TRY_NODE(on, controls::checkbox(f, look, {"[ ]", true, false}, f.key("box-a"), sent("box-a")));
        TRY_NODE(off, controls::checkbox(f, look, {", .", false, false}, f.key("box-b"), sent("box-b")));
        TRY_NODE(boxes, parts::gap_row(f, look, 12, {*on, *off}));
        parts::RowSpec c;
        c.title = "额外翻页键";
        c.info = "和上面的翻页键一起用";
        c.badge = "新";
        c.tip = "勾选的按键组句时也能翻页";
        c.control = *boxes;
        TRY_NODE(box_row, parts::row(f, look, std::move(c)));
        rows.push_back(*box_row);

        // The button's label is longer than its width, and the row's info text says what the
        // picture should show: long text wraps in the title column while the control on the right
        // keeps its width.
        TRY_NODE(menu, controls::menu_button(f, look,
                                             {180.0f, 260.0f, "思源黑体 Noto Sans CJK SC 一个很长很长的字体名字",
                                              {"系统字体", "霞鹜文楷"}, false},
                                             "font", sent("menu")));
        parts::RowSpec mrow;
        mrow.title = "候选字体";
        mrow.info = "候选窗口里汉字的字体；很长的说明文字会在标题栏里折行，而右边的控件保持原来的宽度不变。";
        mrow.control = *menu;
        TRY_NODE(menu_row, parts::row(f, look, std::move(mrow)));
        rows.push_back(*menu_row);

        TRY_NODE(sw, controls::switch_row(f, look, "动画", std::string("候选窗口出现和翻页时的动画"),
                                          "general.animations", true, false, sent("animations")));
        // switch_row and slider_row give a whole row, so it goes into the list directly without a
        // RowSpec.
        rows.push_back(*sw);
        // The value is a fraction while the limits are whole percentages: 0.854 lies between 60
        // and 150 as 85%.
        TRY_NODE(slider, controls::slider_row(f, look, "按键提示大小", "key-hint-size", 0.854f, 60, 150, false,
                                              [](std::int64_t v) { return sent("size", v); }));
        rows.push_back(*slider);
        // The three values, then the current one, 2, then functions that give the label and the
        // message for a value.
        controls::Choices<int> appearance{{0, 1, 2}, 2, [](const int& v) {
                                              return std::string(v == 0 ? "跟随系统" : v == 1 ? "浅色" : "深色");
                                          },
                                          [](const int& v) { return sent("appearance", v); }};
        TRY_NODE(seg, controls::choice_segments(f, look, "appearance", appearance));
        parts::RowSpec srow;
        srow.title = "外观";
        srow.control = *seg;
        TRY_NODE(seg_row, parts::row(f, look, std::move(srow)));
        rows.push_back(*seg_row);

        // Takes the rows as collected so far, so a row pushed after this line would not be shown.
        TRY_NODE(card, parts::card(f, look, rows));
        TRY_NODE(heading, parts::section(f, look, "控件一览"));
        TRY_NODE(info, parts::info_text(f, look, "每个控件都按界面缩放绘制；悬停、按下和键盘焦点各有样子。"));
        layout::Style page;
        page.flex_direction = layout::FlexDirection::Column;
        // Width and height already come in device pixels and are used as they are, while padding
        // and gaps are multiplied by the scale: at scale 2, 32 becomes 64.
        page.size = {layout::Dimension::length(static_cast<float>(width)),
                     layout::Dimension::length(static_cast<float>(height))};
        page.padding = {32 * scale, 32 * scale, 24 * scale, 24 * scale};
        page.gap = {12 * scale, 12 * scale};
        tessaline::BoxContent bg;
        bg.fill.value = tessaline::Fill::Solid{look.palette.page};
        auto root = f.scene.add_node(page, tessaline::Content::box(bg), {*heading, *card, *info});
        if (!root) return root;
        // Needs the finished root to attach to, so it comes last. If it fails, the whole view
        // fails, even though the root exists.
        if (auto attached = f.attach_overlays(*root); !attached) return veltrana::base::err(attached.error());
        return root;
#undef TRY_NODE
    }
    bool update(const ui::Message& message) override {
        // Stored as text right away, so tests compare strings and don't have to keep messages.
        received.push_back(what_of(message));
        return true;
    }
};

struct Parts : ::testing::Test {
    // Owned by the host through the unique_ptr below; this pointer only gives tests access and
    // must not be deleted. It has to stay declared before host, since members are initialised in
    // the order they are declared.
    Gallery* app = new Gallery;
    // The lambda runs while the fixture is being constructed, where an ASSERT can't be used. It
    // throws when the fonts don't load, so no test runs without them.
    tessaline::host::Host host{std::unique_ptr<tessaline::host::Application>(app), [] {
                                   auto l = tessaline::FontLibrary::load("zh-CN");
                                   if (!l) throw std::runtime_error(l.error().describe());
                                   return std::move(*l);
                               }()};
    // Draws at scale 2, so the window measures 820 by 620 in unscaled units. A failed ASSERT
    // leaves this helper only; the calling test goes on.
    void frame() { ASSERT_TRUE(host.build_frame(2, 1640, 1240, std::chrono::steady_clock::now()).ok()); }
    void SetUp() override { frame(); }
    void click(ui::WidgetKey k) {
        // The element is found by its key in the frame already built, which is why SetUp draws one
        // first.
        auto done = host.click_element(k);
        ASSERT_TRUE(done.ok()) << tessaline::host::describe(done.error());
    }
    static std::filesystem::path artefacts() {
        // Pictures go beside the test program, found through Linux's /proc, and not into whatever
        // directory the test was started from.
        const auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "artefacts" / "parts";
        std::filesystem::create_directories(dir);
        return dir;
    }
    // Far enough after the last frame that every colour transition has ended.
    void shoot(const std::string& name) {
        // The later time is only passed in as an argument, so the test doesn't wait two seconds.
        auto shot = host.build_frame(2, 1640, 1240, std::chrono::steady_clock::now() + std::chrono::seconds(2));
        ASSERT_TRUE(shot.ok());
        auto region = tessaline::host::Host::window_region(*shot);
        ASSERT_TRUE(region.ok());
        // Replaces a picture of the same name from an earlier run.
        std::ofstream(artefacts() / name, std::ios::binary) << tessaline::image::encode_png(*region);
    }
};

TEST_F(Parts, ControlsSendTheirMessages) {
    click(ui::key::derive(0, "save"));
    click(ui::key::derive(0, "box-b"));
    click(ui::key::derive(0, "font"));
    // Child 0 is the first of the three appearances and sends its value, 0. The other zeros are
    // the default value of sent().
    click(ui::key::child_at(ui::key::derive(0, "appearance"), 0));
    EXPECT_EQ(app->received, (std::vector<std::string>{"save:0", "box-b:0", "menu:0", "appearance:0"}));
    // A disabled button sends nothing.
    app->received.clear();
    (void)host.click_element(ui::key::derive(0, "delete"));
    // The outcome of the click itself is ignored; what counts is that no message arrived.
    EXPECT_TRUE(app->received.empty());
}

TEST_F(Parts, PicturesOfEveryPart) {
    shoot("parts-light.png");
    app->dark = true;
    frame();
    shoot("parts-dark.png");
}

TEST(Slider, SnapKeysAndDrag) {
    const controls::WholeMessage make = [](std::int64_t v) { return sent("v", v); };
    // Value 85 in a range of 60 to 150 with steps of 5.
    controls::SliderSpec spec{"", 85, 60, 150, 5, false};
    // Holds spec by reference, so the later changes to spec.value apply to the next key.
    const auto key = [&](ui::Key k) { return what_of(controls::slider_key(spec, ui::KeyInput{k}, make)); };
    // Right adds one step, 85 + 5, and Down takes one away. A key that means nothing to a slider,
    // such as Tab, gives no message.
    EXPECT_EQ(key(ui::Key::Right), "v:90");
    EXPECT_EQ(key(ui::Key::Down), "v:80");
    EXPECT_EQ(key(ui::Key::Home), "v:60");
    EXPECT_EQ(key(ui::Key::End), "v:150");
    EXPECT_EQ(key(ui::Key::Tab), "none");
    // A drag takes a position from 0 to 1 along the track. The one at 25/90 below works out as 60
    // + 25 = 85, the value already set.
    EXPECT_EQ(what_of(controls::slider_drag(spec, 0, make)), "v:60");
    EXPECT_EQ(what_of(controls::slider_drag(spec, 1, make)), "v:150");
    // A position that snaps to the current value sends nothing.
    EXPECT_EQ(what_of(controls::slider_drag(spec, 25.0f / 90.0f, make)), "none");
    spec.value = 60;
    // Home leads to 60, which is already the value, so there is nothing to send.
    EXPECT_EQ(key(ui::Key::Home), "none");
    // A hand-edited value out of range is drawn at the end and snapped in by the first key.
    spec.value = 170;
    // (170 - 60) / 90 is about 1.22 and is held at 1. Left then gives 150, the end of the range,
    // and not 165.
    EXPECT_FLOAT_EQ(controls::fraction(spec), 1.0f);
    EXPECT_EQ(key(ui::Key::Left), "v:150");
    // With equal ends the range is 0, and dividing by it would give no usable position; the
    // fraction is 0 instead, and keys have nowhere to go.
    controls::SliderSpec flat{"", 50, 50, 50, 5, false};
    EXPECT_FLOAT_EQ(controls::fraction(flat), 0.0f);
    EXPECT_EQ(what_of(controls::slider_key(flat, ui::KeyInput{ui::Key::Right}, make)), "none");
    // 85.4 is rounded to the nearest whole percent.
    EXPECT_EQ(controls::percent_text(0.854f), "85%");
    EXPECT_EQ(controls::percent_text(1.0f), "100%");
    // Converting NaN to an integer is undefined in C++, so it needs a result of its own, 0.
    EXPECT_EQ(controls::whole(std::nanf("")), 0);
    // Halves round up here, where rounding to even would give 2.
    EXPECT_EQ(controls::whole(2.5f), 3);
}

TEST(KeyCapture, EscapeStopsEveryOtherKeyIsCaptured) {
    const auto handler = controls::key_capture(sent("stop"), [](const ui::KeyInput& k) {
        // The text is read for character keys alone; a named key gives -1. The letter a arrives as
        // its code, 97.
        return sent("capture", k.key.code == ui::Key::Character ? static_cast<std::int64_t>(k.key.text[0]) : -1);
    });
    // Escape stops the capture even with modifiers held, so no combination with Escape can be
    // recorded.
    EXPECT_EQ(what_of(handler(ui::KeyInput{ui::Key::Escape, true, false, true, true})), "stop:0");
    EXPECT_EQ(what_of(handler(ui::KeyInput{ui::Key::character("a")})), "capture:97");
    EXPECT_EQ(what_of(handler(ui::KeyInput{ui::Key::Enter})), "capture:-1");
}

TEST(OptionChips, OneMessagePerValue) {
    // No values give an empty list, not an error.
    EXPECT_TRUE(controls::option_chips(std::vector<int>{}, [](int v) { return sent("x", v); }).empty());
    const auto chips = controls::option_chips(std::vector<int>{3, 1}, [](int v) { return sent("x", v); });
    ASSERT_EQ(chips.size(), 2u);
    // The chips keep the order of the values: sorted, the second one would send 3.
    EXPECT_EQ(what_of(chips[1]), "x:1");
}

}  // namespace
}  // namespace veltrana::settings::view
