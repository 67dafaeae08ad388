#pragma once
// Splits a Japanese word or phrase and its kana reading into pieces, so that
// the candidate window can print each kanji group with its own reading above
// it and leave the kana of the word bare.

#include "veltrana-core/candidate/candidate.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::candidate::furigana {

// A piece of the text; a kanji group carries its reading, kana and anything
// else carry none.
struct FuriganaSegment {
    std::string text;
    std::optional<std::string> reading;

    friend bool operator==(const FuriganaSegment&, const FuriganaSegment&) = default;
};

// U+3400–U+4DBF, U+4E00–U+9FFF, the iteration mark 々 and the closing mark 〆.
constexpr bool is_kanji(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || c == 0x3005 || c == 0x3006;
}

// The pieces of a sense: the whole text without a reading when the sense has
// none, otherwise align(text, reading).
std::vector<FuriganaSegment> segments(const Sense& sense);

// Never empty; the texts concatenate back to `text`. Each kanji group gets
// its part of the reading and each plain group must stand in the reading as
// written (hiragana does not match katakana); the first workable split wins,
// earlier kanji groups taking the shortest readings. When no split fits, the
// whole text carries the whole reading.
std::vector<FuriganaSegment> align(std::string_view text, std::string_view reading);

}  // namespace veltrana::core::candidate::furigana
