// English words among Chinese candidates: where the typed word goes and
// which completions follow it.

#include "veltrana-core/english/extras.hpp"

#include "fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace veltrana::core::english {
namespace {

using ::testing::ElementsAreArray;

// Each test sets the fixture's switches and counts, then passes a candidate list through
// add_english_words by way of run and compares the resulting order. The word lists are real, while
// both use counts come from callbacks that read the fixture. State stays set between runs of one
// test, so a later expectation often depends on an assignment several lines above it.
Candidate chinese(std::string text) {
    Candidate c;
    c.text = std::move(text);
    return c;
}

class Extras : public ::testing::Test {
protected:
    WordList builtin = test::english_list(test::builtin_words);
    WordList personal = test::english_list(test::personal_words);
    ExtrasSettings settings;
    // Keyed by the stored spelling: a count for typed tv has to be entered as TV.
    std::map<std::string, std::uint32_t, std::less<>> uses;
    std::uint32_t first_count = 0;
    bool with_personal = false;

    // The texts after adding, English ones marked with a leading '+'.
    std::vector<std::string> run(std::vector<Candidate> candidates, std::string_view typed, bool doubtful) {
        auto use_count = [&](std::string_view word) {
            auto it = uses.find(word);
            return it == uses.end() ? 0u : it->second;
        };
        // Answers the same count whatever it is asked, so these tests say nothing about the
        // arguments it receives.
        auto under_input = [&](std::string_view, std::string_view) { return first_count; };
        // A null personal pointer stands for a user without a personal list; only the built-in one
        // is then searched.
        add_english_words(settings, engine::query::present_sources(with_personal ? &personal : nullptr, &builtin),
                          {use_count, under_input}, candidates, typed, doubtful);
        std::vector<std::string> out;
        // The mark puts order and kind into one comparison. Shortcuts stay unmarked like Chinese
        // words.
        for (const Candidate& c : candidates) out.push_back((c.kind == CandidateKind::English ? "+" : "") + c.text);
        return out;
    }
};

TEST_F(Extras, TheWordGoesSecondUnlessTheReadingIsDoubtful) {
    // With a sound reading only the typed word is added; hellos, which completes it, stays out.
    EXPECT_THAT(run({chinese("你好"), chinese("拟好")}, "hello", false),
                ElementsAreArray({"你好", "+hello", "拟好"}));
    EXPECT_THAT(run({}, "hello", false), ElementsAreArray({"+hello"}));
    // Doubtful: first, followed by completions.
    EXPECT_THAT(run({chinese("你好")}, "hello", true), ElementsAreArray({"+hello", "+hellos", "你好"}));
    // The switch holds the first Chinese candidate in place even for a doubtful reading, but
    // completions still follow the word.
    settings.chinese_first = true;
    EXPECT_THAT(run({chinese("你好")}, "hello", true), ElementsAreArray({"你好", "+hello", "+hellos"}));
}

TEST_F(Extras, ThePinyinTheUserChoseKeepsTheLead) {
    first_count = 2;
    EXPECT_THAT(run({chinese("你好")}, "hello", true), ElementsAreArray({"你好", "+hello", "+hellos"}));
    // Now 2 against 2: a tie goes to the English word.
    uses["hello"] = 2;
    EXPECT_THAT(run({chinese("你好")}, "hello", true), ElementsAreArray({"+hello", "+hellos", "你好"}));
    // A first candidate that is no Chinese word counts as never chosen.
    uses.clear();
    Candidate shortcut = chinese("2026");
    shortcut.kind = CandidateKind::Shortcut;
    // first_count is still 2, so only the shortcut's kind lets hello lead here.
    EXPECT_THAT(run({shortcut}, "hello", true), ElementsAreArray({"+hello", "+hellos", "2026"}));
}

TEST_F(Extras, TwoLettersLeadOnlyWhenNothingWasChosen) {
    // Both counts are 0, which is enough for a lowercase word of two letters.
    EXPECT_THAT(run({chinese("欧")}, "of", true), ElementsAreArray({"+of", "欧"}));
    // An acronym never chosen stays second.
    EXPECT_THAT(run({chinese("体")}, "tv", true), ElementsAreArray({"体", "+TV"}));
    // One use against none moves the acronym to the front.
    uses["TV"] = 1;
    EXPECT_THAT(run({chinese("体")}, "tv", true), ElementsAreArray({"+TV", "体"}));
    uses.clear();
    first_count = 1;
    // One choice of the Chinese word against none of the English one keeps it first.
    EXPECT_THAT(run({chinese("欧")}, "of", true), ElementsAreArray({"欧", "+of"}));
}

TEST_F(Extras, CompletionsSkipWordsAlreadyOffered) {
    with_personal = true;
    // No word hel: three completions, personal list first, hello once.
    EXPECT_THAT(run({chinese("和")}, "hel", true), ElementsAreArray({"和", "+helix", "+hello", "+help"}));
    Candidate offered = chinese("helix");
    offered.kind = CandidateKind::English;
    // The helix already in the list is not added again, so helper takes the third place and the
    // old entry ends up behind the new ones.
    EXPECT_THAT(run({chinese("和"), offered}, "hel", true),
                ElementsAreArray({"和", "+hello", "+help", "+helper", "+helix"}));
    // With the word itself, one less than the maximum.
    settings.english_max_in_chinese = 2;
    // The maximum counts the typed word too: 2 leaves room for one completion, and 1 below for
    // none.
    EXPECT_THAT(run({chinese("和")}, "help", true), ElementsAreArray({"+help", "+helper", "和"}));
    settings.english_max_in_chinese = 1;
    EXPECT_THAT(run({chinese("和")}, "help", true), ElementsAreArray({"+help", "和"}));
}

TEST_F(Extras, NothingWhenSwitchedOffOrSeparated) {
    settings.english_in_chinese = false;
    EXPECT_THAT(run({chinese("你好")}, "hello", true), ElementsAreArray({"你好"}));
    settings.english_in_chinese = true;
    // An apostrophe in the typed text rules out English even when the reading is doubtful.
    EXPECT_THAT(run({chinese("你好")}, "hel'lo", true), ElementsAreArray({"你好"}));
    EXPECT_THAT(run({chinese("你好")}, "zzzz", true), ElementsAreArray({"你好"}));
}

}  // namespace
}  // namespace veltrana::core::english
