// The bounded ordering of the phonetic word list: a pre-selection by the
// entry sort key for lists far longer than needed, the ranking, and one
// entry per text.

#include "../query-phonetic/fixtures.hpp"

#include "veltrana-core/ranking/phonetic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace veltrana::core::test {
namespace {

using engine::query::PhoneticEntry;
using engine::query::trim_and_rank;
using Words = std::vector<std::string>;

class Trimming : public ::testing::Test {
protected:
    ScriptedScoring scoring;
    std::deque<std::string> texts;

    ranking::PhoneticContext context() {
        ranking::PhoneticContext c;
        c.query_text = "nihao";
        c.typed_text = "nihao";
        c.scoring = &scoring;
        c.total = std::log(1e6);
        return c;
    }

    // One chosen entry of frequency 1 first, then n − 1 frequent ones.
    std::vector<PhoneticEntry> chosen_then_frequent(std::size_t n) {
        scoring.counts.under_input[{"nihao", "chosen"}] = 1;
        std::vector<PhoneticEntry> out{record("chosen", "ni hao", 1, 5)};
        for (std::size_t i = 1; i < n; ++i) {
            texts.push_back("w" + std::to_string(i));
            out.push_back(record(texts.back(), "ni hao", 1000 * static_cast<std::uint32_t>(i), 5));
        }
        return out;
    }
};

// Up to 4 × L entries all reach the ranking, where the chosen entry leads;
// one more and only the 2 × L best by the sort key do, which drops it.
TEST_F(Trimming, PreSelectionStartsAboveFourTimesTheLimit) {
    const ranking::PhoneticContext c = context();
    const ranking::ChoiceScorer choices(c);
    struct Case {
        std::size_t entries;
        bool chosen_first;
    };
    for (const Case& k : {Case{400, true}, Case{401, false}}) {
        SCOPED_TRACE(k.entries);
        std::vector<PhoneticEntry> list = chosen_then_frequent(k.entries);
        trim_and_rank(list, 100, c, choices);
        ASSERT_EQ(list.size(), 100u);
        EXPECT_EQ(list.front().hit.word == "chosen", k.chosen_first);
        // Among the frequent ones the more frequent ranks first (their scores
        // are rounded to thousandths, so the counts lie far apart).
        EXPECT_EQ(list[k.chosen_first ? 1 : 0].hit.word, k.chosen_first ? "w399" : "w400");
    }
}

// Among entries of equal sort keys the pre-selection keeps the earlier ones,
// whether their keys differ in few bits or in more than one integer holds
// beside the entries' places. Each later entry would rank above the earlier
// ones (its reading's share of the polyphone is larger), so the first kept
// is the last one the pre-selection let through.
TEST_F(Trimming, PreSelectionKeepsTheEarlierOfEqualKeys) {
    const ranking::PhoneticContext c = context();
    const ranking::ChoiceScorer choices(c);
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        std::vector<PhoneticEntry> list;
        for (std::uint32_t i = 0; i <= 400; ++i) {
            texts.push_back("w" + std::to_string(i));
            list.push_back(record(texts.back(), "ni hao", 1000, 5));
            list.back().hit.polyphone_total = 2000 + 10 * (400 - i);
        }
        // Use counts and frequencies set far apart widen the keys: the first
        // entry leads by its uses.
        if (wide) {
            list.front().use_count = 3u << 22;
            list.front().hit.frequency = 1001;
        }
        trim_and_rank(list, 100, c, choices);
        ASSERT_EQ(list.size(), 100u);
        EXPECT_EQ(list[wide ? 1 : 0].hit.word, "w199");
        EXPECT_EQ(list.front().hit.word == "w0", wide);
        EXPECT_TRUE(std::none_of(list.begin(), list.end(), [](const PhoneticEntry& e) {
            return std::stoi(std::string(e.hit.word.substr(1))) >= 200;
        }));
    }
}

