/*
 * Recognises a mode word such as ts, uuid, base, stat or bit at the front of a shortcut body, and
 * judges whether one more typed character may follow. detect() cuts the body at its first
 * separator, and parse_mode() turns the two halves into a kind plus the text that belongs to it.
 * classify() reads a body as it stands, accepts_char() rules on the next key while one is being
 * typed, and query_mode() narrows classify() to the two kinds it reports by name. The functions
 * keep no state, so an answer depends on the arguments alone.
 */
#include "veltrana-core/shortcut/modes.hpp"

#include "veltrana-base/numbers/parse.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>

namespace veltrana::core::shortcut::modes {

namespace vtext = ::veltrana::base::text;
namespace vnum = ::veltrana::base::numbers;

namespace {

constexpr bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
constexpr bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
constexpr bool is_ascii_alnum(char32_t c) { return is_ascii_letter(c) || is_ascii_digit(c); }

bool all_ascii_alnum(std::string_view text) {
    // Bytes of a multi-byte UTF-8 character are 0x80 or above, so one such character fails the
    // whole text. Empty text passes, so callers must rule it out first where that matters.
    return std::all_of(text.begin(), text.end(),
                       [](char b) { return is_ascii_alnum(static_cast<unsigned char>(b)); });
}

bool is_prefix_of(std::string_view text, std::string_view word) { return word.starts_with(text); }

bool is_one_of(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

// Characters a mode body may grow by, per mode. A space is never one of
// them, and the full-width colon only separates the mode word.
KeyVerdict mode_body_verdict(const ShortcutMode& mode, char32_t c) {
    auto accept_if = [](bool ok) { return ok ? KeyVerdict::Accept : KeyVerdict::Reject; };
    switch (mode.kind) {
        // parse_mode() drops whatever follows uuid, so no further character could change the
        // result.
        case ModeKind::Uuid:
            return KeyVerdict::Reject;
        case ModeKind::Timestamp:
            return accept_if(is_ascii_digit(c) || is_one_of(c, U"-./:;\uFF1B"));
        case ModeKind::Bit:
            return accept_if(is_ascii_alnum(c) || is_one_of(c, U"%&()*+-/<>^|~"));
        case ModeKind::Base:
        case ModeKind::Stat:
            return accept_if(is_ascii_alnum(c) || is_one_of(c, U"-.;\uFF1B"));
    }
    return KeyVerdict::Undecided;
}

}  // namespace

std::optional<ModeSplit> detect(std::string_view body) {
    for (auto [offset, length, c] : vtext::scalar_indices(body)) {
        if (!is_separator(c)) continue;
        // A body that opens with a separator has no word in front of it, hence no mode.
        if (offset == 0) return std::nullopt;
        std::string_view word = body.substr(0, offset);
        if (!all_ascii_alnum(word)) return std::nullopt;
        // Offsets count bytes, so the separator's own length is added; skipping a single byte
        // would leave the tail of a multi-byte separator in the rest. Later separators stay in the
        // rest untouched.
        return ModeSplit{word, body.substr(offset + length)};
    }
    return std::nullopt;
}

std::optional<BitWidth> parse_bit_width(std::string_view word) {
    if (!word.starts_with("bit")) return std::nullopt;
    if (word == "bit") return BitWidth{64, true};
    if (word == "bitu") return BitWidth{64, false};
    std::string_view width_text = word.substr(3);
    bool is_signed = true;
    // The unsigned mark is cut before the digits are parsed: bit16u becomes 16 with is_signed
    // false. Plain bitu has already returned 64 above.
    if (width_text.ends_with('u')) {
        width_text.remove_suffix(1);
        is_signed = false;
    }
    // parse_int takes one leading '+' and rejects a lone sign and any '-'.
    auto width = vnum::parse_int<std::uint32_t>(width_text, vnum::PlusSign::Allowed);
    if (!width) return std::nullopt;
    switch (*width) {
        case 8: case 16: case 32: case 64: case 128:
            return BitWidth{*width, is_signed};
        default:
            return std::nullopt;
    }
}

std::optional<ShortcutMode> parse_mode(std::string_view word, std::string_view rest) {
    if (word == "ts") return ShortcutMode{ModeKind::Timestamp, {}, vtext::trim(rest)};
    if (word == "uuid") return ShortcutMode{ModeKind::Uuid, {}, {}};
    if (word == "base") return ShortcutMode{ModeKind::Base, {}, rest};
    if (word == "stat") return ShortcutMode{ModeKind::Stat, {}, rest};
    if (auto bits = parse_bit_width(word)) return ShortcutMode{ModeKind::Bit, *bits, {}};
    return std::nullopt;
}

bool is_mode_prefix(std::string_view text) {
    if (text.empty() || !all_ascii_alnum(text)) return false;
    if (text.size() < 3 && is_prefix_of(text, "bit")) return true;
    if (text.starts_with("bit")) {
        std::string_view after = text.substr(3);
        // bitu and bit64u lose their mark here and are judged by the digits alone; the empty
        // remainder of bitu counts as a prefix.
        if (text.size() > 3 && after.ends_with('u')) after.remove_suffix(1);
        if (after.empty() || after == "8") return true;
        return is_prefix_of(after, "16") || is_prefix_of(after, "32") || is_prefix_of(after, "64") ||
               is_prefix_of(after, "128");
    }
    // Three characters at most: accepts_char() deals with the finished four-letter words before it
    // asks here, because only a separator may follow them.
    if (text.size() <= 3 && (is_prefix_of(text, "uuid") || is_prefix_of(text, "base") || is_prefix_of(text, "stat")))
        return true;
    return text == "t";
}

KeyVerdict accepts_char(std::string_view body, char32_t c) {
    const bool sep = is_separator(c);
    // Once a word has been split off, its mode decides about c; a word that parse_mode() does not
    // know leaves the key Undecided.
    if (auto split = detect(body)) {
        auto mode = parse_mode(split->word, split->rest);
        return mode ? mode_body_verdict(*mode, c) : KeyVerdict::Undecided;
    }
    const bool alnum_or_sep = is_ascii_alnum(c) || sep;
    if (body.empty()) return (is_ascii_letter(c) || sep) ? KeyVerdict::Accept : KeyVerdict::Undecided;
    if (!all_ascii_alnum(body)) return KeyVerdict::Undecided;
    if (body == "ts" || body == "uuid" || body == "base" || body == "stat")
        return sep ? KeyVerdict::Accept : KeyVerdict::Reject;
    // The test covers the body before c, not the body with c added: after u both u and x are
    // accepted, and ux then gets Undecided at the next key.
    if (body == "bit" || is_mode_prefix(body)) return alnum_or_sep ? KeyVerdict::Accept : KeyVerdict::Reject;
    return KeyVerdict::Undecided;
}

std::optional<ShortcutMode> classify(std::string_view body) {
    if (auto split = detect(body)) return parse_mode(split->word, split->rest);
    std::string_view word = body;
    for (;;) {
        // Without a split, trailing semicolons of either width are peeled off one per round, so
        // uuid;； reads as uuid. The full-width one takes three bytes in UTF-8.
        if (word.ends_with(';')) {
            word.remove_suffix(1);
        } else if (word.ends_with("\uFF1B")) {
            word.remove_suffix(3);
        } else {
            break;
        }
    }
    return parse_mode(word, {});
}

std::optional<ModeQuery> query_mode(std::string_view body) {
    auto mode = classify(body);
    if (!mode) return std::nullopt;
    if (mode->kind == ModeKind::Uuid) return ModeQuery{"uuid", {}};
    if (mode->kind == ModeKind::Timestamp) return ModeQuery{"ts", mode->rest};
    return std::nullopt;
}

}  // namespace veltrana::core::shortcut::modes
