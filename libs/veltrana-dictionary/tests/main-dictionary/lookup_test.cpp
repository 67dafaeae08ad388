/*
 * Tests dictionary lookups by comparing them with hand-written results, with brute force over the
 * keys, and with a second, simpler walk. A query is a list of positions, each a list of
 * alternative syllables that match exactly or as a beginning. Small texts go through parsed, while
 * combinations builds larger dictionaries whose index ranges take other paths. Random tests draw
 * queries from a fixed seed, and many compare whole vectors, so result order counts as well as
 * content. Frontier tests keep a walk's state after some positions, then resume from it with the
 * same leading positions.
 */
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
using veltrana::dictionary::KeyMatch;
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

// The three keys sort as xi, xi an, xian, because a space comes before any letter. xi holds two
// words, and xian begins with the same bytes as xi while being a different syllable, which lets
// the tests tell a byte prefix from a syllable match.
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
    // Exact length drops xi an, which has two syllables, but keeps xian, which is one longer
    // syllable that begins with xi.
    EXPECT_THAT(shown(d.lookup({{{"xi", false}}}, true)), ElementsAre("xi/西/c", "xi/系/c", "xian/先/c"));
}

TEST(Lookup, ResultsCarryFrequencyTonesAndFlags) {
    auto d = parsed(xi_text);
    d.set_exact_only(true);
    auto r = d.lookup({{{"xi", true}}, {{"an", true}}}, true);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].word, "西安");
    EXPECT_EQ(r[0].frequency, 5u);
    // Each syllable's tone sits three bits above the previous one, first syllable lowest: tones 1
    // and 1 pack to 1 | 8 = 9, and digits(2) unpacks the two again.
    EXPECT_EQ(r[0].tones, EntryTones::packed(1 | 1 << 3));
    EXPECT_EQ(r[0].tones.digits(2), (std::vector<std::uint8_t>{1, 1}));
    EXPECT_TRUE(r[0].exact_only);
    EXPECT_TRUE(r[0].complete);
    EXPECT_THAT(std::vector<std::string_view>(r[0].syllables().begin(), r[0].syllables().end()),
                ElementsAre("xi", "an"));
}

TEST(Lookup, CanonicalSpellingOnBothSides) {
    auto d = parsed("略\tlve4\n句\tju4\n");
    // The query spelling is brought to the stored one before matching: lue finds lve and jv finds
    // ju. An exact lu stays a separate syllable and finds nothing.
    EXPECT_THAT(shown(d.lookup({{{"lue", true}}}, true)), ElementsAre("lve/略/c"));
    EXPECT_THAT(shown(d.lookup({{{"jv", true}}}, true)), ElementsAre("ju/句/c"));
    EXPECT_TRUE(d.lookup({{{"lu", true}}}, true).empty());
}

TEST(Lookup, EmptyAlternativesOrNoPositionsFindNothing) {
    auto d = parsed(xi_text);
    // Every position has to match, so one without alternatives rules out all keys even though xi
    // alone would match. A query without positions finds nothing rather than everything.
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
    // 行 has the readings xing with 4 and hang with 6, so the entry under hang carries the total
    // 10. The same character inside 银行 brings no total, because that key has two syllables.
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
    // With the flag set the last syllable may be a beginning, so a reaches an; without it a has to
    // be a whole syllable and nothing matches.
    EXPECT_THAT(shown(d.lookup_syllables(syllables, true)), ElementsAre("xi an/西安/c"));
    EXPECT_TRUE(d.lookup_syllables(syllables, false).empty());
    SyllablePattern patterns[] = {{"xi", true}};
    EXPECT_THAT(shown(d.entry_refs(patterns)), ElementsAre("xi/西/c", "xi/系/c"));

    Positions nested = {{{"xi", true}, {"xian", true}}, {{"an", false}}};
    std::vector<std::span<const SyllablePattern>> slices(nested.begin(), nested.end());
    EXPECT_EQ(d.lookup(nested, false), d.lookup_slices(slices, false));
}

// More positions and more alternatives than a walk holds inline.
TEST(Lookup, ManyPositionsAndAlternatives) {
    std::string text = std::string(xi_text) + "长\t";
    std::string key;
    for (int i = 0; i < 20; ++i) {
        text += i == 0 ? "xi1" : " xi1";
        key += i == 0 ? "xi" : " xi";
    }
    auto d = parsed(text + "\t3\n");
    EXPECT_THAT(shown(d.lookup(Positions(20, {{"xi", true}}), true)), ElementsAre(key + "/长/c"));
    // Fifty-nine alternatives that match nothing come first, so the words are found only if the
    // sixtieth is still read.
    std::vector<SyllablePattern> many(60, {"q", true});
    many.back() = {"xi", true};
    EXPECT_THAT(shown(d.lookup({many}, true)), ElementsAre("xi/西/c", "xi/系/c"));
}

