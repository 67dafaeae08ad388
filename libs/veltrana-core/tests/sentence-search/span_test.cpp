#include "fixtures.hpp"

#include "veltrana-core/sentence/span.hpp"
#include "veltrana-core/sentence/user_ngram.hpp"
#include "veltrana-core/zhuyin/tone.hpp"

#include <cmath>
#include <limits>

namespace veltrana::core::sentence::testing {
namespace {

using span::SpanWord;
using viterbi::SearchContext;
using viterbi::ToneMark;

std::vector<std::string> words_of(const span::SpanWords& list) {
    std::vector<std::string> out;
    for (const auto& w : *list) out.push_back(w.text);
    return out;
}

// Forty one-character words read ni, the most frequent last.
dictionary::Dictionary forty_ni_words() {
    std::string text;
    for (unsigned i = 0; i < 40; ++i) text += ideograph(i) + "\tni\t" + std::to_string(100 + i) + "\n";
    return dictionary_of(text);
}

TEST(SpanKey, PositionsAlternativesIncompleteAndTones) {
    const auto rows = rows_of({"ni", "h\u2026"});
    EXPECT_EQ(span::cache_key(rows), "ni h\u2026");
    EXPECT_EQ(span::cache_key(rows_of({"zhi|zi", "shi"})), "zhi|zi shi");
    const std::vector<ToneMark> none{{false, 0}, {false, 0}};
    EXPECT_EQ(span::cache_key(rows, std::span<const ToneMark>(none)), "ni h\u2026");
    const std::vector<ToneMark> one{{true, 3}, {false, 0}};
    EXPECT_EQ(span::cache_key(rows, std::span<const ToneMark>(one)), "ni h\u2026#3 0");
    EXPECT_EQ(span::cache_key(rows, std::nullopt), "ni h\u2026");
}

TEST(SpanKey, EveryRunOfRowsIsPartOfTheirKey) {
    auto rows = rows_of({"zhi|zi", "h\u2026", "shi|si|xi\u2026", "a"});
    rows.insert(rows.begin() + 2, SyllableRow{});
    const std::span<const SyllableRow> all(rows);
    span::RowsKeys keys;
    keys.assign(all.subspan(1), 1);
    for (std::size_t begin = 1; begin <= rows.size(); ++begin) {
        for (std::size_t end = begin; end <= rows.size(); ++end) {
            EXPECT_EQ(keys.of(begin, end), span::cache_key(all.subspan(begin, end - begin))) << begin << ' ' << end;
        }
    }
}

TEST(CollectWords, OrdersByWeightAndSkipsUnseenWords) {
    auto dict = dictionary_of("你\tni\t50\n泥\tni\t200\n尼\tni\t0\n");
    SearchContext context;
    context.dictionaries = {&dict};
    const auto rows = rows_of({"ni"});
    EXPECT_EQ(words_of(span::collect_words(context, rows, 0, std::nullopt, 10)),
              (std::vector<std::string>{"泥", "你"}));
    // A user count alone is enough to be offered.
    context.decayed_count = [](std::string_view w) { return w == "尼" ? 1000u : 0u; };
    EXPECT_EQ(words_of(span::collect_words(context, rows, 0, std::nullopt, 10)),
              (std::vector<std::string>{"尼", "泥", "你"}));
    // So is a personal follower count.
    context.decayed_count = nullptr;
    FakeNgram ngram;
    ngram.followers = {{"尼", 3}};
    context.ngram_blend.model = &ngram;
    EXPECT_EQ(words_of(span::collect_words(context, rows, 0, std::nullopt, 10)),
              (std::vector<std::string>{"泥", "你", "尼"}));
    EXPECT_EQ(span::collect_words(context, rows, 0, std::nullopt, 1)->size(), 1u);
}

TEST(CollectWords, FieldsOfASpanWord) {
    auto dict = dictionary_of("你好\tni hao\t30\n");
    SearchContext context;
    context.dictionaries = {&dict};
    const auto list = span::collect_words(context, rows_of({"ni", "h\u2026"}), 0, std::nullopt, 5);
    ASSERT_EQ(list->size(), 1u);
    const std::vector<std::string> reading{"ni", "hao"};
    EXPECT_EQ((*list)[0], (SpanWord{"你好", reading, 0.0, 0.0, 0.0, 30, false}));
}

TEST(CollectWords, AlternativeCostsOnlyWhenSomePositionIsAmbiguous) {
    auto dict = dictionary_of("是\tshi\t10\n四\tsi\t10\n");
    SearchContext context;
    context.dictionaries = {&dict};
    context.source_rows = {{{{"si", 0.0}, {"shi", 1.5}}, true}};
    // One alternative: no cost even though the source row charges one.
    const auto alone = span::collect_words(context, rows_of({"shi"}), 0, std::nullopt, 5);
    ASSERT_EQ(alone->size(), 1u);
    EXPECT_EQ((*alone)[0].cost, 0.0);
    const auto both = span::collect_words(context, rows_of({"si|shi"}), 0, std::nullopt, 5);
    ASSERT_EQ(words_of(both), (std::vector<std::string>{"四", "是"}));
    EXPECT_EQ((*both)[0].cost, 0.0);
    EXPECT_EQ((*both)[1].cost, 1.5);
    // Each word reads its own key.
    EXPECT_TRUE(std::ranges::equal((*both)[0].syllables, std::vector<std::string>{"si"}));
    EXPECT_TRUE(std::ranges::equal((*both)[1].syllables, std::vector<std::string>{"shi"}));
    // The nine-key lists never carry costs.
    const auto nine = span::collect_words_nine_key(context, rows_of({"si|shi"}), 0, std::nullopt, 5);
    ASSERT_EQ(nine->size(), 2u);
    EXPECT_EQ((*nine)[1].cost, 0.0);
}

TEST(CollectWords, EqualTextsCollapseOnlyWhenAdjacent) {
    auto first = dictionary_of("好\thao\t100\n号\thao\t50\n");
    auto far = dictionary_of("好\thao\t10\n");
    auto near = dictionary_of("好\thao\t90\n");
    SearchContext context;
    const auto rows = rows_of({"hao"});
    context.dictionaries = {&first, &far};
    EXPECT_EQ(words_of(span::collect_words(context, rows, 0, std::nullopt, 10)),
              (std::vector<std::string>{"好", "号", "好"}));
    context.dictionaries = {&first, &near};
    EXPECT_EQ(words_of(span::collect_words(context, rows, 0, std::nullopt, 10)),
              (std::vector<std::string>{"好", "号"}));
}

TEST(CollectWords, ReadingPenaltyAndMarkedDictionary) {
    auto dict = dictionary_of("行\txing\t100\n行\thang\t20\n");
    auto marked = dictionary_of("杭\thang\t100\n");
    marked.set_exact_only(true);
    SearchContext context;
    context.dictionaries = {&dict, &marked};
    const auto list = span::collect_words(context, rows_of({"hang"}), 0, std::nullopt, 5);
    ASSERT_EQ(words_of(list), (std::vector<std::string>{"行", "杭"}));
    EXPECT_DOUBLE_EQ((*list)[0].reading_penalty, -std::log(21.0 / 121.0));
    EXPECT_FALSE((*list)[0].marked);
    EXPECT_TRUE((*list)[1].marked);
    EXPECT_EQ((*list)[1].reading_penalty, 0.0);
}

TEST(ToneMismatch, ScoresPerCharacter) {
    zhuyin::tone::install_table(
        std::make_shared<const zhuyin::tone::ToneTable>(zhuyin::tone::load_table("好\thao3 hao4\n了\tle5 liao3\n")));
    const std::vector<std::string> hao{"hao"};
    struct Case {
        std::vector<ToneMark> marks;
        std::string text;
        std::vector<std::string> syllables;
        unsigned expected;
    };
    const std::vector<Case> cases{
        {{{true, 3}}, "好", hao, 0},
        {{{true, 4}}, "好", hao, 1},
        {{{true, 1}}, "好", hao, 16},
        {{{false, 0}}, "好", hao, 0},
        {{{true, 2}}, "豪", hao, 1},
        {{{true, 3}, {true, 5}}, "好了", {"hao", "le"}, 0},
        {{{true, 3}}, "好了", hao, 0},
        {{{true, 1}, {true, 2}}, "了好", {"liao", "hao"}, 32},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(span::tone_mismatch(c.text, c.syllables, c.marks), c.expected) << c.text;
    }
    zhuyin::tone::install_table(nullptr);
}

TEST(SpanCache, StoresEmptyListsAndClearsPastTheLimitOnAMiss) {
    SearchContext context;
    span::SpanCache cache;
    const auto rows = rows_of({"ni"});
    const span::SpanRequest request{context, rows, 0, std::nullopt, 6, false};
    for (std::size_t i = 0; i <= span::max_cached_keys; ++i) {
        const auto list = cache.get_or_compute("k" + std::to_string(i), request);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->empty());
    }
    EXPECT_EQ(cache.size(), 8192u);
    cache.get_or_compute("k5", request);
    EXPECT_EQ(cache.size(), 8192u);
    cache.get_or_compute("new", request);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.contains("new"));
}

