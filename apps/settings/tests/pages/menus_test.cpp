// The window's choice menus: their options and marks, where the panel
// opens, and the menu drawn by the root view over a page.

#include <gtest/gtest.h>

#include "library/library.hpp"
#include "settings/message.hpp"
#include "tessaline-i18n/catalog.hpp"
#include <filesystem>
#include <fstream>

#include "tessaline/host/host.hpp"
#include "tessaline/image/png.hpp"
#include "veltrana-platform/config/file.hpp"
#include "view/choice_menus.hpp"
#include "view/root.hpp"

namespace veltrana::settings::view::testing {
namespace {

namespace ui = tessaline::ui;
using menus::choice_menu;

std::vector<std::string> labels(const menus::ChoiceMenu& m) {
    std::vector<std::string> out;
    for (const auto& o : m.options) out.push_back(o.label);
    return out;
}
// Gives the option's value as TOML text, so strings keep their quotes and numbers have none. No
// index gives a bare none, which cannot be mistaken for the scheme menu's Off, whose value is
// "none" in quotes. An index past the options throws.
std::string value_at(const menus::ChoiceMenu& m, std::optional<std::size_t> i) {
    return i ? m.options.at(*i).value.to_toml() : "none";
}

// These tests need no window: choice_menu works from the App alone, so each test changes the state
// and asks again.
struct Menus : ::testing::Test {
    App app;
    void SetUp() override {
        tessaline::i18n::catalog::set_locale("en");
        platform::catalog::set_locale("en");
        auto library = std::make_shared<library::Library>();
        library->code_schemes = {{"wubi86", "Wubi 86", true, true}};
        library->shuangpin_schemes = {{"mine", "My shuangpin", true, true}};
        app.library = library;
    }
    // Runs even when an ASSERT has ended the test early, so English never leaks into later tests.
    void TearDown() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        platform::catalog::set_locale("zh-Hans");
    }
};

TEST_F(Menus, EveryMenuHasItsButtonKeyAndOptions) {
    // Some counts depend on the library from SetUp. The scheme menu has 13 options because one
    // user scheme sits at index 10, and Off comes last at 12. The code menu has wubi86 and Off.
    // The aux menu has none, as no aux table is set up.
    const struct {
        MenuId menu;
        const char* button;
        const char* section;
        const char* key;
        std::size_t count;
    } cases[] = {
        {font_menu, "font", "general", "font", 1},
        {scheme_menu, "scheme", "general", "scheme", 13},
        {code_menu, "code", "general", "code", 2},
        {auto_phrase_length_menu, "auto-phrase-length", "auto_phrase", "max_chars", 9},
        {learning_language_menu, "learning-language", "general", "learning_language", 6},
        {traditional_menu, "traditional", "general", "traditional_variant", 4},
        {emoji_menu, "emoji", "general", "emoji", 4},
        {kaomoji_menu, "kaomoji", "general", "kaomoji", 4},
        {symbols_menu, "symbols", "general", "symbols", 4},
        {key_hint_menu, "key-hint", "general", "key_hint", 3},
        {aux_scheme_menu, "aux-scheme", "aux_code", "scheme", 0},
        {ui_language_menu, "ui-language", "general", "ui_language", 8},
        {third_input_menu, "third-input", "general", "double_shift_input", 2},
    };
    for (const auto& c : cases) {
        const auto m = choice_menu(c.menu, app);
        // ASSERT and not EXPECT, since the lines below dereference m.
        ASSERT_TRUE(m) << int(c.menu);
        EXPECT_EQ(m->button, c.button);
        EXPECT_EQ(m->section, c.section);
        EXPECT_EQ(m->key, c.key);
        EXPECT_EQ(m->options.size(), c.count) << c.button;
    }
    // An id without a menu gives no value at all. That differs from the aux menu above, which
    // exists with no options.
    EXPECT_FALSE(choice_menu(13, app));
    const auto scheme = choice_menu(scheme_menu, app);
    // The built-in scheme keeps its Chinese name although the locale is English.
    EXPECT_EQ(scheme->options[1].label, "小鹤双拼");
    EXPECT_EQ(scheme->options[10].label, "My shuangpin");
    EXPECT_EQ(scheme->options[12].value.to_toml(), "\"none\"");
    EXPECT_EQ(labels(*choice_menu(emoji_menu, app)),
              (std::vector<std::string>{"Hidden", "Up to 1", "Up to 2", "Up to 3"}));
    // The option at index 2 writes the bare number 2, with no quotes.
    EXPECT_EQ(choice_menu(emoji_menu, app)->options[2].value.to_toml(), "2");
    // A font list that is not loaded yet offers the system font alone.
    app.font_families = std::vector<std::string>{"Noto Sans CJK SC"};
    // The system font stays first once the loaded families follow it.
    EXPECT_EQ(labels(*choice_menu(font_menu, app)), (std::vector<std::string>{"System font", "Noto Sans CJK SC"}));
}

TEST_F(Menus, CurrentAndDisabledOptions) {
    // A reference into the app's config, so each change below is seen by the next call to
    // choice_menu.
    auto& g = app.config.general;
    // Shape code only: the code menu's Off cannot be chosen.
    g.scheme = "none";
    g.code = "wubi86";
    // Off is the first option of the code menu, hence index 0, while in the scheme menu it is the
    // last. Disabling it here keeps pinyin and shape code from both being off.
    EXPECT_EQ(choice_menu(code_menu, app)->disabled, 0u);
    EXPECT_EQ(value_at(*choice_menu(code_menu, app), choice_menu(code_menu, app)->current), "\"wubi86\"");
    EXPECT_FALSE(choice_menu(scheme_menu, app)->disabled);
    // No shape code: the scheme menu's Off cannot be chosen.
    g.scheme = " xiaohe ";
    g.code = "off";
    const auto scheme = choice_menu(scheme_menu, app);
    EXPECT_EQ(scheme->disabled, scheme->options.size() - 1);
    // The blanks around the stored value are ignored when the current option is looked up.
    EXPECT_EQ(value_at(*scheme, scheme->current), "\"xiaohe\"");
    EXPECT_EQ(value_at(*choice_menu(code_menu, app), choice_menu(code_menu, app)->current), "\"off\"");
    // A user scheme that is not installed marks "custom", which no option has.
    g.scheme = "theirs";
    EXPECT_EQ(choice_menu(scheme_menu, app)->current, std::nullopt);

    // An empty setting marks zh-Hans, and " system " is matched without its blanks.
    const std::pair<const char*, const char*> languages[] = {{"", "\"zh-Hans\""}, {" system ", "\"system\""}, {"de", "\"de\""}};
    for (const auto& [stored, marked] : languages) {
        g.ui_language = stored;
        const auto m = choice_menu(ui_language_menu, app);
        EXPECT_EQ(value_at(*m, m->current), marked) << stored;
    }
    // Stored lengths are brought into the range 2 to 10 that the nine options cover: 0 and 1 mark
    // 2, 4 stays 4, and 25 marks 10.
    const std::pair<std::uint32_t, const char*> lengths[] = {{0, "2"}, {1, "2"}, {4, "4"}, {25, "10"}};
    for (const auto& [stored, marked] : lengths) {
        app.config.auto_phrase.max_chars = stored;
        const auto m = choice_menu(auto_phrase_length_menu, app);
        EXPECT_EQ(value_at(*m, m->current), marked) << stored;
    }
    g.learning_language = "fr";
    // An unknown language marks nothing. It is not moved to a nearby option as the lengths are.
    EXPECT_EQ(choice_menu(learning_language_menu, app)->current, std::nullopt);
}

TEST_F(Menus, AuxSchemeMarksTheConfiguredTableElseTheFirstAccepted) {
    auto library = std::make_shared<library::Library>();
    library::LibraryEntry stroke, mine;
    stroke.id = "stroke";
    stroke.name = "Strokes";
    mine.id = "mine";
    // Built-in tables are listed before the user's own. The second entry has no name, so its id
    // serves as the label.
    library->builtin_aux = {stroke};
    library->user_aux = {mine};
    app.library = library;
    const auto m = choice_menu(aux_scheme_menu, app);
    EXPECT_EQ(labels(*m), (std::vector<std::string>{"Strokes", "mine"}));
    EXPECT_EQ(value_at(*m, m->current), "\"stroke\"");
    // A disabled table is passed over when the mark falls back to the first accepted one, so it
    // moves from "stroke" to "mine".
    app.config.aux_code.disabled = {"stroke"};
    EXPECT_EQ(value_at(*choice_menu(aux_scheme_menu, app), choice_menu(aux_scheme_menu, app)->current), "\"mine\"");
    app.config.aux_code.scheme = " stroke ";
    // "stroke" is still in the disabled list here, yet naming it as the scheme is enough for its
    // name to be shown. Blanks around the id are ignored.
    EXPECT_EQ(menus::chosen_code_table(app.config.aux_code, library.get()), "Strokes");
}

TEST(MenuPlacement, OpensWhereThereIsRoom) {
    // Room is measured from the button. In the first case its bottom is at 472 + 28 = 500, which
    // leaves 100 px below and 472 above, so the panel goes up at the full 320. In the third there
    // are 100 - 48 = 52 px below and 20 above: it goes down, and the height is raised from 52 to
    // 80.
    const struct {
        float x, y, w, h, window_w, window_h, scale;
        // In order: left, width, greatest height, upwards, offset. The panel is at least 200 wide
        // and stays 12 px clear of the right edge: 1000 - 240 - 12 = 748 and 1000 - 200 - 12 =
        // 788. In the 150-px window the same sum is negative, so left becomes 0. At scale 2 the
        // limits double to 400 and 640.
        menus::Placement want;
    } cases[] = {
        // 100 px above the bottom of a 600-px window: too little room below, so upwards.
        {40, 472, 160, 28, 1000, 600, 1, {40, 200, 320, true, 132}},
        // Plenty below: downwards, capped at 320.
        {40, 100, 160, 28, 1000, 600, 1, {40, 200, 320, false, 132}},
        // Little room either way: the larger side, never under 80.
        {40, 20, 160, 28, 1000, 100, 1, {40, 200, 80, false, 52}},
        // A wide button gives its width; near the right edge the panel moves left.
        {900, 100, 240, 28, 1000, 600, 1, {748, 240, 320, false, 132}},
        {900, 100, 150, 28, 1000, 600, 1, {788, 200, 320, false, 132}},
        // Never past the left edge.
        {10, 100, 150, 28, 150, 600, 1, {0, 200, 320, false, 132}},
        // Lengths follow the scale.
        {100, 200, 300, 56, 2000, 1200, 2, {100, 400, 640, false, 264}},
    };
    for (const auto& c : cases) {
        const auto p = menus::place_menu(c.x, c.y, c.w, c.h, c.window_w, c.window_h, c.scale);
        EXPECT_FLOAT_EQ(p.left, c.want.left) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(p.width, c.want.width) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(p.max_height, c.want.max_height) << c.x << "," << c.y;
        EXPECT_EQ(p.upwards, c.want.upwards) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(p.offset, c.want.offset) << c.x << "," << c.y;
    }
}

// The root view over a real window state: the open menu hangs from its
// button, a choice writes the key, a click outside closes it.
class Window : public tessaline::host::Application {
public:
    // Tests write to this directly between frames. update() records messages without applying
    // them, so the page and the open menu change when a test says so and not through a click.
    App state;
    Pages pages{std::nullopt};
    std::vector<const Message*> seen;
    // The kind of each settings message, as its variant index, in the order received.
    std::vector<std::size_t> sent;