// The bounds are half open and compare bytes, not syllables: xi covers all three keys, while xi
// with a trailing space covers only xi an. A prefix no key has gives an empty range at the place
// where it would be sorted, 0 for xa and 3 for z.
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
    // The twelve keys sort from a at 0 to zhong guo at 11. The prefix kan covers kan, kan kan and
    // kang, so its range is 7 to 10; b has no key and falls between an and ka, giving 4 to 4.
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
            // Reset for each position, so that one matching alternative is enough there and a
            // position without alternatives rejects the key. A query with no positions could
            // accept keys here, unlike a lookup; the callers always pass at least one.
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

// Reduces results to a set, which drops their order and folds several words or repeated hits of
// one key into one pair. It can therefore check which keys are found, but not in what order or how
// often.
std::set<std::pair<std::string, bool>> found_keys(const std::vector<EntryRef>& results) {
    std::set<std::pair<std::string, bool>> out;
    for (const auto& r : results) out.emplace(r.key, r.complete);
    return out;
}

// Every key of min_length to max_length of the syllables.
Dictionary combinations(const std::vector<std::string>& syllables, std::size_t max_length, std::size_t min_length = 1) {
    std::string text;
    // Starting from one empty key, each round appends every syllable to every key of the round
    // before, so lengths multiply: 4 syllables up to length 2 give 4 + 16 = 20 keys, and 10 up to
    // length 3 give 1110. The syllables must differ, or keys would repeat.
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
    // The seed is fixed, so a failing round number leads to the same query on the next run. Adding
    // or removing a draw changes the queries that follow it.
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
    // With a minimum of 2 no key ends at the first position, so the walk has to carry on through a
    // level that has no result of its own.
    const Dictionary no_singles = combinations(syllables, 3, 2);
    const std::vector<std::string_view> inventory = {"a", "ai", "an", "b", "ba", "x", "xi", "xia", "xian", "lue", "l", "q"};
    std::mt19937 rng(13);
    for (const Dictionary* d : {&small, &large, &no_singles}) {
        for (int round = 0; round < 400; ++round) {
            Positions q(1 + rng() % 5);
            for (auto& alternatives : q) {
                // About one position in sixteen gets no alternatives. Runs that include it must be
                // empty, while the shorter runs before it keep their results.
                alternatives.resize(rng() % 16 == 0 ? 0 : 1 + rng() % 3);
                for (auto& a : alternatives) a = {inventory[rng() % inventory.size()], rng() % 2 == 0};
            }
            std::vector<std::vector<EntryRef>> runs(q.size());
            // outs[length - 1] receives the run of that length; a null pointer means the run is
            // not asked for, and its list is expected to stay empty.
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

// The syllables of the frontier tests' dictionaries, and a random position
// over them: up to three alternatives of their beginnings, exact or not,
// now and then none.
const std::vector<std::string> frontier_syllables = {"a", "ai", "an", "ba", "bai", "ban", "xi", "xian", "xiang", "lve"};

std::vector<SyllablePattern> random_position(std::mt19937& rng) {
    static const std::vector<std::string_view> inventory = {"a",  "ai", "an",   "b",   "ba", "x",
                                                            "xi", "xia", "xian", "lue", "l",  "q"};
    std::vector<SyllablePattern> alternatives(rng() % 16 == 0 ? 0 : 1 + rng() % 3);
    for (auto& a : alternatives) a = {inventory[rng() % inventory.size()], rng() % 2 == 0};
    return alternatives;
}

// Random positions a frontier is kept over after `depth` of them, and the
// positions that go on from it: the same up to the frontier, and changed
// after it, as the last syllable does while it is typed.
struct FrontierCase {
    Positions before;
    std::size_t depth = 0;
    Positions now;
};

FrontierCase random_frontier_case(std::mt19937& rng) {
    FrontierCase c;
    c.before.resize(2 + rng() % 4);
    for (auto& position : c.before) position = random_position(rng);
    // depth lies between 1 and before.size() - 1, so at least one position of before follows the
    // frontier.
    c.depth = 1 + rng() % (c.before.size() - 1);
    c.now.assign(c.before.begin(), c.before.begin() + static_cast<std::ptrdiff_t>(c.depth));
    // The limit is drawn anew on each pass. The first pass always adds a position, as k equals
    // depth, and no more than three are added, so now has depth + 1 to depth + 3 positions.
    for (std::size_t k = c.now.size(); k < 1 + c.depth + rng() % 3; ++k) c.now.push_back(random_position(rng));
    return c;
}

// A walk that goes on from the frontier an earlier walk kept after the same
// leading positions (a walk of runs, or a whole lookup with or without
// longer keys) finds for every longer run what one walk from the start
// finds, order included, whatever the positions after the frontier were and
// are; and the frontiers it keeps further on serve the same way.
TEST(Lookup, RunsGoOnFromAKeptFrontier) {
    using veltrana::dictionary::RunsFrontier;
    enum class Keeper { Runs, ExactLookup, LongerLookup };
    const Dictionary small = combinations({"a", "an", "xi", "xian"}, 4);
    const Dictionary large = combinations(frontier_syllables, 4);
    const Dictionary no_singles = combinations(frontier_syllables, 4, 2);
    std::mt19937 rng(31);
    std::size_t served = 0;
    for (const Dictionary* d : {&small, &large, &no_singles}) {
        for (int round = 0; round < 300; ++round) {
            const auto [before, depth, now] = random_frontier_case(rng);
            for (const Keeper keeper : {Keeper::Runs, Keeper::ExactLookup, Keeper::LongerLookup}) {
                const int kind = static_cast<int>(keeper);
                RunsFrontier kept;
                if (keeper == Keeper::Runs) {
                    std::vector<RunsFrontier*> keep(before.size(), nullptr);
                    // keep[i] is filled after i + 1 positions, so slot depth - 1 holds the state
                    // after exactly depth positions.
                    keep[depth - 1] = &kept;
                    std::vector<std::vector<EntryRef>> ignored(before.size());
                    std::vector<std::vector<EntryRef>*> ignored_outs(before.size());
                    for (std::size_t length = 1; length <= before.size(); ++length) {
                        if (rng() % 2 == 0) ignored_outs[length - 1] = &ignored[length - 1];
                    }
                    d->lookup_runs_into(before, ignored_outs, nullptr, keep);
                } else {
                    // A whole lookup keeps frontiers only before its last position.
                    std::vector<RunsFrontier*> keep(before.size() - 1, nullptr);
                    keep[depth - 1] = &kept;
                    std::vector<EntryRef> found;
                    d->lookup_into(before, keeper == Keeper::ExactLookup, found, nullptr, keep);
                }
                ASSERT_EQ(kept.depth, depth);
                if (kept.overflowed) continue;

                std::vector<std::vector<EntryRef>> runs(now.size());
                std::vector<std::vector<EntryRef>*> outs(now.size());
                // Only runs longer than depth are asked for: the resumed walk begins after the
                // frontier, so the shorter ones belong to the walk that kept it.
                for (std::size_t length = depth + 1; length <= now.size(); ++length) {
                    if (rng() % 4 != 0) outs[length - 1] = &runs[length - 1];
                }
                RunsFrontier further;
                std::vector<RunsFrontier*> keep_further(now.size(), nullptr);
                // Slot depth means one position further than kept, so the second resumption below
                // starts from a frontier that was itself made by a resumed walk.
                if (depth + 1 <= now.size()) keep_further[depth] = &further;
                d->lookup_runs_into(now, outs, &kept, keep_further);
                for (std::size_t length = depth + 1; length <= now.size(); ++length) {
                    const Positions leading(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(length));
                    const auto expected =
                        outs[length - 1] != nullptr ? d->lookup(leading, true) : std::vector<EntryRef>();
                    EXPECT_EQ(runs[length - 1], expected)
                        << "round " << round << " kept by " << kind << " depth " << depth << " run " << length;
                    // Counted only when there are words to find, since a walk that finds nothing
                    // at all would also agree with empty expectations.
                    if (!expected.empty()) ++served;
                }
                if (depth + 1 > now.size() || further.overflowed) continue;
                std::vector<std::vector<EntryRef>> on(now.size());
                std::vector<std::vector<EntryRef>*> on_outs(now.size());
                for (std::size_t length = depth + 2; length <= now.size(); ++length) {
                    on_outs[length - 1] = &on[length - 1];
                }
                d->lookup_runs_into(now, on_outs, &further, {});
                for (std::size_t length = depth + 2; length <= now.size(); ++length) {
                    const Positions leading(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(length));
                    EXPECT_EQ(on[length - 1], d->lookup(leading, true))
                        << "round " << round << " kept by " << kind << " from " << depth + 1 << " run " << length;
                }
            }
        }
    }
    // Enough runs found words for the cases to tell.
    EXPECT_GE(served, 300u);
}

// Batches hand over exactly what one lookup gives, in its order, whatever
// the batch size (a key's whole run may overflow a batch), and nothing
// twice; the buffer is left empty. The keys alone are those the entries
// come from, in their order, each with its run's best frequency.
TEST(Lookup, BatchesAndKeysGiveWhatOneLookupGives) {
    const std::vector<std::string> syllables = {"a", "ai", "an", "ba", "bai", "ban", "xi", "xian", "xiang", "lve"};
    const Dictionary d = combinations(syllables, 3);
    const std::vector<std::string_view> inventory = {"a", "ai", "an", "b", "ba", "x", "xi", "xia", "xian", "lue", "l", "q"};
    std::mt19937 rng(17);
    for (int round = 0; round < 200; ++round) {
        Positions q(1 + rng() % 4);
        for (auto& alternatives : q) {
            alternatives.resize(rng() % 16 == 0 ? 0 : 1 + rng() % 3);
            for (auto& a : alternatives) a = {inventory[rng() % inventory.size()], rng() % 2 == 0};
        }
        const bool exact_length = rng() % 2 == 0;
        const std::vector<EntryRef> whole = d.lookup(q, exact_length);
        std::vector<KeyMatch> keys;
        d.lookup_keys_into(q, exact_length, keys);
        std::vector<EntryRef> from_keys;
        for (const KeyMatch& k : keys) {
            // key_entries appends, so first marks where this key's entries begin and the loop
            // below takes the best frequency of this key alone.
            const std::size_t first = from_keys.size();
            d.key_entries(k.key, k.complete, from_keys);
            std::uint32_t best = 0;
            for (std::size_t i = first; i < from_keys.size(); ++i) best = std::max(best, from_keys[i].frequency);
            EXPECT_EQ(d.best_frequency(d.run_at(k.key)), best) << "round " << round << " key " << k.key;
        }
        EXPECT_EQ(from_keys, whole) << "round " << round;
        for (std::size_t batch : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
            std::vector<EntryRef> got;
            std::vector<EntryRef> buffer;
            std::size_t calls = 0;
            d.lookup_in_batches(q, exact_length, batch, buffer, [&](std::span<const EntryRef> hits) {
                EXPECT_FALSE(hits.empty());
                ++calls;
                got.insert(got.end(), hits.begin(), hits.end());
            });
            EXPECT_EQ(got, whole) << "round " << round << " batch " << batch;
            EXPECT_TRUE(buffer.empty());
            // When all results fit in one batch there is a single call, and no call at all when
            // nothing was found, as the callback never gets an empty span.
            if (batch >= whole.size()) {
                EXPECT_EQ(calls, whole.empty() ? 0u : 1u) << "round " << round;
            }
        }
    }
}

TEST(Lookup, FortyEightAndFortyNineRecordsFindTheSameKeys) {
    // Keys "ta", "ta b0" … : the range of "ta" holds exactly 48 or 49 records.
    auto build = [](int extra) {
        std::string text = "他\tta\n";
        // The two letters after b count upwards from aa, 26 to a block: i = 0 gives baa, i = 26
        // gives bba and i = 46 gives bbu. With ta itself that makes 48 keys, and extra = 1 adds
        // bbv as the 49th.
        for (int i = 0; i < 47 + extra; ++i) text += "词\tta b" + std::string(1, static_cast<char>('a' + i / 26)) +
                                                     std::string(1, static_cast<char>('a' + i % 26)) + "\n";
        return parsed(text);
    };
    Dictionary d48 = build(0);
    Dictionary d49 = build(1);
    // All keys begin with ta, so the range starts at 0 and its end equals its size. These two
    // checks keep the test on the boundary where TextWalk below changes from scanning to
    // narrowing.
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
                // ta bbv exists only in the larger dictionary, so it is removed before the two are
                // compared; the check against brute force below still covers it.
                std::erase_if(keys, [](const auto& k) { return k.first == "ta bbv"; });
                return keys;
            };
            EXPECT_EQ(common(d48, q, exact_length), common(d49, q, exact_length));
            EXPECT_EQ(found_keys(d49.lookup(q, exact_length)), expected_keys(d49, q, exact_length));
        }
    }
}

