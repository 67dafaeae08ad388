/*
 * Checks the decision that sends a typed text to one kind of query, and the small list helpers
 * used around it. route_of takes the text, the settings and a test for the layout's keys, and
 * gives back a single Route; the mode key and question prefix tests look at the parts of that
 * choice on their own. The remaining tests cover reading a code point from hex and putting
 * candidate lists together. All of it runs on plain values, without an engine.
 */
#include "veltrana-core/engine/query/routing.hpp"

#include "candidate_lists.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrana::core::engine::query {
namespace {

using namespace test;

// A shuangpin layout whose keys are the letters and ';'.
const auto layout_key = [](char32_t c) { return (c >= U'a' && c <= U'z') || c == U';'; };

// Starts from default settings on each call, so a case differs from the defaults only in the
// fields its edit sets.
RouteSettings with(auto&& edit) {
    RouteSettings s;
    edit(s);
    return s;
}

TEST(Routing, FollowsTheFixedOrderOfTests) {
    const RouteSettings plain;
    // Nine-key is switched on as well, to show that English mode is tested before it.
    const auto english = with([](RouteSettings& s) { s.english_mode = true; s.nine_key = true; });
    const auto nine = with([](RouteSettings& s) { s.nine_key = true; });
    const auto shuangpin = with([](RouteSettings& s) { s.shuangpin = true; });
    const auto shuangpin_mark = with([](RouteSettings& s) { s.shuangpin = true; s.question_mark = true; });
    const auto mark = with([](RouteSettings& s) { s.question_mark = true; });
    const auto code_only = with([](RouteSettings& s) { s.code_scheme = true; s.phonetic_enabled = false; });
    // Pinyin is on by default, so setting the code scheme alone gives the mixed route.
    const auto code_pinyin = with([](RouteSettings& s) { s.code_scheme = true; });
    const auto zhuyin = with([](RouteSettings& s) { s.zhuyin = true; });
    struct Case {
        const char* typed;
        const RouteSettings* settings;
        Route route;
    };
    // The same text under different settings shows which test wins: v1+2 is an expression only
    // when neither English mode nor nine-key claims it. A character that is no key of the layout
    // leads to Email, so a;b stays phonetic under shuangpin while a,b does not, and ?hao is a
    // question only with the question mark setting on.
    const Case cases[] = {
        {"v1+2", &english, Route::English},
        {"v1+2", &nine, Route::NineKey},
        {"v1+2", &plain, Route::Expression},
        {"u4e00", &plain, Route::Question},
        {"uuid", &plain, Route::Question},
        {"?hao", &plain, Route::Email},
        {"?hao", &mark, Route::Question},
        {"nihao", &plain, Route::Phonetic},
        {"ni'hao", &plain, Route::Phonetic},
        {"abc@d", &plain, Route::Email},
        {"Nihao", &plain, Route::Email},
        // Under shuangpin the mode keys are capitals, which typed letters never are.
        {"vs", &shuangpin, Route::Phonetic},
        {"uu", &shuangpin, Route::Phonetic},
        {"?vs", &shuangpin_mark, Route::Question},
        {"a;b", &shuangpin, Route::Phonetic},
        {"a,b", &shuangpin, Route::Email},
        // A shape-code scheme without pinyin: no mode key at all.
        {"vabc", &code_only, Route::CodeOnly},
        {"uabc", &code_only, Route::CodeOnly},
        {"rq", &code_only, Route::CodeOnly},
        {"vabc", &code_pinyin, Route::CodeAndPinyin},
        // Under zhuyin v and u type bopomofo, so they start no mode.
        {"v", &zhuyin, Route::Phonetic},
        {"u", &zhuyin, Route::Phonetic},
        {"su3", &zhuyin, Route::Phonetic},
        {"A", &zhuyin, Route::Email},
    };
    for (const Case& c : cases) {
        // The cases share one EXPECT line, so the typed text is needed to tell which of them
        // failed.
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(route_of(c.typed, *c.settings, layout_key), c.route);
    }
}

TEST(Routing, EffectiveModeKeysAndQuestionPrefix) {
    RouteSettings s;
    EXPECT_EQ(effective_mode_key(U'v', s), U'v');
    s.shuangpin = true;
    EXPECT_EQ(effective_mode_key(U'v', s), U'V');
    s = {};
    s.code_scheme = true;
    EXPECT_EQ(effective_mode_key(U'i', s), U'I');
    // Without pinyin the scheme needs the letters for its codes, and there is no mode key in
    // either case.
    s.phonetic_enabled = false;
    EXPECT_EQ(effective_mode_key(U'i', s), std::nullopt);

    RouteSettings plain;
    plain.question_mark = true;
    EXPECT_EQ(question_prefix("uid", plain), 1u);
    EXPECT_EQ(question_prefix("?hao", plain), 1u);
    EXPECT_EQ(question_prefix("hao", plain), std::nullopt);
    EXPECT_FALSE(has_non_key_char("", plain, layout_key));
    // The @ is no layout key, but it does not count in a text that the question mark opens.
    EXPECT_FALSE(has_non_key_char("?x@", plain, layout_key));
}

TEST(CodePoint, ReadsHexWithADigitOrAPlus) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    // Without a plus at least one decimal digit is needed, so that a word such as face is not read
    // as hex; a0 passes through its 0. Control characters (1f, 7f, 9f), the surrogate d800 and
    // values above 10ffff give nothing, while 20, the space, is the lowest value accepted here.
    const Case cases[] = {
        {"4e00", "一"},   {"+face", "\xEF\xAB\x8E"}, {"face", std::nullopt}, {"1234567", std::nullopt},
        {"7f", std::nullopt}, {"20", " "},         {"1f", std::nullopt},   {"d800", std::nullopt},
        {"110000", std::nullopt}, {"+", std::nullopt}, {"", std::nullopt}, {"4E00", "一"},
        {"+9f", std::nullopt}, {"a0", "\xC2\xA0"}, {"4g00", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_code_point(c.text), c.expected);
    }
}

