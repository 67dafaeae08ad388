/*
 * Turns single typed characters into bopomofo symbols, gathers them into one syllable and writes
 * that syllable as bopomofo or as pinyin without a tone number. key_symbol finds the symbol of a
 * character, and Syllable::push either fits it into the syllable or refuses it and leaves the
 * syllable as it was, which tells the caller that a new syllable has to begin. to_string and
 * to_pinyin read the same symbols and also work on a half-typed syllable. The tables they search
 * are constants built at compile time.
 */
#include "veltrana-core/zhuyin/keys.hpp"

#include <array>
#include <optional>
#include <string_view>

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::core::zhuyin {

namespace {

struct KeyEntry {
    char key;
    SymbolClass cls;
    char32_t symbol;
    // 0 on every row that is not a tone. Tone 1 is typed with the space bar, so its symbol is a
    // plain space, which to_string leaves out.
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
    // The highest key is 'z', code 122, so 123 entries reach every key; -1 marks a code that types
    // nothing. A signed byte holds row numbers only up to 127.
    std::array<std::int8_t, 123> slot{};
    constexpr KeyIndex() {
        for (auto& s : slot) s = -1;
        for (std::size_t i = 0; i < std::size(key_table); ++i) {
            // '1' is row 0 and 'q' is row 1, so slot['1'] becomes 0 and slot['q'] becomes 1. If
            // two rows had the same key, the later one would win.
            slot[static_cast<unsigned char>(key_table[i].key)] = static_cast<std::int8_t>(i);
        }
    }
};
// Built in a constant expression, so a table key beyond 'z' would stop the build here rather than
// write past the array.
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

// An absent symbol and a symbol without a row both give an empty view, so to_pinyin can join the
// result without checking it.
std::string_view spelling_of(const Spelling* begin, const Spelling* end, std::optional<char32_t> symbol) {
    if (!symbol) return {};
    for (auto* s = begin; s != end; ++s) {
        if (s->symbol == *symbol) return s->pinyin;
    }
    return {};
}

// The medial and the final written together: (without an initial, after
// ㄐ ㄑ ㄒ, after any other initial). ㄧ and ㄨ spell the same after every
// initial. A final no row names adds nothing.
struct Rhyme {
    char32_t medial;
    // nullopt stands for the medial written with no final after it.
    std::optional<char32_t> final_;
    std::string_view alone;
    std::string_view after_jqx;
    std::string_view after_other;
};

constexpr Rhyme rhymes[] = {
    {U'ㄧ', std::nullopt, "yi", "i", "i"},   {U'ㄧ', U'ㄚ', "ya", "ia", "ia"},
    {U'ㄧ', U'ㄛ', "yo", "io", "io"},         {U'ㄧ', U'ㄝ', "ye", "ie", "ie"},
    {U'ㄧ', U'ㄞ', "yai", "iai", "iai"},      {U'ㄧ', U'ㄠ', "yao", "iao", "iao"},
    {U'ㄧ', U'ㄡ', "you", "iu", "iu"},        {U'ㄧ', U'ㄢ', "yan", "ian", "ian"},
    {U'ㄧ', U'ㄣ', "yin", "in", "in"},        {U'ㄧ', U'ㄤ', "yang", "iang", "iang"},
    {U'ㄧ', U'ㄥ', "ying", "ing", "ing"},
    {U'ㄨ', std::nullopt, "wu", "u", "u"},   {U'ㄨ', U'ㄚ', "wa", "ua", "ua"},
    {U'ㄨ', U'ㄛ', "wo", "uo", "uo"},         {U'ㄨ', U'ㄞ', "wai", "uai", "uai"},
    {U'ㄨ', U'ㄟ', "wei", "ui", "ui"},        {U'ㄨ', U'ㄢ', "wan", "uan", "uan"},
    {U'ㄨ', U'ㄣ', "wen", "un", "un"},        {U'ㄨ', U'ㄤ', "wang", "uang", "uang"},
    {U'ㄨ', U'ㄥ', "weng", "ong", "ong"},
    {U'ㄩ', std::nullopt, "yu", "u", "v"},   {U'ㄩ', U'ㄝ', "yue", "ue", "ve"},
    {U'ㄩ', U'ㄢ', "yuan", "uan", "van"},     {U'ㄩ', U'ㄣ', "yun", "un", "vn"},
    {U'ㄩ', U'ㄥ', "yong", "iong", "vong"},
};

// The first row that matches both medial and final decides, and the initial then picks the column.
// ㄩㄢ gives "yuan" alone, "uan" after ㄐ and "van" after ㄌ, so ㄌㄩㄢ is spelled "lvan".
std::string_view rhyme(char32_t medial, std::optional<char32_t> fin, std::optional<char32_t> initial) {
    for (const Rhyme& r : rhymes) {
        // Two absent optionals compare equal, so a missing final matches the row of the bare
        // medial.
        if (r.medial != medial || r.final_ != fin) continue;
        if (!initial) return r.alone;
        const bool jqx = *initial == U'ㄐ' || *initial == U'ㄑ' || *initial == U'ㄒ';
        return jqx ? r.after_jqx : r.after_other;
    }
    // push accepts pairs that have no row, such as ㄧ with ㄟ; these add nothing, and ㄅㄧㄟ is spelled
    // just "b".
    return {};
}

}  // namespace

std::optional<KeySymbol> key_symbol(char32_t c) {
    // Must come before the array access: c can be any code point, while slot ends at 122.
    if (c < 32 || c > 122) return std::nullopt;
    auto slot = key_index.slot[c];
    if (slot < 0) return std::nullopt;
    const auto& e = key_table[static_cast<std::size_t>(slot)];
    return KeySymbol{e.cls, e.symbol, e.tone};
}

// Symbols must come in the order initial, medial, final, and each may be skipped but not repeated
// or added late. Every refusal returns before anything is changed, so the caller can finish this
// syllable and push the same symbol into a fresh one.
bool Syllable::push(const KeySymbol& symbol, char32_t typed) {
    // Tones 1 to 4 end the syllable. Tone 5 does not, so its mark may be typed before the symbols:
    // '7', 'a', '8' gives ㄇㄚ˙.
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
            // Only tone 5 may open a syllable; a space or another tone mark with nothing before it
            // is refused.
            if (!initial && !medial && !final_ && symbol.tone != 5) return false;
            tone = symbol.tone;
            tone_mark = symbol.symbol;
            break;
    }
    // Reached only for accepted symbols, so keys holds exactly the characters that built this
    // syllable, in typing order.
    base::text::append_utf8(keys, typed);
    return true;
}