// The walk over key text alone, as lookups were made before the syllable
// table: ranges narrowed by byte prefix, ranges of up to 48 records tested
// record by record (which merges a later position's alternatives in index
// order). The table must change nothing but the cost, order included.
class TextWalk {
public:
    // The patterns are normalised once here, because everything after this compares plain bytes
    // with key text, and lue would otherwise miss the stored lve. The dictionary is held by
    // reference and must outlive the walk.
    TextWalk(const Dictionary& d, const Positions& q) : d_(d) {
        for (const auto& row : q) {
            auto& out = q_.emplace_back();
            for (SyllablePattern a : row) {
                a.syllable = veltrana::dictionary::pinyin::normalize_syllable(a.syllable);
                out.push_back(a);
            }
        }
    }

    // Results are appended to out_, which is not cleared, so each object serves one lookup; the
    // tests build a new one each time. An empty position anywhere ends the lookup before it
    // starts.
    std::vector<EntryRef> lookup(bool exact_length) {
        exact_length_ = exact_length;
        for (const auto& row : q_) {
            if (row.empty()) return {};
        }
        if (!q_.empty()) lookup_position(0, 0, d_.key_count());
        return out_;
    }

    // One result list per leading run.
    std::vector<std::vector<EntryRef>> runs() {
        runs_.assign(q_.size(), {});
        // deepest_ counts the positions before the first empty one. With 2, 1, 0 and 3
        // alternatives it is 2, so runs 1 and 2 are answered and the lists for 3 and 4 stay empty.
        for (std::size_t k = 0; k < q_.size() && !q_[k].empty(); ++k) deepest_ = k + 1;
        if (deepest_ > 0) runs_position(0, 0, d_.key_count());
        return runs_;
    }

private:
    static bool matches(const SyllablePattern& a, std::string_view piece) {
        return a.exact ? piece == a.syllable : piece.starts_with(a.syllable);
    }
    bool any_matches(std::size_t k, std::string_view piece) const {
        return std::any_of(q_[k].begin(), q_[k].end(), [&](const SyllablePattern& a) { return matches(a, piece); });
    }
    // shared is the number of leading bytes that the keys in [lo, hi) are already known to have in
    // common with buffer_. Callers pass the length of the prefix that chose [lo, hi), not that of
    // the new, longer prefix.
    std::pair<std::size_t, std::size_t> range(std::size_t lo, std::size_t hi, std::size_t shared) const {
        return d_.prefix_range_sharing(buffer_, shared, lo, hi);
    }
    std::string_view key(std::size_t t) const { return d_.key_at(t); }
    // substr throws when the offset is past the end, so a key shorter than at gives an empty tail
    // instead.
    std::string_view tail(std::size_t t, std::size_t at) const {
        return at <= key(t).size() ? key(t).substr(at) : std::string_view();
    }
    // Each alternative's range in [lo, hi), the buffer holding the key up to it.
    template <class Visit>
    void for_each_alternative(std::size_t k, std::size_t lo, std::size_t hi, Visit visit) {
        // start is the length of the key text chosen by earlier positions, including the space
        // after it. Alternatives are tried in the order they are listed, and two that overlap,
        // such as a prefix xi and an exact xian, both visit the shared keys, so a result may
        // appear twice.
        const std::size_t start = buffer_.size();
        for (const SyllablePattern& a : q_[k]) {
            // visit may have lengthened the buffer, so it is cut back before each alternative, and
            // once more at the end so that the caller finds its own prefix again.
            buffer_.resize(start);
            buffer_ += a.syllable;
            auto [rlo, rhi] = range(lo, hi, start);
            if (rlo < rhi) visit(a, start, rlo, rhi);
        }
        buffer_.resize(start);
    }
    // Each whole syllable of a prefix alternative's range.
    template <class Visit>
    void for_each_syllable(std::size_t start, const SyllablePattern& a, std::size_t lo, std::size_t hi, Visit visit) {
        // t stands on the first key of a syllable. For xi, xi an, xian: the syllable xi is whole
        // at 0, its longer keys are the range 1 to 2, and the next pass starts at 2 with xian.
        // This works because a space sorts before letters, which keeps a syllable's keys together.
        for (std::size_t t = lo; t < hi;) {
            std::string_view rest = tail(t, start);
            buffer_.resize(start);
            buffer_ += rest.substr(0, rest.find(' '));
            const bool whole = key(t).size() == buffer_.size();
            buffer_ += ' ';
            auto [slo, shi] = range(t, hi, start + a.syllable.size());
            visit(t, whole, slo, shi);
            // shi is the end of the keys that continue this syllable. Moving to at least t + 1
            // makes the loop advance on each pass.
            t = std::max(shi, t + 1);
        }
    }

