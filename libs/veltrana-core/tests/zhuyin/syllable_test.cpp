/*
 * Checks how keys of the Dachen layout build one Zhuyin syllable and how that syllable is spelled
 * in pinyin. key_symbol sorts a key into initial, medial, final or tone, and push either fills the
 * matching slot or refuses the key. to_string and to_pinyin then read the filled slots, so the
 * tests first push keys in typing order and afterwards compare both forms.
 */
#include <gtest/gtest.h>

#include "veltrana-core/zhuyin/keys.hpp"

#include <string>
#include <vector>

namespace veltrana::core::zhuyin {
namespace {

// Every key pushed in turn onto one syllable; false when one is refused.
bool type_keys(Syllable& syllable, std::string_view keys) {
    for (char c : keys) {
        // The cast matters where char is signed: a byte above 127 would otherwise widen to a huge
        // code point.
        const auto symbol = key_symbol(static_cast<unsigned char>(c));
        // The symbol is tested before push dereferences it. On a refusal the keys accepted so far
        // stay in the syllable.
        if (!symbol || !syllable.push(*symbol, static_cast<unsigned char>(c))) return false;
    }
    return true;
}

TEST(ZhuyinKeys, DachenLayout) {
    struct Case {
        char key;
        SymbolClass cls;
        char32_t symbol;
        std::uint8_t tone;
    };
    // Tone 0 marks a symbol that is no tone. The space bar is the first tone and 7 the neutral
    // one, numbered 5.
    const Case cases[] = {
        {'1', SymbolClass::Initial, U'ㄅ', 0}, {'n', SymbolClass::Initial, U'ㄙ', 0},
        {'5', SymbolClass::Initial, U'ㄓ', 0}, {'b', SymbolClass::Initial, U'ㄖ', 0},
        {'u', SymbolClass::Medial, U'ㄧ', 0},  {'j', SymbolClass::Medial, U'ㄨ', 0},
        {'m', SymbolClass::Medial, U'ㄩ', 0},  {',', SymbolClass::Final, U'ㄝ', 0},
        {'.', SymbolClass::Final, U'ㄡ', 0},   {';', SymbolClass::Final, U'ㄤ', 0},
        {'/', SymbolClass::Final, U'ㄥ', 0},   {'-', SymbolClass::Final, U'ㄦ', 0},
        {' ', SymbolClass::Tone, U' ', 1},     {'6', SymbolClass::Tone, U'ˊ', 2},
        {'3', SymbolClass::Tone, U'ˇ', 3},     {'4', SymbolClass::Tone, U'ˋ', 4},
        {'7', SymbolClass::Tone, U'˙', 5},
    };
    for (const auto& c : cases) {
        const auto symbol = key_symbol(static_cast<unsigned char>(c.key));
        ASSERT_TRUE(symbol) << c.key;
        EXPECT_EQ(symbol->cls, c.cls) << c.key;
        EXPECT_EQ(symbol->symbol, c.symbol) << c.key;
        EXPECT_EQ(symbol->tone, c.tone) << c.key;
    }
    // Capitals, unassigned punctuation and control characters have no symbol, and neither does ㄅ
    // itself, since the lookup goes from key to symbol.
    for (char32_t none : {U'A', U'Q', U'!', U'=', U'[', U'\'', U'{', U'\t', char32_t{127}, U'ㄅ'}) {
        EXPECT_FALSE(key_symbol(none)) << static_cast<std::uint32_t>(none);
    }
}

TEST(ZhuyinSyllable, SlotRules) {
    struct Case {
        const char* accepted;  // keys that all go in
        char refused;          // the next key, which must be refused (0: none)
        const char* shown;
    };
    // Slots fill from left to right and may be skipped (18 has no medial) but not gone back to.
    // The neutral tone is the exception: after 7 an initial and a final are still taken, and the
    // tone is shown last, so 178 reads ㄅㄚ˙.
    const Case cases[] = {
        {"1u3", '4', "ㄅㄧˇ"},  // a second tone
        {"1u", '2', "ㄅㄧ"},    // an initial after the medial
        {"u8", 'j', "ㄧㄚ"},    // a medial after the final
        {"18", '9', "ㄅㄚ"},    // a second final
        {"13", '8', "ㄅˇ"},     // a final after a tone
        {"", ' ', ""},          // the first tone needs a symbol
        {"", '3', ""},
        {"71", 0, "ㄅ˙"},       // the neutral tone may come first, symbols follow
        {"178", 0, "ㄅㄚ˙"},
        {"1 ", '8', "ㄅ"},      // the first-tone mark is not shown
    };
    for (const auto& c : cases) {
        Syllable syllable;
        ASSERT_TRUE(type_keys(syllable, c.accepted)) << c.accepted;
        EXPECT_EQ(syllable.keys, c.accepted);
        if (c.refused != 0) {
            // The copy is compared after the refused push, which must change neither the recorded
            // keys nor the shown symbols.
            const Syllable before = syllable;
            EXPECT_FALSE(syllable.push(*key_symbol(static_cast<unsigned char>(c.refused)), c.refused)) << c.accepted;
            EXPECT_EQ(syllable.keys, before.keys);
            EXPECT_EQ(syllable.to_string(), before.to_string());
        }
        EXPECT_EQ(syllable.to_string(), c.shown) << c.accepted;
    }
    Syllable neutral;
    ASSERT_TRUE(type_keys(neutral, "7"));
    // With 7 alone the tone is set while the initial is still empty, so having a tone does not
    // imply having a symbol.
    EXPECT_EQ(neutral.tone, 5);
    EXPECT_FALSE(neutral.initial);
    ASSERT_TRUE(type_keys(neutral, "1"));
    EXPECT_EQ(neutral.initial, U'ㄅ');
}

// The i of zhi, si and ri appears once a tone is typed: 5 alone gives zh, but 53 gives zhi.
TEST(ZhuyinSyllable, Pinyin) {
    struct Case {
        const char* keys;
        const char* pinyin;
    };
    // Spelling depends on what stands before the medial. Alone, j/ is weng and u. is you; after an
    // initial they shorten, as in dong (2j/) and liu (xu.). ㄩ is written v after n and l (nve,
    // lv), u after q (qu), and yu when it stands alone.
    const Case cases[] = {
        {"1u3", "bi"},    {"rm/", "jiong"}, {"sm,", "nve"},  {"m", "yu"},      {"j/", "weng"},
        {"2j/", "dong"},  {"53", "zhi"},    {"5", "zh"},     {"n ", "si"},     {"b4", "ri"},
        {"y7", "zi"},     {"t", "ch"},      {"1", "b"},      {"7", ""},        {"xm/", "lvong"},
        {"vmp", "xun"},   {"xm", "lv"},     {"fm", "qu"},    {"m0", "yuan"},   {"sm0", "nvan"},
        {"m,", "yue"},    {"mp", "yun"},    {"m/", "yong"},  {"u", "yi"},      {"u.", "you"},
        {"xu.", "liu"},   {"up", "yin"},    {"u/", "ying"},  {"u,", "ye"},     {"ui", "yo"},
        {"ejo", "gui"},   {"cjp", "hun"},   {"j", "wu"},     {"jo", "wei"},    {"2j", "du"},
        {",", "e"},       {"k", "e"},       {"-", "er"},     {"5j/", "zhong"}, {"g;", "shang"},
        // A final that no spelling pairs with the medial adds nothing.
        {"uk", ""},       {"ejk", "g"},     {"m8", ""},      {"xjl", "l"},
    };
    for (const auto& c : cases) {
        Syllable syllable;
        ASSERT_TRUE(type_keys(syllable, c.keys)) << c.keys;
        EXPECT_EQ(syllable.to_pinyin(), c.pinyin) << c.keys;
    }
}

}  // namespace
}  // namespace veltrana::core::zhuyin
