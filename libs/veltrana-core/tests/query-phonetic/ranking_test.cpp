#include "fixtures.hpp"

#include "veltrana-core/ranking/phonetic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace veltrana::core::test {
namespace {

using engine::query::EntrySortKey;
using engine::query::entry_sort_key;
using ranking::ChoiceScorer;
using ranking::PhoneticContext;

TEST(EntrySortKey, PacksEveryPartInItsBits) {
    PhoneticCandidate a = record("你好", "ni hao", 100, 5);
    a.abbreviations = 1;
    a.use_count = 3;
    EXPECT_EQ(entry_sort_key(a), (EntrySortKey{0xc17fbfe00, 0x6000000c9fd}));

    PhoneticCandidate b = record("你", "ni", 100, 300);
    b.inferior = true;
    b.hit.complete = false;
    b.abbreviations = 300;
    b.last_exact = false;
    b.tone_agreement = 16;
    b.use_count = (1u << 23) + 5;
    b.fuzzy_penalty = 0.5;
    // The fuzzy frequency is e^-0.5 × 100 truncated: 60.
    EXPECT_EQ(entry_sort_key(b), (EntrySortKey{0x3fc01de01, 0xa00000078fe}));
    EXPECT_GT(entry_sort_key(a), entry_sort_key(b));
}

// The key of an empty word given a word and a frequency is the key of the
// record that holds them, for words the key tells apart by length and for
// ones too long to be told apart, whatever else the record holds.
TEST(EntrySortKey, AnEmptyWordsKeyGivenAWordIsTheWordsKey) {
    const std::string long_word(300 * 3, 'x');
    const std::string long_characters = [] {
        std::string out;
        for (int i = 0; i < 260; ++i) out += "好";
        return out;
    }();
    const std::vector<std::string> words{"", "你", "你好", "你好吗", "四个汉字", "五个汉字呢", "a", "abc", "你a",
                                         "😀", "é", long_word, long_characters};
    std::vector<PhoneticCandidate> models{record("", "ni", 0, 2), record("", "ni hao", 0, 5)};
    models[1].inferior = true;
    models[1].abbreviations = 2;
    models[1].use_count = (1u << 23) + 9;
    models.push_back(models[1]);
    models[2].hit.complete = false;
    models[2].last_exact = false;
    models[2].tone_agreement = 3;
    for (const PhoneticCandidate& model : models) {
        const EntrySortKey unworded = entry_sort_key(model);
        for (const std::string& word : words) {
            for (const std::uint32_t frequency : {0u, 7u, 4294967295u}) {
                PhoneticCandidate r = model;
                r.hit.word = word;
                r.hit.frequency = frequency;
                EXPECT_EQ(engine::query::with_word(engine::query::with_frequency(unworded, frequency), word),
                          entry_sort_key(r))
                    << word.size() << " bytes, frequency " << frequency;
            }
        }
    }
}

TEST(SortRecord, EachFieldDecidesInItsOrder) {
    using ranking::SortRecord;
    // Each better record loses every field after the deciding one, so the
    // order of the fields is checked too.
    struct Case {
        const char* name;
        SortRecord better;
        SortRecord worse;
    };
    const Case cases[] = {
        {"exact regular", {true, 5, 9, false, 9, 0, 0, true, 9, true, "z"}, {false, 9, 0, true, 0, 9, 900, false, 1, false, "a"}},
        {"covered", {true, 6, 9, false, 9, 0, 0, true, 9, true, "z"}, {true, 5, 0, true, 0, 9, 900, false, 1, false, "a"}},
        {"abbreviations", {true, 5, 0, false, 9, 0, 0, true, 9, true, "z"}, {true, 5, 1, true, 0, 9, 900, false, 1, false, "a"}},
        {"last exact", {true, 5, 0, true, 9, 0, 0, true, 9, true, "z"}, {true, 5, 0, false, 0, 9, 900, false, 1, false, "a"}},
        {"tone", {true, 5, 0, true, 0, 0, 0, true, 9, true, "z"}, {true, 5, 0, true, 1, 9, 900, false, 1, false, "a"}},
        {"choice", {true, 5, 0, true, 0, 1, 0, true, 9, true, "z"}, {true, 5, 0, true, 0, 0, 900, false, 1, false, "a"}},
        {"score", {true, 5, 0, true, 0, 0, 101, true, 9, true, "z"}, {true, 5, 0, true, 0, 0, 100, false, 1, false, "a"}},
        {"fuzzy", {true, 5, 0, true, 0, 0, 100, false, 9, true, "z"}, {true, 5, 0, true, 0, 0, 100, true, 1, false, "a"}},
        {"chars", {true, 5, 0, true, 0, 0, 100, false, 1, true, "z"}, {true, 5, 0, true, 0, 0, 100, false, 2, false, "a"}},
        {"inferior", {true, 5, 0, true, 0, 0, 100, false, 1, false, "z"}, {true, 5, 0, true, 0, 0, 100, false, 1, true, "a"}},
        {"word", {true, 5, 0, true, 0, 0, 100, false, 1, false, "a"}, {true, 5, 0, true, 0, 0, 100, false, 1, false, "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ranking::ranks_before(c.better, c.worse));
        EXPECT_FALSE(ranking::ranks_before(c.worse, c.better));
        EXPECT_FALSE(ranking::ranks_before(c.better, c.better));
    }
}

TEST(ScoreOf, RoundsSaturatesAndZeroesNaN) {
    PhoneticCandidate r = record("你", "ni", 1, 2);
    r.use_count = 100;  // counts as 20
    r.fuzzy_penalty = 0.25;
    EXPECT_EQ(ranking::score_of(r, -10.0), std::llround((-10.0 + 0.5 * std::log(21.0) - 0.25) * 1000));
    EXPECT_EQ(ranking::score_of(r, std::nan("")), 0);
    EXPECT_EQ(ranking::score_of(r, 1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(ranking::score_of(r, -1e300), std::numeric_limits<std::int64_t>::min());
    // Halves go away from zero; just below a half stays.
    const PhoneticCandidate plain = record("你", "ni", 1, 2);
    for (const double l : {0.0125, -0.0125, 0.0025, -0.0035, 0.0005, -0.0005, 0.4999999999999999e-3, -0.0, 1e-9,
                           -1e-9, -12.3455, 7.0005, 4.5e12, -4.5e12, 0x1p40 + 0.5e-3}) {
        EXPECT_EQ(ranking::score_of(plain, l), std::llround(l * 1000.0)) << l;
    }
}

class Ranking : public ::testing::Test {
protected:
    ScriptedScoring scoring;
    std::vector<parser::SyllablePath> paths{{{"ni", true}, {"hao", true}}};

    PhoneticContext context(std::string_view text) {
        PhoneticContext c;
        c.paths = paths;
        c.any_complete = true;
        c.query_text = text;
        c.typed_text = text;
        c.scoring = &scoring;
        c.total = std::log(10000.0);
        return c;
    }
};

TEST_F(Ranking, ChosenWordOutranksFrequency) {
    scoring.counts.under_input[{"nihao", "拟好"}] = 1;
    const PhoneticContext c = context("nihao");
    const ChoiceScorer choices(c);
    std::vector<PhoneticCandidate> records{record("你好", "ni hao", 5000, 5), record("拟好", "ni hao", 3, 5)};
    EXPECT_EQ(words_of(ranking::select_best(records, 10, c, choices)), (std::vector<std::string>{"拟好", "你好"}));
}

// With nothing chosen under any input the scores are left out, but a user
// word among the top ones still carries its mark.
TEST_F(Ranking, ATopUserWordCountsWithoutAnyChoice) {
    const std::vector<ranking::UserWord> user_words{{"拟好", "ni hao"}};
    PhoneticContext c = context("nihao");
    c.user_words = user_words;
    const ChoiceScorer choices(c);
    const PhoneticCandidate chosen = record("拟好", "ni hao", 3, 5);
    EXPECT_EQ(choices.score(chosen), 1u);
    EXPECT_EQ(choices.score(record("你好", "ni hao", 5000, 5)), 0u);
    std::vector<PhoneticCandidate> records{record("你好", "ni hao", 5000, 5), chosen};
    EXPECT_EQ(words_of(ranking::select_best(records, 10, c, choices)), (std::vector<std::string>{"拟好", "你好"}));
}

TEST_F(Ranking, OneWordTwiceKeepsTheBetterRecord) {
    const PhoneticContext c = context("nihao");
    const ChoiceScorer choices(c);
    PhoneticCandidate fuzzy = record("你好", "ni hao", 100, 5);
    fuzzy.fuzzy_penalty = 0.3;
    std::vector<PhoneticCandidate> records{fuzzy, record("你好", "ni hao", 100, 5), record("拟好", "ni hao", 1, 5)};
    const auto best = ranking::select_best(records, 10, c, choices);
    ASSERT_EQ(words_of(best), (std::vector<std::string>{"你好", "拟好"}));
    EXPECT_EQ(best[0].fuzzy_penalty, 0.0);
}

// Records equal in everything else, their length included, rank by their
// words' bytes: words that part early or late, and words that share their
// first eight bytes.
TEST_F(Ranking, EqualRecordsRankByTheirWords) {
    const PhoneticContext c = context("nihao");
    const ChoiceScorer choices(c);
    // 吗 and 吕 share their first two bytes, so the first two words share
    // eight.
    const std::vector<std::string> words = {"你好吗", "你好吕", "你好呢", "拟好吗", "abd", "abc",
                                            "ab\xc3\xa9", "xyz", "a\x01c", "好吗你"};
    std::vector<PhoneticCandidate> records;
    for (const std::string& w : words) records.push_back(record(w, "ni hao", 10, 5));
    std::vector<std::string> sorted = words;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(words_of(ranking::select_best(records, 100, c, choices)), sorted);
}

// Records equal in everything else rank by their words' characters, not
// their bytes: plain three-byte characters, ASCII, four-byte characters and
// a byte that is no character mixed in words of the same byte lengths.
TEST_F(Ranking, FewerCharactersRankFirstWhateverTheirBytes) {
    const PhoneticContext c = context("nihao");
    const ChoiceScorer choices(c);
    const std::vector<std::string> words = {"你abcdef", "你好吗ab", "你好吗呢", "😀😀a",
                                            "你好吗", "好a", "你好", "你\xff好"};
    std::vector<PhoneticCandidate> records;
    for (const std::string& w : words) records.push_back(record(w, "ni hao", 10, 5));
    EXPECT_EQ(words_of(ranking::select_best(records, 100, c, choices)),
              (std::vector<std::string>{"你好", "好a", "你好吗", "你\xff好", "😀😀a",
                                        "你好吗呢", "你好吗ab", "你abcdef"}));
}

TEST_F(Ranking, PreselectionOnlyAboveFourTimesTheLimit) {
    const PhoneticContext c = context("nihao");
    const ChoiceScorer choices(c);
    // Inferior exact records lead the comparison but trail the
    // pre-selection key, which puts "not inferior" first.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (int i = 0; i < 2001; ++i) v.push_back("w" + std::to_string(i));
        return v;
    }();
    auto build = [&](std::size_t plain, std::size_t inferior) {
        std::vector<PhoneticCandidate> records;
        for (std::size_t i = 0; i < plain + inferior; ++i) {
            PhoneticCandidate r = record(names[i], "ni hao", 10, 5);
            r.inferior = i >= plain;
            r.hit.complete = i >= plain;
            records.push_back(r);
        }
        return records;
    };
    const auto without = ranking::select_best(build(300, 300), 500, c, choices);
    ASSERT_EQ(without.size(), 500u);
    EXPECT_TRUE(without.front().inferior);

    const auto with = ranking::select_best(build(1000, 1001), 500, c, choices);
    ASSERT_EQ(with.size(), 500u);
    for (const PhoneticCandidate& r : with) EXPECT_FALSE(r.inferior);
}

// The selection as its rule reads: above four times the limit the twice the
// limit best by the entry sort key (the earlier among equals), in list order;
// then every record by ranks_before, the earlier among equals, each word at
// its first place, up to the limit.
std::vector<PhoneticCandidate> selection_by_rule(std::vector<PhoneticCandidate> records, std::size_t limit,
                                                 const PhoneticContext& c, const ChoiceScorer& choices,
                                                 bool preselect = true) {
    if (preselect && records.size() > 4 * limit) {
        std::vector<std::pair<EntrySortKey, std::size_t>> keys;
        for (std::size_t i = 0; i < records.size(); ++i) keys.emplace_back(entry_sort_key(records[i]), i);
        std::sort(keys.begin(), keys.end(), ranking::EntryKeyFirst{});
        keys.resize(2 * limit);
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        std::vector<PhoneticCandidate> kept;
        for (const auto& key : keys) kept.push_back(records[key.second]);
        records = std::move(kept);
    }
    std::vector<ranking::SortRecord> sorted;
    for (const PhoneticCandidate& r : records) {
        const double l = engine::query::candidate_log_probability(r, *c.scoring, c.total);
        sorted.push_back(ranking::sort_record(r, choices.score(r), ranking::score_of(r, l)));
    }
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return ranking::ranks_before(sorted[a], sorted[b]); });
    std::vector<PhoneticCandidate> out;
    std::set<std::string_view> seen;
    for (std::size_t i : order) {
        if (out.size() == limit) break;
        if (seen.insert(records[i].hit.word).second) out.push_back(records[i]);
    }
    return out;
}

// Random records, many sharing words, fields and their first eight bytes, as
// the selection meets them, against the rule: the same records in the same
// order, whichever shortcuts the selection takes.
TEST_F(Ranking, SelectionMatchesTheRuleOverRandomRecords) {
    struct Case {
        const char* name;
        std::size_t count;
        std::size_t limit;
        std::size_t words;
        bool chosen;
        // A covered length too long for the packed keys.
        bool unpacked;
        // Records that differ in nothing the ranking reads but their words.
        bool ties;
        // No typed tones and no use counts, as with pinyin on an empty
        // home: far fewer of the fields differ.
        bool toneless;
    };
    const Case cases[] = {
        {"short list", 40, 10, 30, false, false, false, false},
        {"many records per word", 300, 50, 40, false, false, false, false},
        {"first selection", 450, 100, 300, false, false, false, false},
        {"a main list's size", 2100, 500, 1500, false, false, false, false},
        {"chosen words", 600, 100, 200, true, false, false, false},
        {"unpacked", 500, 100, 150, false, true, false, false},
        {"ties", 300, 40, 60, false, false, true, false},
        {"ties in the first selection", 900, 100, 500, false, false, true, false},
        {"ties in a main list", 2100, 500, 1500, false, false, true, false},
        {"toneless", 450, 100, 300, false, false, false, true},
        {"toneless main list", 2100, 500, 1500, false, false, false, true},
        {"toneless, many records per word", 300, 50, 40, false, false, false, true},
    };
    // Words of one to four characters and ASCII ones, many of them equal in
    // their first eight bytes.
    static const std::vector<std::string> pool = [] {
        const std::vector<std::string> characters = {"你", "好", "拟", "吗", "吕", "尼", "号"};
        std::vector<std::string> words;
        for (std::size_t i = 0; i < 1500; ++i) {
            std::string w;
            std::size_t n = i;
            const std::size_t length = 1 + i % 4;
            for (std::size_t k = 0; k < length; ++k, n /= characters.size()) w += characters[n % characters.size()];
            if (i % 5 == 0) w = "ab" + std::to_string(i);
            words.push_back(w);
        }
        return words;
    }();
    // Readings the ranking does not compare: each record's own, to tell
    // which of equal records was taken.
    static const std::vector<std::string> readings = [] {
        std::vector<std::string> v;
        for (std::size_t i = 0; i < 2100; ++i) v.push_back("ni hao " + std::to_string(i));
        return v;
    }();
    std::mt19937 random(23);
    auto pick = [&random](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        scoring.counts.under_input.clear();
        if (k.chosen) {
            for (std::size_t i = 0; i < k.words; i += 7) scoring.counts.under_input[{"nihao", pool[i]}] = 1 + i % 3;
        }
        const PhoneticContext c = context("nihao");
        const ChoiceScorer choices(c);
        std::vector<PhoneticCandidate> records;
        for (std::size_t i = 0; i < k.count; ++i) {
            PhoneticCandidate r = record(pool[pick(static_cast<std::uint32_t>(k.words))], readings[i], pick(k.ties ? 2 : 40), 5);
            if (k.ties) {
                records.push_back(r);
                continue;
            }
            r.covered = 3 + 2 * pick(2);
            r.abbreviations = pick(4) == 0 ? 1 : 0;
            r.last_exact = pick(4) != 0;
            r.hit.complete = pick(3) != 0;
            r.hit.exact_only = pick(5) == 0;
            r.inferior = pick(6) == 0;
            r.tone_agreement = k.toneless ? 0 : static_cast<std::uint8_t>(pick(2));
            r.fuzzy_penalty = pick(4) == 0 ? 0.3 : 0.0;
            // Nobody's choices either with pinyin typed on an empty home.
            r.use_count = !k.toneless && pick(8) == 0 ? 2 : 0;
            if (k.unpacked && i == k.count / 2) r.covered = std::uint64_t{1} << 20;
            records.push_back(r);
        }
        const auto expected = selection_by_rule(records, k.limit, c, choices);
        const auto got = ranking::select_best(records, k.limit, c, choices);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            const PhoneticCandidate& g = got[i];
            const PhoneticCandidate& e = expected[i];
            EXPECT_EQ(g.hit.word, e.hit.word);
            EXPECT_EQ(g.hit.key, e.hit.key);
            EXPECT_EQ(std::tie(g.hit.frequency, g.covered, g.abbreviations, g.last_exact, g.hit.complete, g.hit.exact_only,
                               g.inferior, g.tone_agreement, g.fuzzy_penalty, g.use_count),
                      std::tie(e.hit.frequency, e.covered, e.abbreviations, e.last_exact, e.hit.complete, e.hit.exact_only,
                               e.inferior, e.tone_agreement, e.fuzzy_penalty, e.use_count));
        }
    }
}

TEST_F(Ranking, ChosenSecondaryRecordCountsAsRegular) {
    scoring.counts.under_input[{"nihao", "泥豪"}] = 2;
    const PhoneticContext c = context("nihao");
    const ChoiceScorer choices(c);
    PhoneticCandidate secondary = record("泥豪", "ni hao", 1, 5);
    secondary.hit.exact_only = true;
    const auto kept =
        engine::query::phonetic::keep_best({record("你好", "ni hao", 9000, 5), secondary}, 500, c, choices);
    ASSERT_EQ(words_of(kept), (std::vector<std::string>{"泥豪", "你好"}));
    EXPECT_FALSE(kept[0].hit.exact_only);
}

TEST_F(Ranking, ChoiceScoreReadsTheTypedTextAcrossACorrection) {
    // nihhao typed, the h at 3 deleted: a record covering the 5 corrected
    // letters is credited with the choices under the 6 typed ones.
    correction::Correction fix;
    fix.typed = "nihhao";
    fix.corrected = "nihao";
    fix.edit.kind = correction::EditKind::Delete;
    fix.edit.position = 3;
    scoring.counts.under_input[{"nihhao", "你好"}] = 3;
    scoring.counts.under_input[{"^nihhao", "你好"}] = 1;
    PhoneticContext c = context("nihhao");
    c.correction = &fix;
    EXPECT_EQ(ChoiceScorer(c).score(record("你好", "ni hao", 1, 5)), 3073u);
    // Before the deleted letter nothing moves.
    scoring.counts.under_input[{"ni", "你"}] = 1;
    EXPECT_EQ(ChoiceScorer(c).score(record("你", "ni", 1, 2)), 1024u);
}

TEST_F(Ranking, ChoiceScoreWithReadingsMapsKeysToLetters) {
    scoring.counts.under_input[{"nihao", "你好"}] = 2;
    PhoneticContext c = context("nihao");
    c.multi = true;
    c.typed_text = "ni'hao";
    // Six typed keys are five letters.
    EXPECT_EQ(ChoiceScorer(c).score(record("你好", "ni hao", 1, 6)), 2048u);
    // Three typed keys (ni and the apostrophe) are two letters.
    scoring.counts.under_input[{"ni", "你"}] = 1;
    EXPECT_EQ(ChoiceScorer(c).score(record("你", "ni", 1, 3)), 1024u);
}

TEST_F(Ranking, TopUserWordsMarkExactRecords) {
    for (const char* w : {"a", "b", "c", "d", "e", "f"}) scoring.counts.uses[w] = 5;
    scoring.counts.uses["f"] = 9;
    const std::vector<ranking::UserWord> words{{"e", "x"}, {"d", "x"}, {"c", "x"}, {"b", "y"},
                                               {"b", "x"}, {"a", "x"}, {"f", "x"}};
    const auto top = ranking::top_user_words(words, scoring);
    EXPECT_EQ(top, (std::vector<ranking::UserWord>{{"f", "x"}, {"a", "x"}, {"b", "x"}, {"b", "y"}, {"c", "x"}}));

    PhoneticContext c = context("x");
    c.user_words = words;
    const ChoiceScorer choices(c);
    EXPECT_EQ(choices.score(record("f", "x", 1, 1)), 1u);
    PhoneticCandidate inferior = record("f", "x", 1, 1);
    inferior.inferior = true;
    EXPECT_EQ(choices.score(inferior), 0u);
    EXPECT_EQ(choices.score(record("d", "x", 1, 1)), 0u);
}

TEST_F(Ranking, WholeRankingPutsFirstSyllableSinglesAfterTheWords) {
    const PhoneticContext c = context("nihao");
    std::vector<PhoneticCandidate> records{record("你", "ni", 9000, 2), record("你好", "ni hao", 100, 5),
                                           record("尼", "ni", 50, 2), record("拟好", "ni hao", 10, 5),
                                           record("你", "ni", 10, 2)};
    EXPECT_EQ(words_of(ranking::rank_phonetic(records, c)), (std::vector<std::string>{"你好", "拟好", "你", "尼"}));
}

// The whole ranking with a history, as its rule reads: the first syllable's
// single characters and the other records apart; in each, the records
// nobody chose through the selection, the chosen ones (no longer secondary)
// added to its winners and all of them selected again without the first
// selection; the main list's characters that are among the singles left
// out, the singles after it; then the arrangement with the choice scores.
TEST_F(Ranking, WholeRankingWithAHistoryMatchesTheRuleOverRandomRecords) {
    struct Case {
        const char* name;
        std::size_t count;
        // One word in `chosen_every` has choices under the input.
        std::size_t chosen_every;
    };
    const Case cases[] = {
        {"few records", 60, 5},
        {"nothing chosen among many", 700, 100000},
        {"a main list's size", 2600, 9},
        {"most words chosen", 900, 1},
    };
    static const std::vector<std::string> pool = [] {
        const std::vector<std::string> characters = {"你", "好", "拟", "吗", "吕", "尼", "号", "泥", "豪"};
        std::vector<std::string> words;
        for (std::size_t i = 0; i < 1200; ++i) {
            std::string w;
            std::size_t n = i;
            const std::size_t length = 1 + i % 3;
            for (std::size_t k = 0; k < length; ++k, n /= characters.size()) w += characters[n % characters.size()];
            words.push_back(w);
        }
        return words;
    }();
    static const std::vector<std::string> readings = [] {
        std::vector<std::string> v;
        for (std::size_t i = 0; i < 2600; ++i) v.push_back("ni hao " + std::to_string(i));
        return v;
    }();
    std::mt19937 random(41);
    auto pick = [&random](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        scoring.counts.under_input.clear();
        for (std::size_t i = 0; i < pool.size(); i += k.chosen_every) {
            scoring.counts.under_input[{"nihao", pool[i]}] = 1 + i % 3;
            scoring.counts.under_input[{"ni", pool[i]}] = 1;
        }
        const PhoneticContext c = context("nihao");
        const ChoiceScorer choices(c);
        std::vector<PhoneticCandidate> records;
        for (std::size_t i = 0; i < k.count; ++i) {
            const std::string& word = pool[pick(static_cast<std::uint32_t>(pool.size()))];
            // Single characters often cover only the first syllable.
            const bool first = word.size() == 3 && pick(2) == 0;
            PhoneticCandidate r = record(word, readings[i], pick(40), first ? 2 : 5);
            r.last_exact = pick(4) != 0;
            r.hit.complete = !first && pick(3) != 0;
            r.hit.exact_only = pick(4) == 0;
            r.inferior = pick(8) == 0;
            r.fuzzy_penalty = pick(5) == 0 ? 0.3 : 0.0;
            records.push_back(r);
        }

        auto kept_by_rule = [&](const std::vector<PhoneticCandidate>& group, std::size_t limit) {
            std::vector<PhoneticCandidate> chosen;
            std::vector<PhoneticCandidate> unchosen;
            for (PhoneticCandidate r : group) {
                if (choices.score(r) == 0) {
                    unchosen.push_back(r);
                    continue;
                }
                r.hit.exact_only = false;
                chosen.push_back(r);
            }
            std::vector<PhoneticCandidate> kept = selection_by_rule(unchosen, limit, c, choices);
            if (chosen.empty()) return kept;
            kept.insert(kept.end(), chosen.begin(), chosen.end());
            return selection_by_rule(kept, limit, c, choices, false);
        };
        std::vector<PhoneticCandidate> firsts;
        std::vector<PhoneticCandidate> others;
        for (const PhoneticCandidate& r : records) {
            (r.covered == 2 && r.hit.word.size() == 3 ? firsts : others).push_back(r);
        }
        const std::vector<PhoneticCandidate> singles = kept_by_rule(firsts, 100);
        std::vector<PhoneticCandidate> expected;
        for (const PhoneticCandidate& r : kept_by_rule(others, 500)) {
            const bool among_singles = std::any_of(singles.begin(), singles.end(),
                                                   [&](const PhoneticCandidate& s) { return s.hit.word == r.hit.word; });
            if (!among_singles) expected.push_back(r);
        }
        expected.insert(expected.end(), singles.begin(), singles.end());
        std::vector<std::uint32_t> scores;
        for (const PhoneticCandidate& r : expected) scores.push_back(choices.score(r));
        ranking::Arrangement arrangement;
        arrangement.max_covered = 5;
        arrangement.complete_covered = 5;
        arrangement.first_length = 2;
        arrangement.any_complete = true;
        arrangement.joined = "nihao";
        expected = ranking::arrange_phonetic(expected, scores, arrangement);

        const auto got = ranking::rank_phonetic(records, c);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].hit.word, expected[i].hit.word);
            EXPECT_EQ(got[i].hit.key, expected[i].hit.key);
            EXPECT_EQ(got[i].hit.exact_only, expected[i].hit.exact_only);
        }
    }
}

