#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/properties.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <random>

namespace text = veltrana::base::text;
using namespace std::string_view_literals;

namespace {

std::string u8(std::u8string_view s) { return std::string(s.begin(), s.end()); }

}  // namespace

// The written-out White_Space set and the Han test must agree with ICU everywhere.
TEST(Properties, AgreeWithIcuForEveryCodePoint) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        auto cp = static_cast<UChar32>(c);
        ASSERT_EQ(text::is_white_space(c), u_isUWhiteSpace(cp) != 0) << std::hex << static_cast<unsigned>(c);
        UErrorCode status = U_ZERO_ERROR;
        bool han = text::is_scalar(c) && uscript_getScript(cp, &status) == USCRIPT_HAN;
        ASSERT_EQ(text::is_han(c), han) << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_FALSE(text::is_white_space(0x110000));
}

TEST(Properties, Table) {
    struct Case {
        char32_t c;
        bool alphabetic, numeric, white_space, han;
    };
    const Case cases[] = {
        {U'a', true, false, false, false},
        {U'Z', true, false, false, false},
        {U'7', false, true, false, false},
        {U'_', false, false, false, false},
        {U' ', false, false, true, false},
        {U'\u3000', false, false, true, false},
        {U'\u200B', false, false, false, false},
        {U'\u00A0', false, false, true, false},
        {U'\u0085', false, false, true, false},
        {U'é', true, false, false, false},
        {U'中', true, false, false, true},
        {U'々', true, false, false, true},
        {U'〇', true, true, false, true},      // Nl, and an ideograph
        {U'一', true, false, false, true},     // a letter, not a number
        {U'\u2F00', false, false, false, true},  // Kangxi radical one: a symbol
        {U'\U00020000', true, false, false, true},
        {U'。', false, false, false, false},
        {U'ア', true, false, false, false},
        {U'ー', true, false, false, false},    // prolonged sound mark: Common, not Han
        {U'٣', false, true, false, false},     // Nd
        {U'Ⅷ', true, true, false, false},      // Nl
        {U'½', false, true, false, false},     // No
        {U'②', false, true, false, false},     // No
        {char32_t{0xD800}, false, false, false, false},
        {char32_t{0x110000}, false, false, false, false},
    };
    for (const auto& c : cases) {
        auto code = static_cast<unsigned>(c.c);
        EXPECT_EQ(text::is_alphabetic(c.c), c.alphabetic) << std::hex << code;
        EXPECT_EQ(text::is_numeric(c.c), c.numeric) << std::hex << code;
        EXPECT_EQ(text::is_alphanumeric(c.c), c.alphabetic || c.numeric) << std::hex << code;
        EXPECT_EQ(text::is_white_space(c.c), c.white_space) << std::hex << code;
        EXPECT_EQ(text::is_han(c.c), c.han) << std::hex << code;
    }
}

TEST(Trim, Table) {
    struct Case {
        std::string_view in, both, start, end;
    };
    const Case cases[] = {
        {""sv, ""sv, ""sv, ""sv},
        {"   "sv, ""sv, ""sv, ""sv},
        {"  a b  "sv, "a b"sv, "a b  "sv, "  a b"sv},
        {"\t\n\v\f\r x \r\n"sv, "x"sv, "x \r\n"sv, "\t\n\v\f\r x"sv},
        {"\u3000中文\u3000"sv, "中文"sv, "中文\u3000"sv, "\u3000中文"sv},
        {"\u00A0x\u0085"sv, "x"sv, "x\u0085"sv, "\u00A0x"sv},
        {"\u2028\u2029\u202F\u205F\u1680\u2000\u200Ax\u2009"sv, "x"sv, "x\u2009"sv,
         "\u2028\u2029\u202F\u205F\u1680\u2000\u200Ax"sv},
        // Not White_Space: zero width space, byte order mark, U+180E.
        {"\u200Bx\u200B"sv, "\u200Bx\u200B"sv, "\u200Bx\u200B"sv, "\u200Bx\u200B"sv},
        {"\uFEFFx"sv, "\uFEFFx"sv, "\uFEFFx"sv, "\uFEFFx"sv},
        {"\u180Ex"sv, "\u180Ex"sv, "\u180Ex"sv, "\u180Ex"sv},
        // Invalid bytes are kept and stop the trim.
        {" \xFF "sv, "\xFF"sv, "\xFF "sv, " \xFF"sv},
        {" \xE3\x80"sv, "\xE3\x80"sv, "\xE3\x80"sv, " \xE3\x80"sv},
        {"\xE3\x80\x80\x80"sv, "\x80"sv, "\x80"sv, "\xE3\x80\x80\x80"sv},
        {"\x80\x80\x80\x80 "sv, "\x80\x80\x80\x80"sv, "\x80\x80\x80\x80 "sv, "\x80\x80\x80\x80"sv},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::trim(c.in), c.both) << text::from_utf8_lossy(c.in);
        EXPECT_EQ(text::trim_start(c.in), c.start) << text::from_utf8_lossy(c.in);
        EXPECT_EQ(text::trim_end(c.in), c.end) << text::from_utf8_lossy(c.in);
    }
}