    tessaline::Result<tessaline::NodeId> view(ui::FrameScene& f, float scale, std::uint32_t width,
                                              std::uint32_t height) override {
        return root(f, state, pages, scale, width, height);
    }
    bool update(const ui::Message& message) override {
        // Messages that are not the settings window's own give null here and are not recorded.
        if (const Message* m = from_ui(message)) {
            sent.push_back(m->index());
            // Stays empty until a SetValue arrives, which is how a test can tell that a click
            // wrote nothing.
            if (const auto* set = m->get<msg::SetValue>()) last_set = set->section + "." + set->key + " = " + set->value.to_toml();
        }
        return true;
    }
    std::string last_set;
};

struct RootMenu : ::testing::Test {
    // The host owns the app through the unique_ptr below, so this pointer must not be deleted. It
    // has to stay declared before host, whose initializer uses it.
    Window* app = new Window;
    tessaline::host::Host host{std::unique_ptr<tessaline::host::Application>(app), [] {
                                   auto l = tessaline::FontLibrary::load("zh-CN");
                                   // ASSERT cannot be used while a member is being initialised.
                                   // The throw makes gtest report the test as failed with the
                                   // loader's own text.
                                   if (!l) throw std::runtime_error(l.error().describe());
                                   return std::move(*l);
                               }()};
    void SetUp() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        platform::catalog::set_locale("zh-Hans");
    }
    void frame() { ASSERT_TRUE(host.build_frame(1, 1100, 760, std::chrono::steady_clock::now()).ok()); }
    // True if the key was registered by the frames built so far, so call frame() after changing
    // the state.
    bool shown(ui::WidgetKey k) { return host.interaction().find_entry(k) != nullptr; }
    void shoot(const std::string& name) {
        // The clock is set two seconds ahead so that running transitions have ended in the
        // picture.
        auto shot = host.build_frame(1, 1100, 760, std::chrono::steady_clock::now() + std::chrono::seconds(2));
        ASSERT_TRUE(shot.ok());
        auto region = tessaline::host::Host::window_region(*shot);
        ASSERT_TRUE(region.ok());
        // Pictures go beside the test binary, wherever the test is started from.
        const auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "artefacts" / "pages";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / name, std::ios::binary) << tessaline::image::encode_png(*region);
    }
};

