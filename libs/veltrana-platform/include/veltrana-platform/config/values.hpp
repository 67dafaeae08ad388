#pragma once
// The settings of config.toml that take one word out of a fixed set, with
// their words. The variant number of each enumeration is its place in the
// word list (the engine and the window options carry these numbers).
//
// Words match exactly: byte for byte, case-sensitive, no trimming. A written
// value is a string holding the word, or a one-key table naming it
// ({ vertical = {} }), as the foundation's enum reader takes it; anything else
// is "wanted string or table". An unknown word is "unknown variant `x`,
// expected `a` or `b`" (three or more: "expected one of `a`, `b`, `c`").
//
// The words of switch_mode ("off", "disabled", "none" and the key names) are
// read by config::switch_keys_from_seq in key_spec.hpp.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "veltrana-base/toml/de.hpp"

namespace veltrana::platform::config {

enum class PreeditMode : std::uint8_t { Both, Inline, Window };
enum class LayoutMode : std::uint8_t { Vertical, Horizontal };
enum class CandidateRenderer : std::uint8_t { Veltrana, System };
enum class Appearance : std::uint8_t { System, Light, Dark };
enum class ShiftLetter : std::uint8_t { Passthrough, Compose };
enum class NumpadDigit : std::uint8_t { Select, Direct };
enum class ThirdInputMethod : std::uint8_t { Off, Vietnamese };
enum class KeyHintMode : std::uint8_t { Off, Auto, Always };
enum class LogLevel : std::uint8_t { Info, Debug };
// Who draws the candidates under IBus: chosen by the session (the engine's
// window on X11, IBus's panel on Wayland), or always one of the two.
enum class IbusCandidates : std::uint8_t { Auto, Engine, Panel };
enum class HighlightKeys : std::uint8_t { UpDown, LeftRight };
enum class LocalModel : std::uint8_t { Serradel, Tavun };
enum class TavunTier : std::uint8_t { Saver, Balanced, Accurate };
enum class UpdateChannel : std::uint8_t { Stable, Beta };
enum class ClipboardEdge : std::uint8_t { Top, Bottom, Left, Right };

namespace value_names {

// Words of each enumeration. `accepted` is what a file may write, in the
// order the error message lists them; `variant_of[i]` is the variant that
// accepted word i stands for (empty: word i is variant i); `canonical[v]` is
// the word written for variant v.
template <class E>
struct Words;

#define VELTRANA_CONFIG_WORDS(E, ...)                                               \
    template <>                                                                     \
    struct Words<E> {                                                               \
        static constexpr std::string_view canonical[] = {__VA_ARGS__};              \
        static constexpr std::span<const std::string_view> accepted{canonical};     \
        static constexpr std::span<const std::size_t> variant_of{};                 \
    }

VELTRANA_CONFIG_WORDS(PreeditMode, "both", "inline", "window");
VELTRANA_CONFIG_WORDS(LayoutMode, "vertical", "horizontal");
VELTRANA_CONFIG_WORDS(CandidateRenderer, "veltrana", "system");
VELTRANA_CONFIG_WORDS(Appearance, "system", "light", "dark");
VELTRANA_CONFIG_WORDS(ShiftLetter, "passthrough", "compose");
VELTRANA_CONFIG_WORDS(NumpadDigit, "select", "direct");
VELTRANA_CONFIG_WORDS(ThirdInputMethod, "off", "vietnamese");
VELTRANA_CONFIG_WORDS(KeyHintMode, "off", "auto", "always");
VELTRANA_CONFIG_WORDS(LogLevel, "info", "debug");
VELTRANA_CONFIG_WORDS(IbusCandidates, "auto", "engine", "panel");
VELTRANA_CONFIG_WORDS(HighlightKeys, "updown", "leftright");
VELTRANA_CONFIG_WORDS(TavunTier, "saver", "balanced", "accurate");
VELTRANA_CONFIG_WORDS(UpdateChannel, "stable", "beta");
VELTRANA_CONFIG_WORDS(ClipboardEdge, "top", "bottom", "left", "right");

#undef VELTRANA_CONFIG_WORDS

// "kelmor" is the earlier name of the scoring model and still reads as it.
template <>
struct Words<LocalModel> {
    static constexpr std::string_view canonical[] = {"serradel", "tavun"};
    static constexpr std::string_view accepted_words[] = {"serradel", "kelmor", "tavun"};
    static constexpr std::size_t variants[] = {0, 0, 1};
    static constexpr std::span<const std::string_view> accepted{accepted_words};
    static constexpr std::span<const std::size_t> variant_of{variants};
};

// The word written for a value.
template <class E>
constexpr std::string_view word(E value) {
    return Words<E>::canonical[static_cast<std::size_t>(value)];
}

// A text that names a variant; the error carries no span (the caller's
// reader gives it the value's).
base::toml::de::Read<std::size_t> match_index(std::string_view text, std::span<const std::string_view> accepted,
                                              std::span<const std::size_t> variant_of);

template <class E>
base::toml::de::Read<E> match(std::string_view text) {
    auto index = match_index(text, Words<E>::accepted, Words<E>::variant_of);
    if (!index) return base::err(std::move(index).error());
    return static_cast<E>(*index);
}

// A TOML value naming a variant (string or one-key table).
template <class E>
base::toml::de::Read<E> read(const base::toml::Node& node) {
    auto index = base::toml::de::read_variant(node, Words<E>::accepted, Words<E>::variant_of);
    if (!index) return base::err(std::move(index).error());
    return static_cast<E>(*index);
}

// The matchers by name, for the readers that name them.
inline base::toml::de::Read<PreeditMode> match_preedit_mode(std::string_view t) { return match<PreeditMode>(t); }
inline base::toml::de::Read<LayoutMode> match_layout_mode(std::string_view t) { return match<LayoutMode>(t); }
inline base::toml::de::Read<CandidateRenderer> match_renderer(std::string_view t) { return match<CandidateRenderer>(t); }
inline base::toml::de::Read<Appearance> match_appearance(std::string_view t) { return match<Appearance>(t); }
inline base::toml::de::Read<ShiftLetter> match_shift_letter(std::string_view t) { return match<ShiftLetter>(t); }
inline base::toml::de::Read<NumpadDigit> match_numpad_digit(std::string_view t) { return match<NumpadDigit>(t); }
inline base::toml::de::Read<ThirdInputMethod> match_third_input(std::string_view t) { return match<ThirdInputMethod>(t); }
inline base::toml::de::Read<KeyHintMode> match_key_hint(std::string_view t) { return match<KeyHintMode>(t); }
inline base::toml::de::Read<LogLevel> match_log_level(std::string_view t) { return match<LogLevel>(t); }
inline base::toml::de::Read<HighlightKeys> match_highlight_keys(std::string_view t) { return match<HighlightKeys>(t); }
inline base::toml::de::Read<LocalModel> match_local_model(std::string_view t) { return match<LocalModel>(t); }
inline base::toml::de::Read<TavunTier> match_tavun_tier(std::string_view t) { return match<TavunTier>(t); }
inline base::toml::de::Read<UpdateChannel> match_update_channel(std::string_view t) { return match<UpdateChannel>(t); }
// config::clipboard::parse_edge in the clipboard section's words.
inline base::toml::de::Read<ClipboardEdge> match_clipboard_edge(std::string_view t) { return match<ClipboardEdge>(t); }

}  // namespace value_names
}  // namespace veltrana::platform::config