// Trimming the end walks backwards; it must stop exactly where a forward walk
// of the same bytes would, invalid bytes included.
TEST(Trim, EndAgreesWithForwardWalk) {
    const std::string_view pieces[] = {" ", "\u3000", "\u0085", "a", "中", "\xE3\x80", "\x80", "\xFF", "\xE3",
                                       "\xC2", "\xF0\x9F\x98", "😀", "\u2029"};
    std::mt19937 rng(11);
    for (int round = 0; round < 5000; ++round) {
        std::string s;
        for (std::size_t n = rng() % 6; n > 0; --n) s += pieces[rng() % std::size(pieces)];
        std::size_t keep = 0;
        for (auto it = text::scalars(s).begin(); it.offset() < s.size(); ++it) {
            if (!it.valid() || !text::is_white_space(*it)) keep = it.offset() + it.length();
        }
        EXPECT_EQ(text::trim_end(s).size(), keep) << text::from_utf8_lossy(s);
    }
}

TEST(Case, SimpleMappings) {
    struct Case {
        char32_t c, lower, upper;
    };
    const Case cases[] = {
        {U'A', U'a', U'A'},
        {U'z', U'z', U'Z'},
        {U'1', U'1', U'1'},
        {U'Σ', U'σ', U'Σ'},
        {U'ς', U'ς', U'Σ'},
        {U'İ', U'i', U'İ'},
        {U'ß', U'ß', U'ß'},
        {U'ſ', U'ſ', U'S'},
        {U'ǅ', U'ǆ', U'Ǆ'},
        {U'Ω', U'ω', U'Ω'},
        {U'\u2126', U'ω', U'\u2126'},
        {U'中', U'中', U'中'},
        {char32_t{0xD800}, char32_t{0xD800}, char32_t{0xD800}},
        {char32_t{0x110000}, char32_t{0x110000}, char32_t{0x110000}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::simple_lower(c.c), c.lower) << std::hex << static_cast<unsigned>(c.c);
        EXPECT_EQ(text::simple_upper(c.c), c.upper) << std::hex << static_cast<unsigned>(c.c);
    }
}

TEST(Case, FullMappingsOfOneCharacter) {
    struct Case {
        char32_t c;
        std::u8string_view lower, upper;
    };
    const Case cases[] = {
        {U'a', u8"a", u8"A"},
        {U'A', u8"a", u8"A"},
        {U'ß', u8"ß", u8"SS"},
        {U'ﬁ', u8"ﬁ", u8"FI"},
        {U'ŉ', u8"ŉ", u8"ʼN"},
        {U'ΐ', u8"ΐ", u8"\u0399\u0308\u0301"},
        {U'İ', u8"i\u0307", u8"İ"},
        {U'Σ', u8"σ", u8"Σ"},
        {U'ǅ', u8"ǆ", u8"Ǆ"},
        {U'中', u8"中", u8"中"},
        {char32_t{0xDC00}, u8"\uFFFD", u8"\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::full_lower(c.c), u8(c.lower)) << std::hex << static_cast<unsigned>(c.c);
        EXPECT_EQ(text::full_upper(c.c), u8(c.upper)) << std::hex << static_cast<unsigned>(c.c);
    }
}

TEST(Case, WholeTexts) {
    struct Case {
        std::u8string_view in, lower, upper;
    };
    const Case cases[] = {
        {u8"", u8"", u8""},
        {u8"Hello, World 42", u8"hello, world 42", u8"HELLO, WORLD 42"},
        {u8"straße", u8"straße", u8"STRASSE"},
        {u8"ﬁx", u8"ﬁx", u8"FIX"},
        {u8"İSTANBUL", u8"i̇stanbul", u8"İSTANBUL"},
        {u8"ΟΔΟΣ", u8"οδος", u8"ΟΔΟΣ"},       // final sigma
        {u8"ΣΑ ΟΔΟΣ.", u8"σα οδος.", u8"ΣΑ ΟΔΟΣ."},
        {u8"Σ", u8"σ", u8"Σ"},
        {u8"中文 Pinyin", u8"中文 pinyin", u8"中文 PINYIN"},
        {u8"Iı", u8"iı", u8"II"},               // no Turkish rules
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::to_lower(u8(c.in)), u8(c.lower)) << u8(c.in);
        EXPECT_EQ(text::to_upper(u8(c.in)), u8(c.upper)) << u8(c.in);
    }
    EXPECT_EQ(text::to_upper("a\xFF" "b"), "A\uFFFDB");
}

TEST(Case, AsciiOnly) {
    EXPECT_EQ(text::to_ascii_lower("XiaoHe ÀÉ"), "xiaohe ÀÉ");
    EXPECT_EQ(text::to_ascii_upper("shift+Space é\xFF"), "SHIFT+SPACE é\xFF");
    EXPECT_EQ(text::ascii_lower('Q'), 'q');
    EXPECT_EQ(text::ascii_upper('@'), '@');
    EXPECT_TRUE(text::eq_ignore_ascii_case("XiaoHe", "xIAOHE"));
    EXPECT_TRUE(text::eq_ignore_ascii_case("", ""));
    EXPECT_FALSE(text::eq_ignore_ascii_case("é", "É"));
    EXPECT_FALSE(text::eq_ignore_ascii_case("abc", "abcd"));
    EXPECT_FALSE(text::eq_ignore_ascii_case("[", "{"));
}
