/*
 * Checks the small comparisons on candidates: kind names in both directions, equality of syllables
 * and texts, search in a list, and whether a candidate accounts for everything typed. Plain values
 * are built in place, so no engine is needed.
 */
#include "veltrana-core/candidate/candidate.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace veltrana::core;
using veltrana::core::parser::Syllable;

TEST(CandidateKindNames, RoundTripInProtocolOrder) {
    const std::vector<std::string_view> names{"Chinese", "Code",   "English", "Cloud",    "Shortcut", "Custom",
                                              "Emoji",   "Kaomoji", "Symbol", "Sentence", "Generated"};
    // The position in the list is the numeric value of the kind. The count check fails when a kind
    // is added without a name here, and moving one breaks the names after it.
    ASSERT_EQ(names.size(), candidate_kind_count);
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto kind = static_cast<CandidateKind>(i);
        EXPECT_EQ(kind_name(kind), names[i]);
        EXPECT_EQ(kind_from_name(names[i]), kind);
    }
    EXPECT_FALSE(kind_from_name("chinese"));
    EXPECT_FALSE(kind_from_name(""));
}

Candidate chinese(std::vector<std::string> syllables) {
    Candidate c;
    c.text = "词";
    c.syllables = SyllableList(syllables);
    return c;
}

TEST(CandidateCompare, SameSyllablesAndCustomKinds) {
    EXPECT_TRUE(candidate::same_syllables(chinese({}), chinese({})));
    EXPECT_TRUE(candidate::same_syllables(chinese({"ni", "hao"}), chinese({"ni", "hao"})));
    EXPECT_FALSE(candidate::same_syllables(chinese({"ni"}), chinese({"ni", "hao"})));
    EXPECT_FALSE(candidate::same_syllables(chinese({"ni", "hao"}), chinese({"ni", "ha"})));

    Candidate one = candidate::custom("一", 1);
    Candidate three = candidate::custom("三", 3);
    EXPECT_TRUE(candidate::is_kind(one, CandidateKind::Custom));
    // Both are of the same kind although their places differ: the wanted place is kept in
    // custom_position, not in the kind.
    EXPECT_EQ(one.kind, three.kind);
    EXPECT_NE(one.custom_position, three.custom_position);
    EXPECT_FALSE(candidate::same_text(one, three));
    EXPECT_FALSE(one.translation);

    std::vector<Candidate> list{one, three};
    EXPECT_EQ(candidate::find_text(list, "三"), 1u);
    EXPECT_FALSE(candidate::find_text(list, "二"));
}

TEST(CandidateCompare, Covers) {
    struct Case {
        std::vector<std::string> candidate;
        std::vector<Syllable> typed;
        bool covers;
    };
    // The flag beside a typed syllable tells whether it is complete. An incomplete "h" is met by
    // "hao", but a complete "ha" is not. Spellings of ü count as equal, so "lve" meets "lue" and
    // "ju" meets "jv".
    const std::vector<Case> cases{
        {{}, {{"ni", true}}, false},
        {{}, {}, true},
        {{"ni", "hao"}, {{"ni", true}, {"hao", true}}, true},
        {{"ni", "hao"}, {{"ni", true}, {"h", false}}, true},
        {{"ni", "hao"}, {{"ni", true}, {"ha", true}}, false},
        {{"ni", "hao"}, {{"ni", true}}, false},
        {{"lve"}, {{"lue", true}}, true},
        {{"ju"}, {{"jv", true}}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(candidate::covers(chinese(c.candidate), c.typed), c.covers) << c.candidate.size();
    }
    // Has the very syllables that pass in the table above, so the refusal comes from the Sentence
    // kind alone.
    Candidate sentence = chinese({"ni", "hao"});
    sentence.kind = CandidateKind::Sentence;
    const std::vector<Syllable> typed{{"ni", true}, {"hao", true}};
    EXPECT_FALSE(candidate::covers(sentence, typed));
}

}  // namespace