// Lists of forty words reach the byte bound long before the key bound: the
// cache then starts again instead of holding tens of megabytes.
TEST(SpanCache, AMissClearsACacheWhoseListsOutgrowTheByteBound) {
    auto dict = forty_ni_words();
    SearchContext context;
    context.dictionaries = {&dict};
    span::SpanCache cache;
    const auto rows = rows_of({"ni"});
    const span::SpanRequest request{context, rows, 0, std::nullopt, 20, false};
    const std::size_t one = span::held_bytes("k0", *cache.get_or_compute("k0", request));
    EXPECT_EQ(cache.bytes(), one);
    EXPECT_GT(one, 40 * sizeof(SpanWord));
    const std::size_t fit = span::max_cached_bytes / one;
    ASSERT_LT(fit, span::max_cached_keys);
    for (std::size_t i = 1; i < fit; ++i) cache.get_or_compute("k" + std::to_string(i), request);
    EXPECT_EQ(cache.size(), fit);
    EXPECT_LE(cache.bytes(), span::max_cached_bytes);
    // A hit adds nothing; the next miss starts again.
    cache.get_or_compute("k1", request);
    EXPECT_EQ(cache.size(), fit);
    cache.get_or_compute("past", request);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.contains("past"));
    EXPECT_EQ(cache.bytes(), span::held_bytes("past", *cache.get_or_compute("past", request)));
    cache.clear();
    EXPECT_EQ(cache.bytes(), 0u);
}

