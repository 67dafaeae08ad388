/*
 * Builds the input page in a headless host, or straight into a scene, and checks which rows show,
 * what the label helpers return and what each click asks for. The fixture tests fill config and
 * notice first, then call frame(), then click, and compare app->said with the clicks in order. A
 * click is recorded but never written back to config, so each expected line follows from the
 * config set at the top of the test. The catalog locale is shared state: the tests that switch to
 * English put zh-Hans back at their end.
 */
#include "page_host.hpp"
#include "library/library.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "tessaline/interact/interaction.hpp"
#include "veltrana-platform/config/file.hpp"
#include "view/menus.hpp"
#include "view/pages/input/page.hpp"

namespace veltrana::settings::view::testing {
namespace {

namespace ip = pages::input;

// What is absent matters as much as what is listed. "zhengma" and "theirs" are in neither scheme
// list, and the tests use them as ids that are not installed. Adding either here would break those
// cases.
library::Library sample_library() {
    library::Library l;
    l.code_schemes = {{"wubi86", "五笔 86", true, false}, {"cangjie", "仓颉", false, true}};
    l.shuangpin_schemes = {{"mine", "我的双拼", true, true}};
    library::LibraryEntry stroke;
    stroke.id = "stroke";
    stroke.name = "笔画";
    stroke.entries = 20902;
    library::LibraryEntry mine;
    mine.id = "my-codes";
    mine.name = "我的辅码";
    mine.entries = 1200;
    l.builtin_aux = {stroke};
    l.user_aux = {mine};
    return l;
}

struct InputPage : PageTest {
    platform::config::Config config;
    library::Library library = sample_library();
    Notice notice;
    tessaline::text_field::TextFieldState fuzzy_draft;

