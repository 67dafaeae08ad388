#include "veltrana-core/zhuyin/keys.hpp"

#include <array>
#include <string_view>

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::core::zhuyin {

namespace {

struct KeyEntry {
    char key;
    SymbolClass cls;
    char32_t symbol;
    std::uint8_t tone;
};

constexpr KeyEntry key_table[] = {
    {'1', SymbolClass::Initial, U'ㄅ', 0}, {'q', SymbolClass::Initial, U'ㄆ', 0},
    {'a', SymbolClass::Initial, U'ㄇ', 0}, {'z', SymbolClass::Initial, U'ㄈ', 0},
    {'2', SymbolClass::Initial, U'ㄉ', 0}, {'w', SymbolClass::Initial, U'ㄊ', 0},
    {'s', SymbolClass::Initial, U'ㄋ', 0}, {'x', SymbolClass::Initial, U'ㄌ', 0},
    {'e', SymbolClass::Initial, U'ㄍ', 0}, {'d', SymbolClass::Initial, U'ㄎ', 0},
    {'c', SymbolClass::Initial, U'ㄏ', 0}, {'r', SymbolClass::Initial, U'ㄐ', 0},
    {'f', SymbolClass::Initial, U'ㄑ', 0}, {'v', SymbolClass::Initial, U'ㄒ', 0},
    {'5', SymbolClass::Initial, U'ㄓ', 0}, {'t', SymbolClass::Initial, U'ㄔ', 0},
    {'g', SymbolClass::Initial, U'ㄕ', 0}, {'b', SymbolClass::Initial, U'ㄖ', 0},
    {'y', SymbolClass::Initial, U'ㄗ', 0}, {'h', SymbolClass::Initial, U'ㄘ', 0},
    {'n', SymbolClass::Initial, U'ㄙ', 0},
    {'u', SymbolClass::Medial, U'ㄧ', 0},  {'j', SymbolClass::Medial, U'ㄨ', 0},
    {'m', SymbolClass::Medial, U'ㄩ', 0},
    {'8', SymbolClass::Final, U'ㄚ', 0},   {'i', SymbolClass::Final, U'ㄛ', 0},
    {'k', SymbolClass::Final, U'ㄜ', 0},   {',', SymbolClass::Final, U'ㄝ', 0},
    {'9', SymbolClass::Final, U'ㄞ', 0},   {'o', SymbolClass::Final, U'ㄟ', 0},
    {'l', SymbolClass::Final, U'ㄠ', 0},   {'.', SymbolClass::Final, U'ㄡ', 0},
    {'0', SymbolClass::Final, U'ㄢ', 0},   {'p', SymbolClass::Final, U'ㄣ', 0},
    {';', SymbolClass::Final, U'ㄤ', 0},   {'/', SymbolClass::Final, U'ㄥ', 0},
    {'-', SymbolClass::Final, U'ㄦ', 0},
    {' ', SymbolClass::Tone, U' ', 1},     {'6', SymbolClass::Tone, U'ˊ', 2},
    {'3', SymbolClass::Tone, U'ˇ', 3},     {'4', SymbolClass::Tone, U'ˋ', 4},
    {'7', SymbolClass::Tone, U'˙', 5},
};

// A lookup by ASCII code, filled once from the table above.
struct KeyIndex {
    std::array<std::int8_t, 123> slot{};
    constexpr KeyIndex() {
        for (auto& s : slot) s = -1;
        for (std::size_t i = 0; i < std::size(key_table); ++i) {
            slot[static_cast<unsigned char>(key_table[i].key)] = static_cast<std::int8_t>(i);
        }
    }
};
constexpr KeyIndex key_index;

struct Spelling {
    char32_t symbol;
    std::string_view pinyin;
};

constexpr Spelling initial_spellings[] = {
    {U'ㄅ', "b"}, {U'ㄆ', "p"},  {U'ㄇ', "m"},  {U'ㄈ', "f"},  {U'ㄉ', "d"}, {U'ㄊ', "t"}, {U'ㄋ', "n"},
    {U'ㄌ', "l"}, {U'ㄍ', "g"},  {U'ㄎ', "k"},  {U'ㄏ', "h"},  {U'ㄐ', "j"}, {U'ㄑ', "q"}, {U'ㄒ', "x"},
    {U'ㄓ', "zh"}, {U'ㄔ', "ch"}, {U'ㄕ', "sh"}, {U'ㄖ', "r"}, {U'ㄗ', "z"}, {U'ㄘ', "c"}, {U'ㄙ', "s"},
};

// ㄝ alone is ê, which pinyin letters cannot write; e is what users type.
constexpr Spelling final_spellings[] = {
    {U'ㄚ', "a"},  {U'ㄛ', "o"},  {U'ㄜ', "e"},   {U'ㄝ', "e"},   {U'ㄞ', "ai"}, {U'ㄟ', "ei"}, {U'ㄠ', "ao"},
    {U'ㄡ', "ou"}, {U'ㄢ', "an"}, {U'ㄣ', "en"}, {U'ㄤ', "ang"}, {U'ㄥ', "eng"}, {U'ㄦ', "er"},
};

std::string_view spelling_of(const Spelling* begin, const Spelling* end, std::optional<char32_t> symbol) {
    if (!symbol) return {};
    for (auto* s = begin; s != end; ++s) {
        if (s->symbol == *symbol) return s->pinyin;
    }
    return {};
}

// The medial and the final written together, as pinyin spells them after an
// initial (with_initial) or as a syllable of its own.
std::string rhyme(char32_t medial, std::string_view fin, bool with_initial) {
    if (medial == U'ㄧ') {
        if (fin.empty()) return with_initial ? "i" : "yi";
        if (fin == "ou") return with_initial ? "iu" : "you";
        if (fin == "en") return with_initial ? "in" : "yin";
        if (fin == "eng") return with_initial ? "ing" : "ying";
        if (fin == "e") return with_initial ? "ie" : "ye";
        return (with_initial ? "i" : "y") + std::string(fin);
    }
    if (medial == U'ㄨ') {
        if (fin.empty()) return with_initial ? "u" : "wu";
        if (!with_initial) return "w" + std::string(fin);
        if (fin == "ei") return "ui";
        if (fin == "en") return "un";
        if (fin == "eng") return "ong";
        return "u" + std::string(fin);
    }
    // ㄩ: the caller decides between u and v.
    if (fin == "eng") return with_initial ? "iong" : "yong";
    if (fin == "en") return with_initial ? "vn" : "yun";
    if (!with_initial) return "yu" + std::string(fin);
    return "v" + std::string(fin);
}

}  // namespace

std::optional<KeySymbol> key_symbol(char32_t c) {
    if (c < 32 || c > 122) return std::nullopt;
    auto slot = key_index.slot[c];
    if (slot < 0) return std::nullopt;
    const auto& e = key_table[static_cast<std::size_t>(slot)];
    return KeySymbol{e.cls, e.symbol, e.tone};
}

bool Syllable::push(const KeySymbol& symbol, char32_t typed) {
    bool symbols_open = tone == 0 || tone == 5;
    switch (symbol.cls) {
        case SymbolClass::Initial:
            if (initial || medial || final_ || !symbols_open) return false;
            initial = symbol.symbol;
            break;
        case SymbolClass::Medial:
            if (medial || final_ || !symbols_open) return false;
            medial = symbol.symbol;
            break;
        case SymbolClass::Final:
            if (final_ || !symbols_open) return false;
            final_ = symbol.symbol;
            break;
        case SymbolClass::Tone:
            if (tone != 0) return false;
            if (!initial && !medial && !final_ && symbol.tone != 5) return false;
            tone = symbol.tone;
            tone_mark = symbol.symbol;
            break;
    }
    base::text::append_utf8(keys, typed);
    return true;
}

std::string Syllable::to_string() const {
    std::string out;
    for (auto part : {initial, medial, final_}) {
        if (part) base::text::append_utf8(out, *part);
    }
    if (tone_mark && tone != 1) base::text::append_utf8(out, *tone_mark);
    return out;
}

std::string Syllable::to_pinyin() const {
    auto ini = spelling_of(std::begin(initial_spellings), std::end(initial_spellings), initial);
    auto fin = spelling_of(std::begin(final_spellings), std::end(final_spellings), final_);
    if (!medial) {
        // zhi, chi, shi, ri, zi, ci, si are written with an i that has no symbol.
        if (fin.empty() && (ini == "zh" || ini == "ch" || ini == "sh" || ini == "r" || ini == "z" || ini == "c" ||
                            ini == "s")) {
            return std::string(ini) + "i";
        }
        return std::string(ini) + std::string(fin);
    }
    auto tail = rhyme(*medial, fin, !ini.empty());
    if (*medial == U'ㄩ' && (ini == "j" || ini == "q" || ini == "x") && tail.front() == 'v') tail.front() = 'u';
    return std::string(ini) + tail;
}

}  // namespace veltrana::core::zhuyin
