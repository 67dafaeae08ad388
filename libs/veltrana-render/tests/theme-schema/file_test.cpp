/*
 * Reads theme JSON through the theme file reader and the single readers for meta, style and
 * material, then compares either the exact message or the fields of the record. Rows of a table go
 * through check, which edits one key of the complete theme with theme_with and turns the result
 * into a string with theme_error. Records that read are looked at field by field through value_of.
 * Arrays are fed beside objects, because the readers also take records by position. Messages are
 * compared whole, so a change of wording or of reading order in a reader fails here.
 */
#include "fixture.hpp"
#include "support.hpp"

#include "veltrana-render/theme/file.hpp"

namespace {

using namespace theme_test;
namespace theme = veltrana::render::theme;

// Folds success and failure into one string, so that a table row needs a single column for its
// outcome: "ok" means the theme read, anything else is the reader's message.
std::string theme_error(const json::Content& value) {
    auto r = theme::read_theme_file(value);
    return r ? "ok" : r.error().message;
}

// One edit of the full theme and its outcome. An empty section addresses the top level. The value
// is JSON text, so a JSON string carries its own quotes inside the raw literal, and the text must
// parse because theme_with dereferences the parse result directly.
struct KeyCase {
    const char* name;
    const char* section;
    const char* key;
    const char* value;  // nullptr: the key is removed
    const char* message;
};

// A mismatch does not stop the loop, since EXPECT_EQ lets the remaining rows run; the name
// streamed at the end tells which row failed.
void check(std::span<const KeyCase> cases) {
    for (const KeyCase& c : cases) {
        // The pointer is tested first because a string_view must not be built from a null pointer.
        // A null pointer becomes nullopt and removes the key, whereas the text "null" keeps the
        // key with a JSON null; the two often give different messages.
        auto value = c.value ? std::optional<std::string_view>(c.value) : std::nullopt;
        EXPECT_EQ(theme_error(theme_with(c.section, c.key, value)), c.message) << c.name;
    }
}

TEST(ThemeFileRecord, FullThemeReads) {
    auto theme = value_of(full_theme, theme::read_theme_file);
    EXPECT_EQ(theme.schema, 1u);
    EXPECT_EQ(theme.meta.id, "base");
    EXPECT_EQ(theme.meta.name, "基础");
    // The meta object of the full theme has no appearance key, and that reads as nullopt rather
    // than as a default of light or dark.
    EXPECT_EQ(theme.meta.appearance, std::nullopt);
    EXPECT_EQ(theme.variables.size(), 3u);
    // A bare colour string gives the plain form: "#3366ff" is split into 0x33, 0x66 and 0xff.
    EXPECT_EQ(theme.variables.at("accent"), theme::Adaptive<theme::Color>::plain(theme::Color::rgba(0x33, 0x66, 0xff)));
    // An object with light and dark gives the pair form, with the light value first.
    EXPECT_EQ(theme.text.gamma, theme::Adaptive<float>::pair(0.85f, 0.75f));
    // The candidate style states only size and line_height, so 400 is the default weight.
    EXPECT_EQ(theme.text.styles.at("candidate").weight, 400);
    EXPECT_EQ(theme.text.styles.at("annotation").line_height, 15.0f);
    EXPECT_EQ(theme.components.size(), 1u);
    EXPECT_EQ(theme.windows.vertical.box.min_width, 180.0f);
    EXPECT_EQ(theme.status.gear_size, 15.0f);
    EXPECT_EQ(theme.status.effects.size(), 1u);
    EXPECT_EQ(theme.status.root, std::nullopt);
    EXPECT_EQ(theme.keyboard.touch_radius, std::nullopt);
    // The weight is written as the word "semibold" and arrives as the number 600. The font is
    // given as an object, which is why inline_font() can be dereferenced here.
    EXPECT_EQ(theme.keyboard.key_font.inline_font()->weight, 600);
    EXPECT_EQ(theme.panel.cell, 46.0f);
    EXPECT_NE(theme.panel.highlight.color(), nullptr);
    EXPECT_FALSE(theme.material);
    EXPECT_TRUE(theme.fonts.empty());
}

TEST(ThemeFileRecord, TopLevelKeys) {
    // The schema is read as u32, so 4294967295 passes and 4294967296, one more, is refused. A null
    // counts as absent for material but is a type error for schema and fonts. Unknown keys are
    // skipped with whatever they hold, and key names are case-sensitive: "Schema" is ignored while
    // the valid "schema" is still there.
    const KeyCase cases[] = {
        {"schema 1.0", "", "schema", "1.0", "invalid type: floating point `1.0`, expected u32"},
        {"schema -1", "", "schema", "-1", "invalid value: integer `-1`, expected u32"},
        {"schema max", "", "schema", "4294967295", "ok"},
        {"schema too large", "", "schema", "4294967296", "invalid value: integer `4294967296`, expected u32"},
        {"schema null", "", "schema", "null", "invalid type: null, expected u32"},
        {"no schema", "", "schema", nullptr, "missing field `schema`"},
        {"material null", "", "material", "null", "ok"},
        {"material glass", "", "material", R"({"kind": "glass"})", "ok"},
        {"material map kind", "", "material", R"({"kind": {"glass": null}})", "ok"},
        {"material kind payload", "", "material", R"({"kind": {"glass": 1}})",
         "invalid type: integer `1`, expected unit"},
        {"material kind empty map", "", "material", R"({"kind": {}})",
         "invalid value: map, expected map with a single key"},
        {"material kind number", "", "material", R"({"kind": 1})",
         "invalid type: integer `1`, expected string or map"},
        {"material appearance light", "", "material", R"({"kind": "blur", "appearance": "light"})",
         "unknown variant `light`, expected `system` or `auto`"},
        {"material without kind", "", "material", R"({"tint": "#ffffff20"})", "missing field `kind`"},
        {"fonts null", "", "fonts", "null", "invalid type: null, expected a sequence"},
        {"fonts object", "", "fonts", "{}", "invalid type: map, expected a sequence"},
        {"fonts two strings", "", "fonts", R"([["a.ttf", "b.ttf"]])",
         "invalid length 2, expected fewer elements in array"},
        {"fonts", "", "fonts", R"([{"file": "fonts/a.ttf"}, ["b.otf"]])", "ok"},
        {"components array", "", "components", "[]", "invalid type: sequence, expected a map"},
        {"component array", "", "components", R"({"x": []})", "invalid type: sequence, expected struct NodeSpec"},
        {"variables reference", "", "variables", R"({"a": "@text"})",
         "data did not match any variant of untagged enum Adaptive"},
        {"leftover extends", "", "extends", R"({"anything": [1, 2]})", "ok"},
        {"capitalised key skipped", "", "Schema", R"("x")", "ok"},
        {"meta string", "", "meta", R"("base")", "invalid type: string \"base\", expected struct Meta"},
        {"window as array", "windows", "vertical", R"(["frame"])", "invalid type: sequence, expected struct NodeSpec"},
        {"no strip", "windows", "strip", nullptr, "missing field `strip`"},
    };
    check(cases);

    auto only_required = json::parse(full_theme);
    // Both keys are taken out altogether, not set to null or to an empty object, so this covers
    // the defaults for absent keys.
    std::erase_if(*only_required->mutable_members(),
                  [](const json::Member& m) { return m.key == "variables" || m.key == "components"; });
    auto minimal = theme::read_theme_file(*only_required);
    // ASSERT, not EXPECT, because the lines below dereference the result.
    ASSERT_TRUE(minimal) << minimal.error().message;
    EXPECT_TRUE(minimal->variables.empty());
    EXPECT_TRUE(minimal->components.empty());
    EXPECT_TRUE(minimal->fonts.empty());
    EXPECT_FALSE(minimal->material);

    // Here the root itself is the wrong value, which theme_with cannot produce, so the JSON text
    // goes straight to the reader.
    EXPECT_EQ(error_of(R"("base")", theme::read_theme_file),
              "invalid type: string \"base\", expected struct ThemeFile");
}

TEST(ThemeFileRecord, FirstErrorInKeyOrder) {
    // "meta" sorts before "schema": its error wins however the file orders them.
    auto two_wrong = theme_with("", "schema", "1.0");
    // theme_with has appended the wrong schema at the end. Removing meta and appending a wrong one
    // puts it behind schema, so the written order is the opposite of the sorted order.
    auto& members = *two_wrong.mutable_members();
    std::erase_if(members, [](const json::Member& m) { return m.key == "meta"; });
    members.push_back(json::Member{"meta", {}, *json::parse("3")});
    EXPECT_EQ(theme_error(two_wrong), "invalid type: integer `3`, expected struct Meta");
    // The reference still points into two_wrong, so this turns the written order round. The same
    // message must come back.
    std::reverse(members.begin(), members.end());
    EXPECT_EQ(theme_error(two_wrong), "invalid type: integer `3`, expected struct Meta");

    // A missing key is reported only when every present key read.
    auto missing_and_wrong = theme_with("", "text", std::nullopt);
    // The text key is already gone, and status now gets a value of the wrong shape. If absent keys
    // were looked for first, the message would be "missing field `text`".
    missing_and_wrong = [&] {
        auto v = missing_and_wrong;
        for (json::Member& m : *v.mutable_members()) {
            if (m.key == "status") m.value = *json::parse("[]");
        }
        return v;
    }();
    // An empty array counts as the positional form of the status record, so the complaint is about
    // its length and not about its type.
    EXPECT_EQ(theme_error(missing_and_wrong), "invalid length 0, expected struct StatusSpec with 12 elements");
}

TEST(ThemeFileRecord, MetaAndText) {
    // The number in a length message is the position where a needed element was lacking, not the
    // size of the array: [1.0] has one element, yet the text settings report 2, because the
    // element at index 1 may be left out. Weights run from 1 to 1000 inclusive, so 0 and 1001
    // fail; 450.5 is neither a whole number nor a word. An author may be omitted from the object
    // form but must not be null in the array form.
    const KeyCase cases[] = {
        {"meta without author", "", "meta", R"({"id": "a", "name": "A"})", "ok"},
        {"appearance null", "", "meta", R"({"id": "a", "name": "A", "appearance": null})", "ok"},
        {"appearance system", "", "meta", R"({"id": "a", "name": "A", "appearance": "system"})",
         "unknown variant `system`, expected `light` or `dark`"},
        {"meta without name", "", "meta", R"({"id": "a"})", "missing field `name`"},
        {"meta of four", "", "meta", R"(["a", "A", "me", "MIT"])",
         "invalid length 4, expected struct Meta with 5 elements"},
        {"meta of five", "", "meta", R"(["a", "A", "me", "MIT", null])", "ok"},
        {"meta null author", "", "meta", R"(["a", "A", null, "MIT", null])", "invalid type: null, expected a string"},
        {"gamma single", "text", "gamma", "1.8", "ok"},
        {"gamma light only", "text", "gamma", R"({"light": 1.4})",
         "data did not match any variant of untagged enum Adaptive"},
        {"text of gamma only", "", "text", "[1.0]", "invalid length 2, expected struct TextSettings with 3 elements"},
        {"family", "text", "family", R"(["Noto Sans CJK SC", "system"])", "ok"},
        {"family null", "text", "family", "null", "ok"},
        {"weight 1000", "text", "styles", R"({"a": {"size": 1, "line_height": 1, "weight": 1000}})", "ok"},
        {"weight 0", "text", "styles", R"({"a": {"size": 1, "line_height": 1, "weight": 0}})",
         "字重 0 不在 1–1000 之内"},
        {"weight 1001", "text", "styles", R"({"a": {"size": 1, "line_height": 1, "weight": 1001}})",
         "字重 1001 不在 1–1000 之内"},
        {"weight Bold", "text", "styles", R"({"a": {"size": 1, "line_height": 1, "weight": "Bold"}})",
         "不认识的字重 Bold"},
        {"weight 450.5", "text", "styles", R"({"a": {"size": 1, "line_height": 1, "weight": 450.5}})",
         "data did not match any variant of untagged enum Raw"},
        {"style oblique", "text", "styles", R"({"a": {"size": 1, "line_height": 1, "style": "oblique"}})",
         "unknown variant `oblique`, expected `normal` or `italic`"},
        {"style of two numbers", "text", "styles", R"({"a": [16, 19]})", "ok"},
        {"style of one number", "text", "styles", R"({"a": [16]})",
         "invalid length 1, expected struct StyleSpec with 5 elements"},
        {"style of a string", "text", "styles", R"({"a": ["16"]})", "invalid type: string \"16\", expected f32"},
        {"style null weight", "text", "styles", R"({"a": [16, 19, null]})",
         "data did not match any variant of untagged enum Raw"},
        {"styles missing", "text", "styles", nullptr, "missing field `styles`"},
    };
    check(cases);

    // The map form {"italic": null} means the same as the word "italic".
    auto style = value_of(R"({"size": 16, "line_height": 19, "style": {"italic": null}})", theme::read_style);
    EXPECT_EQ(style.style, theme::FontStyle::Italic);
    EXPECT_EQ(style.weight, 400);
    // Only size and line_height are needed by position; [16, 19] leaves the other three elements
    // to their defaults.
    auto pair = value_of("[16, 19]", theme::read_style);
    EXPECT_EQ(pair, (theme::StyleSpec{16, 19, 400, std::nullopt, theme::FontStyle::Normal}));
    auto meta = value_of(R"({"id": "a", "name": "A"})", theme::read_meta);
    // Absent author and license become empty strings, not nullopt.
    EXPECT_EQ(meta.author, "");
    EXPECT_EQ(meta.license, "");
}

TEST(ThemeFileRecord, MaterialPositionsAndBackdrop) {
    // Unlike a style, a material given by position must be written out to its full length, with
    // null for each value that is not set.
    EXPECT_EQ(error_of(R"(["glass"])", theme::read_material),
              "invalid length 1, expected struct MaterialSpec with 3 elements");
    auto glass = value_of(R"(["glass", null, null])", theme::read_material);
    EXPECT_EQ(glass, (theme::MaterialSpec{theme::Material::Glass, std::nullopt, std::nullopt}));

    // The rows spell out the rule. An "auto" on the material makes it follow the backdrop and
    // "system" stops it. Without either, glass follows and blur does not. A "dark" in meta stops
    // glass that states nothing itself, and a theme without a material does not follow.
    struct Case {
        const char* material;
        const char* appearance;  // of meta, or nullptr
        bool follows;
    } cases[] = {
        {R"({"kind": "glass"})", nullptr, true},
        {R"({"kind": "glass", "appearance": "auto"})", nullptr, true},
        {R"({"kind": "glass", "appearance": "system"})", nullptr, false},
        {R"({"kind": "blur"})", nullptr, false},
        {R"({"kind": "blur", "appearance": "auto"})", nullptr, true},
        {R"({"kind": "glass"})", R"("dark")", false},
        {"null", nullptr, false},
    };
    for (const auto& c : cases) {
        auto value = theme_with("", "material", c.material);
        if (c.appearance) {
            for (json::Member& m : *value.mutable_members()) {
                // The full theme's meta has no appearance, so appending cannot create a duplicate
                // key.
                if (m.key == "meta") m.value.mutable_members()->push_back({"appearance", {}, *json::parse(c.appearance)});
            }
        }
        auto t = theme::read_theme_file(value);
        ASSERT_TRUE(t) << t.error().message;
        EXPECT_EQ(theme::material_follows_backdrop(*t), c.follows) << c.material << " " << (c.appearance ? c.appearance : "");
    }
}

TEST(ThemeFileRecord, PositionalThemeFile) {
    EXPECT_EQ(error_of("[]", theme::read_theme_file), "invalid length 0, expected struct ThemeFile with 11 elements");

    auto object = *json::parse(full_theme);
    auto by_key = theme::read_theme_file(object);
    ASSERT_TRUE(by_key);
    // This is the order of the positional form, which is not the sorted order used for keys. Each
    // value must stand at its field's place, or it would be read as another field.
    static constexpr std::string_view order[] = {"schema",  "meta",     "variables", "text",     "fonts", "components",
                                                 "windows", "material", "status",    "keyboard", "panel"};
    std::vector<json::Content> items;
    for (std::string_view key : order) {
        const json::Content* v = object.find(key);
        if (v) {
            items.push_back(*v);
        } else if (key == "fonts") {
            // The full theme has no fonts, and null is refused for that field, so its place is
            // filled with an empty list.
            items.push_back(*json::parse("[]"));
        } else {
            // Material is the one key that gets here; a default Content in its place reads as no
            // material.
            items.push_back(json::Content());
        }
    }
    // The vector is not moved from, because it is shortened and used again below.
    auto by_position = theme::read_theme_file(json::Content(items));
    ASSERT_TRUE(by_position) << by_position.error().message;
    // Equality of the whole records shows that both forms lead to the same theme, including the
    // two keys the object left out.
    EXPECT_EQ(*by_position, *by_key);

    // Drops panel, the last element, which leaves ten of eleven. Even the last field is required
    // by position.
    items.pop_back();
    EXPECT_EQ(theme_error(json::Content(items)), "invalid length 10, expected struct ThemeFile with 11 elements");
}

}  // namespace
