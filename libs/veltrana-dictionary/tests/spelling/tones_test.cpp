#include "veltrana-dictionary/tones.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using veltrana::dictionary::EntryTones;
using namespace veltrana::dictionary::pinyin;
using Digits = std::vector<std::uint8_t>;

TEST(EntryTones, DigitsOfEachForm) {
    EXPECT_EQ(EntryTones::none().digits(3), (Digits{0, 0, 0}));
    // 3, 3, 0 packed, asked for five syllables.
    EXPECT_EQ(EntryTones::packed(3 | 3 << 3).digits(5), (Digits{3, 3, 0, 0, 0}));
    // Only five syllables fit the field.
    EXPECT_EQ(EntryTones::packed(0x7FFF).digits(7), (Digits{7, 7, 7, 7, 7, 0, 0}));
    EXPECT_EQ(EntryTones::text("42").digits(3), (Digits{4, 2, 0}));
    // Below "0" reads 0; above "9" is not limited.
    EXPECT_EQ(EntryTones::text("/A").digits(2), (Digits{0, 17}));
    EXPECT_EQ(EntryTones::text("1").digits(0), Digits{});
}

TEST(ToneMarked, PutsTheMarkOnTheRightVowel) {
    struct Case {
        std::string_view syllable;
        std::uint8_t tone;
        std::string marked;
    };
    const Case cases[] = {
        {"hao", 3, "hǎo"},  {"gui", 4, "guì"}, {"liu", 2, "liú"},  {"lou", 4, "lòu"}, {"lve", 4, "lüè"},
        {"nv", 3, "nǚ"},    {"ma", 5, "ma"},   {"lv", 0, "lü"},    {"ma", 1, "mā"},   {"zhong", 1, "zhōng"},
        {"xiong", 2, "xióng"}, {"er", 3, "ěr"}, {"Ma", 1, "Mā"},
        // Upper-case vowels are not recognised, so the mark goes after the first letter.
        {"HAO", 3, "H\u030CAO"},
        // No vowel: the combining mark follows the first letter.
        {"m", 2, "m\u0301"}, {"ng", 3, "n\u030Cg"}, {"", 1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(tone_marked(c.syllable, c.tone), c.marked) << c.syllable << int(c.tone);
}

TEST(StripToneMarks, GivesPlainPinyinWithV) {
    struct Case {
        std::string_view in;
        std::string out;
    };
    const Case cases[] = {
        {"nǚ hǎo", "nv hao"}, {"Á", "Á"},         {"lüè", "lve"},  {"n\u030Cg", "ng"},
        {"ǖǘǚǜü", "vvvvv"},  {"āáǎà ēéěè", "aaaa eeee"}, {"中国", "中国"}, {"a\xFF" "b", "a\xFF" "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(strip_tone_marks(c.in), c.out) << c.in;
}

}  // namespace