TEST(SpanCache, AMissKeepsLimitPlusTwentyFourWordsAndAHitReusesTheList) {
    auto dict = forty_ni_words();
    SearchContext context;
    context.dictionaries = {&dict};
    span::SpanCache cache;
    const auto rows = rows_of({"ni"});
    const auto list = cache.get_or_compute("ni", {context, rows, 0, std::nullopt, 6, false});
    EXPECT_EQ(list->size(), 30u);
    EXPECT_EQ(list->front().text, ideograph(39));
    // A hit returns the stored list whatever the request says.
    EXPECT_EQ(cache.get_or_compute("ni", {context, rows, 0, std::nullopt, 20, false}), list);
    EXPECT_EQ(cache.get_or_compute("other", {context, rows, 0, std::nullopt, 20, false})->size(), 40u);
    // A held list keeps its words' readings after the cache lets it go.
    cache.clear();
    ASSERT_EQ(list->back().syllables.size(), 1u);
    EXPECT_EQ(list->back().syllables[0], "ni");
}

// A list computed without the window stops at the limit; a request that
// reads the window must not be handed it, alone or among other spans, and
// the list then computed serves requests without the window too.
TEST(SpanCache, AListCutAtTheLimitIsComputedAgainForTheWindow) {
    auto dict = forty_ni_words();
    SearchContext context;
    context.dictionaries = {&dict};
    const auto rows = rows_of({"ni", "ni"});
    const auto one = std::span<const viterbi::SyllableRow>(rows).first(1);
    const std::vector<std::string> keys{"ni", "ni ni"};
    const auto whole = span::collect_words(context, one, 0, std::nullopt, 6 + span::window_extra);
    ASSERT_EQ(whole->size(), 30u);
    for (bool alone : {true, false}) {
        span::SpanCache cache;
        const span::SpanRequest cut{context, one, 0, std::nullopt, 6, false, false};
        const span::SpanRequest windowed{context, one, 0, std::nullopt, 6, false, true};
        const auto first = cache.get_or_compute("ni", cut);
        ASSERT_EQ(first->size(), 6u);
        EXPECT_TRUE(std::equal(first->begin(), first->end(), whole->begin()));
        EXPECT_EQ(cache.get_or_compute("ni", cut), first);
        span::SpanWords again;
        if (alone) {
            again = cache.get_or_compute("ni", windowed);
        } else {
            const std::vector<span::SpanRequest> both{windowed, {context, rows, 0, std::nullopt, 6, false, true}};
            again = cache.get_or_compute_run(keys, both).front();
        }
        EXPECT_EQ(*again, *whole) << alone;
        EXPECT_EQ(cache.get_or_compute("ni", cut), again) << alone;
        EXPECT_EQ(cache.bytes(), alone ? span::held_bytes("ni", *again)
                                       : span::held_bytes("ni", *again) +
                                             span::held_bytes("ni ni", *cache.get_or_compute("ni ni", cut)));
    }
    // A list shorter than the limit is whole without the window.
    auto three = dictionary_of("你\tni\t50\n泥\tni\t200\n尼\tni\t10\n");
    context.dictionaries = {&three};
    span::SpanCache cache;
    const auto short_list = cache.get_or_compute("ni", {context, one, 0, std::nullopt, 6, false, false});
    EXPECT_EQ(short_list->size(), 3u);
    EXPECT_EQ(cache.get_or_compute("ni", {context, one, 0, std::nullopt, 6, false, true}), short_list);
}

