#include "veltrana-platform/config/key_spec.hpp"

#include <gtest/gtest.h>

#include "veltrana-base/toml/document.hpp"

namespace config = veltrana::platform::config;
namespace key_spec = veltrana::platform::config::key_spec;
namespace toml = veltrana::base::toml;
using config::CommitKey;
using config::ShortcutKey;
using config::ShortcutModifiers;
using config::SwitchKeys;

namespace {

std::string describe(const CommitKey& k) {
    switch (k.kind) {
        case config::CommitKeyKind::Space:
            return k.shift ? "shift+space" : "space";
        case config::CommitKeyKind::Enter:
            return k.shift ? "shift+enter" : "enter";
        case config::CommitKeyKind::Symbol:
            return "symbol " + std::string(1, static_cast<char>(k.symbol));
    }
    return "?";
}

template <class T>
std::string outcome(const veltrana::base::Result<T, std::string>& r, std::string (*show)(const T&)) {
    return r ? show(*r) : "error: " + r.error();
}

std::string show_shortcut(const ShortcutKey& k) { return k.display_text(); }

// The value of `v = <value>` in a one-line document.
struct Value {
    explicit Value(const std::string& value) : doc(*toml::parse("v = " + value)) {}
    const toml::Node& node() const { return *doc.root().find("v"); }
    toml::Document doc;
};

}  // namespace

TEST(KeySpec, CommitKeys) {
    const std::pair<const char*, const char*> cases[] = {
        {"space", "space"},
        {"SPACE", "space"},
        {"Shift+Enter", "shift+enter"},
        {"return", "enter"},
        {"shift+return", "shift+enter"},
        {"shift+space", "shift+space"},
        {";", "symbol ;"},
        {"/", "symbol /"},
        {"~", "symbol ~"},
        {"shift+;", "error: expected space, enter (optionally shift+) or one symbol key, got \"shift+;\""},
        {"'", "error: expected space, enter (optionally shift+) or one symbol key, got \"'\""},
        {"a", "error: expected space, enter (optionally shift+) or one symbol key, got \"a\""},
        {"1", "error: expected space, enter (optionally shift+) or one symbol key, got \"1\""},
        {"shift+", "error: expected space, enter (optionally shift+) or one symbol key, got \"shift+\""},
        {"", "error: expected space, enter (optionally shift+) or one symbol key, got \"\""},
        {" space", "error: expected space, enter (optionally shift+) or one symbol key, got \" space\""},
        {"\"", "symbol \""},
        {"shift+\"\t", "error: expected space, enter (optionally shift+) or one symbol key, got \"shift+\\\"\\t\""},
        {"，", "error: expected space, enter (optionally shift+) or one symbol key, got \"，\""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(outcome<CommitKey>(key_spec::parse_commit_key(text), describe), expected) << text;
    }
}

TEST(KeySpec, CommitKeyEqualityAndPair) {
    EXPECT_EQ(CommitKey::space(), (CommitKey{config::CommitKeyKind::Space, false, U';'}));
    EXPECT_NE(CommitKey::space(), CommitKey::space(true));
    EXPECT_EQ(CommitKey::symbol_key(U';'), (CommitKey{config::CommitKeyKind::Symbol, true, U';'}));

    const config::CommitKeyPair defaults{CommitKey::space(), CommitKey::enter()};
    EXPECT_EQ(config::resolve_commit_keys(CommitKey::enter(), CommitKey::enter()), defaults);
    EXPECT_EQ(config::resolve_commit_keys(CommitKey::symbol_key(';'), CommitKey::symbol_key(';')), defaults);
    const config::CommitKeyPair kept{CommitKey::space(), CommitKey::space(true)};
    EXPECT_EQ(config::resolve_commit_keys(CommitKey::space(), CommitKey::space(true)), kept);
}

TEST(KeySpec, Shortcuts) {
    const std::pair<const char*, const char*> cases[] = {
        {"ctrl+alt+t", "control+option+t"},
        {"Ctrl+Alt+T", "control+option+t"},
        {"ctrl +t", "control+t"},
        {"ctrl+.", "control+."},
        {"super+5", "command+5"},
        {"⌘+⇧+v", "shift+command+v"},
        {"⌃+⌥+k", "control+option+k"},
        {"ctrl+ctrl+k", "control+k"},
        {"win+shift+ctrl+alt+v", "control+shift+option+command+v"},
        {"ctrl + t", "error: key must be a single character: \" t\""},
        {"ctrl++", "error: key must be a single character: \"\""},
        {"ctrl+f1", "error: key must be a single character: \"f1\""},
        {"ctrl+/", "error: key must be a letter, digit or period: '/'"},
        {"ctrl+é", "error: key must be a letter, digit or period: 'é'"},
        {"t", "error: expected modifiers+key, got \"t\""},
        {"", "error: expected modifiers+key, got \"\""},
        {"+t", "error: no modifier given"},
        {" + +t", "error: no modifier given"},
        {"meta+t", "error: unknown modifier: meta"},
        {"Ctrl+META+t", "error: unknown modifier: meta"},
        // The key is judged before the modifiers.
        {"meta+/", "error: key must be a letter, digit or period: '/'"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(outcome<ShortcutKey>(key_spec::parse_shortcut_key(text), show_shortcut), expected) << text;
    }
    auto t = key_spec::parse_shortcut_key("ctrl+alt+t");
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, (ShortcutKey{'t', ShortcutModifiers{true, false, true, false}}));
    // The text form reads back to the same value.
    auto back = key_spec::parse_shortcut_key(t->display_text());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *t);
}

