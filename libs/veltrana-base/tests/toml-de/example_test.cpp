// How a configuration reader is meant to be written over the de layer: one
// free function per record, a static list of fields, a switch over the field
// index that assigns into the record being filled.
#include "veltrana-base/toml/de.hpp"

#include <gtest/gtest.h>

namespace toml = veltrana::base::toml;
namespace de = veltrana::base::toml::de;
using veltrana::base::err;

namespace {

// The value of each enumerator is its position in layout_words, because read_enum turns the index
// of the matched word into the enum: "horizontal" is word 1 and becomes Horizontal. Reorder or
// extend the two together.
enum class Layout { Vertical, Horizontal };
constexpr std::string_view layout_words[] = {"vertical", "horizontal"};

struct Window {
    std::uint32_t width = 800;
    std::optional<std::int32_t> x;
};

struct Shortcut {
    std::string code;
    std::string text;
    bool enabled = true;
};

struct Settings {
    bool enabled = false;
    Layout layout = Layout::Vertical;
    std::optional<std::string> theme;
    // A list in the document replaces this default and is not added to it: fonts = ["Noto",
    // "Fira"] ends as those two names, without "Sans".
    std::vector<std::string> fonts{"Sans"};
    Window window;
    std::vector<Shortcut> shortcuts;
};

de::Read<Window> read_window(const toml::Node& node) {
    // The position in this list is the index handed to the callback, so width is 0 and x is 1; a
    // new order here needs a new test on i below.
    static constexpr std::string_view fields[] = {"width", "x"};
    Window w;
    auto seen = de::read_record(node, {"Window", fields}, [&](std::size_t i, const toml::Node& v) {
        return i == 0 ? de::assign(w.width, de::read_u32(v)) : de::assign(w.x, de::read_i32(v));
    });
    // The error goes up unchanged. The caller's read_record adds its own key in front, which is
    // how a bad width ends with the path window.width.
    if (!seen) return err(std::move(seen).error());
    return w;
}

// A table with keys, or an array ["code", "text", enabled?].
de::Read<Shortcut> read_shortcut(const toml::Node& node) {
    static constexpr std::string_view fields[] = {"code", "text", "enabled"};
    // The 2 is the least length of the array form: ['ab', '阿布'] is accepted and leaves enabled at
    // true, while ['only code'] fails with a message that names the full count of 3 fields.
    static constexpr de::RecordShape shape{"Shortcut", fields, 2};
    Shortcut s;
    auto seen = de::read_record(node, shape, [&](std::size_t i, const toml::Node& v) -> de::Status {
        switch (i) {
            case 0: return de::assign(s.code, de::read_string(v));
            case 1: return de::assign(s.text, de::read_string(v));
            // Takes the last index, 2. A field added to the list needs its own case, or its value
            // would be assigned to enabled.
            default: return de::assign(s.enabled, de::read_bool(v));
        }
    });
    if (!seen) return err(std::move(seen).error());
    // The least length in the shape covers the array form; a table may still lack code or text, so
    // both are required here by index. The node's span is attached so that the error points at the
    // shortcut.
    if (auto st = seen->require({0, 1}); !st) return err(std::move(st).error().with_span(node.span()));
    return s;
}

de::Read<Settings> read_settings(const toml::Node& node) {
    static constexpr std::string_view fields[] = {"enabled", "layout", "theme", "fonts", "window", "shortcuts"};
    Settings s;
    auto seen = de::read_record(node, {"Settings", fields}, [&](std::size_t i, const toml::Node& v) -> de::Status {
        switch (i) {
            case 0: return de::assign(s.enabled, de::read_bool(v));
            case 1: return de::assign(s.layout, de::read_enum<Layout>(v, layout_words));
            case 2: return de::assign(s.theme, de::read_string(v));
            case 3: return de::assign(s.fonts, de::read_vec(v, de::read_string));
            case 4: return de::assign(s.window, read_window(v));
            // Each element goes through read_shortcut on its own, so tables and positional arrays
            // are both accepted.
            default: return de::assign(s.shortcuts, de::read_vec(v, read_shortcut));
        }
    });
    if (!seen) return err(std::move(seen).error());
    return s;
}

TEST(TomlDeExample, ReadsARecordInAllItsForms) {
    const std::string text = R"(
[settings]
layout = "horizontal"
fonts = ["Noto", "Fira"]
unknown = { deeply = [1, "mixed", { x = 1979-05-27 }] }
window = { x = -20 }

[[settings.shortcuts]]
code = "ab"
text = "阿布"

[[settings.shortcuts]]
text = "丢"
code = "diu"
enabled = false
)";
    auto doc = toml::parse(text);
    ASSERT_TRUE(doc.ok()) << doc.error().to_string();
    auto s = read_settings(*doc->root().find("settings"));
    ASSERT_TRUE(s.ok()) << s.error().render(text);
    EXPECT_FALSE(s->enabled);
    EXPECT_EQ(s->layout, Layout::Horizontal);
    EXPECT_FALSE(s->theme.has_value());
    EXPECT_EQ(s->fonts, (std::vector<std::string>{"Noto", "Fira"}));
    EXPECT_EQ(s->window.width, 800u);
    EXPECT_EQ(s->window.x, -20);
    ASSERT_EQ(s->shortcuts.size(), 2u);
    EXPECT_EQ(s->shortcuts[0].code, "ab");
    EXPECT_TRUE(s->shortcuts[0].enabled);
    EXPECT_EQ(s->shortcuts[1].text, "丢");
    EXPECT_FALSE(s->shortcuts[1].enabled);