    // Adds the results of positions k onwards, with buffer_ holding the text chosen so far and
    // [lo, hi) the keys that begin with it. A range is scanned, narrowed by one syllable or taken
    // whole, depending on its size, on whether the alternative is exact, and on whether k is the
    // last position.
    void lookup_position(std::size_t k, std::size_t lo, std::size_t hi) {
        const bool last = k + 1 == q_.size();
        for_each_alternative(k, lo, hi, [&](const SyllablePattern& a, std::size_t start, std::size_t rlo, std::size_t rhi) {
            // The limit affects order, not just cost. With the alternatives an and a at the next
            // position, a scan finds xi a before xi an, in index order, while narrowing tries an
            // first. Changing the number here would change the order the real lookup is compared
            // with.
            if (rhi - rlo <= 48) {
                lookup_scan(k, start, a, rlo, rhi);
            } else if (a.exact && last) {
                // The key that is nothing but the prefix is the shortest in its range and so sorts
                // first; no other key needs checking.
                if (key(rlo).size() == buffer_.size()) d_.key_entries(rlo, true, out_);
                if (!exact_length_) {
                    buffer_ += ' ';
                    auto [slo, shi] = range(rlo, rhi, start + a.syllable.size());
                    for (std::size_t t = slo; t < shi; ++t) d_.key_entries(t, false, out_);
                }
            } else if (a.exact) {
                // The space closes the syllable: without it an exact xi would carry on into the
                // keys of xian.
                buffer_ += ' ';
                auto [slo, shi] = range(rlo, rhi, start + a.syllable.size());
                if (slo < shi) lookup_position(k + 1, slo, shi);
            } else if (!last || exact_length_) {
                for_each_syllable(start, a, rlo, rhi, [&](std::size_t t, bool whole, std::size_t slo, std::size_t shi) {
                    if (last) {
                        if (whole) d_.key_entries(t, true, out_);
                    } else if (slo < shi) {
                        lookup_position(k + 1, slo, shi);
                    }
                });
            } else {
                // Longer keys are wanted here, so the whole range is taken. A key is complete when
                // no space follows the start of the last position, as with xian but not xi an.
                for (std::size_t t = rlo; t < rhi; ++t) {
                    d_.key_entries(t, key(t).find(' ', start) == std::string_view::npos, out_);
                }
            }
        });
    }
    void lookup_scan(std::size_t k, std::size_t start, const SyllablePattern& a, std::size_t lo, std::size_t hi) {
        for (std::size_t t = lo; t < hi; ++t) {
            auto pieces = veltrana::dictionary::SyllableRange(tail(t, start));
            std::vector<std::string_view> rest(pieces.begin(), pieces.end());
            // A range is chosen by bytes, so an exact xi still has to reject xian here. rest
            // begins at position k, which makes k + rest.size() the key's syllable count: at k =
            // 1, xi an ba leaves an and ba, 3 in all.
            if (!matches(a, rest[0]) || k + rest.size() < q_.size()) continue;
            bool ok = true;
            for (std::size_t j = k + 1; j < q_.size() && ok; ++j) ok = any_matches(j, rest[j - k]);
            if (!ok) continue;
            if (k + rest.size() == q_.size()) {
                d_.key_entries(t, true, out_);
            } else if (!exact_length_) {
                d_.key_entries(t, false, out_);
            }
        }
    }