// ---- Arrangement ----

std::vector<PhoneticCandidate> singles(std::initializer_list<const char*> words, std::uint64_t covered) {
    std::vector<PhoneticCandidate> out;
    for (const char* w : words) out.push_back(record(w, "x", 10, covered));
    return out;
}

TEST(Arrange, FuzzySinglesWaitBehindTheNinthExactOne) {
    auto records = singles({"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "百", "千"}, 2);
    records[0].fuzzy_penalty = 0.5;
    records[1].fuzzy_penalty = 0.5;
    ranking::Arrangement a{2, 2, 2, true, "xi"};
    std::vector<std::uint32_t> choices(records.size(), 0);
    EXPECT_EQ(words_of(ranking::arrange_phonetic(records, choices, a)),
              (std::vector<std::string>{"三", "四", "五", "六", "七", "八", "九", "十", "百", "一", "二", "千"}));
    // A fuzzy single the user chose is not held back.
    choices[0] = 1024;
    EXPECT_EQ(words_of(ranking::arrange_phonetic(records, choices, a)),
              (std::vector<std::string>{"一", "三", "四", "五", "六", "七", "八", "九", "十", "百", "二", "千"}));
}

TEST(Arrange, SixUnlearnedWordsThenTheFirstSyllableSingles) {
    std::vector<PhoneticCandidate> records;
    static const char* const words[] = {"w0", "w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9"};
    for (const char* w : words) records.push_back(record(w, "ni h", 10, 3));
    for (auto& s : singles({"你", "尼", "泥"}, 2)) records.push_back(s);
    // nih: every reading ends in an incomplete syllable.
    ranking::Arrangement a{3, 2, 2, false, "nih"};
    std::vector<std::uint32_t> choices(records.size(), 0);
    EXPECT_EQ(words_of(ranking::arrange_phonetic(records, choices, a)),
              (std::vector<std::string>{"w0", "w1", "w2", "w3", "w4", "w5", "你", "尼", "泥", "w6", "w7", "w8", "w9"}));
    // Learned words never leave the head.
    choices[8] = 1;
    choices[9] = 1;
    EXPECT_EQ(words_of(ranking::arrange_phonetic(records, choices, a)),
              (std::vector<std::string>{"w0", "w1", "w2", "w3", "w4", "w5", "w8", "w9", "你", "尼", "泥", "w6", "w7"}));
}

TEST(Arrange, FarInferiorReadingsGoToTheEnd) {
    PhoneticCandidate far = record("大安", "da an", 10, 4);
    far.inferior = true;
    PhoneticCandidate near = record("选", "xuan", 10, 4);
    near.inferior = true;
    const std::vector<PhoneticCandidate> records{far, record("西安", "xi an", 10, 4), near};
    ranking::Arrangement a{4, 4, 2, true, "xian"};
    EXPECT_EQ(words_of(ranking::arrange_phonetic(records, std::vector<std::uint32_t>(3, 0), a)),
              (std::vector<std::string>{"西安", "选", "大安"}));
}

TEST(Arrange, AtMostThreeWholeInputWordsInTheHead) {
    std::vector<PhoneticCandidate> records;
    static const char* const words[] = {"f0", "f1", "f2", "f3", "f4"};
    for (const char* w : words) {
        PhoneticCandidate r = record(w, "xi an", 10, 2);
        r.hit.complete = false;
        records.push_back(r);
    }
    const auto shorter = singles({"先", "西"}, 2);
    records.insert(records.begin() + 2, shorter.begin(), shorter.end());
    ranking::Arrangement a{2, 2, 2, true, "xi"};
    EXPECT_EQ(words_of(ranking::arrange_phonetic(records, std::vector<std::uint32_t>(records.size(), 0), a)),
              (std::vector<std::string>{"先", "西", "f0", "f1", "f2", "f3", "f4"}));
}

// A model knowing some words, which notes every word it is asked about.
class MarkedScoring final : public ranking::WordScoring {
public:
    std::map<std::string, double, std::less<>> known;
    bool takes_marks = false;
    mutable std::multiset<std::string, std::less<>> asked;

    std::uint32_t use_count(std::string_view) const override { return 0; }
    std::uint32_t count_under_input(std::string_view, std::string_view) const override { return 0; }
    bool has_input_choices() const override { return false; }
    std::optional<double> context_score(std::string_view word) const override {
        asked.emplace(word);
        const auto it = known.find(word);
        return it == known.end() ? std::nullopt : std::optional<double>(it->second);
    }
    double adjust(std::string_view, double l) const override { return l; }
    bool adjusts() const override { return false; }
    bool takes_model_marks() const override { return takes_marks; }
    std::optional<std::uint64_t> scores_ticket() const override { return ticket; }
    // Stands for `known` and the marks when set: changing either must change it.
    std::optional<std::uint64_t> ticket;
};

// Records marked as words the model lacks are scored as unknown without
// asking it, only when the scoring takes the marks, and rank as they do
// when it is asked: interleaved marked and unmarked records, more than a
// preselection keeps, and a word both marked and not.
TEST(RankingMarks, MarkedWordsRankAsAskedOnesWithoutAsking) {
    MarkedScoring scoring;
    // The records view their words.
    std::vector<std::string> words(300);
    std::vector<PhoneticCandidate> records;
    for (int i = 0; i < 300; ++i) {
        const std::string& word = words[i] = "w" + std::to_string(i);
        PhoneticCandidate r = record(word, "ni hao", 10 + static_cast<std::uint32_t>(i * 7 % 101), 5);
        if (i % 3 == 0) {
            scoring.known[word] = -3.0 - i % 11;
        } else {
            r.hit.model_lacks = true;
        }
        records.push_back(r);
    }
    // One unmarked record of a marked word: asked, as today.
    records.push_back(record("w1", "ni hao", 5, 5));
    const std::vector<parser::SyllablePath> paths{{{"ni", true}, {"hao", true}}};
    const PhoneticContext c = nihao_context(paths, scoring);
    const ChoiceScorer choices(c);
    // Asked words the model lacks, but for w1, which one record asks.
    auto asked_lacking = [&] {
        return std::count_if(scoring.asked.begin(), scoring.asked.end(),
                             [&](const std::string& w) { return w != "w1" && !scoring.known.contains(w); });
    };
    const auto asked_all = words_of(ranking::select_best(records, 20, c, choices));
    EXPECT_GT(asked_lacking(), 0);
    scoring.asked.clear();
    scoring.takes_marks = true;
    EXPECT_EQ(words_of(ranking::select_best(records, 20, c, choices)), asked_all);
    EXPECT_EQ(asked_lacking(), 0);
    EXPECT_FALSE(scoring.asked.empty());
    for (const PhoneticCandidate& r : records) {
        EXPECT_EQ(engine::query::candidate_log_probability(r, scoring, c.total),
                  engine::query::candidate_log_probability(r, scoring.context_score(r.hit.word), scoring, c.total))
            << r.hit.word;
    }
}

// The first syllable's characters are ranked again on the next key from
// what the key before kept, only while every field the selection reads, the
// words' bytes, the model's scores and the total are the same: after any one
// change the list is what ranking anew gives, and the change moves it.
TEST(RankingMemo, AChangeOfAnythingTheSelectionReadsRanksAnew) {
    struct Case {
        const char* name;
        std::function<void(std::vector<PhoneticCandidate>&, std::string&, MarkedScoring&, PhoneticContext&)> change;
    };
    // The first syllable's characters are the records covering 2 letters.
    constexpr std::size_t ni = 1;
    constexpr std::size_t mud = 2;
    const Case cases[] = {
        {"frequency", [](auto& r, auto&, auto&, auto&) { r[mud].hit.frequency = 100000; }},
        {"use count", [](auto& r, auto&, auto&, auto&) { r[mud].use_count = 20; }},
        {"fuzzy penalty", [](auto& r, auto&, auto&, auto&) { r[ni].fuzzy_penalty = 0.5; }},
        {"tone agreement", [](auto& r, auto&, auto&, auto&) { r[ni].tone_agreement = 1; }},
        {"secondary", [](auto& r, auto&, auto&, auto&) { r[ni].hit.exact_only = true; }},
        {"not the typed syllable", [](auto& r, auto&, auto&, auto&) { r[ni].last_exact = false; }},
        {"polyphone share", [](auto& r, auto&, auto&, auto&) { r[ni].hit.polyphone_total = 100000000; }},
        {"a word's bytes where they were", [](auto&, auto& text, auto&, auto&) { text.replace(0, 3, "逆"); }},
        {"the model's scores, under a new ticket",
         [](auto&, auto&, auto& scoring, auto&) {
             scoring.known["泥"] = 0.0;
             scoring.ticket = 8;
         }},
        {"the total, which only unknown words read", [](auto&, auto&, auto&, auto& c) { c.total = std::log(1e30); }},
        {"a mark cleared", [](auto& r, auto&, auto&, auto&) { r[ni].hit.model_lacks = false; }},
        {"the marks no longer taken", [](auto&, auto&, auto& scoring, auto&) { scoring.takes_marks = false; }},
    };
    const std::vector<parser::SyllablePath> paths{{{"ni", true}, {"hao", true}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Lives as long as the records viewing it; changed in place.
        std::string mud_text = "泥";
        MarkedScoring scoring;
        // 尼 is marked as a word the model lacks: its score is not asked.
        // 逆 is a word none of the records holds until one's bytes change.
        scoring.known = {{"你", -3.0}, {"尼", 0.0}, {"拟", -10.0}, {"逆", 0.0}};
        scoring.takes_marks = true;
        scoring.ticket = 7;
        std::vector<PhoneticCandidate> records{record("你好", "ni hao", 100, 5), record("尼", "ni", 50, 2),
                                               record(mud_text, "ni", 40, 2), record("拟", "ni", 30, 2),
                                               record("你", "ni", 9000, 2)};
        records[ni].hit.model_lacks = true;
        PhoneticContext c = nihao_context(paths, scoring);
        auto anew = [&] {
            MarkedScoring fresh = scoring;
            fresh.ticket.reset();
            PhoneticContext f = c;
            f.scoring = &fresh;
            return words_of(ranking::rank_phonetic(records, f));
        };
        const std::vector<std::string> before = anew();
        ASSERT_EQ(words_of(ranking::rank_phonetic(records, c)), before);
        // The second ranking is served: the characters are not asked again.
        scoring.asked.clear();
        ASSERT_EQ(words_of(ranking::rank_phonetic(records, c)), before);
        EXPECT_FALSE(scoring.asked.contains("拟"));

        k.change(records, mud_text, scoring, c);
        const std::vector<std::string> after = anew();
        EXPECT_NE(after, before);
        EXPECT_EQ(words_of(ranking::rank_phonetic(records, c)), after);
    }
}

}  // namespace
}  // namespace veltrana::core::test