    // Here the document root is itself the settings record. The fourth element, 'extra', lies past
    // the three fields and is dropped.
    auto positional = toml::parse("shortcuts = [['ab', '阿布'], ['x', 'y', false, 'extra']]\ntheme = 'dark'\n");
    ASSERT_TRUE(positional.ok());
    auto p = read_settings(positional->root());
    ASSERT_TRUE(p.ok()) << p.error().to_string();
    EXPECT_EQ(p->theme, "dark");
    EXPECT_EQ(p->fonts, (std::vector<std::string>{"Sans"}));
    ASSERT_EQ(p->shortcuts.size(), 2u);
    EXPECT_TRUE(p->shortcuts[0].enabled);
    EXPECT_FALSE(p->shortcuts[1].enabled);
}

TEST(TomlDeExample, ErrorsNameTheirPlace) {
    struct Case {
        const char* text;
        const char* message;
        const char* path;
    };
    // Array positions add nothing to the path: a fault inside the first shortcut is reported at
    // shortcuts, without an index, whereas table keys are joined with dots.
    const Case cases[] = {
        {"layout = 'grid'", "unknown variant `grid`, expected `vertical` or `horizontal`", "layout"},
        {"window = { width = 1.5 }", "invalid type: floating point `1.5`, expected u32", "window.width"},
        {"shortcuts = [['only code']]", "invalid length 1, expected struct Shortcut with 3 elements", "shortcuts"},
        {"[[shortcuts]]\ntext = 'x'", "missing field `code`", "shortcuts"},
        {"shortcuts = [5]", "invalid type: integer `5`, expected struct Shortcut", "shortcuts"},
        {"fonts = 'Noto'", "invalid type: string \"Noto\", expected a sequence", "fonts"},
    };
    for (const auto& c : cases) {
        auto doc = toml::parse(c.text);
        ASSERT_TRUE(doc.ok()) << c.text;
        auto s = read_settings(doc->root());
        ASSERT_FALSE(s.ok()) << c.text;
        EXPECT_EQ(s.error().message(), c.message) << c.text;
        EXPECT_EQ(s.error().key_path(), c.path) << c.text;
        EXPECT_TRUE(s.error().span().has_value()) << c.text;
    }
}

}  // namespace
