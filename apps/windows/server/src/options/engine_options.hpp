#pragma once
// The settings the message dispatch keeps for itself: how keys are handled
// and frames drawn. They are read from one configuration snapshot, with the
// clamps, defaults and shortcut conflicts resolved, and replaced whole when
// the configuration changes.

#include "veltrana-platform/config/config.hpp"
#include "veltrana-platform/config/model.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltrana::server::options {

using platform::config::Appearance;
using platform::config::CandidateRenderer;
using platform::config::CommitKeyPair;
using platform::config::HighlightKeys;
using platform::config::KeyHintMode;
using platform::config::LayoutMode;
using platform::config::NumpadDigit;
using platform::config::PreeditMode;
using platform::config::SchemeChoice;
using platform::config::ShiftLetter;
using platform::config::SwitchKeys;
using platform::config::ThirdInputMethod;
using platform::config::TraditionalVariant;

// A key with its modifiers; the character one past the last code point
// means no key is set.
struct Shortcut {
    static constexpr char32_t none = 0x110000;

    char32_t ch = none;
    bool alt = false;
    bool shift = false;
    bool ctrl = false;
    bool win = false;

    bool is_set() const { return ch != none; }
    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// The modifiers held with a digit to pick a translation.
struct ModifierSet {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool win = false;

    friend bool operator==(const ModifierSet&, const ModifierSet&) = default;
};

struct EngineOptions {
    std::string font;
    std::string theme;
    std::uint64_t page_size = 9;
    std::pair<char32_t, char32_t> page_keys{U'[', U']'};
    std::uint8_t extra_page_keys = 0;
    float candidate_font_size = 0;
    float annotation_font_size = 0;
    std::optional<std::uint16_t> candidate_font_weight;
    std::uint64_t user_themes_fingerprint = 0;
    std::vector<std::string> english_candidates_on;
    std::vector<std::string> english_candidates_off;
    Shortcut translate_selection;
    Shortcut predict;
    Shortcut translate_panel;
    Shortcut toggle_punctuation;
    Shortcut toggle_traditional;
    Shortcut single_chars;
    Shortcut next_word;
    CommitKeyPair commit_keys;
    ModifierSet translation_modifiers;
    ModifierSet translation_second_modifiers;
    SwitchKeys switch_mode;
    HighlightKeys highlight_keys = HighlightKeys::UpDown;
    bool cloud_enabled = false;
    std::uint64_t cloud_slots = 0;
    bool status_bar = false;
    std::optional<std::pair<std::int32_t, std::int32_t>> status_bar_position;
    std::uint8_t status_bar_size = 100;
    KeyHintMode key_hint = KeyHintMode::Off;
    std::uint8_t key_hint_opacity = 85;
    std::uint8_t key_hint_size = 100;
    char32_t aux_code_key = U';';
    bool aux_code_show = false;
    SchemeChoice scheme = SchemeChoice::FullPinyin;
    bool pinyin_off = false;
    bool traditional = false;
    TraditionalVariant last_traditional = TraditionalVariant::Taiwan;
    Appearance appearance = Appearance::System;
    CandidateRenderer renderer = CandidateRenderer::Veltrana;
    LayoutMode layout = LayoutMode::Vertical;
    bool horizontal_grid = false;
    bool grid_page_keys = false;
    bool vertical_reverse_above = false;
    bool animations = true;
    PreeditMode preedit = PreeditMode::Both;
    bool translation_pos = true;
    bool show_english_pronunciation = false;
    bool english_candidates = true;
    bool english_mode = true;
    bool default_english = false;
    bool remember_mode_per_app = false;
    ThirdInputMethod double_shift_input = ThirdInputMethod::Off;
    ShiftLetter shift_letter = ShiftLetter::Passthrough;
    NumpadDigit numpad_digit = NumpadDigit::Select;
    bool full_width_punctuation = true;
    bool english_full_width_punctuation = false;
    bool punct_commits = false;

    friend bool operator==(const EngineOptions&, const EngineOptions&) = default;
};

// Reads only the record: no disk, no log, no failure.
EngineOptions engine_options_from_config(const platform::config::Config& config);

// A configured shortcut as the options hold it.
Shortcut shortcut_of(const std::optional<platform::config::ShortcutKey>& key);

}  // namespace veltrana::server::options
