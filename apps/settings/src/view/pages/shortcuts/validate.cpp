#include "view/pages/shortcuts/validate.hpp"

#include <optional>

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-platform/config/model.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::shortcuts {

namespace {

using platform::config::CommitKeyKind;
using tessaline::ui::Key;

Verdict refuse(std::string_view key) { return base::err(std::string(text(key))); }
Verdict clash(ShortcutSlot other) { return base::err(text_with("shortcut.clash", {{"other", slot_label(other)}})); }
Verdict refuse_key(std::string_view key, char32_t c) {
    return base::err(text_with(key, {{"key", base::text::encode_utf8(c)}}));
}

ShortcutModifiers held_of(const tessaline::ui::KeyInput& e) {
    return ShortcutModifiers{.alt = e.alt, .shift = e.shift, .control = e.command || e.ctrl, .command = e.logo};
}

int held_count(const ShortcutModifiers& m) { return int(m.alt) + int(m.shift) + int(m.control) + int(m.command); }

std::optional<char32_t> single_char(const tessaline::ui::KeyInput& e) {
    if (e.key.code != Key::Character) return std::nullopt;
    return base::text::single_scalar(e.key.text);
}

char32_t normalised(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }
bool ascii_letter_or_digit(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}
bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool same_combo(char32_t key, const ShortcutModifiers& held, const ShortcutKey& combo) {
    return normalised(key) == static_cast<char32_t>(static_cast<unsigned char>(combo.key)) && held == combo.modifiers;
}

std::string combo_of(char32_t key, const ShortcutModifiers& held) {
    return combo_config_text(ShortcutKey{static_cast<char>(normalised(key)), held});
}

Verdict digit_slot(ShortcutSlot slot, const ShortcutModifiers& held, const Config& config) {
    if (!held.any()) return refuse("shortcut.hold_modifier");
    const auto [first, second] = digit_modifiers(config.shortcut);
    if (slot == ShortcutSlot::Translation && held == second) return clash(ShortcutSlot::TranslationSecond);
    if (slot == ShortcutSlot::TranslationSecond && held == first) return clash(ShortcutSlot::Translation);
    return platform::config::key_spec::modifier_names(held);
}

Verdict command_slot(ShortcutSlot slot, std::optional<char32_t> c, const ShortcutModifiers& held,
                     const Config& config) {
    const bool period_ok = slot == ShortcutSlot::Predict;
    if (!c || !(ascii_letter_or_digit(*c) || (period_ok && *c == U'.'))) return refuse("shortcut.need_combo");
    if (!held.any()) return refuse("shortcut.need_modifier");
    if (same_combo(*c, held, config.shortcut.clipboard)) return clash(ShortcutSlot::Clipboard);
    return combo_of(*c, held);
}

Verdict clipboard_slot(std::optional<char32_t> c, const ShortcutModifiers& held, const Config& config) {
    if (!c || !(ascii_letter_or_digit(*c) || *c == U'.')) return refuse("shortcut.need_combo");
    if (held_count(held) < 2) return refuse("shortcut.need_two_modifiers");
    const auto& s = config.shortcut;
    if (same_combo(*c, held, s.translate_selection)) return clash(ShortcutSlot::TranslateSelection);
    if (same_combo(*c, held, s.predict)) return clash(ShortcutSlot::Predict);
    if (same_combo(*c, held, s.translate_panel)) return clash(ShortcutSlot::TranslatePanel);
    return combo_of(*c, held);
}

Verdict trigger_slot(std::optional<char32_t> c, const ShortcutModifiers& held, const Config& config) {
    if (held.any() || !c) return refuse("shortcut.need_symbol");
    const auto [previous, next] = platform::config::general::page_key_pair(config.general);
    if (*c < U'!' || *c > U'~' || *c == previous || *c == next || *c == U'\'' || ascii_letter_or_digit(*c)) {
        return refuse_key("shortcut.bad_trigger", *c);
    }
    if (auto taken = symbol_commit_slot({ShortcutSlot::CommitCandidate, ShortcutSlot::CommitRaw}, *c, config)) {
        return clash(*taken);
    }
    return base::text::encode_utf8(*c);
}

bool is_extra_page_char(platform::config::ExtraPageKeys keys, char32_t c) {
    return platform::config::page_keys::direction(keys, c).has_value();
}

Verdict commit_slot(ShortcutSlot slot, const tessaline::ui::KeyInput& event, const ShortcutModifiers& held,
                    const Config& config) {
    if (held.control || held.alt || held.command) return refuse("shortcut.shift_only");
    CommitKey key;
    if (event.key.code == Key::Enter) {
        key = CommitKey::enter(held.shift);
    } else if (event.key.code == Key::Space) {
        key = CommitKey::space(held.shift);
    } else if (event.key.code != Key::Character) {
        return refuse("shortcut.need_commit_key");
    } else {
        const std::optional<char32_t> c = base::text::single_scalar(event.key.text);
        const std::optional<CommitKey> symbol = c ? commit_key_of_char(*c) : std::nullopt;
        if (!symbol) return refuse("shortcut.letters_reserved");
        const auto [previous, next] = platform::config::general::page_key_pair(config.general);
        if (*c == previous || *c == next || is_extra_page_char(config.shortcut.extra_page_keys, *c)) {
            return refuse_key("shortcut.is_page_key", *c);
        }
        if (*c == platform::config::general::aux_code_key(config.general)) return refuse_key("shortcut.is_aux_key", *c);
        key = *symbol;
    }
    const bool candidate = slot == ShortcutSlot::CommitCandidate;
    const CommitKey& other = candidate ? config.shortcut.commit_raw : config.shortcut.commit_candidate;
    if (other == key) return clash(candidate ? ShortcutSlot::CommitRaw : ShortcutSlot::CommitCandidate);
    return commit_key_text(key);
}

ShortcutKey effective_toggle(const std::optional<ShortcutKey>& stored, char fallback) {
    return stored.value_or(platform::config::shortcut::ctrl(fallback));
}

Verdict toggle_slot(ShortcutSlot slot, std::optional<char32_t> c, const ShortcutModifiers& held,
                    const Config& config) {
    if (!c || !ascii_letter_or_digit(*c)) return refuse("shortcut.need_combo");
    if (!held.any()) return refuse("shortcut.need_modifier");
    const auto& s = config.shortcut;
    if (same_combo(*c, held, s.translate_selection)) return clash(ShortcutSlot::TranslateSelection);
    if (same_combo(*c, held, s.predict)) return clash(ShortcutSlot::Predict);
    if (same_combo(*c, held, s.translate_panel)) return clash(ShortcutSlot::TranslatePanel);
    if (same_combo(*c, held, s.clipboard)) return clash(ShortcutSlot::Clipboard);
    if (slot == ShortcutSlot::SingleChars) {
        if (same_combo(*c, held, effective_toggle(s.next_word, 'v'))) return clash(ShortcutSlot::NextWord);
    } else if (same_combo(*c, held, effective_toggle(s.single_chars, 'd'))) {
        return clash(ShortcutSlot::SingleChars);
    }
    if (is_digit(*c)) {
        const auto [first, second] = digit_modifiers(s);
        if (held == first) return clash(ShortcutSlot::Translation);
        if (held == second) return clash(ShortcutSlot::TranslationSecond);
    }
    return combo_of(*c, held);
}

}  // namespace

std::optional<CommitKey> commit_key_of_char(char32_t c) {
    if (c < U'!' || c > U'~') return std::nullopt;
    auto parsed = platform::config::key_spec::parse_commit_key(base::text::encode_utf8(c));
    if (!parsed.ok() || parsed->kind != CommitKeyKind::Symbol) return std::nullopt;
    return *parsed;
}

std::optional<ShortcutSlot> symbol_commit_slot(std::initializer_list<ShortcutSlot> slots, char32_t c,
                                              const Config& config) {
    for (ShortcutSlot slot : slots) {
        const CommitKey* key = slot == ShortcutSlot::CommitCandidate ? &config.shortcut.commit_candidate
                               : slot == ShortcutSlot::CommitRaw     ? &config.shortcut.commit_raw
                                                                     : nullptr;
        if (key != nullptr && key->kind == CommitKeyKind::Symbol && key->symbol == c) return slot;
    }
    return std::nullopt;
}

Verdict validate_trigger(ShortcutSlot slot, const tessaline::ui::KeyInput& event, const Config& config) {
    const ShortcutModifiers held = held_of(event);
    const std::optional<char32_t> c = single_char(event);
    switch (slot) {
        case ShortcutSlot::Translation:
        case ShortcutSlot::TranslationSecond: return digit_slot(slot, held, config);
        case ShortcutSlot::TranslateSelection:
        case ShortcutSlot::Predict:
        case ShortcutSlot::TranslatePanel: return command_slot(slot, c, held, config);
        case ShortcutSlot::Clipboard: return clipboard_slot(c, held, config);
        case ShortcutSlot::AuxCodeKey: return trigger_slot(c, held, config);
        case ShortcutSlot::CommitCandidate:
        case ShortcutSlot::CommitRaw: return commit_slot(slot, event, held, config);
        case ShortcutSlot::SingleChars:
        case ShortcutSlot::NextWord: return toggle_slot(slot, c, held, config);
    }
    return refuse("shortcut.need_combo");
}

}  // namespace veltrana::settings::view::pages::shortcuts

namespace veltrana::settings::view::pages::shortcuts {

Verdict validate_trigger(ShortcutSlot slot, const RecordedTrigger& trigger, const Config& config) {
    tessaline::ui::KeyInput event;
    event.key = trigger.key;
    event.shift = trigger.has(RecordedTrigger::Shift);
    event.alt = trigger.has(RecordedTrigger::Alt);
    event.ctrl = trigger.has(RecordedTrigger::Control);
    event.command = trigger.has(RecordedTrigger::Command);
    event.logo = trigger.win;
    return validate_trigger(slot, event, config);
}

}  // namespace veltrana::settings::view::pages::shortcuts
