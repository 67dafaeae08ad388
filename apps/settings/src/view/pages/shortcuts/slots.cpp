#include "view/pages/shortcuts/slots.hpp"

#include <array>

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/config/model.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::shortcuts {

namespace {

struct SlotRow {
    std::string_view label_key;
    ConfigKey config_key;
    std::string_view prompt_key;
};

constexpr std::array<SlotRow, 11> slot_table{{
    {"shortcut.translation", {"shortcut", "translation"}, "shortcut.prompt_digit"},
    {"shortcut.translation_second", {"shortcut", "translation_second"}, "shortcut.prompt_digit"},
    {"shortcut.translate_selection", {"shortcut", "translate_selection"}, "shortcut.prompt_combo"},
    {"shortcut.predict", {"shortcut", "predict"}, "shortcut.prompt_combo"},
    {"shortcut.translate_panel", {"shortcut", "translate_panel"}, "shortcut.prompt_combo"},
    {"shortcut.clipboard", {"shortcut", "clipboard"}, "shortcut.prompt_combo"},
    {"shortcut.aux_code_key", {"general", "aux_code_key"}, "shortcut.prompt_symbol"},
    {"shortcut.commit_candidate", {"shortcut", "commit_candidate"}, "shortcut.prompt_commit"},
    {"shortcut.commit_raw", {"shortcut", "commit_raw"}, "shortcut.prompt_commit"},
    {"shortcut.single_chars", {"shortcut", "single_chars"}, "shortcut.prompt_combo"},
    {"shortcut.next_word", {"shortcut", "next_word"}, "shortcut.prompt_combo"},
}};

const SlotRow& row_of(ShortcutSlot slot) {
    const auto i = static_cast<std::size_t>(slot);
    return slot_table[i < slot_table.size() ? i : 0];
}

std::string one_char(char32_t c) {
    return base::text::encode_utf8(c);
}

}  // namespace

std::string slot_label(ShortcutSlot slot) { return std::string(text(row_of(slot).label_key)); }
ConfigKey slot_config_key(ShortcutSlot slot) { return row_of(slot).config_key; }
std::string_view slot_prompt_key(ShortcutSlot slot) { return row_of(slot).prompt_key; }

std::pair<ShortcutModifiers, ShortcutModifiers> digit_modifiers(const platform::config::ShortcutConfig& s) {
    if (s.translation != s.translation_second && s.translation.any() && s.translation_second.any()) {
        return {s.translation, s.translation_second};
    }
    return {ShortcutModifiers{.control = true}, ShortcutModifiers{.shift = true, .control = true}};
}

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
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    std::string out = modifier_text(combo.modifiers);
    if (!out.empty()) out += " + ";
    out.push_back(key);
    return out;
}

std::string combo_config_text(const ShortcutKey& combo) { return combo.display_text(); }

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
    std::string label = platform::catalog::lookup_catalog_text(key.kind == CommitKeyKind::Space ? "commit_key.space"
                                                                                                 : "commit_key.enter");
    return key.shift ? "Shift + " + label : label;
}

std::string binding_text(ShortcutSlot slot, const Config& config) {
    const platform::config::ShortcutConfig& s = config.shortcut;
    switch (slot) {
        case ShortcutSlot::Translation:
        case ShortcutSlot::TranslationSecond: {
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
            return combo_text(s.single_chars.value_or(platform::config::shortcut::ctrl('d')));
        case ShortcutSlot::NextWord: return combo_text(s.next_word.value_or(platform::config::shortcut::ctrl('v')));
        case ShortcutSlot::None: break;
    }
    return {};
}

std::vector<ResetWrite> reset_writes() {
    using Value = decltype(ResetWrite::value);
    const auto str = [](std::string_view v) { return Value(std::string(v)); };
    return {
        {{"general", "page_keys"}, str("[]")},
        {{"shortcut", "expression"}, str("v")},
        {{"shortcut", "question"}, str("u")},
        {{"shortcut", "question_mark"}, Value(false)},
        {{"shortcut", "translation"}, str("control")},
        {{"shortcut", "translation_second"}, str("control+shift")},
        {{"shortcut", "translate_selection"}, str("control+option+t")},
        {{"shortcut", "predict"}, str("control+option+j")},
        {{"shortcut", "translate_panel"}, str("control+option+y")},
        {{"shortcut", "highlight_keys"}, str("updown")},
        {{"shortcut", "extra_page_keys"}, Value(std::vector<std::string>{})},
        {{"shortcut", "toggle_punctuation"}, str("")},
        {{"shortcut", "toggle_traditional"}, str("")},
        {{"shortcut", "single_chars"}, str("control+d")},
        {{"shortcut", "next_word"}, str("control+v")},
        {{"shortcut", "commit_candidate"}, str("space")},
        {{"shortcut", "commit_raw"}, str("enter")},
    };
}

std::vector<ModeKeyWrite> mode_key_writes(std::string_view which, char32_t key,
                                          const platform::config::ModeKeys& current) {
    const bool expression = which == "expression";
    const char32_t mine = expression ? current.expression : current.question;
    const char32_t other = expression ? current.question : current.expression;
    std::vector<ModeKeyWrite> writes;
    if (key == other) writes.push_back({expression ? "question" : "expression", mine});
    writes.push_back({expression ? "expression" : "question", key});
    return writes;
}

}  // namespace veltrana::settings::view::pages::shortcuts
