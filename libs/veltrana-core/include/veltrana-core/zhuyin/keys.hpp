#pragma once
// Zhuyin (bopomofo) typed on the Dachen keyboard: which key gives which
// symbol, and the state of one syllable while its keys arrive. A syllable has
// four slots (initial, medial, final, tone) that fill in that order; a key
// that does not fit the state is refused, which is how the parser knows that
// a new syllable has begun.

#include <cstdint>
#include <optional>
#include <string>

namespace veltrana::core::zhuyin {

enum class SymbolClass : std::uint8_t { Initial, Medial, Final, Tone };

struct KeySymbol {
    SymbolClass cls = SymbolClass::Initial;
    char32_t symbol = 0;     // the bopomofo letter, or the tone mark (a space for tone 1)
    std::uint8_t tone = 0;   // 1..5 for a tone key, else 0
};

// The symbol of one typed character; none for a character that is no zhuyin
// key (only ASCII 32..122 can be, upper-case letters never are).
std::optional<KeySymbol> key_symbol(char32_t c);

struct Syllable {
    std::string keys;           // the typed characters taken so far
    std::uint8_t tone = 0;      // 0 while no tone is set
    std::optional<char32_t> tone_mark;
    std::optional<char32_t> initial;
    std::optional<char32_t> medial;
    std::optional<char32_t> final_;

    // Nothing in the four slots.
    bool empty() const { return !tone_mark && !initial && !medial && !final_; }

    // Offers a symbol typed as `typed`; true when the state took it.
    bool push(const KeySymbol& symbol, char32_t typed);

    // Initial, medial, final and tone mark, the first-tone mark left out.
    std::string to_string() const;
    // The toneless pinyin: ü as u after j, q, x and in the y-forms, v elsewhere.
    // A lone ㄓ ㄔ ㄕ ㄖ ㄗ ㄘ ㄙ is written with its i (zhi) only once a tone
    // closes it; before that it is the initial alone (zh), which may still
    // take a final.
    std::string to_pinyin() const;
};

}  // namespace veltrana::core::zhuyin
