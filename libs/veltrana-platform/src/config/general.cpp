/*
 * Fills a GeneralConfig from a parsed TOML table, matching keys to members by position. The name
 * list and the switch in visit_field share one numbering, and read_field uses it to store a value
 * in the member a number stands for. reader starts from table_defaults, lets
 * toml_value::read_record drive read_field through a callback, and returns the record or the error
 * passed back. Separate readers handle values that may be written in more than one type.
 */
#include "veltrana-platform/config/general.hpp"

#include <algorithm>
#include <utility>

#include "veltrana-platform/config/toml_value.hpp"

namespace veltrana::platform::config::general {

using base::err;
using base::toml::Node;

// The position of a name is the number visit_field switches on, so a new name goes in at the same
// place in both, or values land in the wrong member. A list longer than field_count does not
// compile, but a shorter one does and leaves empty names at the end.
const std::string_view field_names[field_count] = {
    "learning_language", "translation_pos", "show_tones", "page_size", "page_keys", "appearance", "theme",
    "layout", "horizontal_grid", "grid_page_keys", "vertical_reverse_above", "renderer", "font",
    "candidate_font_size", "annotation_font_size", "candidate_font_weight", "animations", "preedit",
    "english_candidates", "chinese_first", "spelling_correction", "english_in_chinese", "english_max_in_chinese",
    "english_min_position", "show_english_pronunciation", "emoji", "kaomoji", "symbols", "auto_space",
    "shift_letter", "numpad_digit", "english_mode", "default_english", "remember_mode_per_app",
    "double_shift_input", "full_width_punctuation", "english_full_width_punctuation", "pair_punctuation",
    "english_pair_punctuation", "half_width_symbols", "punct_commits", "aux_code_key", "aux_code_show",
    "aux_code_keep_empty", "scheme", "shuangpin_raw_preedit", "shuangpin_raw_window", "shuangpin_full_pinyin",
    "hold_selections", "key_hint", "key_hint_opacity", "key_hint_size", "code", "wubi", "shuangpin", "zhuyin",
    "traditional_variant", "traditional", "last_traditional", "ui_language", "log_level", "input_log", "learning",
    "system_text_replacements", "ibus_candidates",
};

namespace {

// Positions of emoji and symbols in field_names, with kaomoji between them at 26. They must move
// with the list when a name is inserted before them.
constexpr std::size_t emoji_field = 25;
constexpr std::size_t symbols_field = 27;

// Calls `f` with the field numbered `i`; the order is that of field_names.
template <class F>
de::Status visit_field(GeneralConfig& g, std::size_t i, F&& f) {
    // The members differ in type, so f has to be callable with each of them and return a Status,
    // as a generic lambda can.
    switch (i) {
        case 0: return f(g.learning_language);
        case 1: return f(g.translation_pos);
        case 2: return f(g.show_tones);
        case 3: return f(g.page_size);
        case 4: return f(g.page_keys);
        case 5: return f(g.appearance);
        case 6: return f(g.theme);
        case 7: return f(g.layout);
        case 8: return f(g.horizontal_grid);
        case 9: return f(g.grid_page_keys);
        case 10: return f(g.vertical_reverse_above);
        case 11: return f(g.renderer);
        case 12: return f(g.font);
        case 13: return f(g.candidate_font_size);
        case 14: return f(g.annotation_font_size);
        case 15: return f(g.candidate_font_weight);
        case 16: return f(g.animations);
        case 17: return f(g.preedit);
        case 18: return f(g.english_candidates);
        case 19: return f(g.chinese_first);
        case 20: return f(g.spelling_correction);
        case 21: return f(g.english_in_chinese);
        case 22: return f(g.english_max_in_chinese);
        case 23: return f(g.english_min_position);
        case 24: return f(g.show_english_pronunciation);
        case 25: return f(g.emoji);
        case 26: return f(g.kaomoji);
        case 27: return f(g.symbols);
        case 28: return f(g.auto_space);
        case 29: return f(g.shift_letter);
        case 30: return f(g.numpad_digit);
        case 31: return f(g.english_mode);
        case 32: return f(g.default_english);
        case 33: return f(g.remember_mode_per_app);
        case 34: return f(g.double_shift_input);
        case 35: return f(g.full_width_punctuation);
        case 36: return f(g.english_full_width_punctuation);
        case 37: return f(g.pair_punctuation);
        case 38: return f(g.english_pair_punctuation);
        case 39: return f(g.half_width_symbols);
        case 40: return f(g.punct_commits);
        case 41: return f(g.aux_code_key);
        case 42: return f(g.aux_code_show);
        case 43: return f(g.aux_code_keep_empty);
        case 44: return f(g.scheme);
        case 45: return f(g.shuangpin_raw_preedit);
        case 46: return f(g.shuangpin_raw_window);
        case 47: return f(g.shuangpin_full_pinyin);
        case 48: return f(g.hold_selections);
        case 49: return f(g.key_hint);
        case 50: return f(g.key_hint_opacity);
        case 51: return f(g.key_hint_size);
        case 52: return f(g.code);
        case 53: return f(g.wubi);
        case 54: return f(g.shuangpin);
        case 55: return f(g.zhuyin);
        case 56: return f(g.traditional_variant);
        case 57: return f(g.traditional);
        case 58: return f(g.last_traditional);
        case 59: return f(g.ui_language);
        case 60: return f(g.log_level);
        case 61: return f(g.input_log);
        case 62: return f(g.learning);
        case 63: return f(g.system_text_replacements);
        // Takes 64, the last name, and also any number beyond it, so a miss from field_of, which
        // equals field_count, must be caught before it gets here.
        default: return f(g.ibus_candidates);
    }
}

de::Status read_field(GeneralConfig& out, std::size_t field, const Node& value) {
    if (field >= emoji_field && field <= symbols_field) {
        // These three go through read_extra_count instead of value_of. The array follows the order
        // of field_names: field 26 gives 26 - 25 = 1, which is kaomoji.
        std::uint8_t* counts[] = {&out.emoji, &out.kaomoji, &out.symbols};
        return de::assign(*counts[field - emoji_field], read_extra_count(value));
    }
    // The type of the member picks the value_of to call; decltype(member) is a reference here, so
    // it is stripped to the plain type first.
    return visit_field(out, field, [&](auto& member) {
        return de::assign(member, value_of<std::remove_cvref_t<decltype(member)>>(value));
    });
}

}  // namespace

std::size_t field_of(std::string_view key) {
    // An unknown key leaves the iterator at the end, so the result is field_count rather than an
    // error, and callers must compare against that before using it as an index.
    auto it = std::find(std::begin(field_names), std::end(field_names), key);
    return static_cast<std::size_t>(it - std::begin(field_names));
}

de::Read<std::uint8_t> read_extra_count(const Node& node) {
    // A failure in the value is reported before its kind is looked at, since the fallback below
    // would otherwise turn it into a count of 3.
    if (de::Status whole = de::read_ignored(node); !whole) return err(std::move(whole).error());
    if (auto b = node.as_bool()) return static_cast<std::uint8_t>(*b ? 3 : 0);
    // Clamping happens at 64 bits, before the narrowing: 7 becomes 3 and -2 becomes 0, while a
    // bare cast would turn 256 into 0.
    if (auto i = node.as_i64()) return static_cast<std::uint8_t>(std::clamp<std::int64_t>(*i, 0, 3));
    // A text, a float, a table or an integer past the signed range: the
    // most generous count, as earlier versions did.
    return static_cast<std::uint8_t>(3);
}

de::Read<LegacyTraditional> read_legacy_traditional(const Node& node) {
    // The variant records which form was written, so a caller can still tell a bare true from a
    // text.
    auto read = de::read_untagged<std::variant<bool, std::string>>(
        node, "LegacyTraditional", [](const Node& n) { return de::read_bool(n); },
        [](const Node& n) { return de::read_string(n); });
    if (!read) return err(std::move(read).error());
    return LegacyTraditional{std::move(*read)};
}

GeneralConfig table_defaults() {
    GeneralConfig g;
    // Drops whatever the struct itself starts with, so a table without these two keys leaves them
    // empty instead of holding a preset the user did not write.
    g.appearance.reset();
    g.traditional_variant.clear();
    return g;
}

de::Read<GeneralConfig> reader(const Node& node) {
    static constexpr de::RecordShape shape{"GeneralConfig", field_names};
    // Members the callback is not called for keep these values.
    GeneralConfig out = table_defaults();
    auto seen = toml_value::read_record(node, shape,
                                        [&](std::size_t i, const Node& v) { return read_field(out, i, v); });
    // The success value of seen is not needed, since the callback has already written into out; on
    // error the partly filled out is dropped.
    if (!seen) return err(std::move(seen).error());
    return out;
}

}  // namespace veltrana::platform::config::general