TEST(ExtrasLast, WordsBeforeEmojiKaomojiAndSymbols) {
    std::vector<Candidate> list = {make("😀", CandidateKind::Emoji), make("hello", CandidateKind::English),
                                   make("★", CandidateKind::Symbol), make("help", CandidateKind::English),
                                   make("(^_^)", CandidateKind::Kaomoji)};
    // Both groups keep their own order. The symbol stays ahead of the kaomoji because it stood
    // there before; the extras are not sorted by kind.
    extras_last(list);
    EXPECT_EQ(texts_of(list), (Texts{"hello", "help", "😀", "★", "(^_^)"}));
}

TEST(MixedScheme, FullCodesThenPinyinThenTheOtherCodesEachTextOnce) {
    auto code = [](std::initializer_list<const char*> texts) { return list_of(texts, CandidateKind::Code); };
    auto pinyin = [](std::initializer_list<const char*> texts) { return list_of(texts); };
    // The 2 is how many codes at the front are full ones. 工 and 式 go first, then pinyin adds 你 and
    // 戒 but not 工 again, and of the other codes only 载 is still new.
    const auto merged = merge_code_and_pinyin(code({"工", "式", "戒", "载"}), 2, pinyin({"你", "工", "戒"}));
    EXPECT_EQ(texts_of(merged), (Texts{"工", "式", "你", "戒", "载"}));
    // 戒 was in both lists; the pinyin candidate was reached first, so its kind is the one kept.
    EXPECT_EQ(merged[3].kind, CandidateKind::Chinese);

    // c larger than the code list.
    EXPECT_EQ(texts_of(merge_code_and_pinyin(code({"工"}), 5, pinyin({"你"}))), (Texts{"工", "你"}));

    std::vector<Candidate> many;
    // The texts all differ, so dropping repeats removes none of them and only the cap can shorten
    // the result.
    for (int i = 0; i < 600; ++i) many.push_back(make(std::to_string(i), CandidateKind::Chinese));
    EXPECT_EQ(merge_code_and_pinyin({}, 0, many).size(), max_mixed_candidates);
}

TEST(Shortcuts, TextsBecomeShortcutCandidatesInOrderWithRepeats) {
    // Unlike the mixed list above, equal texts are both kept here.
    const auto list = shortcut_candidates({"3", "1+2=3", "3"});
    EXPECT_EQ(texts_of(list), (Texts{"3", "1+2=3", "3"}));
    for (const Candidate& c : list) EXPECT_EQ(c.kind, CandidateKind::Shortcut);
}

}  // namespace
}  // namespace veltrana::core::engine::query
