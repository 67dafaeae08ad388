/*
 * Turns the shortcut table of the configuration into a ShortcutConfig. reader_table starts from
 * the defaults, lets the record walk match keys against `fields`, and hands each match to
 * read_field, which picks a value reader by position. Keys written as text go through parse_text,
 * which joins a text parser to the position of the node it read. The three ModeKeys names sit in
 * the same table but fill a nested record, so they are collected during the walk and read after
 * it.
 */
#include "veltrana-platform/config/shortcut.hpp"

#include <array>
#include <string>
#include <utility>

#include "veltrana-base/serde/messages.hpp"
#include "veltrana-base/text/debug.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-platform/config/toml_value.hpp"

namespace veltrana::platform::config::shortcut {

namespace de = base::toml::de;
namespace text = base::text;
using base::err;
using Node = base::toml::Node;

namespace {

base::Result<std::optional<ShortcutKey>, std::string> parse_optional_hotkey(std::string_view raw) {
    // Blank text is a valid value meaning no hotkey: "  " succeeds with an empty optional, while
    // hotkey_value passes the same text straight to key_spec::parse_hotkey.
    if (text::trim(raw).empty()) return std::optional<ShortcutKey>();
    // The parser gets the untrimmed text; trimming above only decides whether there is anything to
    // parse.
    auto key = key_spec::parse_hotkey(raw);
    if (!key) return err(std::move(key).error());
    return std::optional<ShortcutKey>(*key);
}

// Blanks around the whole text are dropped first, so " ctrl " is parsed as "ctrl".
base::Result<ShortcutModifiers, std::string> parse_modifiers(std::string_view raw) {
    return key_spec::parse_modifiers(text::trim(raw));
}

base::Result<CommitKey, std::string> parse_commit_key(std::string_view raw) {
    auto key = key_spec::parse_commit_key(text::trim(raw));
    // The message quotes the text as written, blanks and all.
    if (!key) return key_spec::parse_commit_key(raw);
    return key;
}

// A string value through a text parser; a parse failure is the value's.
template <class T, class Parse>
de::Read<T> parse_text(const Node& node, Parse parse) {
    auto s = de::read_str(node);
    if (!s) return err(std::move(s).error());
    auto parsed = parse(*s);
    // The parser knows only the text, so its message is given the node's span here to point at the
    // value.
    if (!parsed) return err(de::Error(std::move(parsed).error(), node.span()));
    return std::move(*parsed);
}

// The position of a name is the case number in read_field: "clipboard" is the twelfth name and so
// reaches case 11. Adding or moving a name means renumbering the cases with it, since the compiler
// does not tie the two together.
constexpr std::string_view fields[] = {
    "switch_mode",        "highlight_keys",      "extra_candidate_navigation", "toggle_punctuation",
    "extra_page_keys",    "translation",         "translation_second",         "enter_translation",
    "translate_selection", "predict",            "translate_panel",            "clipboard",
    "toggle_traditional", "single_chars",        "next_word",                  "commit_candidate",
    "commit_raw",
};

// The flattened ModeKeys, in byte order of their names (the order a table
// is walked in).
constexpr std::string_view mode_fields[] = {"expression", "question", "question_mark"};

de::Status read_field(ShortcutConfig& out, std::size_t i, const Node& v) {
    switch (i) {
        case 0: return de::assign(out.switch_mode, switch_mode_value(v));
        case 1: return de::assign(out.highlight_keys, value_names::read<HighlightKeys>(v));
        case 2: return de::assign(out.extra_candidate_navigation, de::read_bool(v));
        case 3: return de::assign(out.toggle_punctuation, optional_hotkey(v));
        case 4: return de::assign(out.extra_page_keys, page_key_pairs(v));
        case 5: return de::assign(out.translation, modifiers_value(v));
        case 6: return de::assign(out.translation_second, modifiers_value(v));
        case 7: return de::assign(out.enter_translation, de::read_bool(v));
        case 8: return de::assign(out.translate_selection, hotkey_value(v));
        case 9: return de::assign(out.predict, hotkey_value(v));
        case 10: return de::assign(out.translate_panel, hotkey_value(v));
        case 11: return de::assign(out.clipboard, hotkey_value(v));
        case 12: return de::assign(out.toggle_traditional, optional_hotkey(v));
        case 13: return de::assign(out.single_chars, optional_hotkey(v));
        case 14: return de::assign(out.next_word, optional_hotkey(v));
        case 15: return de::assign(out.commit_candidate, commit_key_value(v));
        // Index 16, `commit_raw`, lands here, as would a name appended to `fields` without a case
        // of its own.
        default: return de::assign(out.commit_raw, commit_key_value(v));
    }
}

// The index counts in mode_fields, not in `fields`, so the two numberings must not be mixed.
de::Status read_mode_field(ModeKeys& out, std::size_t i, const Node& v) {
    if (i == 0) return de::assign(out.expression, de::read_char(v));
    if (i == 1) return de::assign(out.question, de::read_char(v));
    return de::assign(out.question_mark, de::read_bool(v));
}

}  // namespace

de::Read<SwitchKeys> switch_mode_value(const Node& node) { return switch_keys_from_seq(node); }

de::Read<ShortcutKey> hotkey_value(const Node& node) { return parse_text<ShortcutKey>(node, key_spec::parse_hotkey); }

de::Read<std::optional<ShortcutKey>> optional_hotkey(const Node& node) {
    return parse_text<std::optional<ShortcutKey>>(node, parse_optional_hotkey);
}

de::Read<ShortcutModifiers> modifiers_value(const Node& node) {
    return parse_text<ShortcutModifiers>(node, parse_modifiers);
}

de::Read<CommitKey> commit_key_value(const Node& node) { return parse_text<CommitKey>(node, parse_commit_key); }

de::Read<ExtraPageKeys> page_key_pairs(const Node& node) {
    struct Pair {
        std::string_view text;
        std::uint8_t bit;
    };
    static constexpr Pair pairs[] = {
        {"[]", ExtraPageKeys::brackets},
        {",.", ExtraPageKeys::comma_period},
        {"-=", ExtraPageKeys::minus_equals},
    };
    // Pairs are collected as bits: ["[]", "-="] sets brackets and minus_equals, a repeated pair
    // changes nothing, and an empty list leaves the value as constructed.
    ExtraPageKeys keys;
    de::Status st = de::read_seq(node, [&](std::size_t, const Node& item) -> de::Status {
        auto s = de::read_str(item);
        if (!s) return err(std::move(s).error());
        for (const Pair& p : pairs) {
            if (*s == p.text) {
                keys.bits |= p.bit;
                return {};
            }
        }
        // One unknown pair fails the whole list; the error carries the item's span, so it points
        // at that entry and not at the list.
        return err(de::Error("unknown page key pair: " + text::debug_quote(*s), item.span()));
    });
    if (!st) return err(std::move(st).error());
    return keys;
}

de::Read<ShortcutConfig> reader_table(const Node& node) {
    ShortcutConfig out;
    // Keys that are none of the seventeen are set aside; of them only the
    // three of ModeKeys are read, after the walk, and the rest dropped.
    std::array<const Node*, std::size(mode_fields)> mode_values{};
    auto seen = toml_value::read_record(
        node, {"ShortcutConfig", fields}, [&](std::size_t i, const Node& v) { return read_field(out, i, v); },
        [&](std::string_view key, const Node& v) -> de::Status {
            for (std::size_t i = 0; i < std::size(mode_fields); ++i) {
                if (key != mode_fields[i]) continue;
                // A slot already filled means the name came twice, which is refused instead of
                // letting the later value win.
                if (mode_values[i]) return err(de::Error(base::serde::duplicate_field(key), v.span()));
                // Only the address is kept, so the node tree must outlive this function's second
                // loop.
                mode_values[i] = &v;
                return {};
            }
            // Dropped like an unknown key of any other section, which still
            // fails on a number no reader could hold.
            return de::read_ignored(v);
        });
    if (!seen) return err(std::move(seen).error());
    // Runs only after a walk without errors, so a bad `highlight_keys` is reported before a bad
    // `question`. An absent name leaves its slot null and the default in place.
    for (std::size_t i = 0; i < std::size(mode_fields); ++i) {
        if (!mode_values[i]) continue;
        if (de::Status st = read_mode_field(out.mode_keys, i, *mode_values[i]); !st) {
            // These values are read outside the record walk, so the span and key name are attached
            // by hand here.
            return err(std::move(st).error().with_span(mode_values[i]->span()).with_key(mode_fields[i]));
        }
    }
    return out;
}

}  // namespace veltrana::platform::config::shortcut
