/*
 * Flattens a configuration record into one EngineOptions value, keeping no state between calls.
 * Most settings are copied or passed through a helper of the config library; the shortcuts are
 * where order counts. Each configured key is first normalised by shortcut_of, then the two
 * translation modifier sets are settled, and only then can validated test the single_chars and
 * next_word keys against both. A conflict is resolved by clearing one of the keys, never by
 * reporting an error.
 */
#include "options/engine_options.hpp"

#include "veltrana-base/text/trim.hpp"

#include <algorithm>
#include <array>

namespace veltrana::server::options {

namespace cfg = platform::config;

namespace {

// Needs low <= high, as std::clamp does; a value outside the range moves to the nearer end.
std::uint8_t clamp_u8(std::uint8_t value, std::uint8_t low, std::uint8_t high) { return std::clamp(value, low, high); }

// The config's command modifier becomes win here, as it does in shortcut_of, so that
// same_modifiers compares like with like.
ModifierSet modifier_set(const cfg::ShortcutModifiers& m) {
    return ModifierSet{.ctrl = m.control, .shift = m.shift, .alt = m.alt, .win = m.command};
}

bool same_modifiers(const Shortcut& key, const ModifierSet& set) {
    return key.ctrl == set.ctrl && key.shift == set.shift && key.alt == set.alt && key.win == set.win;
}

// Digits held with a translation modifier pick translations, and a key
// bound to another shortcut stays with that one.
Shortcut validated(const Shortcut& key, const std::array<ModifierSet, 2>& translation,
                   const std::array<Shortcut, 6>& taken) {
    if (!key.is_set()) return key;
    // All four modifiers have to match: with the sets Ctrl and Ctrl+Shift, Ctrl+1 is cleared while
    // Ctrl+Alt+1 is kept.
    if (key.ch >= U'0' && key.ch <= U'9' &&
        (same_modifiers(key, translation[0]) || same_modifiers(key, translation[1]))) {
        return Shortcut{};
    }
    // Unset entries in the list cannot match, because the key is known to be set by now.
    for (const Shortcut& other : taken) {
        if (key == other) return Shortcut{};
    }
    return key;
}

}  // namespace

Shortcut shortcut_of(const std::optional<cfg::ShortcutKey>& key) {
    // A missing key and a zero key both give the default Shortcut with its modifiers dropped, so
    // that all unset shortcuts compare equal.
    if (!key || key->key == 0) return Shortcut{};
    // Narrowing to one byte first keeps the character within 0xFF: a signed char holding 0xE9
    // would otherwise widen to 0xFFFFFFE9.
    return Shortcut{.ch = static_cast<char32_t>(static_cast<unsigned char>(key->key)),
                    .alt = key->modifiers.alt,
                    .shift = key->modifiers.shift,
                    .ctrl = key->modifiers.control,
                    .win = key->modifiers.command};
}

EngineOptions engine_options_from_config(const cfg::Config& config) {
    const cfg::GeneralConfig& g = config.general;
    const cfg::ShortcutConfig& s = config.shortcut;
    EngineOptions o;

    o.font = std::string(base::text::trim(g.font));
    o.theme = cfg::general::theme_id(g);
    o.page_size = cfg::general::page_size(g);
    o.page_keys = cfg::general::page_key_pair(g);
    o.extra_page_keys = s.extra_page_keys.bits;
    o.candidate_font_size = g.candidate_font_size;
    o.annotation_font_size = g.annotation_font_size;
    o.candidate_font_weight = cfg::general::candidate_font_weight(g);
    o.user_themes_fingerprint = 0;
    o.english_candidates_on = config.apps.english_candidates_on;
    o.english_candidates_off = config.apps.english_candidates_off;

    const Shortcut translate_selection = shortcut_of(s.translate_selection);
    const Shortcut predict = shortcut_of(s.predict);
    const Shortcut translate_panel = shortcut_of(s.translate_panel);
    // Has no field in EngineOptions; it is read only so that single_chars and next_word cannot
    // take the same key.
    const Shortcut clipboard = shortcut_of(s.clipboard);
    const Shortcut toggle_punctuation = shortcut_of(s.toggle_punctuation);
    const Shortcut toggle_traditional = shortcut_of(s.toggle_traditional);
    const Shortcut single_chars = shortcut_of(s.single_chars);
    const Shortcut next_word = shortcut_of(s.next_word);

    o.translate_selection = translate_selection;
    o.predict = predict;
    o.translate_panel = translate_panel;
    o.toggle_punctuation = toggle_punctuation;
    // On a shared key translate_selection wins. When both are unset they also compare equal, and
    // the result is unset either way.
    o.toggle_traditional = toggle_traditional == translate_selection ? Shortcut{} : toggle_traditional;

    // The two sets are accepted or replaced as a pair: Alt for the first with nothing for the
    // second gives Ctrl and Ctrl+Shift, and the Alt is dropped.
    if (s.translation.any() && s.translation_second.any() && s.translation != s.translation_second) {
        o.translation_modifiers = modifier_set(s.translation);
        o.translation_second_modifiers = modifier_set(s.translation_second);
    } else {
        o.translation_modifiers = ModifierSet{.ctrl = true};
        o.translation_second_modifiers = ModifierSet{.ctrl = true, .shift = true};
    }
    // Built from the settled sets, so that digits are also reserved when the fallback pair is in
    // use.
    const std::array<ModifierSet, 2> translation{o.translation_modifiers, o.translation_second_modifiers};
    const std::array<Shortcut, 6> taken{translate_selection, predict,           translate_panel,
                                        clipboard,           toggle_punctuation, toggle_traditional};
    o.single_chars = validated(single_chars, translation, taken);
    o.next_word = validated(next_word, translation, taken);
    // Both keys went through the same checks, so one they share may have survived twice;
    // single_chars keeps it.
    if (o.next_word.is_set() && o.next_word == single_chars) o.next_word = Shortcut{};

    o.commit_keys = s.commit_keys();
    o.switch_mode = s.switch_mode;
    o.highlight_keys = s.highlight_keys;
    o.cloud_enabled = config.predict.enabled;
    o.cloud_slots = config.predict.slots;
    o.status_bar = config.status_bar.enabled;
    // A position needs both coordinates; with only one of them configured it stays empty.
    if (config.status_bar.x && config.status_bar.y) o.status_bar_position = {{*config.status_bar.x, *config.status_bar.y}};
    // For example, 200 becomes 150 and 0 becomes 60.
    o.status_bar_size = clamp_u8(config.status_bar.size, 60, 150);
    o.key_hint = g.key_hint;
    o.key_hint_opacity = clamp_u8(g.key_hint_opacity, 30, 100);
    o.key_hint_size = clamp_u8(g.key_hint_size, 60, 150);
    o.aux_code_key = cfg::general::aux_code_key(g);
    o.aux_code_show = g.aux_code_show;
    o.scheme = cfg::general::pinyin_scheme(g);
    // Derived from the scheme just stored, so the line above has to run first and the two cannot
    // disagree.
    o.pinyin_off = o.scheme == SchemeChoice::Off;
    o.traditional = cfg::general::traditional_variant(g) != TraditionalVariant::Off;
    o.last_traditional = cfg::general::last_traditional_variant(g);
    o.appearance = cfg::general::appearance(g);
    o.renderer = g.renderer;
    o.layout = g.layout;
    o.horizontal_grid = g.horizontal_grid;
    o.grid_page_keys = g.grid_page_keys;
    o.vertical_reverse_above = g.vertical_reverse_above;
    o.animations = g.animations;
    o.preedit = g.preedit;
    o.translation_pos = g.translation_pos;
    o.show_english_pronunciation = g.show_english_pronunciation;
    o.english_candidates = g.english_candidates;
    o.english_mode = g.english_mode;
    o.default_english = g.default_english;
    o.remember_mode_per_app = g.remember_mode_per_app;
    o.double_shift_input = g.double_shift_input;
    o.shift_letter = g.shift_letter;
    o.numpad_digit = g.numpad_digit;
    o.full_width_punctuation = g.full_width_punctuation;
    o.english_full_width_punctuation = g.english_full_width_punctuation;
    o.punct_commits = g.punct_commits;
    return o;
}

}  // namespace veltrana::server::options