    // The lambda captures the fixture and makes a new PageState on each build, so a member changed
    // in a test body shows up at the next frame().
    void SetUp() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        platform::catalog::set_locale("zh-Hans");
        app->build = [this](ui::FrameScene& f, const Look& look, const Messages& m) {
            return ip::build(f, look, ip::PageState{config, &library, notice, &fuzzy_draft, std::nullopt, false}, m);
        };
        // Physical pixels. frame() builds at scale 2, so this gives the page 1850 logical pixels
        // of height.
        height = 3700;
    }
};

// The titles of the scheme card's rows, as the page registers them.
std::vector<std::string> scheme_rows(const platform::config::Config& config, const library::Library& library) {
    RecordingMessages messages;
    const ui::Interaction interaction;
    ui::FrameScene f(interaction);
    Notice notice;
    // No host is needed to read the names, and the fuzzy draft is null here: the page has to build
    // without it.
    EXPECT_TRUE(ip::build(f, Look::make(false, 1), ip::PageState{config, &library, notice, nullptr, std::nullopt, false},
                          messages)
                    .ok());
    std::vector<std::string> titles;
    // The card registers its own name after its rows, so what comes before "Scheme" is the list of
    // rows, in page order. If that name never came up, the names of the later cards would be
    // returned too and the comparison would fail.
    for (const auto& e : f.named_elements) {
        if (e.id == "Scheme") break;
        titles.push_back(e.id);
    }
    return titles;
}

TEST(InputRows, TheSchemeDecidesWhichRowsShow) {
    tessaline::i18n::catalog::set_locale("en");
    const library::Library library = sample_library();
    // The rule rows need shape code alone: "none" with "wubi86" has the two commit rules, while
    // "pinyin" with "wubi86" loses them and keeps the three key hint rows. Xiaohe gets key hints
    // without any shape code.
    const struct {
        const char* scheme;
        const char* code;
        std::vector<std::string> rows;
    } cases[] = {
        {"pinyin", "off", {"Pinyin", "Commit split selections together", "Shape code"}},
        {"xiaohe",
         "off",
         {"Pinyin", "Show keys in the text field", "Show keys in the candidate window", "Full pinyin too",
          "Commit split selections together", "Shape code", "Key hints", "Key hint size", "Key hint opacity"}},
        {"none",
         "wubi86",
         {"Pinyin", "Commit split selections together", "Shape code", "Auto-commit a unique full code",
          "Commit on overflow", "Key hints", "Key hint size", "Key hint opacity"}},
        // A scheme that is not installed has no rule rows.
        {"none", "zhengma", {"Pinyin", "Commit split selections together", "Shape code"}},
        {"pinyin", "wubi86", {"Pinyin", "Commit split selections together", "Shape code", "Key hints", "Key hint size",
                              "Key hint opacity"}},
    };
    for (const auto& c : cases) {
        // A fresh config for each case, so that nothing carries over from the one before.
        platform::config::Config config;
        config.general.scheme = c.scheme;
        config.general.code = c.code;
        EXPECT_EQ(scheme_rows(config, library), c.rows) << c.scheme << " " << c.code;
    }
    // EXPECT failures do not leave the test, so this line is still reached after one. An ASSERT
    // above would skip it and leave English set for the tests that follow.
    tessaline::i18n::catalog::set_locale("zh-Hans");
}

TEST(InputRows, ButtonLabelsAndRules) {
    tessaline::i18n::catalog::set_locale("en");
    const library::Library library = sample_library();
    platform::config::GeneralConfig g;
    g.scheme = "mine";
    EXPECT_EQ(ip::scheme_label(g, library), "我的双拼");
    g.scheme = "theirs";
    // An id the library lacks is shown as stored, with a mark, so the user can still see what the
    // config holds.
    EXPECT_EQ(ip::scheme_label(g, library), "theirs (not found)");
    g.code = "off";
    EXPECT_EQ(ip::code_label(g, library), "Off");
    g.code = "zhengma";
    EXPECT_EQ(ip::code_label(g, library), "zhengma (not found)");
    g.code = "wubi86";
    EXPECT_EQ(ip::code_label(g, library), "五笔 86");
    platform::config::Config config;
    // Nothing is set for wubi86 in this config, and the answers match the true and false that
    // sample_library gives the scheme. Once top is set in the config, the config's value is the
    // one that counts.
    EXPECT_TRUE(ip::code_rule(config, library, "wubi86", "auto_commit"));
    EXPECT_FALSE(ip::code_rule(config, library, "wubi86", "top"));
    config.code["wubi86"].top = true;
    EXPECT_TRUE(ip::code_rule(config, library, "wubi86", "top"));
    EXPECT_EQ(ip::rule_label("z_zh"), "z = zh");
    // Built-in rules are named with an underscore and custom ones with an equals sign; both come
    // out in the same spaced form.
    EXPECT_EQ(ip::rule_label("ian=iang"), "ian = iang");
    // The list holds the rules that are switched off. A rule found in it is taken out, and one not
    // in it is added at the end, with the others kept in order.
    EXPECT_EQ(ip::toggled_custom_off({"a=b", "zh=j"}, "a=b"), (std::vector<std::string>{"zh=j"}));
    EXPECT_EQ(ip::toggled_custom_off({"zh=j"}, "a=b"), (std::vector<std::string>{"zh=j", "a=b"}));
    // Fifteen characters show the option for ten.
    EXPECT_EQ(menus::phrase_length_labels()[menus::phrase_length_index(15)], "10 characters");
    tessaline::i18n::catalog::set_locale("zh-Hans");
}

TEST_F(InputPage, EveryControlWritesItsKey) {
    config.general.scheme = "xiaohe";
    config.general.key_hint = platform::config::KeyHintMode::Auto;
    config.fuzzy.custom = {"ian=iang", "fa=hua"};
    // One custom rule starts off and the other on, so the two clicks below cover both directions.
    config.fuzzy.custom_off = {"fa=hua"};
    config.aux_code.enabled = true;
    notice.set("fuzzy-custom", "认不出这些，没加：xyz");
    frame();
    click(ui::key::derive(0, "scheme"));
    click(ui::key::derive(0, "general.shuangpin_raw_preedit"));
    click(ui::key::derive(0, "code"));
    click(ui::key::derive(0, "key-hint"));
    // The step buttons have no name of their own at the top level: their key is derived from the
    // key of the row's control.
    click(ui::key::derive(ui::key::derive(0, "key-hint-size"), "increase"));
    click(ui::key::derive(ui::key::derive(0, "key-hint-opacity"), "decrease"));
    click(ui::key::derive(0, "auto-phrase-length"));
    click(ui::key::derive(0, "n_l"));
    click(ui::key::derive(0, "fuzzy-custom", "fa=hua"));
    // The click before this one changed nothing in config, so "fa=hua" is still in the off list
    // and the new rule joins it, giving [fa=hua,ian=iang] and not [ian=iang].
    click(ui::key::derive(0, "fuzzy-custom", "ian=iang"));
    click(ui::key::derive(0, "general.spelling_correction"));
    click(ui::key::derive(0, "aux-scheme"));
    click(ui::key::derive(0, "general.aux_code_show"));
    EXPECT_EQ(app->said, (std::vector<std::string>{
                             "open menu 1", "set general.shuangpin_raw_preedit = true", "open menu 2", "open menu 9",
                             "set general.key_hint_size = 105", "set general.key_hint_opacity = 80", "open menu 3",
                             "set fuzzy.n_l = true", "set fuzzy.custom_off = []",
                             "set fuzzy.custom_off = [fa=hua,ian=iang]", "set general.spelling_correction = false",
                             "open menu 10", "set general.aux_code_show = true"}));
    shoot("input.png");
}

TEST_F(InputPage, ShapeCodeOnlyDisablesPinyinRows) {
    config.general.scheme = "none";
    config.general.code = "wubi86";
    config.auto_phrase.enabled = false;
    frame();
    (void)host.click_element(ui::key::derive(0, "z_zh"));
    (void)host.click_element(ui::key::derive(0, "general.spelling_correction"));
    (void)host.click_element(ui::key::derive(0, "auto-phrase-length"));
    (void)host.click_element(ui::key::derive(0, "aux-scheme"));
    (void)host.click_element(ui::key::derive(ui::key::derive(0, "key-hint-size"), "increase"));
    // The clicks above go to the host directly and drop their results, since click() would fail
    // the test on an error. What counts is that none of the five produced a message.
    EXPECT_TRUE(app->said.empty());
    // This rule row exists because pinyin is off. Its click shows that the page still answers, so
    // the silence above comes from the disabled controls.
    click(ui::key::derive(0, "code.wubi86.top"));
    EXPECT_EQ(app->said, (std::vector<std::string>{"code rule top = true"}));
    shoot("input-wubi.png");
}

}  // namespace
}  // namespace veltrana::settings::view::testing
