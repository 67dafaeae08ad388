/*
 * Exercises a personal bigram and trigram count model: recording, forgetting, pruning, its
 * tab-separated file form and the blend of its counts into a base log score. Recording and
 * forgetting change nested count maps together with sums derived from them, and a shared check
 * recomputes those sums from the maps. Scores are compared with hand-worked formulas and with a
 * second, plain implementation that reads the public maps. Generation numbers tie a ranking to the
 * counts it was read from, so they are followed through changes, copies and moves.
 */
#include "veltrana-core/sentence/user_ngram.hpp"
#include "veltrana-core/sentence/viterbi.hpp"

#include "veltrana-lm/language_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace veltrana::core::sentence {
namespace {

using Row = std::tuple<std::string, std::string, std::uint32_t>;
using Triple = std::tuple<std::string, std::string, std::string, std::uint32_t>;

// No prev means the sentence start. With a prev but no prev2 the older word is taken as the
// sentence start, so after("甲") names the trigram context <s> 甲, while after(std::nullopt) has no
// trigram context.
NgramContext after(std::optional<std::string_view> prev, std::optional<std::string_view> prev2 = std::nullopt) {
    return NgramContext{prev, prev2};
}

// Sorted because hash maps give no fixed order; expected lists are therefore written in byte order
// of the UTF-8 text, such as 二 before 五.
std::vector<Row> bigram_rows(const UserNgram& m) {
    std::vector<Row> rows;
    for (const auto& [prev, next] : m.bigrams()) {
        for (const auto& [word, count] : next) rows.emplace_back(prev, word, count);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<Triple> trigram_rows(const UserNgram& m) {
    std::vector<Triple> rows;
    for (const auto& [older, pairs] : m.trigrams()) {
        for (const auto& [prev, next] : pairs) {
            for (const auto& [word, count] : next) rows.emplace_back(older, prev, word, count);
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::map<std::string, std::uint64_t> ordered(const NgramMap<std::uint64_t>& m) {
    return {m.begin(), m.end()};
}

// The derived fields equal the sums they name and the entry count matches.
void expect_consistent(const UserNgram& m) {
    std::uint64_t total = 0;
    std::uint64_t entries = 0;
    std::map<std::string, std::uint64_t> contexts;
    std::map<std::string, std::uint64_t> followers;
    for (const auto& [prev, next] : m.bigrams()) {
        EXPECT_FALSE(next.empty());
        for (const auto& [word, count] : next) {
            EXPECT_NE(count, 0u);
            contexts[prev] += count;
            followers[word] += count;
            total += count;
            ++entries;
        }
    }
    for (const auto& [older, pairs] : m.trigrams()) {
        for (const auto& [prev, next] : pairs) {
            std::uint64_t sum = 0;
            for (const auto& entry : next) sum += entry.second;
            // at() throws when a sum is missing, so a trigram context without its total fails the
            // test too. Trigram entries add to the entry count but not to total, which sums bigram
            // counts alone.
            EXPECT_EQ(m.trigram_totals().at(older).at(prev), sum);
            entries += next.size();
        }
    }
    EXPECT_EQ(m.total(), total);
    EXPECT_EQ(m.entry_count(), entries);
    // Maps of different seeds cannot be compared with ==.
    EXPECT_EQ(ordered(m.context_totals()), contexts);
    EXPECT_EQ(ordered(m.follower_totals()), followers);
    // The bound the span lists rely on to leave long runs unread.
    for (const auto& [word, count] : followers) EXPECT_GE(m.follower_bound(), m.follower_count(word)) << word;
}

TEST(UserNgramRecord, SentenceStartAndTrigramKeys) {
    UserNgram m;
    m.record(after(std::nullopt), "你好", 2);
    EXPECT_EQ(bigram_rows(m), (std::vector<Row>{{"<s>", "你好", 2}}));
    EXPECT_TRUE(m.trigrams().empty());
    EXPECT_EQ(m.context_totals().at("<s>"), 2u);

    // One call writes the pair and, when there is a prev, the triple as well. Three pairs and two
    // triples give the 5 entries below, while total is 2 + 3 + 1 = 6.
    m.record(after("你好"), "世界", 3);
    EXPECT_EQ(trigram_rows(m), (std::vector<Triple>{{"<s>", "你好", "世界", 3}}));
    m.record(after("世界", "你好"), "和平", 1);
    EXPECT_EQ(m.trigram_totals().at("你好").at("世界"), 1u);
    EXPECT_EQ(m.bigram_count(std::nullopt, "你好"), 2u);
    EXPECT_EQ(m.bigram_count("你好", "世界"), 3u);
    EXPECT_EQ(m.bigram_count("你好", "和平"), 0u);
    EXPECT_EQ(m.follower_count("世界"), 3u);
    EXPECT_EQ(m.follower_count("没有"), 0u);
    EXPECT_EQ(m.total(), 6u);
    EXPECT_EQ(m.entry_count(), 5u);
    expect_consistent(m);
}

TEST(UserNgramRecord, EmptyWordOrZeroTimesIsIgnored) {
    UserNgram m;
    m.record(after("甲"), "", 3);
    m.record(after("甲"), "乙", 0);
    EXPECT_EQ(m.entry_count(), 0u);
    EXPECT_EQ(m.total(), 0u);
}

TEST(UserNgramRecord, CountsStopAtTheLargestValue) {
    UserNgram m;
    constexpr std::uint32_t max = std::numeric_limits<std::uint32_t>::max();
    m.record(after(std::nullopt), "甲", max);
    // The count is already at its maximum, so the 5 adds nothing. The sums must grow by what was
    // really added, 0, or they would part from the maps.
    m.record(after(std::nullopt), "甲", 5);
    EXPECT_EQ(m.bigram_count(std::nullopt, "甲"), max);
    expect_consistent(m);
}

// Words that would break "user-ngram.tsv" (a TAB or line break makes extra
// fields or rows; edge white space is trimmed away on reading) are never learned.
TEST(UserNgramRecord, RefusesWordsTheFileCannotHold) {
    const std::vector<std::string> bad = {"甲\t1\n乙", "a\tb", "行\r", "行\n", " 前", "后 ", "\u3000字",
                                          "字\u00A0", "x\xC2\x85", std::string("\xE4\xB8", 2)};
    for (const std::string& word : bad) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(UserNgram::storable_word(word));
        UserNgram m;
        // The word is tried as next, as prev and as prev2. A bad prev2 refuses the whole call:
        // even the pair 好 好, which the file could hold, is not counted.
        m.record(after("好"), word, 1);
        m.record(after(word), "好", 1);
        m.record(after("好", word), "好", 1);
        EXPECT_EQ(m.entry_count(), 0u);
        EXPECT_EQ(m.to_tsv(), "");
    }
    UserNgram m;
    // An empty prev is not the sentence start: it is refused, whereas std::nullopt would have been
    // counted under <s>.
    m.record(after(std::string_view("")), "好", 1);
    EXPECT_EQ(m.entry_count(), 0u);
    for (std::string_view good : {"中 间", "a\u200Bb", "<s>", "#号"}) EXPECT_TRUE(UserNgram::storable_word(good));
}

TEST(UserNgramRecord, RecordedModelReadsBackAsWritten) {
    UserNgram m;
    m.record(after(std::nullopt), "我们", 4);
    m.record(after("我们"), "中 间", 1);
    m.record(after("中 间", "我们"), "a\u200Bb", 7);
    const UserNgram::Parsed back = UserNgram::parse(m.to_tsv());
    EXPECT_TRUE(back.bad_lines.empty());
    EXPECT_EQ(bigram_rows(back.model), bigram_rows(m));
    EXPECT_EQ(trigram_rows(back.model), trigram_rows(m));
}

// 200,000 entries: 3 rows under "<s>" plus filler pairs of count 1 and one
// trigram triple of count 4.
UserNgram full_model() {
    BigramMap bigrams;
    bigrams["<s>"] = {{"五", 5}, {"二", 2}, {"一", 1}};
    NgramCounts& filler = bigrams["填"];
    for (std::uint64_t i = 0; i < user_ngram_entry_limit - 4; ++i) filler.emplace("w" + std::to_string(i), 1);
    TrigramMap trigrams;
    trigrams["<s>"]["甲"] = {{"乙", 4}};
    return UserNgram::from_maps(std::move(bigrams), std::move(trigrams));
}

TEST(UserNgramPrune, NewEntryAboveTheLimitPrunes) {
    UserNgram m = full_model();
    ASSERT_EQ(m.entry_count(), user_ngram_entry_limit);
    // The new entry makes limit + 1, so counts are halved rounding down and zeros erased: 5
    // becomes 2, 2 becomes 1, the trigram's 4 becomes 2. Counts of 1 vanish, the filler and the
    // word just recorded included.
    m.record(after(std::nullopt), "新", 1);
    EXPECT_EQ(bigram_rows(m), (std::vector<Row>{{"<s>", "二", 1}, {"<s>", "五", 2}}));
    EXPECT_EQ(trigram_rows(m), (std::vector<Triple>{{"<s>", "甲", "乙", 2}}));
    EXPECT_EQ(m.total(), 3u);
    expect_consistent(m);
}

TEST(UserNgramPrune, RaisingAnExistingCountDoesNotPrune) {
    UserNgram m = full_model();
    m.record(after(std::nullopt), "一", 1);
    EXPECT_EQ(m.entry_count(), user_ngram_entry_limit);
    EXPECT_EQ(m.bigram_count(std::nullopt, "一"), 2u);
}

TEST(UserNgramPrune, HugeFileIsPrunedUntilItFits) {
    std::string text = "# header\n";
    for (std::uint64_t i = 0; i <= user_ngram_entry_limit; ++i) text += "前\tw" + std::to_string(i) + "\t1\n";
    text += "前\t留\t8\nbad line\n";
    const UserNgram::Parsed parsed = UserNgram::parse(text);
    // 留 has 4, not 8, although its row comes after the limit was crossed: pruning waits until the
    // whole text is read. A prune on the way would have dropped the ones first and left the 8
    // whole.
    EXPECT_EQ(bigram_rows(parsed.model), (std::vector<Row>{{"前", "留", 4}}));
    EXPECT_EQ(parsed.bad_lines, (std::vector<std::size_t>{user_ngram_entry_limit + 4}));
    expect_consistent(parsed.model);
}

TEST(UserNgramForget, TakesBackAndDeletesEmptyEntries) {
    UserNgram m;
    m.record(after("甲"), "乙", 2);
    m.record(after("丙"), "乙", 1);
    // Taking back 3 when 2 are held stops at 0. The sums drop by the 2 that were there, so 乙 keeps
    // the 1 from 丙 and total goes from 3 to 1.
    m.forget(after("甲"), "乙", 3);
    EXPECT_EQ(m.bigram_count("甲", "乙"), 0u);
    EXPECT_FALSE(m.bigrams().contains("甲"));
    EXPECT_FALSE(m.context_totals().contains("甲"));
    EXPECT_EQ(m.follower_count("乙"), 1u);
    EXPECT_EQ(m.total(), 1u);
    // The trigram "<s>" 甲 乙 went with it; 丙's stays.
    EXPECT_EQ(trigram_rows(m), (std::vector<Triple>{{"<s>", "丙", "乙", 1}}));
    expect_consistent(m);

    m.forget(after("丁"), "戊", 5);
    EXPECT_EQ(m.total(), 1u);
    // The bigram step does not look at prev2; the trigram step finds no 己 丙.
    m.forget(after("丙", "己"), "乙", 5);
    // The last pair is gone but its trigram remains an entry, so a total of 0 does not mean an
    // empty model.
    EXPECT_EQ(m.total(), 0u);
    EXPECT_EQ(trigram_rows(m), (std::vector<Triple>{{"<s>", "丙", "乙", 1}}));
    expect_consistent(m);
}

TEST(UserNgramForget, PartialForgetKeepsTheRest) {
    UserNgram m;
    m.record(after("甲", "零"), "乙", 5);
    m.forget(after("甲", "零"), "乙", 2);
    EXPECT_EQ(m.bigram_count("甲", "乙"), 3u);
    EXPECT_EQ(trigram_rows(m), (std::vector<Triple>{{"零", "甲", "乙", 3}}));
    expect_consistent(m);
}

// A ranking is reused while the generation of the counts it read stays:
// every change of the counts and every model made anew take a number no
// model had before, and a copy keeps the number of the counts it copied.
TEST(UserNgramGeneration, EveryChangeTakesANewNumberAndACopyKeepsIt) {
    struct Case {
        const char* name;
        std::function<void(UserNgram&)> change;
    };
    const Case cases[] = {
        {"a first word recorded", [](UserNgram& m) { m.record(after(std::nullopt), "乙", 1); }},
        {"a word after two recorded", [](UserNgram& m) { m.record(after("甲", "丙"), "乙", 1); }},
        {"a count raised", [](UserNgram& m) { m.record(after("甲"), "乙", 1); }},
        {"a count taken back in part", [](UserNgram& m) { m.forget(after("甲"), "乙", 1); }},
        {"a count taken back in full", [](UserNgram& m) { m.forget(after("甲"), "乙", 9); }},
        {"the same counts read again", [](UserNgram& m) { m = UserNgram::parse("甲\t乙\t2\n").model; }},
        {"other counts made from maps", [](UserNgram& m) { m = UserNgram::from_maps({{"丁", {{"戊", 1}}}}, {}); }},
        {"emptied", [](UserNgram& m) { m = UserNgram(); }},
        {"moved away", [](UserNgram& m) { const UserNgram taken = std::move(m); }},
        {"another's counts copied", [](UserNgram& m) {
             // The number of this second model is not in the set of seen numbers, so taking it
             // over by copy still passes as a new one.
             UserNgram other;
             other.record(after("甲"), "乙", 7);
             m = other;
         }},
    };
    // One set serves all rounds: models with equal counts, such as the one each round starts from,
    // must still get different numbers, or a ranking kept for one could be taken for another's.
    std::set<std::uint64_t> seen;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        UserNgram m;
        m.record(after("甲"), "乙", 2);
        const std::optional<std::uint64_t> before = m.generation();
        ASSERT_TRUE(before);
        EXPECT_NE(*before, 0u);
        EXPECT_TRUE(seen.insert(*before).second);
        const UserNgram copy = m;
        EXPECT_EQ(copy.generation(), before);
        const NgramBlend blend;
        (void)m.bigram_score(after("甲"), "乙", -5.0, blend);
        EXPECT_EQ(m.generation(), before);

        k.change(m);
        const std::optional<std::uint64_t> now = m.generation();
        ASSERT_TRUE(now);
        EXPECT_NE(*now, 0u);
        EXPECT_TRUE(seen.insert(*now).second);
        EXPECT_EQ(copy.generation(), before);
    }
}

TEST(UserNgramParse, LinesAndBadLines) {
    const std::string text =
        "# 岚栖个人 n-gram：前词\t后词\t次数，句首用 <s>\n"  // 1 header
        "甲\t乙\t3\n"                                     // 2
        "只有\t两列\n"                                    // 3 bad: two fields
        "甲\t乙\t-1\n"                                    // 4 bad: negative
        "甲\t乙\tx\n"                                     // 5 bad: not a number
        "甲\t乙\t4294967296\n"                            // 6 bad: too large
        "甲\t\t5\n"                                       // 7 skipped: empty next word
        "甲\t丙\t0\n"                                     // 8 skipped: zero
        "甲\t丁\t+2\n"                                    // 9 plus sign
        "   # indented comment\n"                         // 10
        "\n"                                              // 11
        "甲\t乙\t 4294967295 \r\n"                        // 12 CR, spaces around the count
        "a\tb\tc\td\te\n"                                 // 13 bad: five fields
        " 零\t甲\t乙\t2\n"                                // 14 trigram, line trimmed
        "零\t甲\t乙\t2";                                  // 15 no LF at the end
    const UserNgram::Parsed parsed = UserNgram::parse(text);
    // Numbers start at 1 and count comment and blank lines as well. Rows with an empty next word
    // or a zero count are dropped without being reported, so 7 and 8 are missing here.
    EXPECT_EQ(parsed.bad_lines, (std::vector<std::size_t>{3, 4, 5, 6, 13}));
    EXPECT_EQ(bigram_rows(parsed.model),
              (std::vector<Row>{{"甲", "丁", 2}, {"甲", "乙", std::numeric_limits<std::uint32_t>::max()}}));
    EXPECT_EQ(trigram_rows(parsed.model), (std::vector<Triple>{{"零", "甲", "乙", 4}}));
    expect_consistent(parsed.model);
}

TEST(UserNgramParse, RepeatedLinesAddUpAndWriteBackSorted) {
    const UserNgram::Parsed parsed = UserNgram::parse(
        "乙\t丙\t1\n# c\n甲\t乙\t2\n甲\t乙\t2\nbad\n甲\t乙丙\t1\n甲\t\xE4\xB9\x99\t1\n<s>\t甲\t9\n子\t甲\t乙\t1\n丑\t甲\t乙\t3\n");
    // The bytes E4 B9 99 are 乙 in UTF-8, so three rows meet: 2 + 2 + 1 = 5. The trigram rows
    // ending in 甲 乙 add nothing to the pair: record() writes both levels, a file row only one.
    EXPECT_EQ(parsed.model.bigram_count("甲", "乙"), 5u);
    EXPECT_EQ(parsed.model.to_tsv(),
              "<s>\t甲\t9\n"
              "乙\t丙\t1\n"
              "甲\t乙\t5\n"
              "甲\t乙丙\t1\n"
              "丑\t甲\t乙\t3\n"
              "子\t甲\t乙\t1\n");
    EXPECT_EQ(UserNgram().to_tsv(), "");
}

TEST(UserNgramFile, RowsWithUnwritableWordsAreLeftOut) {
    BigramMap bigrams;
    bigrams["甲"] = {{"乙\n丙\t9", 1}, {"丁", 2}};
    bigrams["\t"] = {{"戊", 1}};
    TrigramMap trigrams;
    trigrams["子"]["丑\r"] = {{"寅", 1}};
    // record() refuses such words, but from_maps is handed ready maps. Written raw, the first word
    // would split its row into one with two fields and a false pair 丙 9 with count 1.
    const UserNgram m = UserNgram::from_maps(std::move(bigrams), std::move(trigrams));
    EXPECT_EQ(m.to_tsv(), "甲\t丁\t2\n");
}

// A model with "<s>" seen `context` times, all of them followed by "是".
UserNgram seen_after_start(std::uint32_t context) {
    UserNgram m;
    m.record(after(std::nullopt), "是", context);
    return m;
}

TEST(UserNgramBlend, WeightGrowsWithTheContextCount) {
    const NgramBlend blend;
    const double base = std::log(0.5);
    // P = 1: m = (1 - v) * 0.5 + v.
    EXPECT_DOUBLE_EQ(lattice::bigram_score(seen_after_start(8), after(std::nullopt), "是", base, blend),
                     std::log(0.5 * 0.5 + 0.5));
    // v = 2 / (8 + 2) = 0.2, so the base keeps 0.8.
    EXPECT_DOUBLE_EQ(lattice::bigram_score(seen_after_start(2), after(std::nullopt), "是", base, blend),
                     std::log(0.8 * 0.5 + 0.2));
    // 100 / (8 + 100) would be about 0.93; the cap holds v at 0.5, the same score as for a count
    // of 8.
    EXPECT_DOUBLE_EQ(lattice::bigram_score(seen_after_start(100), after(std::nullopt), "是", base, blend),
                     std::log(0.5 * 0.5 + 0.5));
}

TEST(UserNgramBlend, UnseenContextKeepsBase) {
    const NgramBlend blend;
    EXPECT_EQ(lattice::bigram_score(seen_after_start(3), after("别的"), "是", -4.25, blend), -4.25);
    EXPECT_EQ(lattice::bigram_score(UserNgram(), after(std::nullopt), "是", -4.25, blend), -4.25);
}

TEST(UserNgramBlend, FollowerEstimateAndTrigramBackOff) {
    UserNgram m;
    m.record(after("甲"), "乙", 8);  // also the trigram <s> 甲 乙
    // N is now 8 + 2 = 10 and 丁 has F = 2. The context 甲 has a count of 8, which gives the weight
    // 0.5 in the expected values.
    m.record(after("丙"), "丁", 2);
    const NgramBlend blend;
    const double base = std::log(0.01);
    // 丁 never followed 甲 and no trigram of <s> 甲 holds it:
    // bigram P = 0.2 * F / N = 0.2 * 2 / 10; trigram T = 8, n = 1, c = 0.
    const double bigram = 0.2 * 2.0 / 10.0;
    // 0.75 * 1 / 8 is the share that the discount frees in the trigram level and hands on to the
    // bigram estimate: 0.09375 * 0.04 = 0.00375.
    const double p = (0.75 * 1.0 / 8.0) * bigram;
    EXPECT_DOUBLE_EQ(lattice::bigram_score(m, after("甲"), "丁", base, blend), std::log(0.5 * 0.01 + 0.5 * p));
    // Without the trigram (another prev2) only the bigram estimate counts.
    EXPECT_DOUBLE_EQ(lattice::bigram_score(m, after("甲", "外"), "丁", base, blend),
                     std::log(0.5 * 0.01 + 0.5 * bigram));
    // The seen word: bigram 0.8 + 0.2 * 8 / 10; trigram (8 - 0.75) / 8 + 0.75 / 8 * that.
    const double seen = 0.8 + 0.2 * 8.0 / 10.0;
    EXPECT_DOUBLE_EQ(lattice::bigram_score(m, after("甲"), "乙", base, blend),
                     std::log(0.5 * 0.01 + 0.5 * ((8.0 - 0.75) / 8.0 + 0.75 / 8.0 * seen)));
}

TEST(UserNgramBlend, UnderflowClampsToTheSmallestNormal) {
    // 无 was never seen, so its estimate is 0, and exp(-1000) underflows to 0 as well. Without the
    // floor the logarithm would be minus infinity.
    const double score = lattice::bigram_score(seen_after_start(8), after(std::nullopt), "无", -1000.0, NgramBlend{});
    EXPECT_DOUBLE_EQ(score, std::log(lm::min_probability));
    EXPECT_NEAR(score, -708.4, 0.01);
}

TEST(WordPresence, HoldsEveryAddedWordAndFewOthers) {
    // The filter may say yes wrongly, which costs a look-up, but must not say no wrongly, which
    // would lose a count. Hence it has to say yes before the first reset.
    WordPresence presence;
    // Never reset: anything may be held.
    EXPECT_TRUE(presence.may_hold("任何"));
    EXPECT_TRUE(presence.needs_rebuild());
    presence.reset(100);
    EXPECT_FALSE(presence.needs_rebuild());
    std::vector<std::string> added;
    for (std::uint32_t i = 0; i < 100; ++i) added.push_back("词" + std::to_string(i));
    for (const std::string_view text : {"", "a", "ab", "abc", "abcd", "abcdefg", "abcdefgh", "好", "你好", "一二三四五"}) {
        added.emplace_back(text);
    }
    for (const std::string& word : added) presence.add(word);
    for (const std::string& word : added) EXPECT_TRUE(presence.may_hold(word)) << word;
    std::size_t others = 0;
    for (std::uint32_t i = 0; i < 1000; ++i) others += presence.may_hold("别" + std::to_string(i)) ? 1 : 0;
    EXPECT_LT(others, 100u);
    // Words added past its room ask for a rebuild, which holds them all.
    for (std::uint32_t i = 0; i < 1000 && !presence.needs_rebuild(); ++i) presence.add("多" + std::to_string(i));
    EXPECT_TRUE(presence.needs_rebuild());
    NgramMap<int> map;
    for (std::uint32_t i = 0; i < 20'000; ++i) map.emplace("多" + std::to_string(i), 0);
    // The map holds 20,000 words against the 100 asked for at reset, so the rebuild has to take
    // its room from the map and not from the old size.
    presence.rebuild(map);
    EXPECT_FALSE(presence.needs_rebuild());
    for (const auto& [word, value] : map) EXPECT_TRUE(presence.may_hold(word)) << word;
}

// The entry under `key`, none when absent.
template <class Map>
const typename Map::mapped_type* entry(const Map& map, std::string_view key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// The blend as a plain reading of the maps would give it: every context
// and every word looked up.
double mapped_score(const UserNgram& model, const NgramContext& context, std::string_view word, double base,
                    const NgramBlend& blend) {
    const std::string_view p = context.prev.value_or(sentence_start_key);
    const std::uint64_t* seen = entry(model.context_totals(), p);
    // Without counts for the context there is nothing to mix in. The early return also keeps the
    // divisions by c and by the total below from dividing by zero.
    if (model.total() == 0 || seen == nullptr) return base;
    const double c = static_cast<double>(*seen);
    const std::uint64_t* follower = entry(model.follower_totals(), word);
    const double f = follower == nullptr ? 0.0 : static_cast<double>(*follower);
    const double lambda = blend.bigram_weight;
    // The word's share after this context is mixed with its share among all recorded followers.
    // Results are compared with EXPECT_EQ, so an equal formula computed in another order could
    // fail in the last bit.
    double estimate = lambda * model.bigram_count(p, word) / c + (1.0 - lambda) * f / static_cast<double>(model.total());
    const std::string_view q = context.prev2.value_or(sentence_start_key);
    // At the sentence start record() stores no triple, so the trigram step is skipped and the
    // bigram estimate stands.
    const BigramMap* pairs = context.prev ? entry(model.trigrams(), q) : nullptr;
    const NgramMap<std::uint64_t>* sums = context.prev ? entry(model.trigram_totals(), q) : nullptr;
    const NgramCounts* next = pairs == nullptr ? nullptr : entry(*pairs, *context.prev);
    const std::uint64_t* sum = sums == nullptr ? nullptr : entry(*sums, *context.prev);
    if (next != nullptr && sum != nullptr && *sum != 0) {
        const std::uint32_t* count = entry(*next, word);
        const double d = blend.trigram_discount;
        const double t = static_cast<double>(*sum);
        // Each seen word gives up d, and the freed share d * n / t goes to the bigram estimate.
        // With d = 0.75 and counts 3 and 1, the words keep 2.25 / 4 + 0.25 / 4 = 0.625 and 0.75 *
        // 2 / 4 = 0.375 is handed on, 1 in total.
        estimate = std::max((count == nullptr ? 0.0 : *count) - d, 0.0) / t +
                   d * static_cast<double>(next->size()) / t * estimate;
    }
    const double weight = std::min(c / (blend.confidence_scale + c), blend.max_weight);
    return std::log(std::max((1.0 - weight) * std::exp(base) + weight * estimate, lm::min_probability));
}

// The blend skips the look-ups of words that never followed anything and
// keeps the sentence start's total aside: the same scores, to the last bit,
// as the maps read in full, for words learned, forgotten (one still in a
// trigram whose pair count is gone) and never seen, after the sentence
// start and after words, in a model grown word by word past the room its
// presence filter had, and in the same model read back from its file.
TEST(UserNgramBlend, ScoresAreThoseOfTheMapsReadInFull) {
    UserNgram grown = UserNgram::parse("<s>\t早\t2\n").model;
    // Every third word follows the sentence start, the others 早. Each is recorded once, so its
    // follower count is exactly 1 + i % 4, which is checked further down.
    for (std::uint32_t i = 0; i < 3000; ++i) {
        const std::optional<std::string_view> prev = i % 3 == 0 ? std::nullopt : std::optional<std::string_view>("早");
        grown.record(after(prev), "词" + std::to_string(i), 1 + i % 4);
    }
    grown.record(after("甲", "乙"), "丙", 2);
    grown.forget(after("甲", "外"), "丙", 2);  // the pair goes; the trigram 乙 甲 丙 stays
    grown.record(after("甲"), "丁", 1);        // 甲 is still a context
    // 去 goes back to 0 while the sentence start stays a context, so the total kept aside for it
    // has to come down again with the map.
    grown.record(after(std::nullopt), "去", 1);
    grown.forget(after(std::nullopt), "去", 1);
    grown.record(after("早"), "好", 5);
    // This model is filled from file rows and not by record() and forget(), so both ways of
    // building the sums must lead to the same scores.
    const UserNgram read = UserNgram::parse(grown.to_tsv()).model;
    const std::vector<std::string> words{"早", "词0", "词1", "词2999", "丙", "去", "好", "没见过", ""};
    const std::vector<NgramContext> contexts{after(std::nullopt), after("早"), after("甲", "乙"), after("甲"),
                                             after("没见过")};
    const NgramBlend blend;
    for (const UserNgram* model : {static_cast<const UserNgram*>(&grown), &read}) {
        for (const NgramContext& context : contexts) {
            for (const std::string& word : words) {
                EXPECT_EQ(lattice::bigram_score(*model, context, word, -3.5, blend),
                          mapped_score(*model, context, word, -3.5, blend))
                    << word << " after " << context.prev.value_or("-") << ", " << context.prev2.value_or("-");
            }
        }
        for (const std::string& word : words) {
            const auto total = model->follower_totals().find(word);
            EXPECT_EQ(model->follower_count(word), total == model->follower_totals().end() ? 0u : total->second)
                << word;
        }
        for (std::uint32_t i = 0; i < 3000; ++i) {
            EXPECT_EQ(model->follower_count("词" + std::to_string(i)), 1 + i % 4) << i;
        }
    }
    // The forgotten word's trigram still counts after 甲 乙.
    EXPECT_EQ(grown.follower_count("丙"), 0u);
    // Both words have a bigram estimate of 0 here; the trigram alone sets them apart, with (2 -
    // 0.75) / 2 = 0.625 against 0. This needs the 丁 recorded after 甲: with no count for 甲 both
    // would return the base.
    EXPECT_NE(lattice::bigram_score(grown, after("甲", "乙"), "丙", -3.5, blend),
              lattice::bigram_score(grown, after("甲", "乙"), "没见过", -3.5, blend));
}

TEST(UserNgramSearch, ServesTheSearchAsItsPersonalModel) {
    const UserNgram m = seen_after_start(8);
    NgramBlend blend;
    EXPECT_EQ(viterbi::transition(nullptr, blend, after(std::nullopt), "是", std::log(0.5)), std::log(0.5));
    // The blend is given a plain pointer, so m has to outlive its use. A count of 8 gives weight
    // 0.5 and an estimate of 1, hence 0.5 * 0.5 + 0.5 = 0.75.
    blend.model = &m;
    EXPECT_DOUBLE_EQ(viterbi::transition(nullptr, blend, after(std::nullopt), "是", std::log(0.5)),
                     std::log(0.75));
    const PersonalNgram& personal = m;
    EXPECT_EQ(personal.follower_count("是"), 8u);
}

}  // namespace
}  // namespace veltrana::core::sentence
