/*
 * Checks the helpers around the sentence search: rows of alternative syllables with a cost each,
 * then the per-character match score, the zhuyin tones and the combined rescoring value. Typed
 * spellings go in as text plus a complete flag, and each row starts with the typed text at cost 0,
 * with dearer alternatives from fuzzy rules or typo variants behind it. Incomplete spellings keep
 * their single entry. The typo tests read the variants and base costs from the typo table instead
 * of fixing them here, and two tests compare different ways of building the same rows.
 */
#include "veltrana-core/engine/query/converting_core.hpp"

#include "veltrana-core/correction/typo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace veltrana::core::engine::query::converting;
using veltrana::core::sentence::viterbi::ToneMark;
using Alternatives = std::vector<std::pair<std::string, double>>;

// The flag tells whether the text is a whole syllable (true) or the start of one, as "h" is for
// "hao".
std::vector<Spelling> spellings(std::initializer_list<std::pair<const char*, bool>> list) {
    std::vector<Spelling> out;
    for (const auto& [text, complete] : list) out.emplace_back(text, complete);
    return out;
}

// Flattens a row to plain pairs so that one comparison covers texts, costs and their order.
Alternatives pairs(const veltrana::core::sentence::viterbi::SourceRow& row) {
    Alternatives out;
    for (const auto& alternative : row.alternatives) out.emplace_back(alternative.text, alternative.cost);
    return out;
}

TEST(SyllableAlternatives, FuzzyRowsPutTheTypedSpellingFirst) {
    veltrana::core::fuzzy::FuzzyRules rules;
    // With no rule switched on, a row holds just what was typed, and changed stays false.
    auto plain = SyllableAlternatives::from_spellings(spellings({{"zhi", true}, {"h", false}}), rules);
    ASSERT_EQ(plain.rows.size(), 2u);
    EXPECT_EQ(pairs(plain.rows[0]), (Alternatives{{"zhi", 0.0}}));
    EXPECT_FALSE(plain.rows[1].complete);
    EXPECT_FALSE(plain.changed);

    rules.z_zh = true;
    auto fuzzy = SyllableAlternatives::from_spellings(spellings({{"zhi", true}}), rules);
    // The fuzzy spelling is appended, not put in front: "zhi" stays first at cost 0 and "zi" pays
    // the penalty.
    EXPECT_EQ(pairs(fuzzy.rows[0]), (Alternatives{{"zhi", 0.0}, {"zi", fuzzy_alternative_penalty}}));
    EXPECT_TRUE(fuzzy.changed);
    using Row = veltrana::core::sentence::viterbi::SyllableRow;
    // The search rows carry text and completeness but no costs.
    EXPECT_EQ(plain.search_rows(), (std::vector<Row>{{{"zhi", true}}, {{"h", false}}}));
}

