#include "support.hpp"

#include "veltrana-dictionary/dictionary/readings.hpp"
#include "veltrana-dictionary/spelling.hpp"

#include <gmock/gmock.h>

#include <random>
#include <set>
#include <tuple>

namespace {

using namespace dict_test;
using veltrana::dictionary::EntryRef;
using veltrana::dictionary::EntryTones;
using veltrana::dictionary::SyllablePattern;
using Positions = std::vector<std::vector<SyllablePattern>>;
using ::testing::ElementsAre;

// "key/word/complete" per result, in result order.
std::vector<std::string> shown(const std::vector<EntryRef>& results) {
    std::vector<std::string> out;
    for (const auto& r : results) {
        out.push_back(std::string(r.key) + "/" + std::string(r.word) + (r.complete ? "/c" : "/-"));
    }
    return out;
}

const char* const xi_text =
    "西\txi1\t9\n"
    "西安\txi1 an1\t5\n"
    "先\txian1\t7\n"
    "系\txi4\t3\n";

TEST(Lookup, ExactPositionAndLength) {
    auto d = parsed(xi_text);
    EXPECT_THAT(shown(d.lookup({{{"xi", true}}}, true)), ElementsAre("xi/西/c", "xi/系/c"));
    EXPECT_THAT(shown(d.lookup({{{"xi", true}}}, false)), ElementsAre("xi/西/c", "xi/系/c", "xi an/西安/-"));
}

TEST(Lookup, PrefixPositionCoversLongerSyllablesInIndexOrder) {
    auto d = parsed(xi_text);
    EXPECT_THAT(shown(d.lookup({{{"xi", false}}}, false)),
                ElementsAre("xi/西/c", "xi/系/c", "xi an/西安/-", "xian/先/c"));
    EXPECT_THAT(shown(d.lookup({{{"xi", false}}}, true)), ElementsAre("xi/西/c", "xi/系/c", "xian/先/c"));
}

TEST(Lookup, ResultsCarryFrequencyTonesAndFlags) {
    auto d = parsed(xi_text);
    d.set_exact_only(true);
    auto r = d.lookup({{{"xi", true}}, {{"an", true}}}, true);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].word, "西安");
    EXPECT_EQ(r[0].frequency, 5u);
    EXPECT_EQ(r[0].tones, EntryTones::packed(1 | 1 << 3));
    EXPECT_EQ(r[0].tones.digits(2), (std::vector<std::uint8_t>{1, 1}));
    EXPECT_TRUE(r[0].exact_only);
    EXPECT_TRUE(r[0].complete);
    EXPECT_THAT(std::vector<std::string_view>(r[0].syllables().begin(), r[0].syllables().end()),
                ElementsAre("xi", "an"));
}

TEST(Lookup, CanonicalSpellingOnBothSides) {
    auto d = parsed("略\tlve4\n句\tju4\n");
    EXPECT_THAT(shown(d.lookup({{{"lue", true}}}, true)), ElementsAre("lve/略/c"));
    EXPECT_THAT(shown(d.lookup({{{"jv", true}}}, true)), ElementsAre("ju/句/c"));
    EXPECT_TRUE(d.lookup({{{"lu", true}}}, true).empty());
}

TEST(Lookup, EmptyAlternativesOrNoPositionsFindNothing) {
    auto d = parsed(xi_text);
    EXPECT_TRUE(d.lookup({{{"xi", true}}, {}}, false).empty());
    EXPECT_TRUE(d.lookup({}, false).empty());
}

TEST(Lookup, BaseDisabledDropsMultiSyllableKeys) {
    auto d = parsed(xi_text);
    d.set_base_disabled(true);
    EXPECT_THAT(shown(d.lookup({{{"xi", false}}}, false)), ElementsAre("xi/西/c", "xi/系/c", "xian/先/c"));
    EXPECT_TRUE(d.lookup({{{"xi", true}}, {{"an", true}}}, true).empty());
}

TEST(Lookup, PolyphoneTotalsOnlyForOneSyllableKeys) {
    auto d = parsed("行\txing2\t4\n行\thang2\t6\n银行\tyin2 hang2\t2\n");
    auto one = d.lookup({{{"hang", true}}}, true);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].polyphone_total, 10u);
    auto two = d.lookup({{{"yin", true}}, {{"hang", true}}}, true);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].polyphone_total, 0u);

    auto single = parsed(xi_text);
    for (const auto& r : single.lookup({{{"x", false}}}, false)) EXPECT_EQ(r.polyphone_total, 0u);
}

TEST(Lookup, OtherForms) {
    auto d = parsed(xi_text);
    std::string_view syllables[] = {"xi", "a"};
    EXPECT_THAT(shown(d.lookup_syllables(syllables, true)), ElementsAre("xi an/西安/c"));
    EXPECT_TRUE(d.lookup_syllables(syllables, false).empty());
    SyllablePattern patterns[] = {{"xi", true}};
    EXPECT_THAT(shown(d.entry_refs(patterns)), ElementsAre("xi/西/c", "xi/系/c"));

    Positions nested = {{{"xi", true}, {"xian", true}}, {{"an", false}}};
    std::vector<std::span<const SyllablePattern>> slices(nested.begin(), nested.end());
    EXPECT_EQ(d.lookup(nested, false), d.lookup_slices(slices, false));
}

