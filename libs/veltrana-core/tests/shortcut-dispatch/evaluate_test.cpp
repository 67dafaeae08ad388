// The expression key's offers: keywords, modes, numerals, dates and the
// calculator, each in its exact order; and the other entry points of the
// dispatch that the query reaches (code points, Chinese keywords, uuid/ts).

#include "veltrana-core/shortcut/evaluate.hpp"

#include "veltrana-core/custom_phrase/custom_phrase.hpp"
#include "veltrana-core/engine/query/routing.hpp"
#include "veltrana-core/engine/query/seams.hpp"
#include "veltrana-core/shortcut/dispatch.hpp"
#include "veltrana-core/shortcut/modes.hpp"
#include "veltrana-core/shortcut/stat.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::shortcut {
namespace {

using Texts = std::vector<std::string>;

// Wednesday 2024-05-01, 06:05:09, in UTC.
calendar::LocalDateTime example_now() {
    // Only date, hour, minute and second are set; the other fields keep what default construction
    // gives them. The expected texts in these tests rest on the four set here.
    calendar::LocalDateTime now;
    now.date = {2024, 5, 1};
    now.hour = 6;
    now.minute = 5;
    now.second = 9;
    return now;
}

// Shorthand for evaluate_texts at the fixed time. The key defaults to 'v', which is why most typed
// texts below begin with that letter.
Texts run(std::string_view typed, bool modes_allowed = true, char32_t key = U'v') {
    return evaluate_texts(typed, key, example_now(), modes_allowed);
}

struct Case {
    std::string_view typed;
    Texts out;
};

// Compares whole lists, so an extra, missing or reordered text fails the case. The key is always
// 'v' here.
void check(std::span<const Case> cases, bool modes_allowed = true) {
    for (const Case& c : cases) EXPECT_EQ(run(c.typed, modes_allowed), c.out) << c.typed;
}

TEST(Keywords, StandAloneAndNotAfterTheKey) {
    const auto now = example_now();
    // The keywords depend neither on which key is set nor on modes_allowed, so "sj" is run with
    // modes off and the others with modes on.
    for (char32_t key : {U'v', U'i', no_expression_key}) {
        EXPECT_EQ(run("rq", true, key), calendar::date_candidates(now));
        EXPECT_EQ(run("sj", false, key), calendar::clock_candidates(now));
        EXPECT_EQ(run("xq", true, key), (Texts{"星期三", "周三", "礼拜三"}));
    }
    // After the key, "rq" is an ordinary body, and as it is neither a number, a date nor an
    // expression, nothing is offered. The keywords must also match whole and in lower case.
    EXPECT_TRUE(run("vrq").empty());
    EXPECT_TRUE(run("rqx").empty());
    EXPECT_TRUE(run("RQ").empty());
    // Without the key nothing else applies, and U+0000 is no key at all.
    EXPECT_TRUE(run("1+2").empty());
    EXPECT_TRUE(run("u1+2").empty());
    // The length is given because a view made from the bare literal would end at the NUL. The
    // literal is in two pieces so that the '1' is not read as part of the octal escape, as in
    // "\01".
    EXPECT_TRUE(run(std::string_view("\0" "1+2", 4), true, no_expression_key).empty());
    EXPECT_EQ(run("i1+2", true, U'i'), (Texts{"3", "1+2=3"}));
    EXPECT_TRUE(run("v").empty());
}

TEST(Numbers, NumeralsThenDatesThenTheCalculator) {
    // The sources are joined in order and repeats stay in the list: "v02024" gets four numerals,
    // four year texts, then the calculator's pair, so "2024" appears twice. Digits are read as
    // typed while money forms drop a trailing zero: 1.50 gives "一点五零" but "一元五角". Here '^' is a
    // power and the value is rounded to ten decimals.
    const Case cases[] = {
        {"v123", {"一百二十三", "壹佰贰拾叁", "一百二十三元整", "壹佰贰拾叁元整"}},
        {"v1.5", {"一点五", "壹点伍", "一元五角", "壹元伍角"}},
        // More than two fraction digits: no money forms.
        {"v1.234", {"一点二三四", "壹点贰叁肆"}},
        // "1." is a number with an empty fraction. A number gets its numerals
        // alone, even where the calculator's value would differ from it.
        {"v1.", {"一", "壹", "一元整", "壹元整"}},
        {"v1.50", {"一点五零", "壹点伍零", "一元五角", "壹元伍角"}},
        {"v007", {"七", "柒", "七元整", "柒元整"}},
        {"v2024", {"二千零二十四", "贰仟零贰拾肆", "二千零二十四元整", "贰仟零贰拾肆元整", "二〇二四年", "2024年", "2024",
                   "公元2024年"}},
        {"v02024", {"二千零二十四", "贰仟零贰拾肆", "二千零二十四元整", "贰仟零贰拾肆元整", "二〇二四年", "2024年", "2024",
                    "公元2024年", "2024", "02024=2024"}},
        // No number and no date: the value and the equation, or nothing.
        {"v1+2*3", {"7", "1+2*3=7"}},
        {"v(7)", {"7", "(7)=7"}},
        {"v2^0.5", {"1.4142135624", "2^0.5=1.4142135624"}},
        {"v1/0", {}},
        {"vabc", {}},
        {"v.5", {"0.5", ".5=0.5"}},
    };
    check(cases);

    // A date offset: the calendar's texts, then the calculator's value.
    const Texts tomorrow = run("vnow+1");
    // Stops the test before index 2 is read from a list that is too short. That index holds the
    // Y-MM-DD form.
    ASSERT_GE(tomorrow.size(), 3u);
    EXPECT_EQ(tomorrow[2], "2024-05-02");
    // Equality with the calendar's list also shows that nothing is added after it for "now+1".
    EXPECT_EQ(tomorrow, *calendar::day_offset_candidates("now+1", example_now()));
    // The calculator has no value for a typed date.
    EXPECT_EQ(run("v2024.5.1+10"), *calendar::day_offset_candidates("2024.5.1+10", example_now()));
}

// The order is value, equation, hex, binary, then two Chinese numerals if the value is not
// negative. The equation is left out when the argument already reads like the value. Hex is padded
// to the width, binary is not. For 200 in 8 signed bits: 200 - 256 = -56, so the list is "-56",
// "200=-56", "0xc8", "0b11001000" without numerals.
TEST(BitModes, TextsAndTheirOrder) {
    // With no width in the name the mode works in 64 bits, as the sixteen hex digits of "bitu"
    // show. The full-width colon separates like ':', and blanks around the argument are trimmed
    // before the equation is decided, so " 3 " counts as "3".
    const Case cases[] = {
        {"vbit8:-1", {"-1", "0xff", "0b11111111"}},
        {"vbitu:1<<4", {"16", "1<<4=16", "0x0000000000000010", "0b10000", "十六", "壹拾陆"}},
        {"vbit16u:255", {"255", "0x00ff", "0b11111111", "二百五十五", "贰佰伍拾伍"}},
        // A mode name is letters and digits only, so a width written "+32"
        // never reaches the mode.
        {"vbit+32:7", {}},
        {"vbit8:200", {"-56", "200=-56", "0xc8", "0b11001000"}},
        {"vbit8u:256", {"0", "256=0", "0x00", "0b0", "零", "零"}},
        {"vbit128u:1", {"1", "0x00000000000000000000000000000001", "0b1", "一", "壹"}},
        {"vbit8： 3 ", {"3", "0x03", "0b11", "三", "叁"}},
        // An argument with '=' never gets an equation (nor parses at all).
        {"vbit8:1=1", {}},
        {"vbit8:1 x", {}},
        {"vbit8", {}},
        // No mode: the whole body is an expression, which fails.
        {"vbit12:1", {}},
        {"vbit99999999999:1", {}},
        {"vbit8u8:1", {}},
    };
    check(cases);
}

// The argument is number, separator, target base. The source base comes from the prefix, or is 10
// without one. The texts are the result, the equation with the number as typed, and a prefixed
// form for the targets 2, 8 and 16 alone. A sign may stand before the prefix, after it, or both:
// in "-0x-5" the two cancel and give 5.
TEST(BaseMode, ConversionsAndRefusals) {
    // Results must fit a signed 128-bit value. "0x-8" with 31 zeros is the lowest one and passes;
    // a further '-' in front would need 2^127, one past the highest, and is refused. Blanks are
    // refused on this path, although base::candidates called directly accepts " 255 ; 8 ". Bases
    // run from 2 to 36, and 4294967296 does not even fit in 32 bits.
    const Case cases[] = {
        {"vbase:255;16", {"ff", "255(10) = ff(16)", "0xff"}},
        {"vbase:0xff;2", {"11111111", "0xff(16) = 11111111(2)", "0b11111111"}},
        {"vbase:-0x10;8", {"-20", "-0x10(16) = -20(8)", "0o-20"}},
        {"vbase:0XFF；+16", {"ff", "0XFF(16) = ff(16)", "0xff"}},
        {"vbase:0o777;10", {"511", "0o777(8) = 511(10)"}},
        {"vbase:0b-101;36", {"-5", "0b-101(2) = -5(36)"}},
        {"vbase:-0x-5;10", {"5", "-0x-5(16) = 5(10)"}},
        {"vbase:-0;2", {"0", "-0(10) = 0(2)", "0b0"}},
        {"vbase:1295;36", {"zz", "1295(10) = zz(36)"}},
        {"vbase；0x7fffffffffffffffffffffffffffffff;10", {"170141183460469231731687303715884105727",
                                                           "0x7fffffffffffffffffffffffffffffff(16) = "
                                                           "170141183460469231731687303715884105727(10)"}},
        {"vbase:0x-80000000000000000000000000000000;16",
         {"-80000000000000000000000000000000",
          "0x-80000000000000000000000000000000(16) = -80000000000000000000000000000000(16)",
          "0x-80000000000000000000000000000000"}},
        // ff has no prefix, so it is read in base 10.
        {"vbase:ff;2", {}},
        {"vbase:255;37", {}},
        {"vbase:255;1", {}},
        {"vbase:255;", {}},
        {"vbase:255", {}},
        {"vbase", {}},
        {"vbase:1;2;3", {}},
        {"vbase:0xff;;2", {}},
        {"vbase: 255;16", {}},
        {"vbase:255;16 ", {}},
        {"vbase:-;10", {}},
        {"vbase:0x;10", {}},
        {"vbase:0x+;10", {}},
        {"vbase:12a;16", {}},
        {"vbase:0x80000000000000000000000000000000;10", {}},
        {"vbase:-0x-80000000000000000000000000000000;10", {}},
        {"vbase:10;4294967296", {}},
    };
    check(cases);
}

TEST(OtherModes, StatUuidTsAndNames) {
    EXPECT_EQ(run("vstat:1;2;3"), stat::evaluate("1;2;3"));
    // Without this the comparison above would also hold for two empty lists.
    EXPECT_FALSE(run("vstat:1;2;3").empty());
    // Written without a separator: the statistics of an empty argument.
    EXPECT_EQ(run("vstat"), stat::evaluate(""));
    // One separator is taken after the name; the second one, '；', is passed on as the argument.
    EXPECT_EQ(run("vstat;；"), stat::evaluate("；"));
    // uuid and ts give no texts through this function. modes::query_mode recognises them instead
    // and hands back name and argument.
    EXPECT_TRUE(run("vuuid").empty());
    EXPECT_TRUE(run("vuuid:x").empty());
    EXPECT_TRUE(run("vts:2024-05-01").empty());
    EXPECT_TRUE(run("vts").empty());
    // A valid name that is no mode: the whole body goes on as a number or expression.
    EXPECT_TRUE(run("vabc:1").empty());
    EXPECT_EQ(run("v1:2"), Texts{});
}

// With modes off, "bit8:-1" or "stat" is tried as a number, date or expression and fails. The
// calculator and the keywords go on working.
TEST(ModesNotAllowed, ModeBodiesAreOrdinaryBodies) {
    const Case cases[] = {
        {"vbit8:-1", {}},
        {"vbase:255;16", {}},
        {"vstat:1;2", {}},
        {"vstat", {}},
        {"v1+1", {"2", "1+1=2"}},
        {"rq", calendar::date_candidates(example_now())},
    };
    check(cases, false);
}

TEST(Candidates, ShortcutKindInOrder) {
    // evaluate returns full candidates where evaluate_texts returns strings, so this checks the
    // fields around the text as well.
    const std::vector<Candidate> made = evaluate("vbase:255;16", U'v', example_now(), true);
    // The loop indexes expected by the size of made, so the sizes must agree before it starts.
    ASSERT_EQ(made.size(), 3u);
    const Texts expected = {"ff", "255(10) = ff(16)", "0xff"};
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i].text, expected[i]);
        EXPECT_EQ(made[i].kind, CandidateKind::Shortcut);
        EXPECT_TRUE(made[i].syllables.empty());
        EXPECT_FALSE(made[i].reading || made[i].aux_code || made[i].translation);
    }
    // A mode that refuses its argument gives no candidate at all, not one that carries an error
    // text.
    EXPECT_TRUE(evaluate("vbase:ff;2", U'v', example_now(), true).empty());
}