// Spans asked for together share one dictionary walk; each must get the
// list it would get alone, whether it was cached before, costed, toned or
// nine-key, and from every dictionary.
TEST(SpanCache, SpansAskedTogetherGetTheListsTheyGetAlone) {
    auto main = dictionary_of(
        "你\tni\t50\n泥\tni\t200\n里\tli\t80\n你好\tni hao\t30\n你号\tni hao\t3\n理会\tli hui\t9\n"
        "你好吗\tni hao ma\t7\n礼貌\tli mao\t12\n好\thao\t90\n");
    auto user = dictionary_of("你好\tni hao\t4\n泥壶\tni hu\t2\n");
    SearchContext context;
    context.dictionaries = {&main, &user};
    context.source_rows = {
        {{{"ni", 0.0}, {"li", 1.5}}, true}, {{{"h", 0.0}, {"m", 0.5}}, false}, {{{"ma", 0.0}}, true}};
    const auto rows = rows_of({"ni|li", "h\u2026|m\u2026", "ma"});
    const std::vector<ToneMark> tones{{true, 3}, {false, 0}, {true, 5}};
    for (bool nine_key : {false, true}) {
        for (bool toned : {false, true}) {
            span::SpanCache cache;
            std::vector<span::SpanRequest> requests;
            std::vector<std::string> keys;
            for (std::size_t length = 1; length <= rows.size(); ++length) {
                const auto span_rows = std::span<const span::SyllableRow>(rows).first(length);
                std::optional<std::span<const ToneMark>> span_tones;
                if (toned) span_tones = std::span<const ToneMark>(tones).first(length);
                requests.push_back({context, span_rows, 0, span_tones, length == 1 ? 1u : 6u, nine_key});
                keys.push_back(span::cache_key(span_rows, span_tones));
            }
            // One of them cached already.
            const auto cached = cache.get_or_compute(keys[1], requests[1]);
            const auto lists = cache.get_or_compute_run(keys, requests);
            ASSERT_EQ(lists.size(), rows.size());
            EXPECT_EQ(lists[1], cached);
            for (std::size_t i = 0; i < lists.size(); ++i) {
                const auto& r = requests[i];
                const std::size_t max = r.limit + span::window_extra;
                const auto alone = nine_key ? span::collect_words_nine_key(context, r.rows, 0, r.tones, max)
                                            : span::collect_words(context, r.rows, 0, r.tones, max);
                EXPECT_EQ(*lists[i], *alone) << "length " << i + 1 << " nine-key " << nine_key << " toned " << toned;
                EXPECT_EQ(cache.get_or_compute(keys[i], r), lists[i]);
            }
        }
    }
}