TEST_F(Trimming, OneEntryPerTextAndShortListsWhole) {
    const ranking::PhoneticContext c = context();
    const ranking::ChoiceScorer choices(c);
    struct Case {
        const char* name;
        std::vector<PhoneticEntry> list;
        std::size_t limit;
        Words kept;
        std::string first_reading;
    };
    const std::vector<Case> cases = {
        {"the better reading of a text wins",
         {record("你好", "ni ha", 5, 5), record("拟好", "ni hao", 50, 5), record("你好", "ni hao", 500, 5)},
         10,
         {"你好", "拟好"},
         "ni hao"},
        {"fewer distinct texts than the limit: all, sorted",
         {record("一", "yi", 1, 2), record("二", "er", 3, 2), record("三", "san", 2, 2)},
         5,
         {"二", "三", "一"},
         "er"},
        {"the limit cuts after the ranking",
         {record("一", "yi", 1, 2), record("二", "er", 3, 2), record("三", "san", 2, 2)},
         2,
         {"二", "三"},
         "er"},
        {"limit 0", {record("一", "yi", 1, 2)}, 0, {}, ""},
        {"empty", {}, 3, {}, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<PhoneticEntry> list = k.list;
        trim_and_rank(list, k.limit, c, choices);
        EXPECT_EQ(words_of(list), k.kept);
        if (!list.empty()) {
            EXPECT_EQ(list.front().hit.key, k.first_reading);
        }
    }
}

// Entries alike but for their texts, which share their first bytes, are
// ordered by their texts wherever they fall: among the best, and at the
// limit, where the last places go to the first texts of all of them however
// the list has them.
TEST_F(Trimming, AlikeEntriesGoInTheOrderOfTheirTexts) {
    const ranking::PhoneticContext c = context();
    const ranking::ChoiceScorer choices(c);
    auto text = [](int i) { return "sametext-" + std::string(i < 10 ? "0" : "") + std::to_string(i); };
    std::vector<PhoneticEntry> alike;
    // The last texts come first, and the leading entries among them.
    for (int i = 19; i >= 0; --i) {
        texts.push_back(text(i));
        alike.push_back(record(texts.back(), "ni hao", 10, 5));
        if (i == 12) alike.push_back(record("lead1", "ni hao", 1000, 5));
        if (i == 6) alike.push_back(record("lead2", "ni hao", 2000, 5));
    }
    for (const int limit : {6, 30}) {
        SCOPED_TRACE(limit);
        Words expected{"lead2", "lead1"};
        for (int i = 0; i < std::min(limit - 2, 20); ++i) expected.push_back(text(i));
        std::vector<PhoneticEntry> list = alike;
        trim_and_rank(list, static_cast<std::size_t>(limit), c, choices);
        EXPECT_EQ(words_of(list), expected);
    }
}

// The learned entries are ranked together with the kept others, cleared of
// their secondary flag; without learned entries one trimming is all.
TEST_F(Trimming, LearnedEntriesJoinTheKeptOnes) {
    const ranking::PhoneticContext c = context();
    const ranking::ChoiceScorer choices(c);
    std::vector<PhoneticEntry> list;
    for (std::size_t i = 0; i < 5; ++i) {
        texts.push_back("w" + std::to_string(i));
        list.push_back(record(texts.back(), "ni hao", 100 + static_cast<std::uint32_t>(i), 5));
    }
    PhoneticEntry learned = record("泥豪", "ni hao", 1, 5);
    learned.hit.exact_only = true;
    list.push_back(learned);

    EXPECT_EQ(words_of(engine::query::phonetic::keep_best(list, 3, c, choices)), (Words{"w4", "w3", "w2"}));

    scoring.counts.under_input[{"nihao", "泥豪"}] = 1;
    const auto kept = engine::query::phonetic::keep_best(list, 3, c, choices);
    EXPECT_EQ(words_of(kept), (Words{"泥豪", "w4", "w3"}));
    EXPECT_FALSE(kept.front().hit.exact_only);
}

// A word reached both by a record nobody chose and by a chosen one is
// offered once, ranked by the better of the two.
TEST_F(Trimming, AWordBothKeptAndChosenKeepsItsBetterRecord) {
    const ranking::PhoneticContext c = context();
    const ranking::ChoiceScorer choices(c);
    struct Case {
        std::uint64_t unchosen_covered;
        std::uint64_t chosen_covered;
        Words expected;
    };
    const Case cases[] = {
        // The chosen record covers more: it leads, the other is gone.
        {2, 5, {"泥豪", "w4", "w3", "w2", "w1"}},
        // The unchosen one covers more: it keeps its place behind the others.
        {5, 2, {"w4", "w3", "w2", "w1", "泥豪"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.unchosen_covered);
        scoring.counts.under_input.clear();
        std::vector<PhoneticEntry> list;
        for (std::size_t i = 1; i <= 4; ++i) {
            texts.push_back("w" + std::to_string(i));
            list.push_back(record(texts.back(), "ni hao", 100 * static_cast<std::uint32_t>(i), 5));
        }
        list.push_back(record("泥豪", "ni hao", 50, k.unchosen_covered));
        list.push_back(record("泥豪", "ni hao", 1, k.chosen_covered));
        scoring.counts.under_input[{std::string("nihao").substr(0, k.chosen_covered), "泥豪"}] = 1;
        EXPECT_EQ(words_of(engine::query::phonetic::keep_best(list, 10, c, choices)), k.expected);
    }
}

// However many records were chosen, none is cut by the sort key before its
// choices count: the word chosen most under this input but rare elsewhere
// leads, where a pre-selection of the 2 × L most frequent would drop it.
TEST_F(Trimming, ManyLearnedEntriesAllReachTheRanking) {
    const ranking::PhoneticContext c = context();
    const ranking::ChoiceScorer choices(c);
    std::vector<PhoneticEntry> list;
    for (std::size_t i = 1; i <= 12; ++i) {
        texts.push_back("w" + std::to_string(i));
        scoring.counts.under_input[{"nihao", texts.back()}] = 1;
        list.push_back(record(texts.back(), "ni hao", 1000 * static_cast<std::uint32_t>(i), 5));
    }
    scoring.counts.under_input[{"nihao", "泥豪"}] = 5;
    list.push_back(record("泥豪", "ni hao", 1, 5));

    EXPECT_EQ(words_of(engine::query::phonetic::keep_best(list, 3, c, choices)), (Words{"泥豪", "w12", "w11"}));
}

}  // namespace
}  // namespace veltrana::core::test