TEST(SyllableAlternatives, AddKeepsTheSmallerPenaltyOnCompleteRowsOnly) {
    veltrana::core::fuzzy::FuzzyRules rules;
    auto alternatives = SyllableAlternatives::from_spellings(spellings({{"ni", true}, {"h", false}}), rules);

    // Neither call may have an effect: row 5 is past the two rows, and row 1 is the incomplete
    // "h".
    alternatives.add(5, "hao", 1.0);
    alternatives.add(1, "hao", 1.0);
    EXPECT_FALSE(alternatives.changed);
    EXPECT_EQ(alternatives.rows[1].alternatives.size(), 1u);

    // The penalty of "mi" starts at 5.5, falls to 5.0, and then stays there: 6.0 is larger, and a
    // NaN must not replace a real cost. The text is stored once through all four calls.
    alternatives.add(0, "mi", 5.5);
    EXPECT_TRUE(alternatives.changed);
    alternatives.add(0, "mi", 5.0);
    alternatives.add(0, "mi", 6.0);
    alternatives.add(0, "mi", std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(pairs(alternatives.rows[0]), (Alternatives{{"ni", 0.0}, {"mi", 5.0}}));
}

// The letters are counted over all spellings: "ni" + "ha" gives 4 and passes, "ni" + "h" gives 3
// and fails.
TEST(SyllableAlternatives, TypoAlternativesNeedFourLettersAndSoundSyllables) {
    struct Case {
        const char* name;
        std::vector<Spelling> spellings;
        bool typo, correction, shuangpin, expected;
    };
    // Just the last spelling may be unfinished. "n" + "hao" also has four letters, so that case
    // fails for its incomplete first syllable and not for its length. The typo and correction
    // flags must both be on.
    const Case cases[] = {
        {"plain", spellings({{"ni", true}, {"hao", true}}), true, true, false, true},
        {"unfinished last", spellings({{"ni", true}, {"ha", false}}), true, true, false, true},
        {"three letters", spellings({{"ni", true}, {"h", false}}), true, true, false, false},
        {"incomplete before last", spellings({{"n", false}, {"hao", true}}), true, true, false, false},
        {"shuangpin", spellings({{"ni", true}, {"hao", true}}), true, true, true, false},
        {"typo off", spellings({{"ni", true}, {"hao", true}}), false, true, false, false},
        {"correction off", spellings({{"ni", true}, {"hao", true}}), true, false, false, false},
        {"no syllable", {}, true, true, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(typo_alternatives_apply(c.spellings, c.typo, c.correction, c.shuangpin), c.expected) << c.name;
    }
}

// The expected cost is the base less ln(1 + count), with that bonus capped at 3.
TEST(SyllableAlternatives, TypoPenaltyFallsWithTheUsersCountUpToTheCap) {
    const auto variants = veltrana::core::correction::typo::table_lookup("hao");
    ASSERT_FALSE(variants.empty());
    const std::string first(variants.front().text);
    const double base = veltrana::core::correction::typo_penalty(variants.front().kind);
    // Both possible bases are above the cap of 3, so even a count of 500 leaves a cost of at least
    // 2.0.
    ASSERT_TRUE(base == 5.0 || base == 5.5);

    // Counts 19 and 20 sit on either side of the cap: ln 20 is about 2.996 and still used as it
    // is, while ln 21 is about 3.04 and cut to 3.0.
    for (auto [count, bonus] : {std::pair{0u, 0.0}, {19u, std::log(20.0)}, {20u, 3.0}, {500u, 3.0}}) {
        veltrana::core::fuzzy::FuzzyRules rules;
        auto s = spellings({{"ni", true}, {"hao", true}, {"x", false}});
        auto alternatives = SyllableAlternatives::from_spellings(s, rules);
        // The count belongs to one pair of typed and intended text. Other variants get 0, so a
        // bonus applied to the wrong one would show in row[1].
        add_typo_alternatives(
            alternatives, s,
            [&](std::string_view typed, std::string_view intended) {
                return typed == "hao" && intended == first ? count : 0u;
            },
            TypoCosts{});
        const auto row = pairs(alternatives.rows[1]);
        // One entry for the typed "hao" plus one for each variant of the table.
        ASSERT_EQ(row.size(), variants.size() + 1);
        EXPECT_EQ(row[1].first, first);
        EXPECT_DOUBLE_EQ(row[1].second, base - bonus) << count;
        EXPECT_EQ(alternatives.rows[2].alternatives.size(), 1u) << "incomplete rows get no typo";
    }
}

// A variant may already be in the row before the typos are added. The two sources must then merge
// into one entry, or the search would see the same syllable twice.
TEST(SyllableAlternatives, TypoVariantTheRowHeldKeepsOneCopyAtTheSmallerPenalty) {
    const auto variants = veltrana::core::correction::typo::table_lookup("hao");
    ASSERT_GE(variants.size(), 2u);
    const std::string held(variants[1].text);
    const double base = veltrana::core::correction::typo_penalty(variants[1].kind);
    // One start value is high and one low, to try both outcomes: with a base of 5.0, 9.0 would
    // fall to 5.0 while 1.0 would stay.
    for (double before : {9.0, 1.0}) {
        auto s = spellings({{"ni", true}, {"hao", true}});
        auto alternatives = SyllableAlternatives::from_spellings(s, veltrana::core::fuzzy::FuzzyRules{});
        alternatives.rows[1].alternatives.push_back({held, before});
        add_typo_alternatives(
            alternatives, s, [](std::string_view, std::string_view) { return 0u; }, TypoCosts{});
        const auto row = pairs(alternatives.rows[1]);
        ASSERT_EQ(row.size(), variants.size() + 1);
        EXPECT_EQ(std::count_if(row.begin(), row.end(), [&](const auto& p) { return p.first == held; }), 1);
        // The merged entry keeps its place at index 1, behind the typed spelling, and takes the
        // smaller of the two costs.
        EXPECT_DOUBLE_EQ(row[1].second, std::min(before, base));
    }
}

// Passing a TypoSource while the rows are built must equal building them first and calling
// add_typo_alternatives after, in order, costs and the changed flag.
TEST(SyllableAlternatives, RowsBuiltWithTheirTypoVariantsMatchVariantsAddedAfter) {
    // A count of 7 for two-letter corrections of "zhi" makes a bonus of ln 8, about 2.08, so the
    // two ways must also agree on discounted costs.
    const auto count = [](std::string_view typed, std::string_view intended) {
        return typed == "zhi" && intended.size() == 2 ? 7u : 0u;
    };
    const TypoSource typos{count, TypoCosts{}};
    veltrana::core::fuzzy::FuzzyRules plain;
    veltrana::core::fuzzy::FuzzyRules fuzzy;
    fuzzy.z_zh = true;
    fuzzy.in_ing = true;
    for (const auto& rules : {plain, fuzzy}) {
        // The inputs mix an incomplete last syllable, a syllable touched by the in_ing rule, and
        // "zz", which is marked complete though it is no pinyin syllable.
        for (const auto& s : {spellings({{"zhi", true}, {"hao", true}, {"x", false}}), spellings({{"xing", true}}),
                              spellings({{"zz", true}, {"zhi", false}})}) {
            auto after = SyllableAlternatives::from_spellings(s, rules);
            add_typo_alternatives(after, s, count, TypoCosts{});
            const auto built = SyllableAlternatives::from_spellings(s, rules, &typos);
            ASSERT_EQ(built.rows.size(), after.rows.size());
            for (std::size_t i = 0; i < built.rows.size(); ++i) {
                EXPECT_EQ(pairs(built.rows[i]), pairs(after.rows[i])) << s[i].first;
                EXPECT_EQ(built.rows[i].complete, after.rows[i].complete);
            }
            EXPECT_EQ(built.changed, after.changed) << s.front().first;
        }
    }
}

TEST(SyllableAlternatives, RowsBuiltIntoAHeldOneMatchFreshRows) {
    const TypoSource typos{[](std::string_view, std::string_view) { return 0u; }, TypoCosts{}};
    veltrana::core::fuzzy::FuzzyRules fuzzy;
    fuzzy.z_zh = true;
    struct Step {
        std::vector<Spelling> spellings;
        bool fuzzy, typos;
    };
    // Longer then shorter, changed then not: nothing of a step outlives it.
    const std::vector<Step> steps{
        {spellings({{"zhi", true}, {"hao", true}, {"x", false}}), true, true},
        {spellings({{"ni", true}}), false, false},
        {spellings({{"zhi", true}, {"h", false}}), true, false},
        {spellings({{"ni", true}, {"hao", true}, {"ma", true}}), false, true},
        {{}, false, false},
    };
    // Both held containers live across all steps on purpose, since leftovers from an earlier step
    // are what this test looks for.
    SyllableAlternatives held;
    std::vector<veltrana::core::sentence::viterbi::SyllableRow> held_rows;
    for (const Step& step : steps) {
        const auto rules = step.fuzzy ? fuzzy : veltrana::core::fuzzy::FuzzyRules{};
        const TypoSource* source = step.typos ? &typos : nullptr;
        // The call has to reset the row count, each row's alternatives and flag, and changed. The
        // last step has no spellings, so it must leave no rows at all.
        SyllableAlternatives::from_spellings_into(held, step.spellings, rules, source);
        const auto fresh = SyllableAlternatives::from_spellings(step.spellings, rules, source);
        ASSERT_EQ(held.rows.size(), fresh.rows.size());
        for (std::size_t i = 0; i < held.rows.size(); ++i) {
            EXPECT_EQ(pairs(held.rows[i]), pairs(fresh.rows[i])) << step.spellings[i].first;
            EXPECT_EQ(held.rows[i].complete, fresh.rows[i].complete);
        }
        EXPECT_EQ(held.changed, fresh.changed) << step.spellings.size();
        held.search_rows_into(held_rows);
        EXPECT_EQ(held_rows, fresh.search_rows()) << step.spellings.size();
    }
}

// Positions 0..n-1 with the given reference values.
veltrana::core::engine::choice::CharDistribution distribution(std::vector<float> references) {
    veltrana::core::engine::choice::CharDistribution out;
    // The size is taken before references is moved from in the next statement.
    out.positions.resize(references.size());
    out.reference = std::move(references);
    return out;
}

// Each character adds its value less the reference of its position, but never less than -12. A
// character without a fitting syllable adds -4. The sum is then halved.
TEST(CharMatch, ScoresEachCharacterAgainstItsSyllable) {
    auto dist = distribution({-1.0f, -2.0f, -1.5f});
    // 你 gives -1.5 - -1.0 = -0.5, 好 gives -30 - -2 = -28 and is held at -12, and 吗 gives 0.
    dist.positions[0][U'你'] = -1.5f;
    dist.positions[1][U'好'] = -30.0f;
    dist.positions[2][U'吗'] = -1.5f;
    auto typed = spellings({{"ni", true}, {"hao", true}, {"m", false}});
    using Syl = std::vector<std::string>;
    struct Case {
        const char* name;
        std::size_t start;
        const char* word;
        Syl syllables;
        double expected;
    };
    // The first case comes to 0.5 * (-0.5 - 12) = -6.25. A character past the spellings or past
    // the given syllables counts as one that does not fit (-4), not as an unknown one (-12).
    const Case cases[] = {
        {"fitting, known", 0, "你好", {"ni", "hao"}, 0.5 * (-0.5 + -12.0)},
        {"prefix of an incomplete spelling", 2, "吗", {"ma"}, 0.5 * 0.0},
        {"syllable does not fit", 0, "泥", {"ni2"}, 0.5 * -4.0},
        {"fitting, unknown to the distribution", 0, "尼", {"ni"}, 0.5 * -12.0},
        {"past the spellings", 2, "吗呢", {"ma", "ne"}, 0.5 * (0.0 + -4.0)},
        {"more characters than syllables", 0, "你好", {"ni"}, 0.5 * (-0.5 + -4.0)},
        {"empty text", 0, "", {}, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(char_match_score(dist, typed, c.start, c.word, c.syllables), c.expected) << c.name;
    }
    Syl ni{"ni"};
    // Without a distribution the scorer is neutral and returns 0, where the same word scores -6
    // with one.
    EXPECT_EQ(char_match_scorer(nullptr, typed)(0, "尼", ni), 0.0);
    EXPECT_DOUBLE_EQ(char_match_scorer(&dist, typed)(0, "尼", ni), -6.0);
}

// The position does hold a value for 你, but there is no reference to compare it with, so the floor
// applies: 0.5 * -12 = -6.
TEST(CharMatch, PositionsPastTheReferenceValuesScoreTheFloor) {
    auto dist = distribution({});
    dist.positions.resize(1);
    dist.positions[0][U'你'] = -1.0f;
    auto typed = spellings({{"ni", true}});
    std::vector<std::string> ni{"ni"};
    EXPECT_DOUBLE_EQ(char_match_score(dist, typed, 0, "你", ni), -6.0);
}

TEST(ZhuyinTones, TonesComeOnlyWhenTheSyllablesMatch) {
    // Dachen keys: s u 3 = ㄋㄧˇ (ni3), c l 3 = ㄏㄠˇ (hao3), c l = hao (no tone yet).
    EXPECT_EQ(zhuyin_tones("su3cl3", spellings({{"ni", true}, {"hao", true}})),
              (std::vector<ToneMark>{{true, 3}, {true, 3}}));
    // A syllable still without its tone key keeps its place as {false, 0}, so the marks stay in
    // line with the syllables.
    EXPECT_EQ(zhuyin_tones("su3cl", spellings({{"ni", true}, {"hao", true}})),
              (std::vector<ToneMark>{{true, 3}, {false, 0}}));
    // The keys may hold more syllables than the spellings, but not fewer, and those that both have
    // must agree. Otherwise the result is empty.
    EXPECT_EQ(zhuyin_tones("su3cl3", spellings({{"ni", true}})), (std::vector<ToneMark>{{true, 3}, {true, 3}}));
    EXPECT_TRUE(zhuyin_tones("su3cl3", spellings({{"ni", true}, {"ha", true}})).empty());
    EXPECT_TRUE(zhuyin_tones("su3", spellings({{"ni", true}, {"hao", true}})).empty());
}

// Both results equal the first value plus the weight times (third - second): -10 + 0.5 * (-20 + 6)
// = -17 and -11 + 0.5 * (-15 + 8) = -14.5. The entry that starts lower ends higher.
TEST(Rescoring, CombinedScore) {
    EXPECT_DOUBLE_EQ(combined_score(-10.0, -6.0, -20.0, 0.5), -17.0);
    EXPECT_DOUBLE_EQ(combined_score(-11.0, -8.0, -15.0, 0.5), -14.5);
}

}  // namespace
