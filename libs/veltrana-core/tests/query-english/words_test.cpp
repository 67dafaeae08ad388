// English words for typed letters: exact word, completions and near misses,
// the capitals carried over, and the pronunciation attached to candidates.

#include "veltrana-core/english/candidate.hpp"
#include "veltrana-core/english/words.hpp"

#include "fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace veltrana::core::english {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Contains;

struct Counts {
    std::map<std::string, std::uint32_t, std::less<>> uses;
    mutable std::vector<std::string> asked;
    std::uint32_t operator()(std::string_view word) const {
        asked.emplace_back(word);
        auto it = uses.find(word);
        return it == uses.end() ? 0 : it->second;
    }
};

class LookupWords : public ::testing::Test {
protected:
    WordList builtin = test::english_list(test::builtin_words);
    WordList personal = test::english_list(test::personal_words);
    Counts counts;

    std::vector<std::string> lookup(std::string_view typed, std::size_t limit = 18, bool with_personal = false) {
        Sources sources = engine::query::present_sources(with_personal ? &personal : nullptr, &builtin);
        return lookup_words(counts, sources, typed, limit);
    }
};

TEST_F(LookupWords, CapitalsOfTheTypedWordCarryOver) {
    EXPECT_THAT(lookup("Hello"), ElementsAre("Hello", "Hellos", "Cello", "Jello"));
    EXPECT_THAT(lookup("HELLO"), ElementsAre("HELLO", "HELLOS", "CELLO", "JELLO"));
    // A lone capital raises only the first letter of every word.
    EXPECT_THAT(lookup("H"), ElementsAre("Hello", "Help", "Helper", "Hero", "Held", "Hellos", "Helm", "Hemp", "Hem"));
    EXPECT_THAT(lookup("iphone"), ElementsAre("iPhone"));
}

TEST_F(LookupWords, NearMissesOnlyAfterThreeLetters) {
    // helo is no word and begins none: one edit away are hello (one letter
    // missing) and help, hero, held, helm (one letter different).
    EXPECT_THAT(lookup("helo"), ElementsAre("hello", "help", "hero", "held", "helm"));
    EXPECT_THAT(lookup("helo", 3), ElementsAre("hello", "help", "hero"));
    // hem is one letter from hel, but three letters get completions only.
    EXPECT_THAT(lookup("hel"), ElementsAre("hello", "help", "helper", "held", "hellos", "helm"));
}

TEST_F(LookupWords, ANearMissNeverRepeatsACompletion) {
    // words and sword are both one edit from word; words begins with it and
    // comes as a completion, once.
    EXPECT_THAT(lookup("word"), ElementsAre("word", "words", "sword", "ward"));
}

TEST_F(LookupWords, UseCountRanksBeforeFrequency) {
    counts.uses["hero"] = 3;
    counts.uses["held"] = 1;
    EXPECT_THAT(lookup("helo"), ElementsAre("hero", "held", "hello", "help", "helm"));
}

TEST_F(LookupWords, TwoSourcesWithTheSameWord) {
    // The exact step stops at the personal list's form.
    EXPECT_THAT(lookup("github", 18, true), ElementsAre("GitHub"));
    // hello sits in both lists and is listed once; helix only in the
    // personal one.
    EXPECT_THAT(lookup("hel", 18, true), ElementsAre("hello", "help", "helper", "held", "hellos", "helm", "helix"));
}

TEST_F(LookupWords, AFullListLeavesNoRoomForNearMisses) {
    EXPECT_THAT(lookup("help", 2), ElementsAre("help", "helper"));
    // The near misses were never walked, so no count was asked for them.
    EXPECT_THAT(counts.asked, Not(Contains("held")));
    EXPECT_THAT(lookup("help", 5), ElementsAre("help", "helper", "held", "helm", "hemp"));
}

