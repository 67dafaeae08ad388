/*
 * Table-driven checks of small functions without shared state: reading language and part-of-speech
 * labels, sizing the candidate grid, finding a filled column, choosing a translation target and
 * classifying characters. Most tests loop over an array of cases and print the failing text or
 * numbers, so a new rule is usually covered by adding a row. The two label parsers share one
 * checking template, which compares either the parsed value or the text handed back on rejection.
 */
#include "veltrana-core/language/labels.hpp"
#include "veltrana-core/language/translation_target.hpp"
#include "veltrana-core/layout/grid.hpp"
#include "veltrana-core/text/script.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veltrana::core {
namespace {

// A label text and what its reader gives: the value, or (none) the rejected
// text it hands back.
template <class T>
struct ParseCase {
    std::string_view text;
    std::optional<T> expected;
    std::string_view rejected;
};

// T has to be named at the call, because it cannot be deduced from a plain array of cases passed
// as a span; the parser's type is deduced.
template <class T, class Parse>
void check_parses(std::span<const ParseCase<T>> cases, Parse parse) {
    for (const auto& c : cases) {
        auto parsed = parse(c.text);
        if (c.expected) {
            // ASSERT leaves the function at once, which prevents reading a value from a failed
            // result. It also means the remaining rows are not tried after such a mismatch, while
            // a wrong value lets the loop go on.
            ASSERT_TRUE(parsed.ok()) << c.text;
            EXPECT_EQ(*parsed, *c.expected) << c.text;
        } else {
            ASSERT_FALSE(parsed.ok()) << c.text;
            EXPECT_EQ(parsed.error(), c.rejected) << c.text;
        }
    }
}

TEST(LanguageParse, AcceptsTheKnownSpellings) {
    // Case and surrounding white space do not matter, the ideographic space U+3000 included. A
    // rejected text comes back trimmed and in lower case, so " EN-US " gives "en-us" and a blank
    // text gives an empty one. Region forms are no general rule: zh-cn, es-es and vi-vn are
    // accepted, ja-jp and en-us are not.
    const ParseCase<Language> cases[] = {
        {"zh", Language::Chinese, ""},       {"ZH-CN", Language::Chinese, ""},
        {"  chinese\t", Language::Chinese, ""}, {"\u3000Chinese\u3000", Language::Chinese, ""},
        {"en", Language::English, ""},       {" English ", Language::English, ""},
        {"JP", Language::Japanese, ""},      {"ja", Language::Japanese, ""},
        {"Japanese", Language::Japanese, ""}, {"es", Language::Spanish, ""},
        {"ES-ES", Language::Spanish, ""},    {"spanish", Language::Spanish, ""},
        {"vi", Language::Vietnamese, ""},    {"vi-VN", Language::Vietnamese, ""},
        {"Vietnamese", Language::Vietnamese, ""}, {"de", Language::German, ""},
        {"German", Language::German, ""},
        {"", std::nullopt, ""},              {"   ", std::nullopt, ""},
        {"zh-tw", std::nullopt, "zh-tw"},    {" EN-US ", std::nullopt, "en-us"},
        {"Deutsch", std::nullopt, "deutsch"}, {"ja-jp", std::nullopt, "ja-jp"},
        {"中文", std::nullopt, "中文"},
    };
    check_parses<Language>(cases, language::parse);
}

TEST(PartOfSpeechParse, AcceptsAbbreviationsAndThreeWords) {
    // Trimming comes first, then all trailing dots are removed, so "adj..." reads as adj. The text
    // is not trimmed again after that, which is why "v ." is rejected as "v " with its space. Only
    // noun, verb and phrase are accepted as full words.
    const ParseCase<PartOfSpeech> cases[] = {
        {"n", PartOfSpeech::Noun, ""},         {"n.", PartOfSpeech::Noun, ""},
        {"Noun", PartOfSpeech::Noun, ""},      {" v ", PartOfSpeech::Verb, ""},
        {"verb", PartOfSpeech::Verb, ""},      {"Adj.", PartOfSpeech::Adjective, ""},
        {"adj...", PartOfSpeech::Adjective, ""}, {"adv", PartOfSpeech::Adverb, ""},
        {"pron.", PartOfSpeech::Pronoun, ""},  {"prep", PartOfSpeech::Preposition, ""},
        {"conj", PartOfSpeech::Conjunction, ""}, {"num", PartOfSpeech::Numeral, ""},
        {"M", PartOfSpeech::Measure, ""},      {"mw", PartOfSpeech::Measure, ""},
        {"part.", PartOfSpeech::Particle, ""}, {"int", PartOfSpeech::Interjection, ""},
        {"interj.", PartOfSpeech::Interjection, ""}, {"phr", PartOfSpeech::Phrase, ""},
        {"Phrase", PartOfSpeech::Phrase, ""},
        {".", std::nullopt, ""},               {"", std::nullopt, ""},
        {"v .", std::nullopt, "v "},           {"adjective", std::nullopt, "adjective"},
        {"Adverb", std::nullopt, "adverb"},    {"pronoun", std::nullopt, "pronoun"},
        {"preposition", std::nullopt, "preposition"}, {"conjunction", std::nullopt, "conjunction"},
        {"numeral", std::nullopt, "numeral"},  {"particle", std::nullopt, "particle"},
        {"interjection", std::nullopt, "interjection"}, {"名词", std::nullopt, "名词"},
        {"动词.", std::nullopt, "动词"},
    };
    check_parses<PartOfSpeech>(cases, language::parse_part_of_speech);
}

TEST(PartOfSpeechLabel, IsTheAbbreviationWithADotAndReadsBack) {
    // The position in this array is the numeric value of the enumerator, so inserting or
    // reordering parts of speech requires the same change here.
    const std::string_view labels[] = {"n.",   "v.",   "adj.", "adv.", "pron.", "prep.",
                                       "conj.", "num.", "m.",   "part.", "int.", "phr."};
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        auto part = static_cast<PartOfSpeech>(i);
        EXPECT_EQ(language::label(part), labels[i]);
        // The label carries a dot, so reading it back also relies on the parser removing trailing
        // dots.
        auto back = language::parse_part_of_speech(language::label(part));
        ASSERT_TRUE(back.ok()) << labels[i];
        EXPECT_EQ(*back, part);
    }
}

