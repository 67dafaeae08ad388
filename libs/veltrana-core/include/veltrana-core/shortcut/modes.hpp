#pragma once
// The mode words of expression shortcuts: a body "word:rest" (or with ';',
// '：', '；') names the bit, uuid, ts, base or stat mode; anything else goes
// to numerals, dates and the calculator.

#include <cstdint>
#include <optional>
#include <string_view>

namespace veltrana::core::shortcut::modes {

// A body split at its first separator. Both views point into the body.
struct ModeSplit {
    std::string_view word;
    std::string_view rest;

    friend bool operator==(const ModeSplit&, const ModeSplit&) = default;
};

struct BitWidth {
    std::uint32_t width = 64;  // 8, 16, 32, 64 or 128
    bool is_signed = true;

    friend bool operator==(const BitWidth&, const BitWidth&) = default;
};

enum class ModeKind : std::uint8_t { Bit, Uuid, Timestamp, Base, Stat };

struct ShortcutMode {
    ModeKind kind = ModeKind::Bit;
    // Bit mode only.
    BitWidth bits;
    // Timestamp: trimmed of white space; Base and Stat: as typed; otherwise empty.
    std::string_view rest;

    friend bool operator==(const ShortcutMode&, const ShortcutMode&) = default;
};

enum class KeyVerdict : std::uint8_t { Reject, Accept, Undecided };

// Whether `c` is one of ':', ';', '：', '；'.
constexpr bool is_separator(char32_t c) { return c == U':' || c == U';' || c == U'\uFF1A' || c == U'\uFF1B'; }

std::optional<ModeSplit> detect(std::string_view body);
std::optional<ShortcutMode> parse_mode(std::string_view word, std::string_view rest);
std::optional<BitWidth> parse_bit_width(std::string_view word);
bool is_mode_prefix(std::string_view text);
KeyVerdict accepts_char(std::string_view body, char32_t c);

// How the dispatcher and the mode query read a body: split it, or without a
// split take the whole body (trailing ';' and '；' removed) as the word with
// an empty rest, then name the mode.
std::optional<ShortcutMode> classify(std::string_view body);

// The uuid or ts mode a body names, for the mode query that serves them
// before the dispatcher: word "uuid" with an empty rest, or "ts" with the
// trimmed rest; none for every other body.
struct ModeQuery {
    std::string_view word;
    std::string_view rest;

    friend bool operator==(const ModeQuery&, const ModeQuery&) = default;
};
std::optional<ModeQuery> query_mode(std::string_view body);

}  // namespace veltrana::core::shortcut::modes