TEST(KeySpec, ModifierSets) {
    auto m = key_spec::parse_modifiers("shift ctrl");
    ASSERT_TRUE(m);
    EXPECT_EQ(key_spec::modifier_names(*m), "control+shift");
    EXPECT_EQ(key_spec::parse_modifiers("").error(), "no modifier given");
    EXPECT_EQ(key_spec::parse_modifiers("++ ").error(), "no modifier given");
    EXPECT_EQ(key_spec::parse_modifiers("Hyper").error(), "unknown modifier: hyper");
}

TEST(KeySpec, ReadersOfConfigurationValues) {
    EXPECT_EQ(describe(*key_spec::read_commit_key(Value("\"shift+space\"").node())), "shift+space");
    Value bad("\"x\"");
    auto r = key_spec::read_commit_key(bad.node());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "expected space, enter (optionally shift+) or one symbol key, got \"x\"");
    EXPECT_EQ(r.error().span(), bad.node().span());
    EXPECT_EQ(key_spec::read_commit_key(Value("3").node()).error().message(),
              "invalid type: integer `3`, expected a string");

    auto absent = key_spec::read_optional_shortcut(Value("\"\"").node());
    ASSERT_TRUE(absent);
    EXPECT_FALSE(absent->has_value());
    EXPECT_EQ(key_spec::read_optional_shortcut(Value("\"ctrl+k\"").node())->value().display_text(), "control+k");
    EXPECT_EQ(key_spec::read_shortcut(Value("\"\"").node()).error().message(), "expected modifiers+key, got \"\"");
    EXPECT_EQ(key_spec::parse_optional_shortcut("x").error(), "expected modifiers+key, got \"x\"");
    EXPECT_EQ(key_spec::modifier_names(*key_spec::read_modifiers(Value("\"shift+ctrl\"").node())), "control+shift");
    EXPECT_EQ(key_spec::read_modifiers(Value("\"\"").node()).error().message(), "no modifier given");
}

TEST(KeySpec, SwitchKeys) {
    auto names = [](const char* value) -> std::string {
        Value v(value);
        auto r = config::switch_keys_from_seq(v.node());
        if (!r) return "error: " + r.error().message();
        std::string out;
        for (const auto& n : r->names()) out += (out.empty() ? "" : ",") + n;
        return out.empty() ? "(none)" : out;
    };
    const std::pair<const char*, const char*> cases[] = {
        {R"(["shift", "control"])", "shift,control"},
        {R"(["control", "shift", "shift"])", "shift,control"},
        {R"(["ctrl"])", "control"},
        {R"(["ctrl+space"])", "ctrl+alt+space"},
        {R"(["control+alt+space"])", "ctrl+alt+space"},
        {"[]", "(none)"},
        {R"("none")", "(none)"},
        {R"("off")", "(none)"},
        {R"("disabled")", "(none)"},
        {R"("shift")", "shift"},
        {R"(["Shift"])", "error: 未知的中英切换键「Shift」"},
        {R"("None")", "error: 未知的中英切换键「None」"},
        {R"(["shift", 3])", "error: invalid type: integer `3`, expected a string"},
        {"3", "error: invalid type: integer `3`, expected 切换键列表，如 [\"shift\", \"control\"]"},
        {"true", "error: invalid type: boolean `true`, expected 切换键列表，如 [\"shift\", \"control\"]"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(names(value), expected) << value;

    EXPECT_EQ(config::switch_key::parse(SwitchKeys{}, "x").error(), "未知的中英切换键「x」");
}

TEST(KeySpec, PageDirection) {
    using config::ExtraPageKeys;
    const ExtraPageKeys comma{ExtraPageKeys::comma_period};
    EXPECT_EQ(config::page_keys::direction(comma, U'.'), 1);
    EXPECT_EQ(config::page_keys::direction(comma, U','), -1);
    EXPECT_EQ(config::page_keys::direction(comma, U']'), std::nullopt);
    const ExtraPageKeys all{ExtraPageKeys::brackets | ExtraPageKeys::comma_period | ExtraPageKeys::minus_equals};
    EXPECT_EQ(config::page_keys::direction(all, U'['), -1);
    EXPECT_EQ(config::page_keys::direction(all, U'='), 1);
    EXPECT_EQ(config::page_keys::direction(all, U'-'), -1);
    EXPECT_EQ(config::page_keys::direction(all, U'a'), std::nullopt);
    EXPECT_EQ(config::page_keys::direction(ExtraPageKeys{}, U'['), std::nullopt);
}
