/*
 * Reads whole keyboard, status and panel sections, in object form and as positional arrays, and
 * checks defaults, missing fields and error text. For objects, theme_with changes one key of a
 * complete theme and section_error passes the result through read_theme_file, so the section is
 * tested in its real surroundings. For arrays, positional rewrites the same fixture section as a
 * JSON list, which goes straight to the section's own reader. Because both routes start from
 * full_theme, their results can be compared with each other. The field tables must stay in the
 * order the readers expect.
 */
#include "fixture.hpp"
#include "support.hpp"

#include "veltrana-render/theme/file.hpp"

namespace {

using namespace theme_test;
namespace theme = veltrana::render::theme;

// The values of a section of the full theme in declared order, as a JSON
// array of the first `count` of them.
std::string positional(std::string_view section, std::span<const std::string_view> fields, std::size_t count) {
    // The parsed theme is kept in a local because `s` and `v` below point into it. The fixture
    // must parse and contain the section, and `count` must not exceed the number of fields.
    auto theme = *json::parse(full_theme);
    const json::Content* s = theme.find(section);
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += ", ";
        const json::Content* v = s->find(fields[i]);
        if (!v) {
            // A field the fixture lacks still takes up its place; skipping it would shift each
            // later value by one and hand it to the wrong field.
            out += "null";
            continue;
        }
        // Re-serialise the few kinds the fixture uses.
        std::function<std::string(const json::Content&)> text = [&](const json::Content& c) -> std::string {
            // Strings are written back without escaping, so fixture text must not contain quotes
            // or backslashes.
            if (const auto* str = c.as_string()) return "\"" + *str + "\"";
            if (const auto* u = c.as_unsigned()) return std::to_string(*u);
            // Integers were handled just above and stay integers. std::to_string writes six
            // decimals, so 1.5 becomes 1.500000, and fixture numbers should need no more digits
            // than that.
            if (const auto* f = c.as_float()) return std::to_string(f->value);
            if (c.is_array()) {
                std::string a = "[";
                for (std::size_t j = 0; j < c.items().size(); ++j) a += (j ? ", " : "") + text(c.items()[j]);
                return a + "]";
            }
            // Whatever is not a string, number or array ends up here and is written as an object,
            // with its members in stored order.
            std::string o = "{";
            bool first = true;
            for (const json::Member& m : c.members()) {
                o += (first ? "\"" : ", \"") + m.key + "\": " + text(m.value);
                first = false;
            }
            return o + "}";
        };
        out += text(*v);
    }
    return out + "]";
}

// The order is what gives a positional value its meaning, so this list must follow the reader's
// declared order. The indexes matter below: `touch_key_radius` is 12, `background` 13,
// `dimmed_text` 22 and `effects` 23.
constexpr std::string_view keyboard_fields[] = {
    "key_font",         "label_font", "root_font", "key_width", "key_height",   "root_key_width",
    "root_key_height",  "gap",        "padding",   "radius",    "key_radius",   "touch_radius",
    "touch_key_radius", "background", "key_fill",  "key_text",  "label",        "initial",
    "pressed_fill",     "pressed_text", "next_fill", "next_text", "dimmed_text", "effects"};
// `effects` and `root` come last and may both be left off, so ten values make a complete status
// array.
constexpr std::string_view status_fields[] = {"font",   "padding",    "radius", "background", "separator", "separator_width",
                                              "normal", "emphasized", "gear",   "gear_size",  "effects",   "root"};
// Of the 28 entries `effects` is the last, at index 27, and may be dropped; `close_icon`, at index
// 26, may not.
constexpr std::string_view panel_fields[] = {
    "label_font", "hint_font", "item_font", "wide_item_font", "padding", "radius", "cell", "cell_gap", "cell_radius",
    "pill_padding_x", "pill_padding_y", "pill_gap", "tab_gap", "underline", "section_gap", "close_size",
    "background", "text", "label", "hint", "pill_fill", "pill_text", "underline_color", "divider", "highlight",
    "close_fill", "close_icon", "effects"};

// Makes a single change to the full theme and reads the whole file. The message can be put down to
// that change only as long as the untouched fixture reads without error.
std::string section_error(std::string_view section, std::string_view key, std::optional<std::string_view> value) {
    auto r = theme::read_theme_file(theme_with(section, key, value));
    return r ? "ok" : r.error().message;
}