// Keys arrive while typing, and one cache is asked for the lists of each row
// sequence in turn: of all its rows, or, as a search asks, from every start
// up to every later row. Each must be the list a walk from the start gives.
// Spans that go on from leading rows no key goes on from are empty without
// a walk: the same leading rows with other last rows, longer and longer,
// some going on only in the user's dictionary. Walks go on from frontiers
// kept one or more rows back: syllables lengthened letter by letter, and
// rows parsed anew.
TEST(SpanCache, SpansAskedAsKeysArriveGetTheListsAWalkGives) {
    struct Case {
        const char* what;
        const char* main;
        const char* user;
        std::vector<std::vector<SyllableRow>> typed;
        bool every_start = false;
        std::size_t non_empty = 0;
    };
    const std::vector<Case> cases = {
        {"past dead leading rows",
         "你好吗呀\tni hao ma ya\t5\n你好吗呀呢\tni hao ma ya ne\t4\n里好马呀\tli hao ma ya\t2\n"
         "好吗呀呢\thao ma ya ne\t3\n",
         "理湖妈呀\tli hu ma ya\t2\n",
         {
             rows_of({"ni|li", "hao", "ma", "ya"}),       rows_of({"ni|li", "hao", "ma", "ya", "n\u2026"}),
             rows_of({"ni|li", "hao", "ma", "ya", "ne"}), rows_of({"ni|li", "hao", "mo", "ya"}),
             rows_of({"ni|li", "hao", "mo", "ya", "n\u2026"}), rows_of({"ni|li", "hao", "mo", "ya", "ne"}),
             rows_of({"ni|li", "hu", "ma", "y\u2026"}),  rows_of({"ni|li", "hu", "ma", "ya"}),
             rows_of({"ni|li", "hu", "ma", "ya", "ne"}),  rows_of({"ni|li", "hu", "ma", "ya", "ne", "ma"}),
             rows_of({"hao", "ma", "ya", "ne", "ma"}),    rows_of({"hao", "ma", "ya", "ne"}),
         },
         false, 6},
        {"from every start",
         "西\txi\t40\n先\txian\t50\n安\tan\t30\n是\tshi\t90\n四\tsi\t20\n大\tda\t60\n学\txue\t40\n"
         "西安\txi an\t20\n现实\txian shi\t25\n显示\txian shi\t15\n显示器\txian shi qi\t8\n"
         "西安市\txi an shi\t9\n是大\tshi da\t2\n大学\tda xue\t30\n学生\txue sheng\t30\n"
         "西安师大\txi an shi da\t4\n师大学生\tshi da xue sheng\t3\n西安四大学生\txi an si da xue sheng\t1\n",
         "先是\txian shi\t3\n安市大学\tan shi da xue\t2\n",
         {
             rows_of({"x\u2026"}),
             rows_of({"xi"}),
             rows_of({"xia"}),
             rows_of({"xian"}),
             rows_of({"xian", "s\u2026"}),
             rows_of({"xian", "shi|si"}),
             rows_of({"xian", "shi|si", "q\u2026"}),
             rows_of({"xian", "shi|si", "qi"}),
             rows_of({"xi", "an", "shi|si", "d\u2026"}),
             rows_of({"xi", "an", "shi|si", "da"}),
             rows_of({"xi", "an", "shi|si", "da", "x\u2026"}),
             rows_of({"xi", "an", "shi|si", "da", "xue"}),
             rows_of({"xi", "an", "shi|si", "da", "xue", "sh\u2026"}),
             rows_of({"xi", "an", "shi|si", "da", "xue", "sheng"}),
             rows_of({"xi", "an", "shi|si", "da", "xue", "sheng", "h\u2026"}),
         },
         true, 98},
    };
    for (const Case& c : cases) {
        auto main = dictionary_of(c.main);
        auto user = dictionary_of(c.user);
        SearchContext context;
        context.dictionaries = {&main, &user};
        span::SpanCache cache;
        std::size_t non_empty = 0;
        for (const auto& rows : c.typed) {
            for (std::size_t s = 0; s < (c.every_start ? rows.size() : 1); ++s) {
                std::vector<span::SpanRequest> requests;
                std::vector<std::string> keys;
                for (std::size_t e = c.every_start ? s + 1 : rows.size(); e <= rows.size(); ++e) {
                    const auto span_rows = std::span<const SyllableRow>(rows).subspan(s, e - s);
                    requests.push_back({context, span_rows, s, std::nullopt, 6, false});
                    keys.push_back(span::cache_key(span_rows));
                }
                const auto lists = cache.get_or_compute_run(keys, requests);
                ASSERT_EQ(lists.size(), requests.size()) << c.what;
                for (std::size_t i = 0; i < lists.size(); ++i) {
                    const auto alone =
                        span::collect_words(context, requests[i].rows, s, std::nullopt, 6 + span::window_extra);
                    EXPECT_EQ(*lists[i], *alone) << c.what << " " << keys[i];
                    EXPECT_TRUE(cache.contains(keys[i])) << c.what << " " << keys[i];
                    if (!alone->empty()) ++non_empty;
                }
            }
        }
        EXPECT_EQ(non_empty, c.non_empty) << c.what;
    }
}

// A walk goes on from where an earlier key's walk over the same leading
// rows stood, but only in the dictionaries that walk went through: with
// other dictionaries the lists are still the ones a walk from the start
// gives.
TEST(SpanCache, SpansTypedOnInOtherDictionariesGetTheListsAWalkGives) {
    auto main = dictionary_of("你好\tni hao\t30\n你好吗\tni hao ma\t7\n你好吗呀\tni hao ma ya\t5\n");
    auto user = dictionary_of("你好马\tni hao ma\t9\n你好马呀\tni hao ma ya\t2\n");
    SearchContext both;
    both.dictionaries = {&main, &user};
    SearchContext user_only;
    user_only.dictionaries = {&user};
    span::SpanCache cache;
    const std::vector<std::pair<const SearchContext*, std::vector<SyllableRow>>> typed = {
        {&both, rows_of({"ni", "hao"})},
        {&user_only, rows_of({"ni", "hao", "m\u2026"})},
        {&user_only, rows_of({"ni", "hao", "ma"})},
        {&both, rows_of({"ni", "hao", "ma", "ya"})},
    };
    for (const auto& [context, rows] : typed) {
        const std::string key = span::cache_key(rows);
        const span::SpanRequest request{*context, rows, 0, std::nullopt, 6, false};
        const auto lists = cache.get_or_compute_run(std::span<const std::string>(&key, 1),
                                                    std::span<const span::SpanRequest>(&request, 1));
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_EQ(*lists[0], *span::collect_words(*context, rows, 0, std::nullopt, 6 + span::window_extra)) << key;
    }
}