    // Works like lookup_position but gives results at each depth: a key ending at position k goes
    // to runs_[k], and longer ones are followed only while k + 1 is below deepest_.
    void runs_position(std::size_t k, std::size_t lo, std::size_t hi) {
        const bool deeper = k + 1 < deepest_;
        for_each_alternative(k, lo, hi, [&](const SyllablePattern& a, std::size_t start, std::size_t rlo, std::size_t rhi) {
            if (rhi - rlo <= 48) {
                runs_scan(k, start, a, rlo, rhi);
            } else if (a.exact) {
                if (key(rlo).size() == buffer_.size()) d_.key_entries(rlo, true, runs_[k]);
                // This return leaves only the visit of the current alternative; the remaining
                // alternatives are still tried.
                if (!deeper) return;
                buffer_ += ' ';
                auto [slo, shi] = range(rlo, rhi, start + a.syllable.size());
                if (slo < shi) runs_position(k + 1, slo, shi);
            } else {
                for_each_syllable(start, a, rlo, rhi, [&](std::size_t t, bool whole, std::size_t slo, std::size_t shi) {
                    if (whole) d_.key_entries(t, true, runs_[k]);
                    if (deeper && slo < shi) runs_position(k + 1, slo, shi);
                });
            }
        });
    }
    void runs_scan(std::size_t k, std::size_t start, const SyllablePattern& a, std::size_t lo, std::size_t hi) {
        for (std::size_t t = lo; t < hi; ++t) {
            auto pieces = veltrana::dictionary::SyllableRange(tail(t, start));
            std::vector<std::string_view> rest(pieces.begin(), pieces.end());
            // Keys with more syllables than deepest_ belong to no run. Shorter ones count, unlike
            // in lookup_scan, because each leading run is a query of its own.
            if (!matches(a, rest[0]) || k + rest.size() > deepest_) continue;
            bool ok = true;
            for (std::size_t j = 1; j < rest.size() && ok; ++j) ok = any_matches(k + j, rest[j]);
            // The list is chosen by the key's own length: xi an scanned from k = 0 has two pieces
            // and goes to runs_[1].
            if (ok) d_.key_entries(t, true, runs_[k + rest.size() - 1]);
        }
    }