TEST(PrefixRange, IsByBytes) {
    auto d = parsed(xi_text);
    EXPECT_EQ(d.prefix_range("xi", 0, d.key_count()), std::make_pair(std::size_t{0}, std::size_t{3}));
    EXPECT_EQ(d.prefix_range("xi ", 0, d.key_count()), std::make_pair(std::size_t{1}, std::size_t{2}));
    EXPECT_EQ(d.prefix_range("xa", 0, d.key_count()), std::make_pair(std::size_t{0}, std::size_t{0}));
    EXPECT_EQ(d.prefix_range("z", 0, d.key_count()), std::make_pair(std::size_t{3}, std::size_t{3}));
}

// Over the whole index a prefix is answered from the first syllables'
// groups; it must agree with reading every key.
TEST(PrefixRange, WholeIndexAgreesWithEveryKey) {
    auto d = parsed(
        "啊\ta1\t5\n阿爸\ta1 ba4\t3\n爱\tai4\t9\n安\tan1\t8\n卡\tka3\t4\n卡巴\tka3 ba1\t2\n开\tkai1\t9\n"
        "看\tkan4\t9\n看看\tkan4 kan4\t6\n康\tkang1\t5\n中\tzhong1\t9\n中国\tzhong1 guo2\t9\n");
    for (std::string_view prefix : {"", "a", "ai", "an", "ang", "b", "k", "ka", "kai", "kan", "kang", "kanga", "kb", "l",
                                    "z", "zh", "zhong", "zz", "a ", "ka ", "kan kan", "zhong g"}) {
        std::size_t lo = 0;
        while (lo < d.key_count() && d.key_at(lo) < prefix) ++lo;
        std::size_t hi = lo;
        while (hi < d.key_count() && d.key_at(hi).starts_with(prefix)) ++hi;
        EXPECT_EQ(d.prefix_range(prefix, 0, d.key_count()), std::make_pair(lo, hi)) << '"' << prefix << '"';
    }
}

// What a lookup must find, by brute force over every key: (key, complete).
std::set<std::pair<std::string, bool>> expected_keys(const Dictionary& d, const Positions& q, bool exact_length) {
    namespace pinyin = veltrana::dictionary::pinyin;
    std::set<std::pair<std::string, bool>> out;
    for (std::size_t t = 0; t < d.key_count(); ++t) {
        std::string_view key = d.key_at(t);
        auto range = veltrana::dictionary::SyllableRange(key);
        std::vector<std::string_view> syl(range.begin(), range.end());
        if (syl.size() < q.size() || (exact_length && syl.size() != q.size())) continue;
        bool ok = true;
        for (std::size_t k = 0; k < q.size() && ok; ++k) {
            ok = false;
            for (const auto& a : q[k]) {
                ok = ok || pinyin::syllable_eq({a.syllable, a.exact ? pinyin::MatchMode::Exact : pinyin::MatchMode::Prefix},
                                               syl[k]);
            }
        }
        if (ok) out.emplace(key, syl.size() == q.size());
    }
    return out;
}

std::set<std::pair<std::string, bool>> found_keys(const std::vector<EntryRef>& results) {
    std::set<std::pair<std::string, bool>> out;
    for (const auto& r : results) out.emplace(r.key, r.complete);
    return out;
}

// Every key of min_length to max_length of the syllables.
Dictionary combinations(const std::vector<std::string>& syllables, std::size_t max_length, std::size_t min_length = 1) {
    std::string text;
    std::vector<std::string> keys = {""};
    for (std::size_t len = 1; len <= max_length; ++len) {
        std::vector<std::string> longer;
        for (const auto& k : keys) {
            for (const auto& s : syllables) longer.push_back(k.empty() ? s : k + " " + s);
        }
        if (len >= min_length) {
            for (const auto& k : longer) text += "词\t" + k + "\n";
        }
        keys = std::move(longer);
    }
    return parsed(text);
}

// Scanned ranges and narrowed ranges find the same keys: checked against
// brute force on a dictionary whose ranges are all small and on one whose
// first positions are large.
TEST(Lookup, FindsWhatBruteForceFinds) {
    const Dictionary small = combinations({"a", "an", "xi", "xian"}, 2);
    const Dictionary large = combinations({"a", "ai", "an", "ba", "bai", "ban", "xi", "xian", "xiang", "lve"}, 3);
    const std::vector<std::string_view> inventory = {"a", "ai", "an", "b", "ba", "x", "xi", "xia", "xian", "lue", "l", "q"};
    std::mt19937 rng(7);
    for (const Dictionary* d : {&small, &large}) {
        for (int round = 0; round < 400; ++round) {
            Positions q(1 + rng() % 3);
            for (auto& alternatives : q) {
                alternatives.resize(1 + rng() % 3);
                for (auto& a : alternatives) a = {inventory[rng() % inventory.size()], rng() % 2 == 0};
            }
            bool exact_length = rng() % 2 == 0;
            EXPECT_EQ(found_keys(d->lookup(q, exact_length)), expected_keys(*d, q, exact_length))
                << "round " << round << " keys " << d->key_count();
        }
    }
}

