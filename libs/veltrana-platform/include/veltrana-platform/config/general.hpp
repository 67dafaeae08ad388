#pragma once
// The [general] section of config.toml: the everyday input settings, one
// field per key, and its reader.
//
// The reader checks value kinds and enumeration words only. Numbers out of
// range, texts that name nothing and the legacy keys stay as written; the
// settings are resolved when used (model.hpp), so that an older or
// hand-edited file keeps its meaning and is never half applied.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "veltrana-base/toml/de.hpp"
#include "veltrana-platform/config/values.hpp"

namespace veltrana::platform::config {

// The older form of `traditional`: true, false or a variant name.
struct LegacyTraditional {
    std::variant<bool, std::string> value;

    friend bool operator==(const LegacyTraditional&, const LegacyTraditional&) = default;
};

namespace general {
inline constexpr std::string_view default_theme_id = "veltrana";
}  // namespace general

// Field order is the key order of the section (the positional form of an
// array follows it).
struct GeneralConfig {
    std::string learning_language = "en";
    bool translation_pos = true;
    bool show_tones = false;
    std::uint64_t page_size = 9;
    std::string page_keys = "[]";
    std::optional<Appearance> appearance = Appearance::System;
    std::string theme{general::default_theme_id};
    LayoutMode layout = LayoutMode::Vertical;
    bool horizontal_grid = false;
    bool grid_page_keys = false;
    bool vertical_reverse_above = false;
    CandidateRenderer renderer = CandidateRenderer::Veltrana;
    std::string font;
    float candidate_font_size = 0;
    float annotation_font_size = 0;
    std::uint16_t candidate_font_weight = 0;
    bool animations = true;
    PreeditMode preedit = PreeditMode::Both;
    bool english_candidates = true;
    bool chinese_first = false;
    bool spelling_correction = true;
    bool english_in_chinese = true;
    std::uint64_t english_max_in_chinese = 4;
    std::uint64_t english_min_position = 1;
    bool show_english_pronunciation = false;
    std::uint8_t emoji = 3;    // extra counts 0..3, read leniently
    std::uint8_t kaomoji = 1;
    std::uint8_t symbols = 1;
    bool auto_space = false;
    ShiftLetter shift_letter = ShiftLetter::Passthrough;
    NumpadDigit numpad_digit = NumpadDigit::Select;
    bool english_mode = true;
    bool default_english = false;
    bool remember_mode_per_app = false;
    ThirdInputMethod double_shift_input = ThirdInputMethod::Off;
    bool full_width_punctuation = true;
    bool english_full_width_punctuation = false;
    bool pair_punctuation = true;
    bool english_pair_punctuation = false;
    std::string half_width_symbols;
    bool punct_commits = false;
    std::string aux_code_key = ";";
    bool aux_code_show = false;
    bool aux_code_keep_empty = true;
    std::string scheme;
    bool shuangpin_raw_preedit = false;
    bool shuangpin_raw_window = false;
    bool shuangpin_full_pinyin = false;
    bool hold_selections = true;
    KeyHintMode key_hint = KeyHintMode::Off;
    std::uint8_t key_hint_opacity = 85;
    std::uint8_t key_hint_size = 100;
    std::string code;
    std::optional<std::string> wubi;       // legacy: `code`
    std::optional<std::string> shuangpin;  // legacy: `scheme`
    std::optional<bool> zhuyin;            // legacy: `scheme`
    std::string traditional_variant = "off";
    std::optional<LegacyTraditional> traditional;  // legacy: `traditional_variant`
    std::string last_traditional;
    std::string ui_language;
    LogLevel log_level = LogLevel::Info;
    bool input_log = true;
    bool learning = true;
    bool system_text_replacements = true;
    IbusCandidates ibus_candidates = IbusCandidates::Auto;

    // The record a missing [general] gives (GeneralConfig::default);
    // GeneralConfig{} is the same.
    static GeneralConfig defaults() { return {}; }

    friend bool operator==(const GeneralConfig&, const GeneralConfig&) = default;
};

namespace general {

namespace de = base::toml::de;

inline constexpr std::size_t field_count = 65;
// The key names in field order.
extern const std::string_view field_names[field_count];
// Returned by field_of for a key that names no field.
inline constexpr std::size_t other_field = field_count;

// The field a key names, by exact byte comparison; other_field otherwise.
std::size_t field_of(std::string_view key);

// The variant a word names, for each enumeration of the section (the
// matchers of values.hpp under the section's name).
template <class E>
de::Read<E> variant_of(std::string_view word) {
    return value_names::match<E>(word);
}

// The lenient form of `emoji`, `kaomoji` and `symbols`: true 3, false 0, an
// integer clamped to 0..3, any other value 3. Fails only for a number the
// TOML reader could not hold.
de::Read<std::uint8_t> read_extra_count(const base::toml::Node& node);
// A boolean or a string; anything else fails with "data did not match any
// variant of untagged enum LegacyTraditional".
de::Read<LegacyTraditional> read_legacy_traditional(const base::toml::Node& node);

// One key's value converted by the kind of its field, as the reader does
// for every key but the three extra counts: a text or an enumeration word
// only from a string, a boolean only from a boolean, an integer only within
// its field's width and sign, a size from a float or an integer; an optional
// field as its inner kind.
template <class T>
de::Read<T> value_of(const base::toml::Node& node) {
    if constexpr (std::is_same_v<T, bool>) {
        return de::read_bool(node);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return de::read_string(node);
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return de::read_u64(node);
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return de::read_u16(node);
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        return de::read_u8(node);
    } else if constexpr (std::is_same_v<T, float>) {
        return de::read_f32(node);
    } else if constexpr (std::is_same_v<T, LegacyTraditional>) {
        return read_legacy_traditional(node);
    } else if constexpr (std::is_enum_v<T>) {
        return value_names::read<T>(node);
    } else {
        auto inner = value_of<typename T::value_type>(node);
        if (!inner) return base::err(std::move(inner).error());
        return T(std::move(*inner));
    }
}

// The same with the value's place in the file.
template <class T>
de::Read<de::Spanned<T>> spanned_value_of(const base::toml::Node& node) {
    return de::read_spanned(node, value_of<T>);
}

// Reads the value of the root key `general`: a table key by key, an array by
// position. Keys absent from a present table take the defaults, except that
// `appearance` is then unset and `traditional_variant` empty, which lets the
// legacy `theme` and `traditional` decide.
de::Read<GeneralConfig> reader(const base::toml::Node& node);

// What a present but empty [general] holds.
GeneralConfig table_defaults();

}  // namespace general
}  // namespace veltrana::platform::config
