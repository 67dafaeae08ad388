#include "veltrana-platform/config/model.hpp"

#include <algorithm>

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/debug.hpp"
#include "veltrana-base/text/trim.hpp"

namespace veltrana::platform::config {

namespace log = base::log;

namespace shuangpin_names {

base::Result<std::size_t, std::string> from_name(std::string_view text) {
    std::string folded = base::text::to_ascii_lower(base::text::trim(text));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        if (names[i] == folded) return i;
    }
    return base::err("unknown shuangpin scheme: " + base::text::debug_quote(text));
}

}  // namespace shuangpin_names

namespace general {

namespace {

bool is_ascii_letter_or_digit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A printable ASCII symbol: "!" to "~" without letters and digits.
bool is_symbol_key(char c) { return c >= '!' && c <= '~' && !is_ascii_letter_or_digit(c); }

std::uint64_t clamp_count(std::uint64_t v, std::uint64_t most) { return std::clamp<std::uint64_t>(v, 1, most); }

// Lower-case letters, digits, "_" and "-": the form of a scheme folder name.
bool looks_like_scheme_id(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

SchemeChoice from_scheme_text(std::string_view scheme) {
    if (scheme == "pinyin") return SchemeChoice::FullPinyin;
    if (scheme == "zhuyin") return SchemeChoice::Zhuyin;
    if (scheme == "off" || scheme == "none" || scheme == "wubi" || scheme == "wubi86") return SchemeChoice::Off;
    if (auto layout = shuangpin_names::from_name(scheme)) return static_cast<SchemeChoice>(*layout);
    if (looks_like_scheme_id(scheme)) return SchemeChoice::UserShuangpin;
    VLOG_WARN("veltrana_platform::config::general", "不认识的拼音方案，按全拼", log::debug_field("key", scheme));
    return SchemeChoice::FullPinyin;
}

}  // namespace

TraditionalVariant parse_traditional_variant(std::string_view text) {
    if (text == "off") return TraditionalVariant::Off;
    if (text == "taiwan") return TraditionalVariant::Taiwan;
    if (text == "hongkong") return TraditionalVariant::Hongkong;
    if (text == "standard") return TraditionalVariant::Standard;
    VLOG_WARN("veltrana_platform::config::general", "不认识的繁体输出写法，按简体", log::debug_field("key", text));
    return TraditionalVariant::Off;
}

Appearance appearance(const GeneralConfig& g) {
    if (g.appearance) return *g.appearance;
    if (g.theme == "light") return Appearance::Light;
    if (g.theme == "dark") return Appearance::Dark;
    return Appearance::System;
}

std::string theme_id(const GeneralConfig& g) {
    const std::string& t = g.theme;
    if (t.empty() || t == "system" || t == "light" || t == "dark") return std::string(default_theme_id);
    return t;
}

TraditionalVariant traditional_variant(const GeneralConfig& g) {
    if (!g.traditional_variant.empty()) return parse_traditional_variant(g.traditional_variant);
    if (!g.traditional) return TraditionalVariant::Off;
    if (const bool* on = std::get_if<bool>(&g.traditional->value)) {
        return *on ? TraditionalVariant::Taiwan : TraditionalVariant::Off;
    }
    return parse_traditional_variant(std::get<std::string>(g.traditional->value));
}

TraditionalVariant last_traditional_variant(const GeneralConfig& g) {
    if (g.last_traditional.empty()) return TraditionalVariant::Taiwan;
    TraditionalVariant v = parse_traditional_variant(g.last_traditional);
    return v == TraditionalVariant::Off ? TraditionalVariant::Taiwan : v;
}

std::pair<char32_t, char32_t> page_key_pair(const GeneralConfig& g) {
    // Two printable ASCII characters are exactly two bytes; any other
    // character would take more, so a byte count is a character count here.
    const std::string& k = g.page_keys;
    if (k.size() == 2 && is_symbol_key(k[0]) && is_symbol_key(k[1]) && k[0] != k[1]) {
        return {static_cast<char32_t>(k[0]), static_cast<char32_t>(k[1])};
    }
    return {U'[', U']'};
}

char32_t aux_code_key(const GeneralConfig& g) {
    const std::string& k = g.aux_code_key;
    if (k.size() == 1 && is_symbol_key(k[0]) && k[0] != '\'') {
        auto c = static_cast<char32_t>(k[0]);
        auto [back, forward] = page_key_pair(g);
        if (c != back && c != forward) return c;
    }
    return U';';
}

std::uint64_t page_size(const GeneralConfig& g) { return clamp_count(g.page_size, 9); }
std::uint64_t english_max_in_chinese(const GeneralConfig& g) { return clamp_count(g.english_max_in_chinese, 4); }
std::uint64_t english_min_position(const GeneralConfig& g) { return clamp_count(g.english_min_position, 9); }

std::optional<std::uint16_t> candidate_font_weight(const GeneralConfig& g) {
    std::uint16_t w = g.candidate_font_weight;
    if (w < 100 || w > 900) return std::nullopt;
    return static_cast<std::uint16_t>(std::min((w + 50) / 100 * 100, 900));
}

bool learning_language_off(const GeneralConfig& g) {
    return base::text::eq_ignore_ascii_case(g.learning_language, "off");
}

std::optional<std::string> code_scheme(const GeneralConfig& g) {
    std::string_view taken;
    if (!g.code.empty()) {
        taken = g.code;
    } else if (g.wubi && !g.wubi->empty()) {
        taken = *g.wubi;
    } else if (g.scheme == "wubi86" || g.scheme == "wubi") {
        taken = "wubi86";
    } else {
        return std::nullopt;
    }
    if (taken == "off" || taken == "none") return std::nullopt;
    return std::string(taken);
}

SchemeChoice pinyin_scheme(const GeneralConfig& g) {
    if (!g.scheme.empty()) return from_scheme_text(g.scheme);
    if (g.zhuyin == true) {
        VLOG_INFO("veltrana_platform::config::general", "[general] zhuyin 已并入 scheme，可改成 scheme = \"zhuyin\"");
        return SchemeChoice::Zhuyin;
    }
    if (g.shuangpin && !g.shuangpin->empty()) {
        if (auto layout = shuangpin_names::from_name(*g.shuangpin)) {
            VLOG_INFO("veltrana_platform::config::general", "[general] shuangpin 已并入 scheme，可改成它",
                      log::field("key", shuangpin_names::names[*layout]));
            return static_cast<SchemeChoice>(*layout);
        }
        VLOG_WARN("veltrana_platform::config::general", "不认识的双拼方案，按全拼",
                  log::debug_field("key", *g.shuangpin));
    }
    return SchemeChoice::FullPinyin;
}

bool uses_zhuyin(const GeneralConfig& g) { return pinyin_scheme(g) == SchemeChoice::Zhuyin; }

}  // namespace general
}  // namespace veltrana::platform::config
