/*
 * Turns shortcut slots and their bindings into text. binding_text is the entry the page uses: it
 * picks the setting behind a slot and sends it to combo_text, commit_key_display or, for the two
 * translation slots, digit_modifiers and modifier_text. Apart from these display forms,
 * combo_config_text and commit_key_text give untranslated spellings. The functions only read what
 * they are given and share no state.
 */
#include "view/pages/shortcuts/slots.hpp"

#include <array>

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/config/model.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::shortcuts {

namespace {

// The prompt of each slot, in slot order.
constexpr std::array<std::string_view, 11> prompt_keys{
    "shortcut.prompt_digit",  "shortcut.prompt_digit",  "shortcut.prompt_combo", "shortcut.prompt_combo",
    "shortcut.prompt_combo",  "shortcut.prompt_combo",  "shortcut.prompt_symbol", "shortcut.prompt_commit",
    "shortcut.prompt_commit", "shortcut.prompt_combo",  "shortcut.prompt_combo",
};

std::string one_char(char32_t c) {
    return base::text::encode_utf8(c);
}

}  // namespace

std::string slot_label(ShortcutSlot slot) { return std::string(text(settings::slot_info(slot).title_key)); }
// A slot number past the table falls back to the first prompt instead of reading beyond the end.
// The view points at a string literal, so it stays valid for the caller.
std::string_view slot_prompt_key(ShortcutSlot slot) {
    const auto i = static_cast<std::size_t>(slot);
    return prompt_keys[i < prompt_keys.size() ? i : 0];
}

// Uses the configured modifiers only if they differ and neither is empty; otherwise both are
// replaced, even if one was usable. Alt for both, for instance, gives Ctrl and Ctrl + Shift, so
// the two digit shortcuts stay distinct.
std::pair<ShortcutModifiers, ShortcutModifiers> digit_modifiers(const platform::config::ShortcutConfig& s) {
    if (s.translation != s.translation_second && s.translation.any() && s.translation_second.any()) {
        return {s.translation, s.translation_second};
    }
    return {ShortcutModifiers{.control = true}, ShortcutModifiers{.shift = true, .control = true}};
}

// The order is fixed by the calls below, not by how the shortcut was typed: shift with control
// gives "Ctrl + Shift". No modifiers give an empty string, which combo_text relies on to leave out
// the leading " + ".
std::string modifier_text(const ShortcutModifiers& m) {
    std::string out;
    const auto add = [&out](bool set, std::string_view name) {
        if (!set) return;
        if (!out.empty()) out += " + ";
        out += name;
    };
    add(m.control, "Ctrl");
    add(m.shift, "Shift");
    add(m.alt, "Alt");
    add(m.command, "Win");
    return out;
}

std::string combo_text(const ShortcutKey& combo) {
    char key = combo.key;
    // Raises ASCII letters only: 'd' becomes 'D', so control with d reads "Ctrl + D", while '.'
    // stays as it is.
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    std::string out = modifier_text(combo.modifiers);
    if (!out.empty()) out += " + ";
    out.push_back(key);
    return out;
}

std::string combo_config_text(const ShortcutKey& combo) { return combo.display_text(); }

// Shift counts only for space and enter; a symbol is returned as the bare character, so a shift
// flag on it is dropped.
std::string commit_key_text(const CommitKey& key) {
    using platform::config::CommitKeyKind;
    switch (key.kind) {
        case CommitKeyKind::Space: return key.shift ? "shift+space" : "space";
        case CommitKeyKind::Enter: return key.shift ? "shift+enter" : "enter";
        case CommitKeyKind::Symbol: break;
    }
    return one_char(key.symbol);
}

std::string commit_key_display(const CommitKey& key) {
    using platform::config::CommitKeyKind;
    if (key.kind == CommitKeyKind::Symbol) return one_char(key.symbol);
    // Symbol has already returned, so whatever is not Space takes the enter label.
    std::string label = platform::catalog::lookup_catalog_text(key.kind == CommitKeyKind::Space ? "commit_key.space"
                                                                                                 : "commit_key.enter");
    return key.shift ? "Shift + " + label : label;
}

std::string binding_text(ShortcutSlot slot, const Config& config) {
    const platform::config::ShortcutConfig& s = config.shortcut;
    switch (slot) {
        case ShortcutSlot::Translation:
        case ShortcutSlot::TranslationSecond: {
            // The two translation slots are resolved together, because whether one setting is used
            // depends on the other.
            const auto [first, second] = digit_modifiers(s);
            const ShortcutModifiers& m = slot == ShortcutSlot::Translation ? first : second;
            return text_with("shortcut.digits", {{"modifiers", modifier_text(m)}});
        }
        case ShortcutSlot::TranslateSelection: return combo_text(s.translate_selection);
        case ShortcutSlot::Predict: return combo_text(s.predict);
        case ShortcutSlot::TranslatePanel: return combo_text(s.translate_panel);
        case ShortcutSlot::Clipboard: return combo_text(s.clipboard);
        case ShortcutSlot::AuxCodeKey: return one_char(platform::config::general::aux_code_key(config.general));
        case ShortcutSlot::CommitCandidate: return commit_key_display(s.commit_candidate);
        case ShortcutSlot::CommitRaw: return commit_key_display(s.commit_raw);
        case ShortcutSlot::SingleChars:
            // An unset shortcut still shows a combination, the same control with d that the page's
            // switch writes when turned on.
            return combo_text(s.single_chars.value_or(platform::config::shortcut::ctrl('d')));
        case ShortcutSlot::NextWord: return combo_text(s.next_word.value_or(platform::config::shortcut::ctrl('v')));
    }
    // Reached only by a value outside the listed slots; key_recorder then registers no search word
    // for the empty text.
    return {};
}

}  // namespace veltrana::settings::view::pages::shortcuts