Candidate candidate(std::string text, CandidateKind kind = CandidateKind::Chinese) {
    Candidate out;
    out.text = std::move(text);
    out.kind = kind;
    return out;
}

TEST(GridColumns, FollowTheWidestCandidate) {
    struct Case {
        std::string_view name;
        std::vector<Candidate> candidates;
        std::size_t columns;
    };
    // The results step through 10, 6 and 4 as the widest candidate grows. Two characters still
    // give 10 columns, three to five give 6, and nine ASCII letters at 0.6 each, 5.4 in all, give
    // 4. The kind matters as well: the family emoji counts one as an emoji but seven as a symbol,
    // where its four pictures and three joiners are counted separately.
    const Case cases[] = {
        {"no candidate", {}, 10},
        {"one character each", {candidate("好"), candidate("的")}, 10},
        {"three ASCII letters", {candidate("abc", CandidateKind::Symbol)}, 10},
        {"two characters", {candidate("你好")}, 10},
        {"three characters", {candidate("你好吗")}, 6},
        {"four characters", {candidate("一帆风顺")}, 6},
        {"five characters", {candidate("一二三四五")}, 6},
        {"nine ASCII letters", {candidate("abcdefghi", CandidateKind::English)}, 4},
        {"an emoji of several code points counts one",
         {candidate("👨‍👩‍👧‍👦", CandidateKind::Emoji), candidate("🏳️‍🌈", CandidateKind::Emoji)},
         10},
        {"the same text as a symbol is seven wide", {candidate("👨‍👩‍👧‍👦", CandidateKind::Symbol)}, 4},
        {"an empty text", {candidate("")}, 10},
        {"a very long text is clamped", {candidate(std::string(200, 'x'))}, 4},
    };
    for (const auto& c : cases) EXPECT_EQ(layout::grid_columns(c.candidates), c.columns) << c.name;
}

TEST(GridColumns, MarksTakeNoWidth) {
    // The combining accent adds nothing to the 0.6 of the e, and the variation selector below adds
    // nothing to the 1.0 of its symbol.
    EXPECT_FLOAT_EQ(layout::candidate_width(candidate("e\u0301")), 0.6f);
    EXPECT_FLOAT_EQ(layout::candidate_width(candidate("☺\uFE0F")), 1.0f);
    EXPECT_FLOAT_EQ(layout::candidate_width(candidate("abc")), 1.8f);
    // Two ASCII brackets at 0.6 and three wide characters at 1.0 make 4.2.
    EXPECT_FLOAT_EQ(layout::candidate_width(candidate("(＾▽＾)", CandidateKind::Kaomoji)), 4.2f);
    // An emoji counts as one whatever its text, even when that is empty.
    EXPECT_FLOAT_EQ(layout::candidate_width(candidate("", CandidateKind::Emoji)), 1.0f);
}

