/*
 * Checks that a renderer handle acts as a value: each with_ call returns a changed copy and leaves
 * the handle it was called on alone. The tests build a small theme with themed() and style(), hand
 * it to a Renderer with a dark flag, and read back colours, text styles, family lists and
 * settings. Addresses are compared to learn what copies share: the theme, the text style table and
 * its family lists stay common until the custom font flag changes. An appearance locked by the
 * theme wins over the dark flag, at construction and in later copies.
 */
#include "veltrana-render/renderer/renderer.hpp"

#include <gtest/gtest.h>

namespace theme = veltrana::render::theme;
using veltrana::render::Renderer;
using Color = theme::Color;

namespace {

// Supplies one variable of each kind: "pair" is opaque white in light and opaque black in dark,
// "plain" is the same in both. Without a lock the renderer's dark flag picks the side.
theme::ThemeFile themed(std::optional<theme::LockedAppearance> lock = std::nullopt) {
    theme::ThemeFile t;
    t.meta.id = "t";
    t.meta.appearance = lock;
    t.variables.emplace("pair", theme::Adaptive<Color>::pair(Color(0xffffffffu), Color(0xff000000u)));
    t.variables.emplace("plain", theme::Adaptive<Color>::plain(Color(0x11223344u)));
    return t;
}

// Leaving the family out keeps it unset in the style, which then uses the theme's own list at
// index 0. The line height follows the size, so 16 gives 19.
theme::StyleSpec style(float size, std::optional<std::vector<std::string>> family = std::nullopt) {
    theme::StyleSpec s;
    s.size = size;
    s.line_height = size + 3;
    if (family) s.family = theme::FontFamilies{*family};
    return s;
}

}  // namespace

TEST(RendererHandle, ColoursResolveForTheAppearanceInForce) {
    Renderer light(themed(), false);
    Renderer dark = light.with_dark(true);
    auto pair = theme::ColorRef::variable("pair");
    EXPECT_EQ(light.resolve_color(pair).value, 0xffffffffu);
    EXPECT_EQ(dark.resolve_color(pair).value, 0xff000000u);
    EXPECT_EQ(dark.resolve_color(theme::ColorRef::variable("plain")).value, 0x11223344u);
    EXPECT_EQ(light.resolve_color(theme::ColorRef::literal(Color(7))).value, 7u);
    // Unknown names, the empty name included, are transparent.
    EXPECT_EQ(light.resolve_color(theme::ColorRef::variable("nope")).value, 0u);
    // The empty name goes through the same lookup as others: it is transparent here, and gives 9
    // below once the theme defines a variable with that name.
    EXPECT_EQ(light.resolve_color(theme::ColorRef::variable("")).value, 0u);
    theme::ThemeFile with_empty = themed();
    with_empty.variables.emplace("", theme::Adaptive<Color>::plain(Color(9)));
    EXPECT_EQ(Renderer(with_empty, false).resolve_color(theme::ColorRef::variable("")).value, 9u);
}

// Tries each lock against the opposite flag, both in the constructor and through with_dark, and
// expects the lock to win each time.
TEST(RendererHandle, ALockedAppearanceIsKept) {
    Renderer locked_dark(themed(theme::LockedAppearance::Dark), false);
    EXPECT_TRUE(locked_dark.dark());
    EXPECT_TRUE(locked_dark.with_dark(false).dark());
    EXPECT_EQ(locked_dark.resolve_color(theme::ColorRef::variable("pair")).value, 0xff000000u);
    Renderer locked_light(themed(theme::LockedAppearance::Light), true);
    EXPECT_FALSE(locked_light.dark());
    EXPECT_FALSE(locked_light.with_dark(true).dark());
}

