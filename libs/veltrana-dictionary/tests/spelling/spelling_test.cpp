/*
 * Checks that variant pinyin spellings are brought to one canonical form, and that syllables are
 * compared in that form, whole or by prefix. syllable_eq gives the results that normalizing both
 * sides with normalize_syllable first would give.
 */
#include "veltrana-dictionary/spelling.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace veltrana::dictionary::pinyin;

TEST(NormalizeSyllable, MapsOnlyWholeSpellingsOfTheTable) {
    struct Case {
        std::string_view in, out;
    };
    // Only a whole syllable is replaced: jvan becomes juan, but jva and jvann stay, although both
    // begin with jv. lu and lv are different syllables and must not merge.
    const Case cases[] = {
        {"jv", "ju"},     {"qv", "qu"},     {"xv", "xu"},     {"yv", "yu"},     {"jve", "jue"},
        {"yve", "yue"},   {"qvn", "qun"},   {"yvn", "yun"},   {"lue", "lve"},   {"nue", "nve"},
        {"jvan", "juan"}, {"xvan", "xuan"}, {"yvan", "yuan"}, {"lv", "lv"},     {"lve", "lve"},
        {"lu", "lu"},     {"nu", "nu"},     {"juan", "juan"}, {"jun", "jun"},   {"zhuang", "zhuang"},
        {"", ""},         {"j", "j"},       {"jva", "jva"},   {"jvann", "jvann"}, {"ljve", "ljve"},
    };
    for (const auto& c : cases) {
        std::string_view got = normalize_syllable(c.in);
        EXPECT_EQ(got, c.out) << c.in;
        // A replacement swaps letters one for one, so the length in bytes must not change.
        EXPECT_EQ(got.size(), c.in.size()) << c.in;
    }
}

TEST(SyllableEq, ComparesCanonicalSpellings) {
    struct Case {
        std::string_view matcher;
        MatchMode mode;
        std::string_view candidate;
        bool equal;
    };
    // Prefix mode also works on canonical forms: jv becomes ju and so matches juan, while the
    // unfinished jva is no table spelling, stays as it is and fails. The matcher must be the
    // shorter side, so jua does not match ju.
    const Case cases[] = {
        {"jv", MatchMode::Exact, "ju", true},      {"lue", MatchMode::Exact, "lve", true},
        {"lu", MatchMode::Exact, "lv", false},     {"ju", MatchMode::Exact, "juan", false},
        {"ju", MatchMode::Prefix, "juan", true},   {"ju", MatchMode::Prefix, "jue", true},
        {"ju", MatchMode::Prefix, "jvan", true},   {"jv", MatchMode::Prefix, "juan", true},
        {"jva", MatchMode::Prefix, "juan", false}, {"jua", MatchMode::Prefix, "ju", false},
        {"", MatchMode::Prefix, "a", true},        {"xi", MatchMode::Prefix, "xi", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(syllable_eq({c.matcher, c.mode}, c.candidate), c.equal)
            << c.matcher << (c.mode == MatchMode::Exact ? " = " : " ^ ") << c.candidate;
    }
}

}  // namespace