// `value` is JSON text and not a plain string, so a JSON string needs its own quotes: "\"42\"" is
// a string and "42" a number.
struct SectionCase {
    const char* name;
    const char* key;
    const char* value;  // nullptr: the key is removed
    const char* message;
};

void check_section(std::string_view section, std::span<const SectionCase> cases) {
    for (const auto& c : cases) {
        // A string_view must not be built from a null pointer, so the null that marks a removed
        // key is turned into nullopt first.
        auto value = c.value ? std::optional<std::string_view>(c.value) : std::nullopt;
        EXPECT_EQ(section_error(section, c.key, value), c.message) << c.name;
    }
}

TEST(ThemeKeyboard, ObjectForm) {
    // Absent and null differ by field: `touch_radius` accepts null, while `effects` may be missing
    // but not null. `label` takes a plain colour or reference, so a switch is refused with a type
    // message, and a bad colour keeps its detailed text. Unknown keys are skipped whatever they
    // contain.
    const SectionCase cases[] = {
        {"touch radius null", "touch_radius", "null", "ok"},
        {"touch radius", "touch_radius", "12", "ok"},
        {"effects null", "effects", "null", "invalid type: null, expected a sequence"},
        {"effects absent", "effects", nullptr, "ok"},
        {"key width string", "key_width", R"("42")", "invalid type: string \"42\", expected f32"},
        {"label switch", "label", R"({"if": "a", "then": "@x", "else": "@y"})", "invalid type: map, expected a string"},
        {"label short colour", "label", R"("#fff")", R"(invalid color "#fff", expected #rrggbb, #rrggbbaa or @name)"},
        {"unknown key", "glow", R"({"x": [null]})", "ok"},
        {"no gap", "gap", nullptr, "missing field `gap`"},
        {"numeric effect type", "effects", R"([{"type": 1, "color": "#000000"}])",
         "invalid type: integer `1`, expected variant identifier"},
    };
    check_section("keyboard", cases);
    EXPECT_EQ(error_of("{}", theme::read_keyboard), "missing field `key_font`");
    EXPECT_EQ(error_of(R"("x")", theme::read_keyboard), "invalid type: string \"x\", expected struct KeyboardSpec");

    // Without gap and padding the earlier one in declared order is named.
    auto value = theme_with("keyboard", "gap", std::nullopt);
    // theme_with changes one key at a time, so the second field is erased by hand. find returns a
    // pointer to const; casting that away is allowed because `value` is a non-const local.
    auto& kb = *const_cast<json::Content*>(value.find("keyboard"))->mutable_members();
    std::erase_if(kb, [](const json::Member& m) { return m.key == "padding"; });
    EXPECT_EQ(theme::read_theme_file(value).error().message, "missing field `gap`");

    // 42 and 42.0 are different JSON number kinds but must give equal keyboards.
    auto forty_two = theme::read_theme_file(theme_with("keyboard", "key_width", "42"));
    auto forty_two_float = theme::read_theme_file(theme_with("keyboard", "key_width", "42.0"));
    ASSERT_TRUE(forty_two && forty_two_float);
    EXPECT_EQ(forty_two->keyboard, forty_two_float->keyboard);
}

TEST(ThemeKeyboard, PositionalForm) {
    // Twelve values fill indexes 0 to 11. Index 12, `touch_key_radius`, may be missing, so the
    // reader goes on and stops at `background`, index 13, which is the length it reports.
    EXPECT_EQ(error_of(positional("keyboard", keyboard_fields, 12), theme::read_keyboard),
              "invalid length 13, expected struct KeyboardSpec with 24 elements");
    // Here the first absent value, `dimmed_text` at index 22, is itself required, so the reported
    // length equals the number given.
    EXPECT_EQ(error_of(positional("keyboard", keyboard_fields, 22), theme::read_keyboard),
              "invalid length 22, expected struct KeyboardSpec with 24 elements");
    // With 23 values only `effects` is absent, and it defaults to an empty list. `dimmed_text` is
    // checked because it is last: if an earlier value had slipped a place, it would show here.
    auto short_form = value_of(positional("keyboard", keyboard_fields, 23), theme::read_keyboard);
    EXPECT_TRUE(short_form.effects.empty());
    EXPECT_EQ(short_form.touch_radius, std::nullopt);
    EXPECT_EQ(short_form.dimmed_text, theme::ColorRef::variable("dim"));
    auto full = value_of(positional("keyboard", keyboard_fields, 24), theme::read_keyboard);
    EXPECT_EQ(full.effects.size(), 1u);
    // The array and object forms of the same data must produce equal values, which checks the
    // field order from end to end.
    EXPECT_EQ(full, value_of(full_theme, theme::read_theme_file).keyboard);
}

TEST(ThemeStatus, ObjectAndPositionalForms) {
    // `root` may be null but must otherwise be an object. The zero padding and the negative radius
    // both read, so the reader puts no lower bound on these sizes.
    const SectionCase cases[] = {
        {"root null", "root", "null", "ok"},
        {"root array", "root", "[]", "invalid type: sequence, expected struct NodeSpec"},
        {"root frame", "root", R"({"type": "frame", "children": [{"type": "repeat", "bind": "cells", "component": "c"}]})",
         "ok"},
        {"colour pair", "normal", R"({"light": "#000000", "dark": "#ffffff"})", "invalid type: map, expected a string"},
        {"effects empty", "effects", "[]", "ok"},
        {"padding zero", "padding", "0", "ok"},
        {"radius negative", "radius", "-4", "ok"},
        {"no font", "font", nullptr, "missing field `font`"},
    };
    check_section("status", cases);
    // A present `radius` does not change the answer; the first missing field in declared order is
    // still `font`.
    EXPECT_EQ(error_of(R"({"radius": 0})", theme::read_status), "missing field `font`");
    auto ten = value_of(positional("status", status_fields, 10), theme::read_status);
    EXPECT_TRUE(ten.effects.empty());
    EXPECT_EQ(ten.root, std::nullopt);
    // Eleven values end with `effects`. The closing bracket is replaced by a comma, then null
    // fills `root` and 1 becomes a thirteenth element, one more than the section holds.
    std::string thirteen = positional("status", status_fields, 11);
    thirteen.back() = ',';
    thirteen += R"( null, 1])";
    EXPECT_EQ(error_of(thirteen, theme::read_status), "invalid length 13, expected fewer elements in array");
}

TEST(ThemePanel, ObjectAndPositionalForms) {
    EXPECT_EQ(error_of("{}", theme::read_panel), "missing field `label_font`");
    auto without_close = theme_with("panel", "close_icon", std::nullopt);
    // Both `close_icon` and `effects` are gone, yet only `close_icon` is reported, since a missing
    // `effects` is allowed.
    auto& panel = *const_cast<json::Content*>(without_close.find("panel"))->mutable_members();
    std::erase_if(panel, [](const json::Member& m) { return m.key == "effects"; });
    EXPECT_EQ(theme::read_theme_file(without_close).error().message, "missing field `close_icon`");

    EXPECT_EQ(section_error("panel", "padding", R"("10")"), "invalid type: string \"10\", expected f32");
    EXPECT_EQ(section_error("panel", "effects", "null"), "invalid type: null, expected a sequence");
    // The same gradient is accepted for `highlight`, which is a fill, and refused for `text`,
    // which is a single colour. The wording differs too: a bad fill gives the general variant
    // message, a bad colour names the type found.
    EXPECT_EQ(section_error("panel", "highlight", R"({"linear": 90, "stops": ["#ffffff", "@accent"]})"), "ok");
    EXPECT_EQ(section_error("panel", "highlight", R"({"linear": 90})"),
              "data did not match any variant of untagged enum FillSpec");
    EXPECT_EQ(section_error("panel", "text", R"({"linear": 90, "stops": []})"), "invalid type: map, expected a string");
    EXPECT_EQ(section_error("panel", "cell", "-1"), "ok");

    auto with_cell = theme::read_theme_file(theme_with("panel", "cell", "40"));
    ASSERT_TRUE(with_cell);
    // Changing one field of the unmodified panel and comparing the whole shows that `cell` was
    // read and that nothing else moved with it.
    auto base = value_of(full_theme, theme::read_theme_file).panel;
    base.cell = 40;
    EXPECT_EQ(with_cell->panel, base);

    // The 26 values end just before `close_icon`, which is required, so 26 is reported. One more
    // value is enough, because only `effects` then remains.
    EXPECT_EQ(error_of(positional("panel", panel_fields, 26), theme::read_panel),
              "invalid length 26, expected struct PanelSpec with 28 elements");
    auto by_position = value_of(positional("panel", panel_fields, 27), theme::read_panel);
    EXPECT_TRUE(by_position.effects.empty());
    // color() gives non-null here, so the string at this position was read as a plain colour and
    // not as another kind of fill.
    EXPECT_NE(by_position.background.color(), nullptr);
}

}  // namespace
