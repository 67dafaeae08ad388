// The combo box, number box, password box and navigation pane: built into
// real frames with the installed fonts, driven through the interaction with
// pointer and key events, and painted to the temporary folder for a person
// to look at.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "../scene/paint_support.hpp"
#include "../text/support.hpp"
#include "tessaline/interact/interaction.hpp"
#include "tessaline/scene/paint.hpp"
#include "tessaline/widgets/combo_box.hpp"
#include "tessaline/widgets/navigation.hpp"
#include "tessaline/widgets/number_box.hpp"
#include "tessaline/widgets/text_field/password_box.hpp"
#include "tessaline/widgets/tips.hpp"

namespace tessaline {
namespace {

using namespace tessaline::testing;
using widgets::UiMetrics;
namespace in = ui::input;

// Messages in these tests carry plain strings, so an expected result can be written as a list of
// words.
ui::Message msg(std::string text) { return ui::Message::of(std::move(text)); }
std::vector<std::string> texts(const std::vector<ui::Message>& messages) {
    std::vector<std::string> out;
    // A message that holds something other than a string becomes "?", which keeps the count right
    // and makes the comparison fail visibly.
    for (const ui::Message& m : messages) out.push_back(m.get<std::string>() ? *m.get<std::string>() : "?");
    return out;
}
// "-" stands for no message, and the case tables below use it as the expected word for keys that
// do nothing.
std::string text_of(const std::optional<ui::Message>& m) {
    return m && m->get<std::string>() ? *m->get<std::string>() : "-";
}
// Only alt can be set here; a test that needs ctrl sets it on the result.
ui::KeyInput key(ui::Key k, bool alt = false) {
    ui::KeyInput i;
    i.key = std::move(k);
    i.alt = alt;
    return i;
}

using Build = std::function<std::vector<NodeId>(ui::FrameScene&)>;

// One frame: the widgets in a white column 480 wide, laid out with the real
// fonts, registered with the interaction; the scene stays for painting.
struct Frame {
    // The root id belongs to this scene, so the two travel together; paint and collect_texts need
    // both.
    Scene scene;
    NodeId root;
};
// Runs build on a fresh FrameScene, puts the nodes in a column, attaches overlays such as an open
// list, lays everything out and registers the result. The Interaction comes from the caller, so
// focus carries over when a test passes the same one to several frames.
Frame frame(ui::Interaction& interaction, const Build& build, Color background = Color::rgba(255, 255, 255)) {
    ui::FrameScene f(interaction);
    std::vector<NodeId> children = build(f);
    layout::Style column;
    column.flex_direction = layout::FlexDirection::Column;
    // Start alignment lets each widget keep its own width. Stretching would widen the boxes to the
    // column, and the width tests would measure the page instead.
    column.align_items = layout::Align::Start;
    column.gap = {16, 16};
    column.padding = {24, 24, 24, 24};
    column.size = {layout::Dimension::length(480), layout::Dimension::length(320)};
    NodeId root = *f.scene.add_node(column, solid(background), children);
    EXPECT_TRUE(f.attach_overlays(root).ok());
    // This takes the scene and its registrations out of f, which must not be used afterwards.
    auto [scene, registrations] = std::move(f).take_registrations();
    // Layout has to come before registration, because click aims at the rectangles found in the
    // registered entries.
    lay_out(scene, root);
    EXPECT_TRUE(interaction.register_frame(scene, root, std::move(registrations)).ok());
    return {std::move(scene), root};
}

// Renders the frame and also writes it as a PNG into tessaline-widgets under the temporary folder.
// A paint error fails the test with its description.
Pixmap paint(Frame& fr, const char* file) {
    const auto size = fr.scene.tree().layout(fr.root).size;
    // Sizes are rounded up so that a fractional edge stays inside the canvas; a height of 320.4
    // would give 321 rows.
    Canvas canvas = blank(static_cast<std::uint32_t>(std::ceil(size.width)),
                          static_cast<std::uint32_t>(std::ceil(size.height)));
    auto done = scene::paint::paint_node(fr.scene, fr.root, canvas, shared_fonts(), 0, 0);
    EXPECT_TRUE(done.ok()) << done.error().describe();
    Pixmap pixmap = std::move(canvas).into_pixmap();
    write_png(pixmap, std::filesystem::temp_directory_path() / "tessaline-widgets" / file);
    return pixmap;
}

// Every text drawn in the scene (a fully transparent node draws nothing).
void collect_texts(const Scene& scene, NodeId id, std::vector<std::string>& out) {
    if (const NodeVisual* v = scene.visual(id)) {
        // Returning here skips the children too, so a whole subtree under a transparent node stays
        // out of the list. Written this way, the test also rejects an opacity that is NaN.
        if (!(v->opacity > 0)) return;
        if (const auto* t = std::get_if<Content::Text>(&v->content.value)) out.push_back(t->text);
    }
    // A node's own text comes before its children's, in tree order, which is why the tests can
    // compare exact lists.
    for (NodeId c : scene.tree().children(id)) collect_texts(scene, c, out);
}

// Moves to the centre of the widget's rectangle, presses and releases, and returns the press
// messages followed by the release messages. Order matters to callers: a blur message from the
// press comes before the choice made on release.
std::vector<std::string> click(ui::Interaction& i, ui::WidgetKey k) {
    const ui::KeyedNode* e = i.find_entry(k);
    // An unknown key gives a text no test expects, so the failure shows the key instead of
    // dereferencing null.
    if (!e) return {"no " + std::to_string(k)};
    i.dispatch_input(in::PointerMoved{e->rect.x + e->rect.width / 2, e->rect.y + e->rect.height / 2});
    std::vector<std::string> out = texts(i.dispatch_input(in::PointerPressed{}).messages);
    for (const std::string& m : texts(i.dispatch_input(in::PointerReleased{}).messages)) out.push_back(m);
    return out;
}
// Keys go to whatever has the focus, so a test normally clicks the widget first.
std::vector<std::string> press_key(ui::Interaction& i, ui::KeyInput k) {
    return texts(i.dispatch_input(in::KeyPressed{std::move(k)}).messages);
}

// The third label, with five characters, is the longest; the width test relies on that.
const std::vector<std::string> layouts{"全拼", "小鹤双拼", "自然码双拼", "微软双拼"};

widgets::ComboBoxMessages combo_messages() {
    widgets::ComboBoxMessages m{msg("toggle"), msg("close"), {}};
    // One message per label at the same index, so "choose 2" means the third layout.
    for (std::size_t i = 0; i < layouts.size(); ++i) m.choose.push_back(msg("choose " + std::to_string(i)));
    return m;
}

// Captures by value because the returned function runs later, inside frame, when these parameters
// are gone.
Build combo(bool open, std::optional<std::size_t> current, const UiMetrics& m = {}) {
    return [=](ui::FrameScene& f) {
        widgets::ComboBoxOptions o;
        o.labels = layouts;
        o.current = current;
        o.placeholder = "请选择";
        o.open = open;
        o.min_width = 160;
        return std::vector<NodeId>{*widgets::combo_box(f, o, m, "layout", combo_messages())};
    };
}

TEST(ComboBox, KeysChooseTheNeighbourToggleAndClose) {
    struct Case {
        std::optional<std::size_t> current;
        bool open;
        ui::KeyInput key;
        std::string want;
    };
    // Arrows move by one from the current index and stop at 0 and 3. Home on 0 gives nothing since
    // the choice would not change. With nothing chosen, Down starts at the first label. Alt+Down
    // toggles instead of moving, and Escape means something only while the list is open.
    const std::vector<Case> cases{
        {1, false, key(ui::Key::Up), "choose 0"},
        {0, false, key(ui::Key::Up), "-"},  // no wrapping
        {1, true, key(ui::Key::Down), "choose 2"},
        {3, false, key(ui::Key::Down), "-"},
        {std::nullopt, false, key(ui::Key::Down), "choose 0"},
        {2, false, key(ui::Key::Home), "choose 0"},
        {0, false, key(ui::Key::Home), "-"},
        {1, false, key(ui::Key::End), "choose 3"},
        {1, false, key(ui::Key::Enter), "toggle"},
        {1, true, key(ui::Key::Space), "toggle"},
        {1, false, key(ui::Key::Down, true), "toggle"},
        {1, true, key(ui::Key::Escape), "close"},
        {1, false, key(ui::Key::Escape), "-"},
        {1, false, key(ui::Key::Left), "-"},
    };
    for (const Case& c : cases) {
        // The handler is made from the messages and state alone, so these cases need neither a
        // scene nor focus. In the failure text 99 stands for nothing chosen.
        auto h = widgets::combo_box_keys(combo_messages(), c.current, c.open);
        EXPECT_EQ(text_of(h(c.key)), c.want) << "current " << c.current.value_or(99) << " open " << c.open;
    }
}

TEST(ComboBox, ClickOpensRowsChooseAndLeavingCloses) {
    ui::Interaction i;
    // The same derivation as the widget uses for the name "layout" at the top level. Rows hang
    // below it under "item" and their index, so these must change together with the widget's keys.
    const ui::WidgetKey k = ui::key::derive(0, "layout");
    auto row = [&](std::size_t n) { return ui::key::child_at(ui::key::derive(k, "item"), n); };
    Frame closed = frame(i, combo(false, 1));
    // A click only reports "toggle"; the box does not open itself. The test plays the application
    // and builds the next frame with open set.
    EXPECT_EQ(click(i, k), std::vector<std::string>{"toggle"});
    // This focus is carried into the next frame, where losing it is what produces "close".
    EXPECT_EQ(i.focused, k);
    std::vector<std::string> shown;
    collect_texts(closed.scene, closed.root, shown);
    EXPECT_EQ(shown, std::vector<std::string>{"小鹤双拼"});

    Frame open = frame(i, combo(true, 1));
    shown.clear();
    collect_texts(open.scene, open.root, shown);
    // The first text is the box's own label and the other four are the rows, so the current layout
    // appears twice.
    EXPECT_EQ(shown, (std::vector<std::string>{"小鹤双拼", "全拼", "小鹤双拼", "自然码双拼", "微软双拼"}));
    // The list hangs below the box, at its left edge, at least as wide.
    const Rect box = i.find_entry(k)->rect, first = i.find_entry(row(0))->rect;
    EXPECT_GT(first.y, box.y + box.height);
    // Rows sit 4 inside the list's edge. A row plus 4 on both sides must therefore cover the box's
    // width, hence the 8 in the next check.
    EXPECT_NEAR(first.x, box.x + 4, 1.5);
    EXPECT_GE(first.width + 8, box.width - 0.5f);
    paint(open, "combo-box-open.png");
    // Pressing a row leaves the box (its blur closes the list), the release chooses.
    EXPECT_EQ(click(i, row(3)), (std::vector<std::string>{"close", "choose 3"}));

    // Clicking the box while open toggles it shut; no blur first.
    frame(i, combo(true, 3));
    // A "close" followed by "toggle" would shut the list and open it again, so the press on the
    // box must not count as leaving it.
    EXPECT_EQ(click(i, k), std::vector<std::string>{"toggle"});
}

// The box is as wide as its longest label (or placeholder) whichever it
// shows, measured with the real fonts, and a min_width only widens it.
TEST(ComboBox, AsWideAsTheLongestLabelWhicheverIsShown) {
    // Each measurement has its own Interaction, so no focus or earlier frame can influence the
    // width.
    auto width = [](std::vector<std::string> labels, std::optional<std::size_t> current, std::string placeholder,
                    std::optional<float> min_width = std::nullopt) {
        ui::Interaction i;
        frame(i, [&](ui::FrameScene& f) {
            widgets::ComboBoxOptions o;
            o.labels = labels;
            o.current = current;
            o.placeholder = placeholder;
            o.min_width = min_width;
            return std::vector<NodeId>{*widgets::combo_box(f, o, {}, "layout", combo_messages())};
        });
        return i.find_entry(ui::key::derive(0, "layout"))->rect.width;
    };
    // A box holding only the longest label gives the reference width, with no number tied to a
    // particular font.
    const float longest = width({"自然码双拼"}, 0, "");
    for (const std::optional<std::size_t> current : {std::optional<std::size_t>(0), std::optional<std::size_t>(1),
                                                    std::optional<std::size_t>(2), std::optional<std::size_t>()}) {
        EXPECT_NEAR(width(layouts, current, "请选择"), longest, 0.5f) << (current ? *current : 99);
    }
    // Without this check a fixed width for all boxes would pass the comparisons above.
    EXPECT_GT(longest, width({"全拼"}, 0, ""));
    // A placeholder longer than every label widens the box too.
    EXPECT_NEAR(width({"全拼"}, 0, "自然码双拼"), longest, 0.5f);
    // No label comes near 300, so here the minimum alone decides the width.
    EXPECT_NEAR(width(layouts, 0, "", 300), 300, 0.5f);
}

TEST(ComboBox, NothingChosenShowsThePlaceholderAndDisabledTakesNoInput) {
    // The same interaction serves all three frames: nothing chosen, an index past the end, and
    // disabled.
    ui::Interaction i;
    Frame fr = frame(i, combo(false, std::nullopt));
    std::vector<std::string> shown;
    collect_texts(fr.scene, fr.root, shown);
    EXPECT_EQ(shown, std::vector<std::string>{"请选择"});
    // An index beyond the labels is nothing chosen, too.
    fr = frame(i, combo(false, 9));
    shown.clear();
    collect_texts(fr.scene, fr.root, shown);
    EXPECT_EQ(shown, std::vector<std::string>{"请选择"});

    // Both a valid choice and open are set, so only the disabled flag can account for the silence
    // checked below.
    frame(i, [](ui::FrameScene& f) {
        widgets::ComboBoxOptions o;
        o.labels = layouts;
        o.current = 0;
        o.open = true;  // a disabled box never shows its list
        o.disabled = true;
        return std::vector<NodeId>{*widgets::combo_box(f, o, {}, "layout", combo_messages())};
    });
    const ui::WidgetKey k = ui::key::derive(0, "layout");
    // An empty result also proves that the box is still registered, because click answers "no ..."
    // for a key it cannot find.
    EXPECT_TRUE(click(i, k).empty());
    // A disabled box registers no rows, so there is nothing a click could reach.
    EXPECT_EQ(i.find_entry(ui::key::child_at(ui::key::derive(k, "item"), 0)), nullptr);
}

TEST(NumberBox, ParsesOnlyPlainDecimals) {
    struct Case {
        const char* text;
        std::optional<double> want;
    };
    // Surrounding spaces, a leading sign and a missing digit on one side of the point are
    // accepted. Exponents, hexadecimal, the words inf and nan, full-width digits and trailing
    // letters are refused, though some general number parsers would take them.
    const std::vector<Case> cases{
        {"5", 5},          {" 12 ", 12},     {"4.5", 4.5},        {"-0.25", -0.25}, {"+3", 3},
        {".5", 0.5},       {"7.", 7},        {"", std::nullopt},  {" ", std::nullopt},
        {"-", std::nullopt}, {".", std::nullopt}, {"1.2.3", std::nullopt}, {"1e3", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x10", std::nullopt}, {"１２", std::nullopt},
        {"12abc", std::nullopt}, {"--1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(widgets::parse_number(c.text), c.want) << '"' << c.text << '"';
    // One hundred nines still fit in a double, at about 1e100, so the parser must refuse this
    // itself and cannot count on overflow.
    EXPECT_EQ(widgets::parse_number(std::string(100, '9')), std::nullopt);
}

TEST(NumberBox, CommitsClampedAndStepsInsideTheRange) {
    // Numbers outside 1 to 9 move to the nearer limit and fractions inside stay as they are. Text
    // that is no number gives none instead of a limit.
    EXPECT_EQ(widgets::committed_number("0", 1, 9), 1);
    EXPECT_EQ(widgets::committed_number("12", 1, 9), 9);
    EXPECT_EQ(widgets::committed_number("4.5", 1, 9), 4.5);
    EXPECT_EQ(widgets::committed_number("abc", 1, 9), std::nullopt);
    widgets::NumberBoxOptions o;
    o.minimum = 100;
    o.maximum = 1000;
    o.step = 50;
    struct Case {
        std::optional<double> value;
        int direction;
        double want;
    };
    // 980 + 50 is 1030 and clamps to 1000, and 120 - 50 is 70 and clamps to 100. Without a value
    // both directions give the minimum, not the minimum plus or minus a step.
    for (const Case& c : std::vector<Case>{{250, 1, 300}, {250, -1, 200}, {980, 1, 1000}, {120, -1, 100},
                                           {std::nullopt, 1, 100}, {std::nullopt, -1, 100}}) {
        EXPECT_EQ(widgets::stepped_number(c.value, o, c.direction), c.want) << c.value.value_or(-1);
    }
    o.step = 0;  // a broken step still moves by one
    EXPECT_EQ(widgets::stepped_number(500, o, 1), 501);
    // Whole numbers lose the decimal point, and negative zero must not show its sign.
    for (auto [v, want] : std::vector<std::pair<double, std::string>>{{5, "5"}, {2.5, "2.5"}, {-0.25, "-0.25"},
                                                                       {-0.0, "0"}, {1000, "1000"}}) {
        EXPECT_EQ(widgets::number_text(v), want);
    }
}

struct NumberFixture {
    // options.state points at this member, so a copied fixture would still refer to the original's
    // state. The tests build it in place and do not copy it.
    text_field::TextFieldState state;
    widgets::NumberBoxOptions options;
    NumberFixture(std::string text) {
        state.text = std::move(text);
        // The caret is an offset in bytes; here it stands at the end with nothing selected.
        state.caret = state.anchor = state.text.size();
        options.state = &state;
        options.minimum = 1;
        options.maximum = 9;
    }
    Build build() const {
        // Captures this, so the fixture must be alive whenever the returned function runs.
        return [this](ui::FrameScene& f) {
            auto change = [](std::optional<double> v) {
                // An empty field is reported as "set none", which keeps it apart from sending no
                // message at all.
                return msg(v ? "set " + widgets::number_text(*v) : std::string("set none"));
            };
            auto edit = [](text_field::TextEdit) { return msg("edit"); };
            return std::vector<NodeId>{*widgets::number_box(f, options, {}, "page-size", change, edit)};
        };
    }
};

TEST(NumberBox, ButtonsKeysAndEnterReportTheNewNumber) {
    const ui::WidgetKey k = ui::key::derive(0, "page-size");
    struct Case {
        const char* text;
        // The expected messages for the two buttons, the two arrow keys and Enter, in that order.
        std::vector<std::string> down, up, up_key, down_key, enter;
    };
    // At a limit the step beyond it reports nothing. Text "12" is over the maximum: down gives 11,
    // clamped to 9, while up has nowhere to go. Empty or unreadable text steps to the minimum, but
    // Enter reports none for it.
    const std::vector<Case> cases{
        {"5", {"set 4"}, {"set 6"}, {"set 6"}, {"set 4"}, {"set 5"}},
        {"9", {"set 8"}, {}, {}, {"set 8"}, {"set 9"}},
        {"1", {}, {"set 2"}, {"set 2"}, {}, {"set 1"}},
        {"12", {"set 9"}, {}, {}, {"set 9"}, {"set 9"}},
        {"", {"set 1"}, {"set 1"}, {"set 1"}, {"set 1"}, {"set none"}},
        {"x", {"set 1"}, {"set 1"}, {"set 1"}, {"set 1"}, {"set none"}},
    };
    for (const Case& c : cases) {
        ui::Interaction i;
        NumberFixture fx(c.text);
        frame(i, fx.build());
        // Nobody applies the reported numbers to the state, so every action in this loop starts
        // from the same text.
        EXPECT_EQ(click(i, ui::key::derive(k, "decrease")), c.down) << c.text;
        EXPECT_EQ(click(i, ui::key::derive(k, "increase")), c.up) << c.text;
        // Focus the field itself; its keys rise to the box.
        click(i, k);
        // Asserted rather than expected, since the key checks below would mean nothing without
        // focus.
        ASSERT_EQ(i.focused, k) << c.text;
        EXPECT_EQ(press_key(i, key(ui::Key::Up)), c.up_key) << c.text;
        EXPECT_EQ(press_key(i, key(ui::Key::Down)), c.down_key) << c.text;
        EXPECT_EQ(press_key(i, key(ui::Key::Enter)), c.enter) << c.text;
        // Left is no stepping key, so the text field keeps it and reports a caret edit.
        EXPECT_EQ(press_key(i, key(ui::Key::Left)), std::vector<std::string>{"edit"}) << c.text;
        // Leaving the field commits as Enter does.
        i.dispatch_input(in::PointerMoved{470, 310});
        // The point 470, 310 lies in the page's padding of 24, clear of every widget, so the press
        // only takes the focus away.
        EXPECT_EQ(texts(i.dispatch_input(in::PointerPressed{}).messages), c.enter) << c.text;
        i.dispatch_input(in::PointerReleased{});
    }
}

// Filled like the text fields beside it, the password box is as high as they are.
TEST(PasswordBox, FilledIsAsHighAsAFilledTextField) {
    // Both focus styles are tried because the underline could change the height of one box and not
    // the other.
    for (const bool underline : {false, true}) {
        UiMetrics m;
        m.underline_focus = underline;
        ui::Interaction i;
        // Both boxes show the same empty state, so differing text cannot cause a difference in
        // height.
        text_field::TextFieldState state;
        frame(i, [&](ui::FrameScene& f) {
            text_field::PasswordBoxOptions p;
            p.state = &state;
            p.width = 240;
            p.filled = true;
            text_field::TextFieldOptions t;
            t.state = &state;
            t.width = 240;
            // One row at least and at most makes the text field a single line like the password
            // box.
            t.rows = 1;
            t.max_rows = 1;
            t.filled = true;
            auto edit = [](text_field::TextEdit) { return msg("edit"); };
            return std::vector<NodeId>{*text_field::password_box(f, p, m, "key", std::nullopt, edit),
                                       *text_field::text_field(f, t, m, "url", std::nullopt, std::nullopt,
                                                               std::nullopt, edit)};
        });
        const float password = i.find_entry(ui::key::derive(0, "key"))->rect.height;
        const float text = i.find_entry(ui::key::derive(0, "url"))->rect.height;
        EXPECT_NEAR(password, text, 0.5f) << underline;
    }
}

TEST(PasswordBox, ShowsBulletsOnlyAndGivesTheTextToNoOne) {
    ui::Interaction i;
    const ui::WidgetKey k = ui::key::derive(0, "api-key");
    text_field::TextFieldState state;
    // Five characters in nine bytes, since each of the two Chinese ones takes three bytes in
    // UTF-8. The test can thus tell bullets per character from bullets per byte.
    state.text = "sk-秘密";
    state.preedit = "mi";  // a composition left over must not be drawn either
    state.caret = state.anchor = state.text.size();
    std::vector<std::pair<NodeId, std::string>> words;
    std::vector<ui::Registered> registered;
    // Captures by reference, so the second frame sees the state as it was reset in between, and
    // words can be carried out.
    auto build = [&](ui::FrameScene& f) {
        text_field::PasswordBoxOptions o;
        o.state = &state;
        o.placeholder = "留空则读环境变量";
        o.width = 240;
        NodeId n = *text_field::password_box(f, o, {}, "api-key", msg("submit"),
                                             [](text_field::TextEdit) { return msg("edit"); });
        // Copied while the frame is being built, because frame moves out of f afterwards and does
        // not return the search words.
        words = f.search_words;
        return std::vector<NodeId>{n};
    };
    Frame fr = frame(i, build);
    std::vector<std::string> shown;
    collect_texts(fr.scene, fr.root, shown);
    std::string all;
    // Joined first, so it does not matter whether the bullets are drawn as one text or several.
    for (const std::string& t : shown) all += t;
    EXPECT_EQ(all, "\u2022\u2022\u2022\u2022\u2022");
    // The secret must not be offered to search either.
    EXPECT_TRUE(words.empty());
    // Reads as an implication: if the box already has the focus, input methods must be declined.
    // After the click below this is checked without the condition.
    EXPECT_TRUE(i.text_input_declines_ime() || i.focused != k);
    click(i, k);
    ASSERT_EQ(i.focused, k);
    EXPECT_TRUE(i.text_input_declines_ime());
    // Copy and cut are refused; select-all and typing still edit.
    ui::KeyInput copy = key(ui::Key::character("c"));
    copy.ctrl = true;
    // An empty result means no message at all. Only the key changes in the next lines; ctrl stays
    // set on the same object.
    EXPECT_TRUE(press_key(i, copy).empty());
    copy.key = ui::Key::character("x");
    EXPECT_TRUE(press_key(i, copy).empty());
    copy.key = ui::Key::character("a");
    EXPECT_EQ(press_key(i, copy), std::vector<std::string>{"edit"});
    // Committed text still arrives as an edit, so declining input methods does not block typing.
    EXPECT_EQ(texts(i.dispatch_input(in::Text{{ui::TextInputKind::Commit, "z"}}).messages),
              std::vector<std::string>{"edit"});
    EXPECT_EQ(press_key(i, key(ui::Key::Enter)), std::vector<std::string>{"submit"});
    // Paints the frame built before the click, so the picture shows the box without focus.
    paint(fr, "password-box.png");

    // Clears text, caret and leftover composition together. The placeholder appears only now, with
    // nothing entered.
    state = {};
    fr = frame(i, build);
    shown.clear();
    collect_texts(fr.scene, fr.root, shown);
    EXPECT_EQ(shown, std::vector<std::string>{"留空则读环境变量"});
}

// Five entries; the key cases below use the indexes 0 to 4.
const std::vector<std::string> sections{"通用", "候选窗口", "快捷键", "云服务", "模糊音"};

// Captures both parameters by value, as the function is called after pane has returned.
Build pane(std::optional<std::size_t> selected, bool collapsed) {
    return [=](ui::FrameScene& f) {
        // Static, so all items in every frame share one mark.
        static const auto mark = std::make_shared<const widgets::InfoMark>();
        widgets::NavigationPaneOptions o;
        o.title = "岚栖";
        for (const std::string& s : sections) o.items.push_back({s, mark});
        o.selected = selected;
        o.collapsible = true;
        o.collapsed = collapsed;
        widgets::NavigationPaneMessages m;
        // Messages are matched to items by index, so both lists must be filled in the same order.
        for (std::size_t i = 0; i < sections.size(); ++i) m.select.push_back(msg("select " + sections[i]));
        m.toggle = msg("toggle");
        return std::vector<NodeId>{*widgets::navigation_pane(f, o, {}, "nav", std::move(m))};
    };
}

TEST(NavigationPane, KeysMoveTheSelectionWithoutWrapping) {
    std::vector<ui::Message> select;
    for (const std::string& s : sections) select.push_back(msg(s));
    struct Case {
        std::optional<std::size_t> selected;
        ui::KeyInput key;
        std::string want;
    };
    // Down and Up stop at the last and first item. With no selection Down takes the first and Up
    // the last. End on the last item reports nothing because the selection would not change, and
    // arrows held with Alt are ignored.
    for (const Case& c : std::vector<Case>{{0, key(ui::Key::Down), "候选窗口"},
                                           {0, key(ui::Key::Up), "-"},
                                           {4, key(ui::Key::Down), "-"},
                                           {4, key(ui::Key::Up), "云服务"},
                                           {std::nullopt, key(ui::Key::Down), "通用"},
                                           {std::nullopt, key(ui::Key::Up), "模糊音"},
                                           {2, key(ui::Key::Home), "通用"},
                                           {2, key(ui::Key::End), "模糊音"},
                                           {4, key(ui::Key::End), "-"},
                                           {2, key(ui::Key::Down, true), "-"},
                                           {2, key(ui::Key::Enter), "-"}}) {
        // The handler is called directly, so focus and layout play no part here.
        EXPECT_EQ(text_of(widgets::navigation_keys(select, c.selected)(c.key)), c.want);
    }
}

TEST(NavigationPane, ClicksSelectFocusThePaneAndTheToggleCollapses) {
    ui::Interaction i;
    const ui::WidgetKey k = ui::key::derive(0, "nav");
    auto item = [&](std::size_t n) { return ui::key::child_at(ui::key::derive(k, "item"), n); };
    Frame open = frame(i, pane(1, false));
    std::vector<std::string> shown;
    collect_texts(open.scene, open.root, shown);
    EXPECT_EQ(shown, (std::vector<std::string>{"岚栖", "通用", "候选窗口", "快捷键", "云服务", "模糊音"}));
    EXPECT_NEAR(i.find_entry(k)->rect.width, 220, 0.5);
    EXPECT_EQ(click(i, item(3)), std::vector<std::string>{"select 云服务"});
    // Clicking an item focuses the pane and not the item, which lets the arrow key in the next
    // step reach it.
    EXPECT_EQ(i.focused, k);
    // The click on item 3 only sent a message. The frame was built with item 1 selected, so Down
    // leads to item 2 and not to item 4.
    EXPECT_EQ(press_key(i, key(ui::Key::Down)), std::vector<std::string>{"select 快捷键"});
    // Set by hand before the next build, so that the picture is made with focus marked as visible.
    i.focus_visible = true;
    open = frame(i, pane(1, false));
    paint(open, "navigation-pane.png");
    EXPECT_EQ(click(i, ui::key::derive(k, "toggle")), std::vector<std::string>{"toggle"});

    Frame shut = frame(i, pane(1, true));
    shown.clear();
    collect_texts(shut.scene, shut.root, shown);
    // Collapsed, the pane draws neither title nor labels; its width shrinks from 220 to 48, yet
    // the items remain clickable.
    EXPECT_TRUE(shown.empty());
    EXPECT_NEAR(i.find_entry(k)->rect.width, 48, 0.5);
    EXPECT_EQ(click(i, item(0)), std::vector<std::string>{"select 通用"});
    paint(shut, "navigation-pane-collapsed.png");

    // A selection beyond the items marks none.
    Frame none = frame(i, pane(7, false));
    // Index 7 counts as no selection, so Down starts at the first item. The key reaches the pane
    // because the interaction kept its focus from the earlier clicks.
    EXPECT_EQ(press_key(i, key(ui::Key::Down)), std::vector<std::string>{"select 通用"});
}

TEST(ChoiceControls, PageOfControlsInLightAndDark) {
    for (bool dark : {false, true}) {
        const UiMetrics m = dark ? UiMetrics::dark(1) : UiMetrics{};
        ui::Interaction i;
        // Both states live outside the build functions, because the widgets' options hold pointers
        // to them through both frames.
        text_field::TextFieldState number, secret;
        number.text = "5";
        secret.text = "hunter2";
        auto build = [&](bool open) {
            // The flag open is captured by value: it is a parameter of the outer function, which
            // has already returned when frame calls this one.
            return [&, open](ui::FrameScene& f) {
                widgets::ComboBoxOptions co;
                co.labels = layouts;
                co.current = 2;
                co.open = open;
                co.min_width = 180;
                widgets::NumberBoxOptions no;
                no.state = &number;
                no.minimum = 1;
                no.maximum = 9;
                text_field::PasswordBoxOptions po;
                po.state = &secret;
                po.width = 240;
                auto edit = [](text_field::TextEdit) { return msg("edit"); };
                std::vector<NodeId> out;
                // The keys "n", "p" and "c" differ so that the three controls on one page stay
                // separate in the interaction.
                out.push_back(*widgets::number_box(f, no, m, "n", [](std::optional<double>) { return msg("n"); }, edit));
                out.push_back(*text_field::password_box(f, po, m, "p", std::nullopt, edit));
                out.push_back(*widgets::combo_box(f, co, m, "c", combo_messages()));
                return out;
            };
        };
        const Color page = dark ? Color::rgba(0x1f, 0x23, 0x26) : Color::rgba(255, 255, 255);
        // The page is first registered with the list closed, then built again with it open through
        // the same interaction, and only the second frame is painted.
        frame(i, build(false), page);
        Frame fr = frame(i, build(true), page);
        const Pixmap p = paint(fr, dark ? "choice-controls-dark.png" : "choice-controls.png");
        // A minimal check that something was rendered; the appearance itself is left to whoever
        // opens the two pictures.
        EXPECT_GT(p.width(), 0u);
    }
}

}  // namespace
}  // namespace tessaline
