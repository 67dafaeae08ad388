/*
 * Checks which other pinyin spellings a syllable may stand for under the fuzzy rules. Rules come
 * from two sources, boolean switches and custom texts such as "zh=z", and a second list of texts
 * turns custom ones off. The tests go from the full expansion down to its parts: parsing a custom
 * rule, applying it to one spelling, comparing two spellings, and asking which rules are on.
 */
#include "veltrana-core/fuzzy/fuzzy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace veltrana::core::fuzzy;
using List = std::vector<std::string>;

// Switches are passed as pointers to members, so a case names just the ones it turns on and the
// others keep their defaults.
FuzzyRules with(std::initializer_list<bool FuzzyRules::*> on, List custom = {}, List custom_off = {}) {
    FuzzyRules rules;
    for (auto field : on) rules.*field = true;
    rules.custom = std::move(custom);
    rules.custom_off = std::move(custom_off);
    return rules;
}

// The expected list is compared in order, so a case fixes the sequence of the variants as well as
// their set.
struct ExpandCase {
    const char* name;
    FuzzyRules rules;
    std::string spelling;
    bool complete;
    List expected;
};

TEST(ExpandSyllable, ClosureUnderTheRules) {
    // Rules are applied to their own results: zhong gives zheng by eng_ong, and zheng then gives
    // zhen by en_eng. Results that are not syllables are left out, so l_r adds nothing to lv. For
    // an unfinished zh the answer is just z, which is also the beginning of every zh spelling.
    // Switching a custom rule off compares the text as written: "zh=z" does not turn off "zh = z".
    const ExpandCase cases[] = {
        {"none complete", {}, "zhi", true, {"zhi"}},
        {"none incomplete", {}, "zh", false, {"zh"}},
        {"z_zh complete", with({&FuzzyRules::z_zh}), "zhi", true, {"zhi", "zi"}},
        {"z_zh unfinished zh", with({&FuzzyRules::z_zh}), "zh", false, {"z"}},
        {"z_zh unfinished z", with({&FuzzyRules::z_zh}), "z", false, {"z"}},
        {"n_l and l_r", with({&FuzzyRules::n_l, &FuzzyRules::l_r}), "l", false, {"l", "n", "r"}},
        {"an_ang unfinished", with({&FuzzyRules::an_ang}), "zhan", false, {"zhan"}},
        {"an_ang and z_zh", with({&FuzzyRules::z_zh, &FuzzyRules::an_ang}), "zhan", true,
            {"zhan", "zan", "zhang", "zang"}},
        {"eng_ong then en_eng", with({&FuzzyRules::eng_ong, &FuzzyRules::en_eng}), "zhong", true,
            {"zhong", "zheng", "zhen"}},
        {"en_eng whole spelling", with({&FuzzyRules::en_eng}), "eng", true, {"eng", "en"}},
        {"l_r not a syllable", with({&FuzzyRules::l_r}), "lv", true, {"lv"}},
        {"n_l umlaut", with({&FuzzyRules::n_l}), "nv", true, {"nv", "lv"}},
        {"custom like z_zh", with({}, {"zh = z"}), "zhi", true, {"zhi", "zi"}},
        {"custom final u/v", with({}, {"Ü=u"}), "lv", true, {"lv", "lu"}},
        {"custom ignored", with({}, {"an=an", "=z", "abc"}), "zhan", true, {"zhan"}},
        {"custom switched off", with({}, {"zh=z"}, {"zh=z"}), "zhi", true, {"zhi"}},
        {"custom spaced copy stays on", with({}, {"zh = z"}, {"zh=z"}), "zhi", true, {"zhi", "zi"}},
        {"whole syllable complete", with({}, {"hua=fa"}), "hua", true, {"hua", "fa"}},
        {"whole syllable incomplete", with({}, {"hua=fa"}), "hua", false, {"hua"}},
        {"final rule an=ang", with({}, {"an=ang"}), "lan", true, {"lan", "lang"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expand_syllable(c.rules, c.spelling, c.complete), c.expected) << c.name;
    }
}

TEST(CustomRule, ParsesKindsInOrder) {
    // Spaces and capitals are removed while parsing, so the rule holds plain "zh" and "z".
    auto initial = custom::parse_rule(" ZH = z ");
    ASSERT_TRUE(initial.has_value());
    EXPECT_EQ(*initial, (CustomFuzzyRule{CustomRuleKind::Initial, "zh", "z"}));
    auto final_rule = custom::parse_rule("an=ang");
    ASSERT_TRUE(final_rule.has_value());
    EXPECT_EQ(final_rule->kind, CustomRuleKind::Final);
    // ü is stored as v, the form in which the spellings above write it, as in lv and nv.
    auto umlaut = custom::parse_rule("Ü=u");
    ASSERT_TRUE(umlaut.has_value());
    EXPECT_EQ(*umlaut, (CustomFuzzyRule{CustomRuleKind::Final, "v", "u"}));
    auto whole = custom::parse_rule("hua=fa");
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->kind, CustomRuleKind::WholeSyllable);
    // Refused are two equal sides, an empty side, a missing equals sign and a side that is no
    // pinyin unit.
    for (const char* bad : {"an=an", "=z", "abc", "z=", "zhong=xyz"}) EXPECT_FALSE(custom::parse_rule(bad)) << bad;
}

TEST(CustomRule, InitialRulesLeaveVowelStartsAlone) {
    CustomFuzzyRule rule{CustomRuleKind::Initial, "zh", "z"};
    List out;
    // "an" has no initial to exchange, so nothing is added. "zan" then shows that the rule also
    // works from its second side to its first, and that the given spelling itself is not added.
    rule.apply("an", true, out);
    EXPECT_TRUE(out.empty());
    rule.apply("zan", true, out);
    EXPECT_EQ(out, (List{"zhan"}));
}

TEST(IsVariant, ComparesNormalisedSpellings) {
    auto rules = with({&FuzzyRules::z_zh});
    EXPECT_TRUE(is_variant(rules, "zhi", "zi"));
    // A spelling is not a variant of itself, and zhi and chi are not linked by z_zh.
    EXPECT_FALSE(is_variant(rules, "zhi", "zhi"));
    EXPECT_FALSE(is_variant(rules, "lue", "lve"));
    EXPECT_FALSE(is_variant(rules, "zhi", "chi"));
}

TEST(Switches, ByLooseNameAndAnyEnabled) {
    auto rules = with({&FuzzyRules::n_l});
    // Case, underscores and outer spaces do not matter in a name. An unknown name gives false,
    // just like a known switch that is off.
    EXPECT_TRUE(switch_by_name(rules, "N_L"));
    EXPECT_TRUE(switch_by_name(rules, "nl "));
    EXPECT_FALSE(switch_by_name(rules, "n_g"));
    EXPECT_FALSE(switch_by_name(rules, "z_zh"));
    EXPECT_TRUE(any_enabled(rules));
    EXPECT_FALSE(any_enabled(FuzzyRules{}));
    EXPECT_FALSE(any_enabled(with({}, {"abc"})));
    EXPECT_TRUE(any_enabled(with({}, {"zh=z"})));
    EXPECT_FALSE(any_enabled(with({}, {"zh=z"}, {"zh=z"})));
    // One of the three remains: "abc" does not parse and "zh=z" is switched off, which leaves
    // "n=l".
    EXPECT_EQ(expand_custom(with({}, {"abc", "n=l", "zh=z"}, {"zh=z"})).size(), 1u);
}

}  // namespace
