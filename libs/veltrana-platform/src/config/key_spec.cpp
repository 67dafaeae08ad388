/*
 * Parses the texts that name keys in the config, such as commit keys, modifier sets, shortcuts and
 * switch keys, and turns some of the results back into text. The string parsers report failure as
 * a message; the readers built on read_text add the position of the TOML node to it. Shortcut
 * parsing is layered: parse_hotkey and parse_optional_shortcut both end in parse_shortcut_key,
 * which leaves the part before the key to parse_modifiers. Paging keys are looked up in a small
 * table of pairs.
 */
#include "veltrana-platform/config/key_spec.hpp"

#include <utility>

#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/debug.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::platform::config {

namespace de = base::toml::de;
namespace text = base::text;
using base::err;

bool operator==(const CommitKey& a, const CommitKey& b) {
    // shift is ignored for symbols and symbol is ignored for the other kinds, so a leftover value
    // in the unused member does not make two keys differ.
    if (a.kind != b.kind) return false;
    if (a.kind == CommitKeyKind::Symbol) return a.symbol == b.symbol;
    return a.shift == b.shift;
}

CommitKeyPair resolve_commit_keys(const CommitKey& candidate, const CommitKey& raw) {
    // Both are replaced, not just one, so the two roles do not end up on the same key: enter with
    // enter becomes space with enter.
    if (candidate == raw) return CommitKeyPair{CommitKey::space(), CommitKey::enter()};
    return CommitKeyPair{candidate, raw};
}

std::string ShortcutKey::display_text() const {
    // Modifiers appear in the fixed order of modifier_names, not as typed: shift+ctrl+A is
    // displayed as control+shift+a.
    std::string out = key_spec::modifier_names(modifiers);
    out += '+';
    out += key;
    return out;
}

std::vector<std::string> SwitchKeys::names() const {
    // Each name given here is one switch_key::parse accepts, so the list reads back to the same
    // flags.
    std::vector<std::string> out;
    if (shift) out.emplace_back("shift");
    if (control) out.emplace_back("control");
    if (ctrl_alt_space) out.emplace_back("ctrl+alt+space");
    return out;
}

