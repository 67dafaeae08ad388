// The engine's scheme-dependent answers: how typed keys split into
// syllables and show in the preedit, which keys start a mode query and
// whether a key still belongs to the syllable being typed. Full pinyin,
// shuangpin (alone or mixed with full pinyin), zhuyin, nine-key digits and
// shape codes all type the same syllables; the query, the commit, the cloud
// request and the key dispatch must read them alike.

#include "veltrana-core/engine/engine.hpp"

#include "veltrana-core/engine/query/nine_key.hpp"
#include "veltrana-core/engine/query/query.hpp"
#include "veltrana-core/engine/query/routing.hpp"
#include "veltrana-core/engine/query/seams.hpp"
#include "veltrana-core/nine_key/shape.hpp"
#include "veltrana-core/parser/parser.hpp"
#include "veltrana-core/shuangpin/layout.hpp"
#include "veltrana-core/zhuyin/parse.hpp"

#include <algorithm>

namespace veltrana::core::engine {

namespace {

bool nine_key_mode(const Engine& e) {
    const auto& seam = query::seams().nine_key_mode;
    return seam && seam(e);
}

std::string nine_key_display(const Engine& e, std::string_view text) {
    std::string_view digits = text;
    while (digits.starts_with('\'')) digits.remove_prefix(1);
    const core::nine_key::NineKeySegmentation segmentation = core::nine_key::segment(digits);
    if (segmentation.paths.empty()) return std::string(text);
    // Pins belong to the digits they were made for; after an edit they say
    // nothing about the new ones.
    std::vector<core::nine_key::NineKeyPin> pins;
    if (e.nine_key_pins && e.nine_key_pins->digits == digits) pins = query::nine_key::pins_of(*e.nine_key_pins);
    return query::nine_key::display_text(&segmentation.paths.front(), pins, segmentation.rest);
}

std::string full_pinyin_display(std::string_view text) {
    if (text.empty()) return {};
    const auto whole = parser::parse_pinyin_shared(text);
    if (whole->ok()) return query::result::joined_parse_text(**whole, "");
    if (text.size() > 1) {
        if (auto prefix = parser::parse_longest_prefix(text); prefix && !prefix->paths.empty()) {
            return query::result::joined_parse_text(prefix->paths, text.substr(text.size() - prefix->left_over));
        }
    }
    return std::string(text);
}

}  // namespace

std::vector<SchemeParse> Engine::parse_scheme_keys(std::string_view text) const {
    return query::phonetic::parse_scheme_keys(*this, text);
}

std::optional<SchemeParse> Engine::parse_with_scheme(std::string_view text) const {
    if (zhuyin) return SchemeParse(zhuyin::parse_keys(text, text.size()));
    if (shuangpin_layout) return SchemeParse(shuangpin_layout->expand(text, fuzzy_rules));
    return std::nullopt;
}

std::string Engine::display_text(std::string_view text) const {
    if ((code_scheme && !phonetic_enabled) || (shuangpin_layout && shuangpin_raw_preedit)) return std::string(text);
    if (nine_key_mode(*this)) return nine_key_display(*this, text);
    if (zhuyin) return query::reading_view::display(SchemeParse(zhuyin::parse_keys(text, text.size())));
    if (!shuangpin_layout) return full_pinyin_display(text);
    return query::reading_view::display(SchemeParse(shuangpin_layout->expand(text, fuzzy_rules)));
}

std::pair<std::string, std::size_t> Engine::editable_composition() const {
    const std::string& text = composition.text();
    if (zhuyin && !english_typing) {
        const zhuyin::ZhuyinParse parse = zhuyin::parse_keys(text, composition.cursor());
        return {parse.preedit(), parse.cursor};
    }
    std::string shown = composition.prefix_string(text.size());
    std::size_t cursor = std::min(composition.cursor(), shown.size());
    while (cursor > 0 && cursor < shown.size() && (static_cast<unsigned char>(shown[cursor]) & 0xC0) == 0x80) {
        --cursor;
    }
    return {std::move(shown), cursor};
}

EffectiveModeKeys Engine::effective_mode_keys() const {
    query::RouteSettings settings;
    settings.code_scheme = code_scheme.has_value();
    settings.phonetic_enabled = phonetic_enabled;
    settings.shuangpin = shuangpin_layout != nullptr;
    const auto key = [&](char configured) {
        return query::effective_mode_key(static_cast<unsigned char>(configured), settings);
    };
    return {key(mode_keys.expression_key), key(mode_keys.question_key), mode_keys.question_mark};
}

std::string_view Engine::strip_mode_prefix(std::string_view text) const {
    return mode_keys::strip_mode_prefix(effective_mode_keys(), text, zhuyin);
}

bool Engine::is_mode_key(char32_t c) const {
    // Only where the letters are syllable keys is the mode key its capital.
    const bool shifted_keys = shuangpin_layout != nullptr || (code_scheme && phonetic_enabled);
    if (!shifted_keys || zhuyin) return false;
    const EffectiveModeKeys keys = effective_mode_keys();
    return c == keys.expression || c == keys.question;
}

bool Engine::semicolon_is_shuangpin_key() const {
    if (!shuangpin_layout || !shuangpin_layout->is_layout_key(U';')) return false;
    const std::string_view typed = strip_mode_prefix(composition.text_before_cursor());
    const shuangpin::Segmentation expansion = shuangpin_layout->expand(typed, fuzzy_rules);
    return expansion.rest.empty() && !expansion.segments.empty() && !expansion.segments.back().complete &&
           expansion.segments.back().keys != "'";
}

bool Engine::zhuyin_syllable_open() const {
    if (!zhuyin || composition.empty()) return false;
    const std::string& text = composition.text();
    const zhuyin::ZhuyinParse parse = zhuyin::parse_keys(text, text.size());
    if (parse.segments.empty()) return false;
    const zhuyin::ZhuyinSegment& last = parse.segments.back();
    return !last.closed && !last.is_separator();
}

bool Engine::has_foreign_input(std::string_view text) const {
    return mode_keys::has_foreign_input(text, effective_mode_keys(), shuangpin_layout.get(), zhuyin);
}

}  // namespace veltrana::core::engine