TEST(NearestUsableColumn, PicksTheClosestFilledSlot) {
    using Row = std::vector<std::optional<std::size_t>>;
    // Filled slots hold their own column number, so an expected number reads the same as a column
    // or as a slot's content.
    const Row row{0, std::nullopt, 2, std::nullopt, std::nullopt, 5};
    struct Case {
        // The end is exclusive: the range 3 to 5 finds nothing although column 5 is filled. The
        // target may lie outside the range, as 9 does for 0 to 6, and the closest filled slot
        // inside is still found.
        std::size_t first, end, target;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {0, 6, 0, 0},  {0, 6, 1, 0},  // tie between 0 and 2: the lower wins
        {0, 6, 3, 2},  {0, 6, 4, 5},  {0, 6, 9, 5},
        {1, 2, 1, std::nullopt},      // only an empty slot in range
        {3, 5, 4, std::nullopt},
        {0, 10, 8, 5},                // columns past the row have no slot
        {4, 4, 4, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layout::nearest_usable_column(row, c.first, c.end, c.target), c.expected)
            << c.first << ".." << c.end << " -> " << c.target;
    }
    EXPECT_EQ(layout::nearest_usable_column({}, 0, 3, 1), std::nullopt);
}

TEST(TranslationTarget, DependsOnScriptAndLearningLanguage) {
    struct Case {
        std::string_view text;
        Language learning;
        Language expected;
    };
    // Text goes to the learning language only if it has no kana and more ideographs than Latin
    // letters; otherwise the target is Chinese. 我喜欢用Go has four against two and passes, while 中a
    // is a tie and does not. Empty text and bare digits or punctuation also give Chinese. When the
    // learning language is itself Chinese, Chinese text goes to English.
    const Case cases[] = {
        {"This is a sentence.", Language::Japanese, Language::Chinese},
        {"これは日本語です", Language::Japanese, Language::Chinese},
        {"日本語ﾃｽﾄ", Language::Japanese, Language::Chinese},  // half-width kana
        {"中a", Language::German, Language::Chinese},
        {"", Language::German, Language::Chinese},
        {"123，。", Language::German, Language::Chinese},
        {"今天天气很好", Language::Chinese, Language::English},
        {"今天天气很好", Language::English, Language::English},
        {"今天天气很好", Language::Japanese, Language::Japanese},
        {"我用Word写", Language::Spanish, Language::Chinese},  // four letters, three ideographs
        {"我喜欢用Go", Language::Vietnamese, Language::Vietnamese},
        {"々〇a", Language::German, Language::German},  // 々 and 〇 count as ideographs here
        {"Ëë中国", Language::German, Language::Chinese},  // Latin letters beyond ASCII count
    };
    for (const auto& c : cases) {
        EXPECT_EQ(language::translation_target(c.text, c.learning), c.expected) << c.text;
    }
}

TEST(HasTwoIdeographs, CountsCjkIdeographsAnywhere) {
    struct Case {
        std::string_view text;
        bool expected;
    };
    // The two ideographs need not be neighbours, and 々 and 〇 do not count here, unlike in the
    // translation target. The byte strings test both ends of the accepted ranges. One literal is
    // split before its letter a, because a hex escape would otherwise take that a as another
    // digit.
    const Case cases[] = {
        {"中", false},       {"々々", false},        {"〇〇", false},    {"ひらがな", false},
        {"", false},         {"中国", true},         {"中abc国", true},  {"中，国", true},
        {"\xF0\xA0\x80\x80" "a\xE3\x90\x80", true},   // U+20000 and U+3400
        {"\xEF\xA4\x80\xF0\xB2\x8E\xAF", true},       // U+F900 and U+323AF
        {"\xF0\xB2\x8E\xB0\xE4\xB8\x80", false},      // U+323B0 is past the ranges
        {"\xED\xA0\x80\xED\xA0\x80", false},          // surrogate bytes are no character
    };
    for (const auto& c : cases) EXPECT_EQ(text::has_two_ideographs(c.text), c.expected) << c.text;
}

TEST(ScriptClasses, LatinLettersAreAsciiAndAlphabeticLatin1ToLatinExtendedB) {
    for (char32_t c = 0; c <= 0x300; ++c) {
        // Latin-1 counts from U+00C0 on, so ª, µ and º stay out although they are alphabetic, and
        // × and ÷ fall out because they are not. The loop runs past U+024F to catch a range that
        // ends too late.
        bool expected = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
                        (c >= 0xC0 && c <= 0x24F && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC));
        ASSERT_EQ(text::is_latin_letter(c), expected) << std::hex << static_cast<std::uint32_t>(c);
    }
    EXPECT_FALSE(text::is_latin_letter(U'×'));
    EXPECT_TRUE(text::is_kana(U'ア'));
    // The first code point after the Katakana block, so this pins the upper end of the range.
    EXPECT_FALSE(text::is_kana(U'\u3100'));  // bopomofo
    EXPECT_TRUE(text::is_cjk_ideograph(U'一'));
    EXPECT_FALSE(text::is_cjk_ideograph(U'々'));
}

}  // namespace
}  // namespace veltrana::core