// One walk for every leading run must give each run exactly what its own
// lookup gives, order included, whichever runs are asked for: over small
// (scanned) ranges, large (narrowed) ones, and a position without
// alternatives, and where no key is a syllable alone.
TEST(Lookup, RunsAgreeWithOneLookupPerRun) {
    const std::vector<std::string> syllables = {"a", "ai", "an", "ba", "bai", "ban", "xi", "xian", "xiang", "lve"};
    const Dictionary small = combinations({"a", "an", "xi", "xian"}, 3);
    const Dictionary large = combinations(syllables, 3);
    const Dictionary no_singles = combinations(syllables, 3, 2);
    const std::vector<std::string_view> inventory = {"a", "ai", "an", "b", "ba", "x", "xi", "xia", "xian", "lue", "l", "q"};
    std::mt19937 rng(13);
    for (const Dictionary* d : {&small, &large, &no_singles}) {
        for (int round = 0; round < 400; ++round) {
            Positions q(1 + rng() % 5);
            for (auto& alternatives : q) {
                alternatives.resize(rng() % 16 == 0 ? 0 : 1 + rng() % 3);
                for (auto& a : alternatives) a = {inventory[rng() % inventory.size()], rng() % 2 == 0};
            }
            std::vector<std::vector<EntryRef>> runs(q.size());
            std::vector<std::vector<EntryRef>*> outs(q.size());
            for (std::size_t length = 1; length <= q.size(); ++length) {
                if (rng() % 4 != 0) outs[length - 1] = &runs[length - 1];
            }
            d->lookup_runs_into(q, outs);
            for (std::size_t length = 1; length <= q.size(); ++length) {
                const Positions leading(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(length));
                const auto expected = outs[length - 1] != nullptr ? d->lookup(leading, true) : std::vector<EntryRef>();
                EXPECT_EQ(runs[length - 1], expected) << "round " << round << " run " << length;
            }
        }
    }
}

TEST(Lookup, FortyEightAndFortyNineRecordsFindTheSameKeys) {
    // Keys "ta", "ta b0" … : the range of "ta" holds exactly 48 or 49 records.
    auto build = [](int extra) {
        std::string text = "他\tta\n";
        for (int i = 0; i < 47 + extra; ++i) text += "词\tta b" + std::string(1, static_cast<char>('a' + i / 26)) +
                                                     std::string(1, static_cast<char>('a' + i % 26)) + "\n";
        return parsed(text);
    };
    Dictionary d48 = build(0);
    Dictionary d49 = build(1);
    ASSERT_EQ(d48.prefix_range("ta", 0, d48.key_count()).second, 48u);
    ASSERT_EQ(d49.prefix_range("ta", 0, d49.key_count()).second, 49u);
    const Positions queries[] = {
        {{{"ta", true}}},
        {{{"t", false}}},
        {{{"ta", true}}, {{"baa", true}, {"bab", true}}},
        {{{"t", false}}, {{"ba", false}}},
        {{{"ta", true}}, {{"b", false}, {"ba", false}}},
    };
    for (const auto& q : queries) {
        for (bool exact_length : {true, false}) {
            auto common = [](const Dictionary& d, const Positions& q, bool e) {
                auto keys = found_keys(d.lookup(q, e));
                std::erase_if(keys, [](const auto& k) { return k.first == "ta bbv"; });
                return keys;
            };
            EXPECT_EQ(common(d48, q, exact_length), common(d49, q, exact_length));
            EXPECT_EQ(found_keys(d49.lookup(q, exact_length)), expected_keys(d49, q, exact_length));
        }
    }
}

TEST(TextReadings, CombinesKeptReadings) {
    using veltrana::dictionary::readings::ReadingWeights;
    using veltrana::dictionary::readings::text_readings;
    ReadingWeights w;
    w[U'甲'] = {{"a", 10}, {"b", 5}, {"z", 1}};
    w[U'乙'] = {{"c", 3}};
    w[U'丙'] = {{"d", 5}, {"c", 5}};
    w[U'丁'] = {{"e", 1}, {"f", 1}};
    EXPECT_THAT(text_readings("甲乙", w), ElementsAre("a c", "b c"));
    EXPECT_THAT(text_readings("甲丙丁", w), ElementsAre("a c e", "a c f", "a d e", "a d f"));
    EXPECT_TRUE(text_readings("甲戊", w).empty());
    EXPECT_THAT(text_readings("", w), ElementsAre(""));
    EXPECT_TRUE(text_readings("甲", ReadingWeights{}).empty());
}

}  // namespace