TEST_F(RootMenu, TheOpenMenuHangsFromItsButton) {
    app->state.page = Page::Candidates;
    // One frame with the menu shut registers the button, so that the next one has a rectangle to
    // hang the menu from.
    frame();
    app->state.open_menu = emoji_menu;
    frame();
    const ui::WidgetKey option = ui::key::derive_indexed(0, "menu", 2);
    ASSERT_TRUE(shown(option));
    // Both entries are read before another frame is built. The panel row is known to exist from
    // the check above; the button still needs its own.
    const auto* button = host.interaction().find_entry(ui::key::derive(0, "emoji"));
    const auto* panel_row = host.interaction().find_entry(option);
    ASSERT_NE(button, nullptr);
    // 166 px under the button's bottom is less than half the tallest menu: it opens upwards.
    EXPECT_LE(panel_row->rect.y + panel_row->rect.height, button->rect.y);
    shoot("menu-emoji.png");
    ASSERT_TRUE(host.click_element(option).ok());
    EXPECT_EQ(app->last_set, "general.emoji = 2");
    // The choice before this did not close the menu, because the state is left alone. The area
    // outside it is therefore still there to click.
    ASSERT_TRUE(host.click_element(ui::key::derive(0, "menu", "outside")).ok());
    EXPECT_EQ(app->sent.back(), MessageValue(msg::CloseMenu{}).index());

    // On a page without the button the menu stays open but is not drawn.
    app->state.page = Page::Input;
    // Two frames pass before the check, so it does not rest on the button's entry from the
    // Candidates page.
    frame();
    frame();
    EXPECT_FALSE(shown(option));
    EXPECT_FALSE(shown(ui::key::derive(0, "menu", "outside")));
}

// A disabled option is drawn but its click asks for nothing.
TEST_F(RootMenu, TheDisabledOptionSendsNothing) {
    app->state.page = Page::Input;
    // With shape code off, the scheme menu has to disable its own Off.
    app->state.config.general.code = "off";
    frame();
    app->state.open_menu = scheme_menu;
    frame();
    const auto m = choice_menu(scheme_menu, app->state);
    // Both the menu and its disabled index are dereferenced next, so the test stops here if either
    // is missing.
    ASSERT_TRUE(m && m->disabled);
    const ui::WidgetKey off = ui::key::derive_indexed(0, "menu", *m->disabled);
    ASSERT_TRUE(shown(off));
    (void)host.click_element(off);
    EXPECT_TRUE(app->last_set.empty());
    shoot("menu-scheme.png");
    // An enabled option in the same menu does write its key, which shows that the silence above
    // was due to the disabled option.
    ASSERT_TRUE(host.click_element(ui::key::derive_indexed(0, "menu", 1)).ok());
    EXPECT_EQ(app->last_set, "general.scheme = \"xiaohe\"");
}

}  // namespace
}  // namespace veltrana::settings::view::testing