namespace key_spec {

namespace {

bool is_ascii_alnum(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The read of a text value, with a parse failure turned into a failure of the
// value itself (its message, its span).
template <class T, class Parse>
de::Read<T> read_text(const base::toml::Node& node, Parse parse) {
    auto s = de::read_str(node);
    if (!s) return err(std::move(s).error());
    auto parsed = parse(*s);
    if (!parsed) return err(de::Error(std::move(parsed).error(), node.span()));
    return std::move(*parsed);
}

}  // namespace

base::Result<CommitKey, std::string> parse_commit_key(std::string_view raw) {
    std::string lower = text::to_ascii_lower(raw);
    std::string_view rest = lower;
    bool shift = false;
    constexpr std::string_view shift_prefix = "shift+";
    // shift+enter leaves enter in rest with shift set; a lone shift+ leaves rest empty and ends in
    // the error below.
    if (rest.size() >= shift_prefix.size() && rest.substr(0, shift_prefix.size()) == shift_prefix) {
        rest.remove_prefix(shift_prefix.size());
        shift = true;
    }
    if (rest == "space") return CommitKey::space(shift);
    if (rest == "enter" || rest == "return") return CommitKey::enter(shift);
    // A symbol is matched on the text as written, so "shift+;" is no symbol.
    if (raw.size() == 1) {
        auto c = static_cast<unsigned char>(raw[0]);
        // Printable ASCII without the space, minus letters, digits and the apostrophe: a semicolon
        // (59) passes, while a and 7 are refused. A non-ASCII symbol takes several bytes in UTF-8
        // and already fails the size test.
        if (c >= 33 && c <= 126 && c != '\'' && !is_ascii_alnum(c)) return CommitKey::symbol_key(c);
    }
    return err("expected space, enter (optionally shift+) or one symbol key, got " + text::debug_quote(raw));
}

base::Result<ShortcutModifiers, std::string> parse_modifiers(std::string_view raw) {
    ShortcutModifiers m;
    std::size_t pos = 0;
    // pos may equal the size for one last, empty piece; after the final piece it is size + 1,
    // which ends the loop. An empty text thus fails as having no modifier.
    while (pos <= raw.size()) {
        std::size_t end = raw.find_first_of("+ ", pos);
        if (end == std::string_view::npos) end = raw.size();
        std::string piece = text::to_ascii_lower(raw.substr(pos, end - pos));
        pos = end + 1;
        // Runs of separators give empty pieces, so a plus with spaces around it reads like a bare
        // plus.
        if (piece.empty()) continue;
        if (piece == "alt" || piece == "option" || piece == "⌥") {
            m.alt = true;
        } else if (piece == "shift" || piece == "⇧") {
            m.shift = true;
        } else if (piece == "ctrl" || piece == "control" || piece == "⌃") {
            m.control = true;
        } else if (piece == "cmd" || piece == "command" || piece == "win" || piece == "super" || piece == "⌘") {
            m.command = true;
        } else {
            return err("unknown modifier: " + piece);
        }
    }
    if (!m.any()) return err(std::string("no modifier given"));
    return m;
}

base::Result<ShortcutKey, std::string> parse_shortcut_key(std::string_view raw) {
    // Splitting at the last plus lets the modifiers contain pluses: ctrl+shift+A gives ctrl+shift
    // and A. The plus itself cannot be the key.
    std::size_t plus = raw.rfind('+');
    if (plus == std::string_view::npos) return err("expected modifiers+key, got " + text::debug_quote(raw));
    std::string_view key_part = raw.substr(plus + 1);
    auto c = text::single_scalar(key_part);
    if (!c) return err("key must be a single character: " + text::debug_quote(key_part));
    if (!is_ascii_alnum(*c) && *c != '.') return err("key must be a letter, digit or period: " + text::debug_quote(*c));
    auto modifiers = parse_modifiers(raw.substr(0, plus));
    if (!modifiers) return err(std::move(modifiers).error());
    // The key is known to be ASCII by now, so the cast to char loses nothing; lowering makes
    // ctrl+A and ctrl+a the same shortcut.
    return ShortcutKey{text::ascii_lower(static_cast<char>(*c)), *modifiers};
}

base::Result<ShortcutKey, std::string> parse_hotkey(std::string_view raw) {
    std::string_view trimmed = text::trim(raw);
    std::size_t plus = trimmed.rfind('+');
    // The untrimmed text is passed on so that the error quotes it as written.
    if (plus == std::string_view::npos) return parse_shortcut_key(raw);
    // A space next to the key would make it more than one character for parse_shortcut_key, while
    // spaces among the modifiers are dropped by parse_modifiers. So "ctrl + A" becomes "ctrl +A"
    // and parses.
    std::string tidy(trimmed.substr(0, plus + 1));
    tidy += text::trim(trimmed.substr(plus + 1));
    return parse_shortcut_key(tidy);
}

base::Result<std::optional<ShortcutKey>, std::string> parse_optional_shortcut(std::string_view raw) {
    // An empty text succeeds and means no shortcut; a text of spaces only is not empty and fails
    // for lack of a plus.
    if (raw.empty()) return std::optional<ShortcutKey>();
    auto key = parse_shortcut_key(raw);
    if (!key) return err(std::move(key).error());
    return std::optional<ShortcutKey>(*key);
}

std::string modifier_names(const ShortcutModifiers& m) {
    std::string out;
    auto add = [&out](bool set, std::string_view name) {
        if (!set) return;
        if (!out.empty()) out += '+';
        out += name;
    };
    // parse_modifiers accepts each of these spellings, so a set with at least one modifier reads
    // back unchanged; an empty set gives an empty text, which it refuses.
    add(m.control, "control");
    add(m.shift, "shift");
    add(m.alt, "option");
    add(m.command, "command");
    return out;
}

de::Read<CommitKey> read_commit_key(const base::toml::Node& node) {
    return read_text<CommitKey>(node, parse_commit_key);
}

de::Read<ShortcutKey> read_shortcut(const base::toml::Node& node) {
    return read_text<ShortcutKey>(node, parse_shortcut_key);
}

de::Read<std::optional<ShortcutKey>> read_optional_shortcut(const base::toml::Node& node) {
    return read_text<std::optional<ShortcutKey>>(node, parse_optional_shortcut);
}

de::Read<ShortcutModifiers> read_modifiers(const base::toml::Node& node) {
    return read_text<ShortcutModifiers>(node, parse_modifiers);
}

}  // namespace key_spec

namespace switch_key {

base::Result<SwitchKeys, std::string> parse(SwitchKeys keys, std::string_view name) {
    // keys is a copy that gains one flag, so a failure leaves the caller's set as it was. Unlike
    // in parse_modifiers, case matters here: Shift is refused.
    if (name == "shift") {
        keys.shift = true;
    } else if (name == "ctrl" || name == "control") {
        keys.control = true;
    } else if (name == "ctrl+space" || name == "control+space" || name == "ctrl+alt+space" ||
               name == "control+alt+space") {
        keys.ctrl_alt_space = true;
    } else {
        return err("未知的中英切换键「" + std::string(name) + "」");
    }
    return keys;
}

}  // namespace switch_key

de::Read<SwitchKeys> switch_keys_from_seq(const base::toml::Node& node) {
    SwitchKeys keys;
    // An empty list succeeds with no keys set. The word off is accepted only as a lone text
    // further down; inside a list it fails as an unknown name.
    if (node.is_array()) {
        de::Status st = de::read_seq(node, [&](std::size_t, const base::toml::Node& element) -> de::Status {
            auto name = de::read_str(element);
            if (!name) return err(std::move(name).error());
            auto added = switch_key::parse(keys, *name);
            // A name that is no key fails the list as a whole, as a list
            // that cannot be read.
            if (!added) return err(de::Error(std::move(added).error(), node.span()));
            // Carries the flags from one element to the next; a repeated name changes nothing.
            keys = *added;
            return {};
        });
        if (!st) return err(std::move(st).error());
        return keys;
    }
    if (const std::string* s = node.as_string()) {
        if (*s == "off" || *s == "none" || *s == "disabled") return keys;
        auto added = switch_key::parse(keys, *s);
        if (!added) return err(de::Error(std::move(added).error(), node.span()));
        return *added;
    }
    return err(de::type_error(node, switch_keys_expected));
}

namespace page_keys {

std::optional<int> direction(ExtraPageKeys keys, char32_t c) {
    struct Pair {
        std::uint8_t bit;
        char32_t back;
        char32_t forward;
    };
    static constexpr Pair pairs[] = {
        {ExtraPageKeys::brackets, U'[', U']'},
        {ExtraPageKeys::comma_period, U',', U'.'},
        {ExtraPageKeys::minus_equals, U'-', U'='},
    };
    for (const Pair& p : pairs) {
        // A pair whose bit is off is skipped, so with only comma_period set a comma gives -1, a
        // period gives 1 and an opening bracket gives nullopt.
        if (!(keys.bits & p.bit)) continue;
        if (c == p.back) return -1;
        if (c == p.forward) return 1;
    }
    return std::nullopt;
}

}  // namespace page_keys

}  // namespace veltrana::platform::config