// Follows how family lists are numbered and when the table is rebuilt. Index 0 is the theme's own
// list; further lists are numbered as they first appear in style name order, and an equal list
// reuses its number. So "candidate" takes 1, "index" has no list and stays at 0, "tag" shares 1,
// and "tagline" takes 2.
TEST(RendererHandle, CopiesShareTheTextStylesUnlessTheCustomFontFlagChanges) {
    theme::ThemeFile t = themed();
    t.text.styles.emplace("candidate", style(16, std::vector<std::string>{"Songti SC", "system"}));
    t.text.styles.emplace("tagline", style(13, std::vector<std::string>{"Georgia", "system"}));
    t.text.styles.emplace("tag", style(8, std::vector<std::string>{"Songti SC", "system"}));
    t.text.styles.emplace("index", style(11));
    t.text.family = theme::FontFamilies{{"Noto Sans"}};
    Renderer r(t, false);
    const auto& table = r.text_styles();
    // Indexes follow the style names: "candidate" < "index" < "tag" < "tagline".
    EXPECT_EQ(table.styles.at("candidate").family, 1);
    EXPECT_EQ(table.styles.at("index").family, 0);
    EXPECT_EQ(table.styles.at("tag").family, 1);
    EXPECT_EQ(table.styles.at("tagline").family, 2);
    EXPECT_EQ(table.families.entries()[0], std::vector<std::string>{"Noto Sans"});
    // The flat list names a family once although two styles use it, and leaves out "system".
    EXPECT_EQ(r.font_families(), (std::vector<std::string>{"Noto Sans", "Songti SC", "Georgia"}));

    // The flag is already false, so nothing changes and the same table must come back.
    EXPECT_EQ(&r.with_custom_font(false).text_styles(), &table);
    Renderer custom = r.with_custom_font(true);
    ASSERT_NE(&custom.text_styles(), &table);
    // With the custom font on, the candidate style drops its own list for index 0, and that entry
    // becomes "system" alone in place of the theme's "Noto Sans". The tagline keeps a list of its
    // own.
    EXPECT_EQ(custom.text_styles().styles.at("candidate").family, 0);
    EXPECT_EQ(custom.text_styles().families.entries()[0], std::vector<std::string>{"system"});
    EXPECT_NE(custom.text_styles().styles.at("tagline").family, 0);
    EXPECT_EQ(&custom.with_animations(false).with_font_sizes(20, std::nullopt).text_styles(), &custom.text_styles());
}

TEST(RendererHandle, TextStylesAndFamilyListsAreReadInPlace) {
    theme::ThemeFile t = themed();
    t.text.styles.emplace("candidate", style(16, std::vector<std::string>{"Songti SC", "system"}));
    t.text.styles.emplace("index", style(11));
    Renderer r(t, false);

    // Stops the test if the style is not found, since the next line dereferences the result.
    // Lookup is by exact case, so "Index" finds nothing.
    ASSERT_TRUE(r.text_style("index"));
    EXPECT_EQ(r.text_style("index")->size, 11);
    EXPECT_FALSE(r.text_style("Index"));
    EXPECT_FALSE(r.text_style("missing"));
    // The user's candidate weight replaces the candidate style's only.
    const Renderer bold = r.with_candidate_weight(700);
    EXPECT_EQ(bold.text_style("candidate")->weight, 700);
    EXPECT_EQ(bold.text_style("index")->weight, r.text_style("index")->weight);
    // No weight was set on r, so it still reports the table's value after the bold copy was made.
    EXPECT_EQ(r.text_style("candidate")->weight, r.text_styles().styles.at("candidate").weight);

    // The family lists are the table's own, shared by copies that share it.
    EXPECT_EQ(r.family_table().get(), &r.text_styles().families);
    EXPECT_EQ(r.with_dark(true).with_font_sizes(20, 14).family_table(), r.family_table());
    EXPECT_NE(r.with_custom_font(true).family_table(), r.family_table());
}

TEST(RendererHandle, SettingsAreChangedCopies) {
    Renderer r(themed(), false);
    // Each call works on the copy returned by the one before, so all three settings add up in s
    // while r keeps its defaults.
    Renderer s = r.with_font_sizes(20.0f, 14.0f).with_candidate_weight(700).with_animations(false);
    EXPECT_EQ(s.candidate_size(), 20.0f);
    EXPECT_EQ(s.annotation_size(), 14.0f);
    EXPECT_EQ(s.candidate_weight(), 700);
    EXPECT_FALSE(s.animations());
    EXPECT_EQ(r.candidate_size(), std::nullopt);
    EXPECT_TRUE(r.animations());
    EXPECT_EQ(&s.theme(), &r.theme());
}

// A theme given without files has no fonts, and an asset path that finds nothing gives null.
TEST(RendererHandle, AThemeWithoutFilesHasEmptyAssets) {
    Renderer r(themed(), false);
    EXPECT_TRUE(r.theme_font_files().empty());
    EXPECT_EQ(r.svg_asset("images/x.svg"), nullptr);
    EXPECT_EQ(r.png_asset("images/x.png"), nullptr);
}