// Hex digits with an optional '+'. Letters alone, as in "face", need the sign to be taken as a
// code point, while "4e00" and "a0" do not.
TEST(CodePoint, AcceptedAndRefused) {
    struct CodePointCase {
        std::string_view text;
        std::optional<std::string> character;
    };
    // The refusals sit close to the limits: 1f, 7f and 9f are control characters while 20 and a0
    // pass, d800 is a surrogate, and 110000 is one past the last code point, 10ffff.
    const CodePointCase cases[] = {
        {"4e00", "一"},
        {"4E00", "一"},
        {"+face", "\uFACE"},
        {"+0041", "A"},
        {"20", " "},
        {"a0", "\u00A0"},
        {"10ffff", "\U0010FFFF"},
        {"face", std::nullopt},
        {"1234567", std::nullopt},
        {"7f", std::nullopt},
        {"+9f", std::nullopt},
        {"1f", std::nullopt},
        {"d800", std::nullopt},
        {"110000", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"+ 41", std::nullopt},
        {"4e00x", std::nullopt},
    };
    for (const CodePointCase& c : cases) {
        EXPECT_EQ(engine::query::parse_code_point(c.text), c.character) << c.text;
    }
}

TEST(Keywords, ChineseWordsAndNamedModes) {
    const auto now = example_now();
    EXPECT_EQ(calendar_words("日期", now), calendar::date_candidates(now));
    EXPECT_EQ(calendar_words("时间", now), calendar::clock_candidates(now));
    EXPECT_EQ(calendar_words("星期", now), run("xq"));
    EXPECT_TRUE(calendar_words("日历", now).empty());

    using Named = std::optional<modes::ModeQuery>;
    // The outer braces build the optional and the inner ones the ModeQuery. uuid drops whatever
    // follows its name, while ts keeps its argument, trimmed.
    EXPECT_EQ(modes::query_mode("uuid"), (Named{{"uuid", ""}}));
    EXPECT_EQ(modes::query_mode("uuid:ignored"), (Named{{"uuid", ""}}));
    EXPECT_EQ(modes::query_mode("uuid；"), (Named{{"uuid", ""}}));
    EXPECT_EQ(modes::query_mode("ts： 1714543509 "), (Named{{"ts", "1714543509"}}));
    EXPECT_EQ(modes::query_mode("ts;"), (Named{{"ts", ""}}));
    // bit8 is a mode too, but one that evaluate answers with texts, so it must not be reported
    // here.
    EXPECT_EQ(modes::query_mode("bit8:1"), std::nullopt);
    EXPECT_EQ(modes::query_mode("tsx"), std::nullopt);
}