// The walks of lone rows outlast a clear that keeps them for the
// dictionaries it is given, and the next line's lists must still be the
// ones a walk from the start gives: with other counts, after clears or
// hand-overs that keep them or not, with a dictionary replaced in place
// (the user's words, as learning does) or another one first; whole and
// partial rows, toned, and spans going on from a lone row.
TEST(SpanCache, ListsAfterAClearKeepingLoneRowsAreTheListsAWalkGives) {
    const char* first_text = "西\txi\t40\n先\txian\t50\n现实\txian shi\t25\n显示\txian shi\t15\n是\tshi\t90\n";
    const char* other_text = "先\txian\t5\n鲜\txian\t60\n仙师\txian shi\t8\n西\txi\t4\n信\txin\t7\n";
    enum class Between { Clear, KeepFirst, KeepUser, TakeKeepingFirst, TakeKeepingUser };
    enum class Replaced { None, First, User };
    struct Case {
        const char* what;
        Between between;
        Replaced replaced = Replaced::None;
        bool other_first = false;
        bool counts = false;
        bool kept = true;
    };
    const std::vector<Case> cases = {
        {"kept, nothing changed", Between::KeepFirst},
        {"kept, other counts", Between::KeepFirst, Replaced::None, false, true},
        {"kept in a hand-over, other counts", Between::TakeKeepingFirst, Replaced::None, false, true},
        {"kept, the user's words replaced in place", Between::KeepFirst, Replaced::User},
        {"kept, another dictionary first", Between::KeepFirst, Replaced::None, true},
        {"cleared, the first replaced in place", Between::Clear, Replaced::First, false, false, false},
        {"the user's kept, the first replaced in place", Between::KeepUser, Replaced::First},
        {"the user's kept in a hand-over, the first replaced in place", Between::TakeKeepingUser, Replaced::First},
    };
    // The first rows are asked for whole only, and in the first line only:
    // that keeps the frontier after their first row before the row is
    // walked alone, and the next line wants the lone row's frontier.
    const std::vector<std::vector<SyllableRow>> typed = {rows_of({"xian", "shi"}), rows_of({"x\u2026"}),
                                                         rows_of({"xian"}), rows_of({"xian", "s\u2026"}),
                                                         rows_of({"xian", "shi"})};
    const std::vector<ToneMark> tones{{true, 1}, {true, 4}};
    for (const Case& c : cases) {
        auto first = dictionary_of(first_text);
        auto other = dictionary_of(other_text);
        auto user = dictionary_of("先是\txian shi\t3\n");
        std::uint32_t count = 0;
        SearchContext whole;
        whole.decayed_count = [&count](std::string_view w) { return w == "西" ? count : 0u; };
        SearchContext heads = whole;
        heads.learned_bound = 40u;
        span::SpanCache cache;
        for (int line = 0; line < 2; ++line) {
            const bool second = line == 1;
            if (second) {
                const bool keeping_first = c.between == Between::KeepFirst || c.between == Between::TakeKeepingFirst;
                const std::vector<const dictionary::Dictionary*> keeping =
                    keeping_first ? std::vector<const dictionary::Dictionary*>{&first, &other}
                                  : std::vector<const dictionary::Dictionary*>{&user};
                if (c.between == Between::Clear) {
                    cache.clear();
                } else if (c.between == Between::KeepFirst || c.between == Between::KeepUser) {
                    cache.clear_keeping_lone_rows_of(keeping);
                } else {
                    cache.take_contents(keeping);
                }
                EXPECT_EQ(cache.lone_rows() > 0, c.kept) << c.what;
                if (c.replaced == Replaced::First) first = dictionary_of(other_text);
                if (c.replaced == Replaced::User) user = dictionary_of("先是\txian shi\t3\n仙逝\txian shi\t9\n鲜\txian\t1\n");
                if (c.counts) count = 40;
            }
            const std::vector<const dictionary::Dictionary*> dictionaries{second && c.other_first ? &other : &first,
                                                                           &user};
            whole.dictionaries = dictionaries;
            heads.dictionaries = dictionaries;
            for (std::size_t t = 0; t < typed.size(); ++t) {
                const auto& rows = typed[t];
                if (second && t == 0) continue;
                for (bool toned : {false, true}) {
                    for (std::size_t s = 0; s < rows.size(); ++s) {
                        std::vector<span::SpanRequest> requests;
                        std::vector<std::string> keys;
                        for (std::size_t e = t == 0 ? rows.size() : s + 1; e <= rows.size(); ++e) {
                            const auto span_rows = std::span<const SyllableRow>(rows).subspan(s, e - s);
                            std::optional<std::span<const ToneMark>> span_tones;
                            if (toned) span_tones = std::span<const ToneMark>(tones).subspan(s, e - s);
                            requests.push_back({heads, span_rows, s, span_tones, 6, false});
                            keys.push_back(span::cache_key(span_rows, span_tones));
                        }
                        const auto lists = cache.get_or_compute_run(keys, requests);
                        for (std::size_t i = 0; i < lists.size(); ++i) {
                            const auto& r = requests[i];
                            const auto alone = span::collect_words(whole, r.rows, s, r.tones, 6 + span::window_extra);
                            EXPECT_EQ(*lists[i], *alone) << c.what << " line " << line << " " << keys[i];
                        }
                    }
                }
            }
        }
    }
}

