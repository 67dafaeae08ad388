// The display order of the phonetic word list, the learned score and the
// small helpers the query takes around them.

#include "../query-phonetic/fixtures.hpp"

#include "veltrana-core/ranking/phonetic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace veltrana::core::test {
namespace {

using engine::query::PhoneticEntry;
namespace phonetic = engine::query::phonetic;
using Words = std::vector<std::string>;

// Owns the texts the entries view.
class Entries {
public:
    PhoneticEntry make(std::string word, std::string reading, std::uint64_t covered) {
        texts_.push_back(std::move(word));
        const std::string& w = texts_.back();
        texts_.push_back(std::move(reading));
        return record(w, texts_.back(), 10, covered);
    }
    // n entries named prefix0 … prefix(n-1).
    std::vector<PhoneticEntry> many(const std::string& prefix, std::size_t n, std::string_view reading,
                                    std::uint64_t covered) {
        std::vector<PhoneticEntry> out;
        for (std::size_t i = 0; i < n; ++i) out.push_back(make(prefix + std::to_string(i), std::string(reading), covered));
        return out;
    }

private:
    std::deque<std::string> texts_;
};

Words names(const std::string& prefix, std::size_t from, std::size_t to) {
    Words out;
    for (std::size_t i = from; i < to; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

Words join(std::initializer_list<Words> parts) {
    Words out;
    for (const Words& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

void append(std::vector<PhoneticEntry>& to, std::vector<PhoneticEntry> more) {
    for (PhoneticEntry& e : more) to.push_back(std::move(e));
}

class Arrangement : public ::testing::Test {
protected:
    ScriptedScoring scoring;
    Entries entries;

    ranking::PhoneticContext context(std::string_view input) {
        ranking::PhoneticContext c;
        c.query_text = input;
        c.typed_text = input;
        c.scoring = &scoring;
        return c;
    }
};

TEST_F(Arrangement, LearnedScoreCountsThePrefixAndTheAlternativeText) {
    scoring.counts.under_input[{"nihao", "你好"}] = 3;
    scoring.counts.under_input[{"^nihao", "你好"}] = 1;
    const ranking::PhoneticContext c = context("nihao");
    const ranking::ChoiceScorer scorer(c);
    EXPECT_EQ(phonetic::learned_score(scorer, entries.make("你好", "ni hao", 5)), 3 * 1024u + 1);
    // Past the input neither count applies.
    EXPECT_EQ(phonetic::learned_score(scorer, entries.make("你好", "ni hao", 6)), 0u);
    // The alternative count alone is capped at 1023.
    scoring.counts.under_input[{"^ni", "你"}] = 5000;
    EXPECT_EQ(phonetic::learned_score(scorer, entries.make("你", "ni", 2)), 1023u);
}

// With scheme readings covered lengths are typed-key offsets; one past the
// typed keys still means the whole input.
TEST_F(Arrangement, LearnedScoreMapsTypedKeysToInputPositions) {
    scoring.counts.under_input[{"nihao", "你好"}] = 2;
    ranking::PhoneticContext c = context("nihao");
    c.multi = true;
    c.typed_text = "ni'hao";
    const ranking::ChoiceScorer scorer(c);
    EXPECT_EQ(phonetic::learned_score(scorer, entries.make("你好", "ni hao", 6)), 2048u);
    EXPECT_EQ(phonetic::learned_score(scorer, entries.make("你好", "ni hao", 9)), 2048u);
}

TEST(AuxCodeOrder, FullLengthFirstThenLongerCodes) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, std::string>> answers;
        std::string typed;
        std::vector<std::size_t> order;
    };
    const std::vector<Case> cases = {
        {"r, rb, rbc", {{0, "r"}, {1, "rb"}, {2, "rbc"}}, "r", {0, 2, 1}},
        {"equal lengths keep entry order", {{0, "rb"}, {1, "r"}, {2, "rc"}, {3, "r"}}, "r", {1, 3, 0, 2}},
        {"empty", {}, "r", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto answers = c.answers;
        phonetic::aux_code_order(answers, c.typed);
        std::vector<std::size_t> order;
        for (const auto& a : answers) order.push_back(a.first);
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(Arrangement, OneSyllableHoldsFuzzySinglesBehindTheNinthExactOne) {
    std::vector<PhoneticEntry> list = entries.many("s", 12, "xi", 2);
    list[0].fuzzy_penalty = 0.5;
    list[1].fuzzy_penalty = 0.25;
    // Names are two characters long; make them single characters.
    static const char* const chars[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "百", "千"};
    for (std::size_t i = 0; i < list.size(); ++i) list[i].hit.word = chars[i];
    const ranking::PhoneticContext c = context("xi");
    const ranking::ChoiceScorer scorer(c);

    auto held = list;
    phonetic::arrange_entries(held, 2, 2, 2, true, scorer, "xi");
    EXPECT_EQ(words_of(held), (Words{"三", "四", "五", "六", "七", "八", "九", "十", "百", "一", "二", "千"}));

    // Chosen under the input, a fuzzy single stands where it is.
    scoring.counts.under_input[{"xi", "二"}] = 1;
    auto chosen = list;
    phonetic::arrange_entries(chosen, 2, 2, 2, true, scorer, "xi");
    EXPECT_EQ(words_of(chosen), (Words{"二", "三", "四", "五", "六", "七", "八", "九", "十", "百", "一", "千"}));
}

// nih: three typed bytes, the first syllable ni, the last one incomplete.
TEST_F(Arrangement, MultiSyllableHeadFirstSyllableAndChain) {
    const ranking::PhoneticContext c = context("nih");
    const ranking::ChoiceScorer scorer(c);
    auto singles = [&](std::size_t n) {
        std::vector<PhoneticEntry> out = entries.many("s", n, "ni", 2);
        static const char* const chars[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "百"};
        for (std::size_t i = 0; i < n; ++i) out[i].hit.word = chars[i];
        return out;
    };
    const Words nine{"一", "二", "三", "四", "五", "六", "七", "八", "九"};

    // Ten unlearned whole-input words: six stay ahead, then at most nine
    // singles of the first syllable, then the other four words, then the
    // singles beyond nine.
    {
        std::vector<PhoneticEntry> list = entries.many("w", 10, "ni h", 3);
        append(list, singles(10));
        phonetic::arrange_entries(list, 3, 2, 2, false, scorer, "nih");
        EXPECT_EQ(words_of(list), join({names("w", 0, 6), nine, names("w", 6, 10), {"十"}}));
    }
    // Learned words never leave the head, however many; with 30 or more
    // there, the chain follows the singles beyond nine.
    {
        std::vector<PhoneticEntry> list = entries.many("L", 26, "ni h", 3);
        for (std::size_t i = 0; i < 26; ++i) scoring.counts.under_input[{"nih", "L" + std::to_string(i)}] = 1;
        append(list, entries.many("w", 8, "ni h", 3));
        append(list, singles(10));
        phonetic::arrange_entries(list, 3, 2, 2, false, scorer, "nih");
        EXPECT_EQ(words_of(list), join({names("L", 0, 26), names("w", 0, 6), nine, {"十"}, names("w", 6, 8)}));
    }
}

TEST_F(Arrangement, PartialReadingsByDistanceFromTheTypedReading) {
    const ranking::PhoneticContext c = context("xian");
    const ranking::ChoiceScorer scorer(c);
    std::vector<PhoneticEntry> list{entries.make("大安", "da an", 4), entries.make("西安", "xi an", 4)};
    for (const char* w : {"选", "宣", "悬", "玄"}) {
        PhoneticEntry e = entries.make(w, "xuan", 4);
        e.inferior = true;
        list.push_back(e);
    }
    list[0].inferior = true;
    // 大安 is two edits from xian: the very end. Of the near ones three
    // follow the head, the fourth comes behind the rest.
    phonetic::arrange_entries(list, 4, 4, 2, true, scorer, "xian");
    EXPECT_EQ(words_of(list), (Words{"西安", "选", "宣", "悬", "玄", "大安"}));
}

TEST_F(Arrangement, EachPartialReadingIsToldByItsOwnDistance) {
    const ranking::PhoneticContext c = context("xian");
    const ranking::ChoiceScorer scorer(c);
    // More readings than an arrangement keeps told, of one length or of
    // one start, each twice and in its own text, near and far ones taking
    // turns: every word lands by its own reading's distance.
    const Words near{"xuan", "qian", "jian", "xiao", "xi a", "x i a n   u"};
    const Words far{"duan", "guan", "tuan", "huan", "kuan", "da an", "x i a n u u"};
    std::vector<PhoneticEntry> list{entries.make("西安", "xi an", 4)};
    for (std::size_t round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < far.size(); ++i) {
            if (i < near.size()) list.push_back(entries.make("n" + std::to_string(round * near.size() + i), near[i], 4));
            list.push_back(entries.make("f" + std::to_string(round * far.size() + i), far[i], 4));
        }
    }
    for (std::size_t i = 1; i < list.size(); ++i) list[i].inferior = true;
    phonetic::arrange_entries(list, 4, 4, 2, true, scorer, "xian");
    EXPECT_EQ(words_of(list), join({{"西安"}, names("n", 0, 12), names("f", 0, 14)}));
}

TEST_F(Arrangement, WholeInputEntriesBeyondThreeFollowTheChain) {
    const ranking::PhoneticContext c = context("xian");
    const ranking::ChoiceScorer scorer(c);
    // Whole-input entries without both marks: five of them, then a word
    // that keeps both marks.
    std::vector<PhoneticEntry> list = entries.many("f", 5, "xi an", 4);
    for (PhoneticEntry& e : list) e.last_exact = false;
    list.push_back(entries.make("西安", "xi an", 4));
    list.push_back(entries.make("西", "xi", 2));
    phonetic::arrange_entries(list, 4, 4, 2, true, scorer, "xian");
    EXPECT_EQ(words_of(list), join({{"西安"}, names("f", 0, 3), {"西"}, names("f", 3, 5)}));
}

TEST(UserPhrasePairs, OnlyFullMatchesEachOnce) {
    PhoneticEntry a = record("你好", "ni hao", 1, 5);
    PhoneticEntry b = record("你", "ni", 1, 2);
    b.hit.complete = false;
    PhoneticEntry c = record("你好", "ni hao", 7, 5);
    PhoneticEntry d = record("你好", "ni ha", 1, 5);
    const std::vector<PhoneticEntry> list{a, b, c, d};
    EXPECT_EQ(engine::query::user_phrase_pairs(list),
              (std::vector<ranking::UserWord>{{"你好", "ni hao"}, {"你好", "ni ha"}}));
    EXPECT_TRUE(engine::query::user_phrase_pairs({}).empty());
}

}  // namespace
}  // namespace veltrana::core::test
