#pragma once
// The settings that the engine and the windows use, derived from the texts
// and numbers of [general] as the file stores them: clamped, validated, with
// the legacy keys of older files resolved. Each is a pure function of one
// GeneralConfig snapshot: it never fails, never changes the record and logs
// (target veltrana_platform::config::general) what it had to ignore, every
// time it is derived.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/config/general.hpp"
#include "veltrana-platform/config/values.hpp"

namespace veltrana::platform::config {

// Traditional-character output; glyph shapes only, never vocabulary.
enum class TraditionalVariant : std::uint8_t { Off = 0, Taiwan = 1, Hongkong = 2, Standard = 3 };

// The pinyin input scheme; the numbers are what the engine options carry.
enum class SchemeChoice : std::uint8_t {
    Xiaohe = 0,
    Ziranma = 1,
    Microsoft = 2,
    Sogou = 3,
    Abc = 4,
    Xiaolang = 5,
    Shoudao = 6,
    Jiajia = 7,
    Ziguang = 8,
    FullPinyin = 9,
    UserShuangpin = 11,  // the user scheme whose id is `scheme`
    Zhuyin = 12,
    Off = 13,  // shape code only
};

namespace shuangpin_names {

// The built-in shuangpin layouts, in layout-index order. (The layouts
// themselves belong to the input parser, ShuangpinScheme::from_name there.)
inline constexpr std::string_view names[] = {"xiaohe",   "ziranma", "microsoft", "sogou",  "abc",
                                             "xiaolang", "shoudao", "jiajia",    "ziguang"};

// The layout a text names, trimmed of white space and ignoring ASCII case;
// else "unknown shuangpin scheme: \"x\"".
base::Result<std::size_t, std::string> from_name(std::string_view text);

}  // namespace shuangpin_names

namespace general {

// "off", "taiwan", "hongkong", "standard" exactly; any other text warns
// "不认识的繁体输出写法，按简体" and gives Off.
TraditionalVariant parse_traditional_variant(std::string_view text);

// A set `appearance`, else the legacy `theme` word "light" or "dark", else system.
Appearance appearance(const GeneralConfig& g);
// `theme`, except that empty, "system", "light" and "dark" (older files kept
// the appearance there) give the default theme id.
std::string theme_id(const GeneralConfig& g);
// `traditional_variant` when not empty, else the legacy `traditional`.
TraditionalVariant traditional_variant(const GeneralConfig& g);
// What the simplified/traditional toggle switches to; never Off.
TraditionalVariant last_traditional_variant(const GeneralConfig& g);
// (previous page, next page): two different printable ASCII symbols, no
// letter or digit; else ('[', ']').
std::pair<char32_t, char32_t> page_key_pair(const GeneralConfig& g);
// One printable ASCII symbol that is no apostrophe and neither page key;
// else ';'.
char32_t aux_code_key(const GeneralConfig& g);
// 1..9.
std::uint64_t page_size(const GeneralConfig& g);
// 1..4.
std::uint64_t english_max_in_chinese(const GeneralConfig& g);
// 1..9.
std::uint64_t english_min_position(const GeneralConfig& g);
// 100..900 rounded to the nearest hundred; none (the theme's weight) outside.
std::optional<std::uint16_t> candidate_font_weight(const GeneralConfig& g);
// `learning_language` is "off" in any ASCII case.
bool learning_language_off(const GeneralConfig& g);
// The shape-code scheme id: `code`, else the legacy `wubi`, else "wubi86"
// for a `scheme` of "wubi" or "wubi86"; "off" and "none" mean none.
std::optional<std::string> code_scheme(const GeneralConfig& g);
// `scheme`, else the legacy `zhuyin`, else the legacy `shuangpin`, else full
// pinyin; unknown names warn and give full pinyin.
SchemeChoice pinyin_scheme(const GeneralConfig& g);
bool uses_zhuyin(const GeneralConfig& g);

}  // namespace general
}  // namespace veltrana::platform::config
