/*
 * Checks how emoji, kaomoji, symbols and date texts are slotted into a finished candidate list.
 * The tests build small word-to-extra tables from text, pass them with a list to extra_candidates,
 * and compare the order of the texts that results. The list is changed in place, so a later call
 * sees what an earlier one added; the tests that make several calls rest on that. The last test
 * does the same with time_candidates, which takes a date instead of a table.
 */
#include "veltrana-core/engine/extras.hpp"
#include "veltrana-core/engine/query/seams.hpp"

#include "candidate_lists.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrana::core::engine::query {
namespace {

using namespace test;

// Each line of the text pairs a word with one extra, split by a tab. A word repeated over several
// lines offers its extras in line order.
emoji::Table table(std::string_view text) {
    auto parsed = emoji::Table::parse_builtin(text);
    EXPECT_TRUE(parsed.ok());
    return std::move(*parsed);
}

TEST(Extras, InsertBehindTheWordAndItsEnglishNeighboursWithinTheLimits) {
    const auto emoji = table("开心\t😀\n开心\t😄\n开心\t😁\nhappy\t😊\nhappy\t😀\n");
    std::vector<Candidate> list = {make("开心"), make("happy", CandidateKind::English), make("凯欣")};
    list[0].syllables = {"kai", "xin"};
    // The two numbers are the most extras per word and the most in all. 开心 comes first and takes 😀
    // and 😄, its limit of two, so 😁 is left out; happy then gets the one place still free, 😊.
    extra_candidates(list, emoji, CandidateKind::Emoji, 2, 3);
    // The English word's own extras stand right behind it; 😀 is not offered twice.
    EXPECT_EQ(texts_of(list), (Texts{"开心", "happy", "😊", "😀", "😄", "凯欣"}));
    // An extra carries the text of the word it came from as its reading, and that word's
    // syllables, which are empty for happy.
    EXPECT_EQ(list[2].reading, "happy");
    EXPECT_TRUE(list[2].syllables.empty());
    EXPECT_EQ(list[3].reading, "开心");
    EXPECT_EQ(list[3].syllables, (std::vector<std::string>{"kai", "xin"}));
}

TEST(Extras, ASecondTableGoesBehindTheFirstTablesExtrasOfTheSameWord) {
    std::vector<Candidate> list = {make("开心"), make("凯欣")};
    extra_candidates(list, table("开心\t😀\n"), CandidateKind::Emoji, 2, 3);
    // 😀 now stands between 开心 and 凯欣, and ☺ must still go behind it. ☺ uses up the total of one,
    // so ★ for 凯欣 is not added.
    extra_candidates(list, table("开心\t☺\n凯欣\t★\n"), CandidateKind::Symbol, 2, 1);
    EXPECT_EQ(texts_of(list), (Texts{"开心", "😀", "☺", "凯欣"}));
}

TEST(Extras, TablesTakenTogetherPlaceAsTakenOneAfterAnother) {
    const auto emoji = table("开心\t😀\n开心\t😄\nhappy\t😊\n凯欣\t😀\n");
    const auto kaomoji = table("开心\t(^_^)\nhappy\t(^o^)\n");
    const auto symbol = table("开心\t☺\n凯欣\t★\n凯欣\t☺\n");
    std::vector<Candidate> apart = {make("开心"), make("happy", CandidateKind::English), make("凯欣"), make("☺")};
    // Copied before the first call, so both ways start from the same list.
    std::vector<Candidate> together = apart;
    extra_candidates(apart, emoji, CandidateKind::Emoji, 2, 2);
    extra_candidates(apart, kaomoji, CandidateKind::Kaomoji, 1, 5);
    extra_candidates(apart, symbol, CandidateKind::Symbol, 2, 1);
    // Each table keeps its own limits. 开心 uses up both emoji, so happy gets no 😊, yet happy still
    // gets a kaomoji. ☺ is already a candidate and costs nothing, which leaves the single symbol
    // place to ★.
    const ExtraTable tables[] = {{&emoji, CandidateKind::Emoji, 2, 2},
                                 {&kaomoji, CandidateKind::Kaomoji, 1, 5},
                                 {&symbol, CandidateKind::Symbol, 2, 1}};
    extra_candidates(together, tables);
    EXPECT_EQ(texts_of(together), texts_of(apart));
    // A Chinese word's extras go behind its English neighbours, an English
    // word's right behind it; a listed text is not offered again.
    EXPECT_EQ(texts_of(together), (Texts{"开心", "happy", "(^o^)", "😀", "😄", "(^_^)", "凯欣", "★", "☺"}));
    ASSERT_EQ(together.size(), apart.size());
    for (std::size_t i = 0; i < apart.size(); ++i) {
        EXPECT_EQ(together[i].kind, apart[i].kind) << i;
        EXPECT_EQ(together[i].reading, apart[i].reading) << i;
    }
}

TEST(Extras, EachWordsExtrasFollowItAndNoneRepeatsAListedOrAddedText) {
    const auto emoji = table("开心\t😀\n开心\t😄\n凯欣\t★\n凯欣\t😀\n");
    std::vector<Candidate> list = {make("开心"), make("凯欣"), make("😄")};
    // 😄 is skipped for 开心 because it stands further down the list, and 😀 is skipped for 凯欣 because
    // 开心 has just added it.
    extra_candidates(list, emoji, CandidateKind::Emoji, 2, 5);
    EXPECT_EQ(texts_of(list), (Texts{"开心", "😀", "凯欣", "★", "😄"}));
    EXPECT_EQ(list[3].reading, "凯欣");
    EXPECT_EQ(list[3].kind, CandidateKind::Emoji);
    EXPECT_EQ(list[4].kind, CandidateKind::Chinese);
}

TEST(Extras, EnglishWordsAreLookedUpLowerCasedAndTheTotalCanBeZero) {
    const auto emoji = table("happy\t😊\n");
    std::vector<Candidate> list = {make("Happy", CandidateKind::English)};
    extra_candidates(list, emoji, CandidateKind::Emoji, 2, 0);
    EXPECT_EQ(texts_of(list), (Texts{"Happy"}));
    extra_candidates(list, emoji, CandidateKind::Emoji, 2, 3);
    EXPECT_EQ(texts_of(list), (Texts{"Happy", "😊"}));
}

TEST(Extras, AtMostFiveLookups) {
    const auto emoji = table("f\t🅵\n");
    std::vector<Candidate> list;
    // The words a to e have no entry but still use up the five lookups, so f, the only word with
    // an extra, is not reached.
    for (const char* t : {"a", "b", "c", "d", "e", "f"}) list.push_back(make(t, CandidateKind::Code));
    extra_candidates(list, emoji, CandidateKind::Emoji, 2, 3);
    EXPECT_EQ(list.size(), 6u);
}

TEST(TimeWords, FollowTheKeywordsOnly) {
    shortcut::calendar::LocalDateTime now;
    now.date = {2026, 12, 22};
    std::vector<Candidate> list = {make("日期"), make("日期", CandidateKind::Emoji), make("你")};
    engine::extras::time_candidates(list, now);
    // The first three date texts behind the keyword, the others at the end.
    const std::size_t dates = shortcut::calendar::date_candidates(now).size();
    // With three dates or fewer nothing would go to the end of the list, and the last loop would
    // check nothing.
    ASSERT_GT(dates, 3u);
    ASSERT_EQ(list.size(), 3 + dates);
    EXPECT_EQ(list[0].text, "日期");
    for (std::size_t i = 1; i <= 3; ++i) EXPECT_EQ(list[i].kind, CandidateKind::Shortcut);
    EXPECT_EQ(list[4].kind, CandidateKind::Emoji);
    EXPECT_EQ(list[5].text, "你");
    for (std::size_t i = 6; i < list.size(); ++i) EXPECT_EQ(list[i].kind, CandidateKind::Shortcut);
}

}  // namespace
}  // namespace veltrana::core::engine::query