    const Dictionary& d_;
    Positions q_;
    bool exact_length_ = false;
    std::size_t deepest_ = 0;
    // Key text of the positions chosen so far, changed in place while descending and cut back on
    // the way up.
    std::string buffer_;
    std::vector<EntryRef> out_;
    std::vector<std::vector<EntryRef>> runs_;
};

// The first two positions are answered from the syllable table: against the
// text walk, over dictionaries whose first- and second-level ranges are
// large and small, built and read in place in both forms, with syllables
// that begin others (xi, xian, xiang), fuzzy and prefix alternatives, a
// spelling that is not canonical, a syllable that never comes first, and
// alternatives holding a space.
TEST(Lookup, SyllableTableAnswersLikeTheTextWalk) {
    ScratchDir dir;
    file::Metadata meta;
    meta.name = "walk";
    const std::vector<std::string> syllables = {"a", "ai", "an", "xi", "xian", "xiang", "lve"};
    std::vector<Dictionary> dicts;
    dicts.push_back(combinations(syllables, 4));
    // ang comes only after another syllable, as in a ang and a ang a, so no key of this dictionary
    // begins with it.
    std::string later_only;
    for (const auto& s : syllables) later_only += "词\t" + s + " ang\n词\t" + s + " ang " + s + "\n";
    dicts.push_back(parsed(later_only));
    // n is fixed before the loop because the mapped dictionaries are appended to the same vector;
    // testing the growing size would write those out as well. dicts[i] is indexed afresh each
    // time, since push_back may move the elements. The result is two built and four mapped
    // dictionaries.
    for (std::size_t i = 0, n = dicts.size(); i < n; ++i) {
        for (auto form : {Dictionary::Form::Wide, Dictionary::Form::Compact}) {
            const fs::path path = dir / (std::to_string(i) + (form == Dictionary::Form::Wide ? "w.vt" : "c.vt"));
            ASSERT_TRUE(dicts[i].write_container(path, meta, form).ok());
            auto mapped = Dictionary::open_mapped(path);
            ASSERT_TRUE(mapped.ok());
            EXPECT_EQ(mapped->is_compact(), form == Dictionary::Form::Compact);
            dicts.push_back(std::move(*mapped));
        }
    }
    // The empty string begins every syllable as a prefix but equals none as an exact alternative,
    // and xi an and a x hold a space, which a single syllable of a key never does.
    const std::vector<std::string_view> inventory = {"a", "ai", "an", "ang", "x", "xi", "xia", "xian", "xiang", "lue",
                                                     "l", "q", "", "xi an", "a x"};
    std::mt19937 rng(29);
    for (int round = 0; round < 300; ++round) {
        Positions q(1 + rng() % 5);
        for (auto& alternatives : q) {
            alternatives.resize(rng() % 24 == 0 ? 0 : 1 + rng() % 3);
            for (auto& a : alternatives) a = {inventory[rng() % inventory.size()], rng() % 3 != 0};
        }
        std::vector<std::vector<EntryRef>> runs(q.size());
        std::vector<std::vector<EntryRef>*> outs(q.size());
        for (std::size_t length = 1; length <= q.size(); ++length) outs[length - 1] = &runs[length - 1];
        std::vector<std::string> first;
        for (const Dictionary& d : dicts) {
            for (bool exact_length : {true, false}) {
                const auto found = d.lookup(q, exact_length);
                EXPECT_EQ(found, TextWalk(d, q).lookup(exact_length)) << "round " << round << " keys " << d.key_count();
            }
            // The same lists serve each dictionary in turn, so they are emptied first and one
            // dictionary's results can't be taken for the next one's.
            for (auto& r : runs) r.clear();
            d.lookup_runs_into(q, outs);
            EXPECT_EQ(runs, TextWalk(d, q).runs()) << "round " << round << " keys " << d.key_count();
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
    // z has a tenth of the weight of a and is left out, while b with half of it stays.
    EXPECT_THAT(text_readings("甲乙", w), ElementsAre("a c", "b c"));
    // The two equal readings of 丙 come back in spelling order, c before d, though d is listed
    // first. Only four combinations are returned, all beginning with a, with the last character
    // changing fastest.
    EXPECT_THAT(text_readings("甲丙丁", w), ElementsAre("a c e", "a c f", "a d e", "a d f"));
    EXPECT_TRUE(text_readings("甲戊", w).empty());
    // An empty text has exactly one reading, the empty one, whereas a character without weights
    // leaves the whole text with none.
    EXPECT_THAT(text_readings("", w), ElementsAre(""));
    EXPECT_TRUE(text_readings("甲", ReadingWeights{}).empty());
}

// A lookup going on from a frontier kept over the same leading positions,
// by an earlier lookup or by a walk of runs, finds what a lookup from the
// start finds, order included, with or without longer keys; keeping a
// frontier changes nothing a lookup finds, and the one a resumed lookup
// keeps further on serves the same way.
TEST(Lookup, WholeLookupsGoOnFromAKeptFrontier) {
    using veltrana::dictionary::RunsFrontier;
    const Dictionary large = combinations(frontier_syllables, 4);
    const Dictionary no_singles = combinations(frontier_syllables, 4, 2);
    std::mt19937 rng(47);
    for (const Dictionary* d : {&large, &no_singles}) {
        for (int round = 0; round < 400; ++round) {
            const bool exact_length = rng() % 2 == 0;
            const auto [before, depth, now] = random_frontier_case(rng);

            RunsFrontier kept;
            std::vector<RunsFrontier*> keep(depth, nullptr);
            keep[depth - 1] = &kept;
            if (rng() % 3 == 0) {
                // No result lists are passed, so this walk is made only for the frontier it keeps.
                d->lookup_runs_into(before, {}, nullptr, keep);
            } else {
                std::vector<EntryRef> found;
                d->lookup_into(before, exact_length, found, nullptr, keep);
                ASSERT_EQ(found, d->lookup(before, exact_length)) << "round " << round;
            }
            ASSERT_EQ(kept.depth, depth);
            if (kept.overflowed) continue;

            RunsFrontier further;
            std::vector<RunsFrontier*> keep_further(now.size() - 1, nullptr);
            // The further frontier is taken just before the last position, and only if that lies
            // beyond the one being resumed; otherwise no slot is set.
            if (now.size() - 1 > depth) keep_further.back() = &further;
            std::vector<EntryRef> resumed;
            d->lookup_into(now, exact_length, resumed, &kept, keep_further);
            const std::vector<EntryRef> fresh = d->lookup(now, exact_length);
            EXPECT_EQ(resumed, fresh) << "round " << round << " depth " << depth;
            if (now.size() - 1 <= depth || further.overflowed) continue;
            std::vector<EntryRef> batched;
            // resumed is reused as the buffer with its old results still in it, and none of them
            // may turn up in batched. Only the last position of now is left to match after this
            // frontier.
            d->lookup_in_batches(now, exact_length, 3, resumed, [&](std::span<const EntryRef> hits) {
                batched.insert(batched.end(), hits.begin(), hits.end());
            }, &further, {});
            EXPECT_EQ(batched, fresh) << "round " << round << " from " << now.size() - 1;
        }
    }
}

}  // namespace