// A span may read only the heads of long runs when nothing learned can lift
// a word from far down; its lists must be the ones reading every slot
// gives: with ties at the cut, alternative costs, an incomplete syllable,
// two dictionaries, and learned counts up to the bound it is given.
TEST(SpanCache, ListsFromTheHeadsOfLongRunsAreTheWholeRunsLists) {
    std::string main_text;
    std::string user_text;
    for (unsigned i = 0; i < 200; ++i) {
        // The tail shares one frequency, so a cut there ties.
        main_text += ideograph(i) + "\tshi\t" + std::to_string(i < 50 ? 1000 - 4 * i : 10) + "\n";
    }
    for (unsigned i = 0; i < 80; ++i) main_text += ideograph(300 + i) + "\tsi\t" + std::to_string(900 - 5 * i) + "\n";
    for (unsigned i = 0; i < 60; ++i) user_text += ideograph(150 + i) + "\tshi\t" + std::to_string(60 - i) + "\n";
    auto main = dictionary_of(main_text);
    auto user = dictionary_of(user_text);
    UserNgram personal;
    personal.record({std::nullopt, std::nullopt}, ideograph(199), 25);
    const std::string learned = ideograph(190);

    struct Case {
        const char* what;
        bool counts = false;
        bool model = false;
    };
    for (const Case& c : {Case{"nothing learned"}, Case{"counts", true}, Case{"personal model", false, true},
                          Case{"both", true, true}}) {
        SearchContext whole;
        whole.dictionaries = {&main, &user};
        whole.source_rows = {{{{"si", 0.0}, {"shi", 0.7}}, true}};
        if (c.counts) whole.decayed_count = [&](std::string_view w) { return w == learned ? 40u : 0u; };
        if (c.model) whole.ngram_blend.model = &personal;
        SearchContext heads = whole;
        heads.learned_bound = (c.counts ? 40u : 0u) + (c.model ? personal.follower_bound() : 0u);
        for (const auto& rows : {rows_of({"shi"}), rows_of({"si|shi"}), rows_of({"s\u2026"})}) {
            for (std::size_t limit : {6u, 12u, 20u}) {
                span::SpanCache cache;
                const std::string key = span::cache_key(rows);
                const auto list = cache.get_or_compute(key, {heads, rows, 0, std::nullopt, limit, false});
                const auto all = span::collect_words(whole, rows, 0, std::nullopt, limit + span::window_extra);
                EXPECT_EQ(*list, *all) << c.what << " " << key << " limit " << limit;
            }
        }
    }
}