TEST(EntryPoints, ByTheirOwnNames) {
    const auto now = example_now();
    EXPECT_EQ(parse_code_point("4e00"), std::optional<std::string>("一"));
    EXPECT_EQ(parse_code_point("+face"), std::optional<std::string>("\uFACE"));
    for (std::string_view no : {"face", "1234567", "7f"}) EXPECT_EQ(parse_code_point(no), std::nullopt) << no;
    EXPECT_EQ(time_keyword("日期", now), run("rq"));
    EXPECT_EQ(time_keyword("时间", now), run("sj"));
    EXPECT_EQ(time_keyword("星期", now), run("xq"));
    // Only the Chinese words count here. The typed form "rq" is a matter for evaluate_texts.
    EXPECT_TRUE(time_keyword("rq", now).empty());
    using Named = std::optional<modes::ModeQuery>;
    EXPECT_EQ(named_mode("uuid:x"), (Named{{"uuid", ""}}));
    EXPECT_EQ(named_mode("ts： 12 "), (Named{{"ts", "12"}}));
    EXPECT_EQ(named_mode("stat:1"), std::nullopt);
}

// A default-constructed Seams must already lead to the real operations, so its results are
// compared with those of direct calls.
TEST(Seams, TheQueryCallsTheseOperations) {
    const engine::query::Seams defaults;
    for (std::string_view typed : {"v1.", "vbase:0xff;;2", "rq", "v1+1"}) {
        EXPECT_EQ(defaults.evaluate_shortcut(typed, U'v', example_now(), true), run(typed)) << typed;
    }
    // With no key, "v1+1" is plain input and gives nothing, yet the keyword "rq" still gives its
    // 13 date texts.
    EXPECT_EQ(defaults.evaluate_shortcut("v1+1", std::nullopt, example_now(), true), Texts{});
    EXPECT_EQ(defaults.evaluate_shortcut("rq", std::nullopt, example_now(), true).size(), 13u);
    // Compares addresses: the default must point at the shared templates object itself, not at an
    // equal copy.
    EXPECT_EQ(defaults.phrase_templates, &custom_phrase::templates());
    EXPECT_EQ(defaults.code_point("4e00"), std::optional<std::string>("一"));
}

}  // namespace
}  // namespace veltrana::core::shortcut