std::string Syllable::to_string() const {
    std::string out;
    for (auto part : {initial, medial, final_}) {
        if (part) base::text::append_utf8(out, *part);
    }
    // The mark goes last even when tone 5 was typed first. Tone 1 shows no mark.
    if (tone_mark && tone != 1) base::text::append_utf8(out, *tone_mark);
    return out;
}

std::string Syllable::to_pinyin() const {
    const std::string ini(spelling_of(std::begin(initial_spellings), std::end(initial_spellings), initial));
    if (!medial && !final_) {
        // zhi, chi, shi, ri, zi, ci, si are written with an i that has no
        // symbol; only a tone says the syllable is done, before it the
        // initial may still take a final.
        const bool buzzing = ini == "zh" || ini == "ch" || ini == "sh" || ini == "r" || ini == "z" ||
                             ini == "c" || ini == "s";
        // 5 alone reads "zh", and 5 followed by a space reads "zhi". The space counts because
        // tone_mark is set for tone 1 too.
        return buzzing && tone_mark ? ini + "i" : ini;
    }
    if (!medial) return ini + std::string(spelling_of(std::begin(final_spellings), std::end(final_spellings), final_));
    return ini + std::string(rhyme(*medial, final_, initial));
}

}  // namespace veltrana::core::zhuyin