// A partial last syllable matches dozens of keys of a few slots each; a list
// that may stop early reads first the keys whose best slot can weigh the
// most, and must still be the list reading every key gives: ties at the
// cut, keys without any seen word, one word under two neighbouring keys,
// alternative costs that set keys apart (also at a later start, and one
// below zero that lifts its keys' words), a marked dictionary, a key of a long run among them, and a learned count that
// lifts a rare word above the rest.
TEST(SpanCache, ListsThatLeaveLightKeysUnreadAreTheListsOfEveryKey) {
    const std::vector<std::string> finals = {"a",  "ai", "an", "ang", "ao", "e",   "ei", "eng",
                                             "i",  "ia", "ian", "iang", "iao", "ie", "in", "ing",
                                             "iu", "ong", "ou", "u",  "uan", "un", "uo"};
    std::string main_text;
    std::string marked_text;
    unsigned next = 0;
    auto entry = [&next](const std::string& key, unsigned frequency) {
        std::string word = ideograph(next++);
        word += ideograph(next++);
        return word + "\t" + key + "\t" + std::to_string(frequency) + "\n";
    };
    for (unsigned j = 0; j < finals.size(); ++j) {
        const std::string key = "xi l" + finals[j];
        // Best slots from 100 down to 64 in steps of 4, many keys alike;
        // some keys' last word never seen.
        for (unsigned w = 0; w <= j % 4; ++w) {
            main_text += entry(key, j % 7 == 3 && w == j % 4 ? 0 : 100 - 4 * (j % 10) - w);
        }
        if (j % 3 == 0) main_text += entry("si l" + finals[j], 240 - j);
        if (j % 5 == 1) marked_text += entry(key, 600 + j);
        main_text += entry("li l" + finals[j], 70 + j);
    }
    const std::string twice = ideograph(900) + ideograph(901);
    main_text += twice + "\txi la\t96\n" + twice + "\txi lai\t96\n";
    for (unsigned i = 0; i < 70; ++i) main_text += entry("xi li", 90 - i);
    // Below the list's words unless its cost lifts it.
    main_text += entry("si lue", 62);
    const std::string rare = ideograph(950) + ideograph(951);
    main_text += rare + "\txi lue\t3\n";
    auto main = dictionary_of(main_text);
    auto marked = dictionary_of(marked_text);
    marked.set_exact_only(true);

    struct Case {
        const char* what;
        std::vector<SyllableRow> rows;
        std::size_t start = 0;
        bool counts = false;
        double si_cost = 0.9;
    };
    const std::vector<Case> cases = {
        {"one spelling", rows_of({"xi", "l\u2026"})},
        {"costed spellings", rows_of({"xi|si|li", "l\u2026"})},
        {"costed at a later start", rows_of({"xi|zi", "l\u2026"}), 1},
        {"a cost below zero", rows_of({"xi|si", "l\u2026"}), 0, false, -0.5},
        {"learned", rows_of({"xi|si", "l\u2026"}), 0, true},
    };
    for (const Case& c : cases) {
        SearchContext whole;
        whole.dictionaries = {&main, &marked};
        whole.source_rows = {{{{"xi", 0.0}, {"si", c.si_cost}, {"li", 0.3}}, true},
                             {{{"zi", 0.0}, {"xi", 0.4}}, true},
                             {{{"l", 0.0}}, false}};
        if (c.counts) whole.decayed_count = [&](std::string_view w) { return w == rare ? 40u : 0u; };
        SearchContext heads = whole;
        heads.learned_bound = c.counts ? 40u : 0u;
        for (std::size_t limit : {2u, 6u, 20u}) {
            for (bool window : {false, true}) {
                const std::size_t max = limit + (window ? span::window_extra : 0);
                span::SpanCache cache;
                const auto list = cache.get_or_compute(span::cache_key(c.rows),
                                                       {heads, c.rows, c.start, std::nullopt, limit, false, window});
                const auto all = span::collect_words(whole, c.rows, c.start, std::nullopt, max);
                ASSERT_FALSE(all->empty()) << c.what;
                EXPECT_EQ(*list, *all) << c.what << " limit " << limit << " window " << window;
                if (c.counts) {
                    EXPECT_EQ(all->front().text, rare) << c.what;
                }
            }
        }
    }
}

std::vector<SpanWord> numbered(std::size_t n) {
    static const std::vector<std::string> reading{"x"};
    std::vector<SpanWord> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back({std::to_string(i), reading, 0, 0, 0, 1, false});
    return out;
}

std::vector<std::size_t> indices_of(const std::vector<span::kept::KeptWord>& kept) {
    std::vector<std::size_t> out;
    for (const auto& [index, word] : kept) out.push_back(index);
    return out;
}

TEST(KeepWords, RescuesUpToThreeWindowWordsThatMatchBetter) {
    // Scores by index: kept words 0..5 score 1 (index 2 is NaN and ignored);
    // window words score their own index over ten, the last one (30) lies
    // beyond the window.
    const viterbi::CharMatchScorer scorer = [](std::size_t start, std::string_view text, std::span<const std::string>) {
        EXPECT_EQ(start, 4u);
        const int i = std::stoi(std::string(text));
        if (i == 2) return std::numeric_limits<double>::quiet_NaN();
        if (i < 6) return 1.0;
        if (i == 30) return 100.0;
        return i == 7 ? 2.9 : i == 29 ? 2.9 : i / 10.0;
    };
    const auto list = numbered(31);
    EXPECT_EQ(indices_of(span::kept::keep_words(list, 6, 4, scorer)),
              (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 7, 29, 28}));
    // No more words than the limit: nothing to rescue.
    const auto six = numbered(6);
    EXPECT_EQ(indices_of(span::kept::keep_words(six, 6, 4, scorer)), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    const auto three = numbered(3);
    EXPECT_EQ(indices_of(span::kept::keep_words(three, 6, 4, scorer)), (std::vector<std::size_t>{0, 1, 2}));
    // A scorer that answers 0.0 for every word rescues nothing.
    const viterbi::CharMatchScorer zero = [](std::size_t, std::string_view, std::span<const std::string>) { return 0.0; };
    EXPECT_EQ(span::kept::keep_words(list, 6, 4, zero).size(), 6u);
    EXPECT_EQ(span::kept::keep_words(list, 6, 4, nullptr).size(), 6u);
    EXPECT_EQ(indices_of(span::kept::keep_words(list, 0, 4, nullptr)), (std::vector<std::size_t>{0, 1, 2}));
    // A limit of 0 keeps none, so any finite window score beats −infinity.
    EXPECT_EQ(indices_of(span::kept::keep_words(list, 0, 4, zero)), (std::vector<std::size_t>{0, 1, 2}));
}

}  // namespace
}  // namespace veltrana::core::sentence::testing