TEST_F(LookupWords, EmptyTextOrZeroLimitGivesNothing) {
    EXPECT_THAT(lookup(""), IsEmpty());
    EXPECT_THAT(lookup("hello", 0), IsEmpty());
    EXPECT_THAT(lookup("zzzz"), IsEmpty());
}

TEST(CloseMatch, DamerauDistanceOfAtMostOne) {
    struct Case {
        const char* word;
        const char* typed;
        bool close;
    };
    const Case cases[] = {
        {"form", "from", true},  {"word", "wird", true},   {"word", "words", true}, {"words", "word", true},
        {"word", "drow", false}, {"word", "word", true},   {"ab", "ba", true},      {"abc", "cab", false},
        {"café", "cafe", true},  {"cafés", "cafe", false}, {"word", "wo", false},   {"", "a", true},
        {"abcd", "badc", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(edit::close_match(c.word, c.typed), c.close) << c.word << " / " << c.typed;
    }
}

TEST(MatchCase, TheTypedCapitalsDecide) {
    struct Case {
        const char* stored;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"iPhone", "iphone", "iPhone"}, {"hello", "Hello", "Hello"}, {"hello", "HELLO", "HELLO"},
        {"hello", "H", "Hello"},        {"élan", "E", "Élan"},       {"ßa", "S", "SSa"},
        {"iPhone", "IPHONE", "IPHONE"}, {"hello", "", "hello"},      {"hello", "hELLO", "hello"},
        {"hello", "H1", "HELLO"},       {"élan", "ELAN", "éLAN"},    {"", "H", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(match_case(c.stored, c.typed), c.shown) << c.stored << " / " << c.typed;
    }
}

class Pronunciation : public ::testing::Test {
protected:
    WordList builtin = test::english_list(test::builtin_words);
    WordList list = test::pronunciation_list();
    Pronunciations shown{true, &list};
};

TEST_F(Pronunciation, LooksUpWithAsciiLetterCaseFolded) {
    EXPECT_EQ(pronunciation(shown, "Hello"), "həˈləʊ");
    EXPECT_EQ(pronunciation(shown, "hello"), "həˈləʊ");
    EXPECT_EQ(pronunciation(shown, "HÉLLO"), "É kept");
    // An empty pronunciation is a text, not nothing.
    EXPECT_EQ(pronunciation(shown, "hmm"), "");
    EXPECT_EQ(pronunciation(shown, "zebra"), std::nullopt);
    EXPECT_EQ(pronunciation(Pronunciations{false, &list}, "hello"), std::nullopt);
    EXPECT_EQ(pronunciation(Pronunciations{true, nullptr}, "hello"), std::nullopt);
}

TEST_F(Pronunciation, EveryEnglishCandidateIsMadeTheSameWay) {
    Candidate c = make_candidate(shown, "Hello");
    EXPECT_EQ(c.text, "Hello");
    EXPECT_EQ(c.kind, CandidateKind::English);
    EXPECT_THAT(c.syllables, IsEmpty());
    EXPECT_EQ(c.reading, "həˈləʊ");
    EXPECT_FALSE(c.translation);
    EXPECT_FALSE(c.aux_code);
    EXPECT_EQ(make_candidate(Pronunciations{false, &list}, "hello").reading, std::nullopt);
    Candidate unknown = make_candidate(shown, "zebra");
    EXPECT_EQ(unknown.text, "zebra");
    EXPECT_EQ(unknown.reading, std::nullopt);
}

TEST_F(Pronunciation, ExactWordKeepsTheStoredText) {
    Sources sources{&builtin};
    auto found = word_exact(sources, shown, "IPHONE");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->text, "iPhone");
    EXPECT_EQ(found->kind, CandidateKind::English);
    auto hello = word_exact(sources, shown, "Hello");
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->text, "hello");
    EXPECT_EQ(hello->reading, "həˈləʊ");
    EXPECT_FALSE(word_exact(sources, shown, "helo"));
    EXPECT_FALSE(word_exact(Sources{}, shown, "hello"));
}

}  // namespace
}  // namespace veltrana::core::english
