/*
 * Checks the lattice search from dictionary to sentences, then its single steps on hand-made
 * lattices. The Search tests put a dictionary, and where needed a model, tones, costs or hooks,
 * into one shared context and compare the texts, their order and the exact scores that come back.
 * One span cache lives through each test, so runs reuse word lists unless the test clears it. The
 * LatticeOps tests skip the dictionary and call the predecessor, pruning, backtracking and reading
 * steps on nodes with known scores, which makes ties and cuts easy to follow.
 */
#include "fixtures.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrana::core::sentence::testing {
namespace {

using viterbi::Lattice;
using viterbi::LatticeNode;
using viterbi::SearchContext;
using viterbi::Sentence;

// Each line holds a word, its syllables separated by spaces, and its count, with tabs between. The
// counts add up to 870, the total that every word's own score is divided by.
constexpr std::string_view basic_words =
    "你\tni\t100\n泥\tni\t50\n好\thao\t100\n号\thao\t40\n你好\tni hao\t500\n不\tbu\t80\n";

class Search : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests that need other words assign to dict_ again. The context holds its address, so it
        // sees the new words without being set up again.
        dict_ = dictionary_of(basic_words);
        context_.dictionaries = {&dict_};
    }
    std::vector<Sentence> run(const std::vector<viterbi::SyllableRow>& rows, std::size_t max, bool keep = false) {
        return viterbi::search(context_, rows, keep, max, cache_);
    }
    double total() const { return std::log(static_cast<double>(dict_.total_frequency())); }

    dictionary::Dictionary dict_;
    SearchContext context_;
    span::SpanCache cache_;
};

TEST_F(Search, MissingInputGivesNothing) {
    EXPECT_TRUE(run({}, 5).empty());
    auto rows = rows_of({"ni", "hao"});
    EXPECT_TRUE(run(rows, 0).empty());
    // A row without alternatives empties the whole result: the search does not fall back to a
    // sentence over the rows before it.
    rows.back().clear();
    EXPECT_TRUE(run(rows, 5).empty());
    EXPECT_FALSE(viterbi::nine_key_search(context_, rows, cache_).has_value());
    EXPECT_FALSE(viterbi::nine_key_search(context_, {}, cache_).has_value());
}

TEST_F(Search, TrailingLetterRules) {
    const auto vowel = rows_of({"ni", "hao", "i\u2026"});
    auto dropped = run(vowel, 1);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].text, "你好");
    EXPECT_EQ(dropped[0].syllables, (std::vector<std::string>{"ni", "hao"}));

    // Kept, the vowel matches no word here and becomes a raw segment that carries the typed
    // letter, without the ellipsis, into the text.
    auto kept = run(vowel, 1, true);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].text, "你好i");
    EXPECT_TRUE(kept[0].segments.back().raw);

    // The nine-key search always leaves a lone vowel out.
    auto nine = viterbi::nine_key_search(context_, vowel, cache_);
    ASSERT_TRUE(nine.has_value());
    EXPECT_EQ(nine->text, "你好");

    // A lone initial stays, as a prefix of the syllables it may begin.
    auto initial = run(rows_of({"ni", "hao", "b\u2026"}), 1);
    ASSERT_EQ(initial.size(), 1u);
    EXPECT_EQ(initial[0].text, "你好不");

    // A vowel after an incomplete syllable is not a trailing letter.
    auto after_partial = run(rows_of({"ni", "h\u2026", "i\u2026"}), 1);
    ASSERT_EQ(after_partial.size(), 1u);
    EXPECT_EQ(after_partial[0].text, "你好i");
}

TEST_F(Search, SpansWithAnIncompleteSyllableUseThePartialLimit) {
    std::string text(basic_words);
    unsigned i = 0;
    for (std::string_view s : {"ba", "bai", "ban", "bang", "bao", "bei", "ben", "beng", "bi", "bian", "biao", "bie",
                               "bin", "bing", "bo", "bu"}) {
        // Sixteen syllables with four words each give 64 words under b, and 40 more are added for
        // hao. Both exceed the largest list expected below, so the limits and not the dictionary
        // decide the sizes.
        for (int k = 0; k < 4; ++k, ++i) text += ideograph(i) + "\t" + std::string(s) + "\t" + std::to_string(i + 1) + "\n";
    }
    for (int k = 0; k < 40; ++k, ++i) text += ideograph(i) + "\thao\t" + std::to_string(i + 1) + "\n";
    dict_ = dictionary_of(text);
    ASSERT_FALSE(run(rows_of({"ni", "hao", "b\u2026"}), 1).empty());
    // Without hints a miss computes the limit's words: 20 under the partial
    // limit, 12 under a lone whole syllable's.
    const auto rows = rows_of({"b\u2026"});
    const span::SpanRequest probe{context_, rows, 0, std::nullopt, 1, false, false};
    // contains is asked first because get_or_compute fills in a missing key itself, and the size
    // would then describe the probe instead of what the search stored.
    ASSERT_TRUE(cache_.contains("b\u2026"));
    EXPECT_EQ(cache_.get_or_compute("b\u2026", probe)->size(), 20u);
    ASSERT_TRUE(cache_.contains("hao"));
    EXPECT_EQ(cache_.get_or_compute("hao", probe)->size(), 12u);
    EXPECT_TRUE(cache_.contains("hao b\u2026"));
    EXPECT_TRUE(cache_.contains("ni hao b\u2026"));
    // With hints it computes limit + 24 words for rescues: 44 and 36, and
    // the lists cut before are computed again, not reused.
    context_.char_match = [](std::size_t, std::string_view, std::span<const std::string>) { return 0.0; };
    ASSERT_FALSE(run(rows_of({"ni", "hao", "b\u2026"}), 1).empty());
    EXPECT_EQ(cache_.get_or_compute("b\u2026", probe)->size(), 44u);
    EXPECT_EQ(cache_.get_or_compute("hao", probe)->size(), 36u);
}

TEST_F(Search, TypedTonesExtendTheSpanKeys) {
    const auto rows = rows_of({"ni", "hao"});
    context_.tone_marks = {{true, 3}, {false, 0}};
    ASSERT_FALSE(run(rows, 1).empty());
    // The part after # lists the tones of the span's own positions, with 0 for one that was not
    // typed. A span with no typed tone, like hao alone, keeps the plain key, so toned and toneless
    // lists never share an entry.
    EXPECT_TRUE(cache_.contains("ni#3"));
    EXPECT_TRUE(cache_.contains("ni hao#3 0"));
    EXPECT_TRUE(cache_.contains("hao"));
    // Spans past the last tone mark get no tone slice at all.
    cache_.clear();
    context_.tone_marks = {{true, 3}};
    ASSERT_FALSE(run(rows, 1).empty());
    EXPECT_TRUE(cache_.contains("ni#3"));
    EXPECT_TRUE(cache_.contains("ni hao"));
    // The nine-key search never reads tones.
    cache_.clear();
    ASSERT_TRUE(viterbi::nine_key_search(context_, rows, cache_).has_value());
    EXPECT_TRUE(cache_.contains("ni"));
}

TEST_F(Search, RawSyllablesScoreMinusThirtyEach) {
    const auto sentences = run(rows_of({"qiong", "zhuai", "xue"}), 3);
    // Three results are allowed, but none of these syllables has a word, so the only path is three
    // raw segments at -30 each, -90 in all.
    ASSERT_EQ(sentences.size(), 1u);
    EXPECT_EQ(sentences[0].text, "qiongzhuaixue");
    EXPECT_EQ(sentences[0].score, -90.0);
    EXPECT_EQ(sentences[0].lm_score, -90.0);
    ASSERT_EQ(sentences[0].segments.size(), 3u);
    for (const auto& segment : sentences[0].segments) EXPECT_TRUE(segment.raw);
    EXPECT_EQ(sentences[0].segments[1].syllables, (std::vector<std::string>{"zhuai"}));
}

TEST_F(Search, AWordTheModelDoesNotKnowUsesItsOwnScore) {
    dict_ = dictionary_of("你好\tni hao\t500\n");
    TableModel model;
    context_.language_model = &model;
    // A word's own score is the log of its count plus one, less the log of the dictionary's total,
    // less 4. Here that is log(501/500) - 4, about -3.998. The model is set but has no entries, so
    // both scores fall back to it.
    const double own = std::log(501.0) - std::log(500.0) - 4.0;
    auto sentences = run(rows_of({"ni", "hao"}), 1);
    ASSERT_EQ(sentences.size(), 1u);
    EXPECT_DOUBLE_EQ(sentences[0].score, own);
    EXPECT_DOUBLE_EQ(sentences[0].lm_score, own);

    // The path takes the triple score, the plain part the pair score.
    model.pairs[{"", "你好"}] = -2.0;
    model.triples[{"", "", "你好"}] = -1.5;
    cache_.clear();
    sentences = run(rows_of({"ni", "hao"}), 1);
    EXPECT_DOUBLE_EQ(sentences[0].score, -1.5);
    EXPECT_DOUBLE_EQ(sentences[0].lm_score, -2.0);
}

// More words start at a position than one model call scores: each word
// keeps its own score in every call, the model or not.
TEST_F(Search, ManyWordsAtOnePositionKeepTheirOwnScores) {
    std::string words;
    double total = 0.0;
    for (unsigned k = 0; k < 40; ++k) {
        // The counts fall from 1000 to 610 in steps of 10, so the words rank in the order of k and
        // a score given to the wrong word would show.
        words += ideograph(k) + "\tni\t" + std::to_string(1000 - 10 * k) + "\n";
        total += 1000 - 10 * k;
    }
    dict_ = dictionary_of(words);
    // A lone whole syllable is otherwise cut to 12 words, too few for this test.
    context_.syllable_word_limit = 40;
    TableModel model;
    // The elements of a braced list in a range-for must share one type, hence the casts. The model
    // is empty, so both passes expect the same fallback scores.
    for (const lm::LanguageModel* with : {static_cast<const lm::LanguageModel*>(nullptr),
                                          static_cast<const lm::LanguageModel*>(&model)}) {
        context_.language_model = with;
        cache_.clear();
        const auto sentences = run(rows_of({"ni"}), 9);
        ASSERT_EQ(sentences.size(), 9u);
        for (unsigned k = 0; k < 9; ++k) {
            EXPECT_EQ(sentences[k].text, ideograph(k)) << k;
            EXPECT_DOUBLE_EQ(sentences[k].score, std::log(1001.0 - 10 * k) - std::log(total) - 4.0) << k;
        }
    }
}

// A path's first word is scored after the sentence-start word where the
// model has a score there, else without a previous word as before.
TEST_F(Search, TheFirstWordIsReadAfterTheSentenceStart) {
    TableModel model;
    context_.language_model = &model;
    // A triple's key runs from the oldest word to the newest, with an empty text where there is no
    // word.
    model.triples[{"", "", "你"}] = -2.0;
    model.triples[{"", "", "泥"}] = -3.0;
    model.pairs[{"", "泥"}] = -3.5;
    auto sentences = run(rows_of({"ni"}), 2);
    EXPECT_EQ(texts_of(sentences), (std::vector<std::string>{"你", "泥"}));

    // Only 泥 gets entries after the sentence start. It rises from -3 to -1 and passes 你, which
    // keeps its score of -2 without a previous word. The choice is made for each word, not for the
    // whole position.
    model.triples[{"", "<s>", "泥"}] = -1.0;
    model.pairs[{"<s>", "泥"}] = -1.25;
    cache_.clear();
    sentences = run(rows_of({"ni"}), 2);
    ASSERT_EQ(texts_of(sentences), (std::vector<std::string>{"泥", "你"}));
    EXPECT_DOUBLE_EQ(sentences[0].score, -1.0);
    EXPECT_DOUBLE_EQ(sentences[0].lm_score, -1.25);
    EXPECT_DOUBLE_EQ(sentences[1].score, -2.0);
}

// A single transition reads the model as the search's columns do: a start
// after the sentence-start word where the model has a score there, else
// without a previous word; a word the model does not know takes the
// fallback.
TEST_F(Search, OneTransitionReadsTheStartAsTheColumnsDo) {
    TableModel model;
    model.triples[{"", "", "你"}] = -2.0;
    model.triples[{"", "<s>", "泥"}] = -1.0;
    model.triples[{"", "", "泥"}] = -3.0;
    model.triples[{"", "你", "好"}] = -0.5;
    model.triples[{"不", "你", "好"}] = -0.25;
    const NgramBlend blend;
    const NgramContext start{};
    struct Case {
        NgramContext history;
        std::string_view word;
        double expected;
    };
    // A history names the nearest word first, the reverse of the triple's key: {"你", "不"} before 好
    // reads the entry 不, 你, 好. In the last case 泥 has scores only at a start, and with a history
    // these are not used, so it takes the fallback of -7.
    const Case cases[] = {
        {start, "你", -2.0},
        {start, "泥", -1.0},
        {start, "号", -7.0},
        {{"你", std::nullopt}, "好", -0.5},
        {{"你", "不"}, "好", -0.25},
        {{"你", "不"}, "泥", -7.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(viterbi::transition(&model, blend, c.history, c.word, -7.0), c.expected) << c.word;
    }
    // Without a model the fallback comes back unchanged.
    EXPECT_EQ(viterbi::transition(nullptr, blend, start, "你", -7.0), -7.0);
}

// A complete sentence adds half the model's log ratio of ending after its
// last word to ending on average; a model without the end word adds nothing.
TEST_F(Search, TheSentenceEndReordersCompleteSentences) {
    TableModel model;
    context_.language_model = &model;
    model.triples[{"", "", "好"}] = -2.0;
    model.triples[{"", "", "号"}] = -1.8;
    model.pairs[{"", "好"}] = -2.0;
    model.pairs[{"", "号"}] = -1.8;
    auto sentences = run(rows_of({"hao"}), 2);
    EXPECT_EQ(texts_of(sentences), (std::vector<std::string>{"号", "好"}));

    // The pair without a previous word is the average end score. 好 gains half of -0.8 + 1.0, which
    // is 0.1, and ends at -1.9. 号 loses half of 3.0 - 1.0, which is 1.0, and ends at -2.8, so the
    // two change places.
    model.pairs[{"", "</s>"}] = -1.0;
    model.pairs[{"好", "</s>"}] = -0.8;
    model.pairs[{"号", "</s>"}] = -3.0;
    cache_.clear();
    const auto built = viterbi::build_search_lattice(context_, rows_of({"hao"}), false, 2, cache_);
    // If a read wrote the end score back into the lattice, the second pass would add it twice and
    // its scores would differ from the first.
    for (int pass = 0; pass < 2; ++pass) {
        // The lattice keeps no end score: each read adds it once.
        sentences = viterbi::read_sentences(context_, built, 2);
        ASSERT_EQ(texts_of(sentences), (std::vector<std::string>{"好", "号"}));
        EXPECT_DOUBLE_EQ(sentences[0].score, -2.0 + 0.1);
        EXPECT_DOUBLE_EQ(sentences[0].lm_score, -2.0 + 0.1);
        EXPECT_DOUBLE_EQ(sentences[1].score, -1.8 - 1.0);
    }
    // A word the model has no end score for ends as often as the average.
    model.pairs.erase({"号", "</s>"});
    cache_.clear();
    sentences = run(rows_of({"hao"}), 2);
    EXPECT_EQ(texts_of(sentences), (std::vector<std::string>{"号", "好"}));
    EXPECT_DOUBLE_EQ(sentences[0].score, -1.8);
}

TEST_F(Search, UserCountsPersonalModelAndCharacterMatchAdjustTheScore) {
    dict_ = dictionary_of("你好\tni hao\t500\n");
    const double own = std::log(501.0) - std::log(500.0) - 4.0;
    context_.decayed_count = [](std::string_view) { return 1000u; };
    FakeNgram ngram;
    ngram.word = "你好";
    ngram.bonus = 3.0;
    context_.ngram_blend.model = &ngram;
    context_.char_match = [](std::size_t start, std::string_view, std::span<const std::string> syllables) {
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(syllables.size(), 2u);
        return 0.25;
    };
    const auto sentences = run(rows_of({"ni", "hao"}), 1);
    ASSERT_EQ(sentences.size(), 1u);
    // The use count is capped at 20.
    EXPECT_DOUBLE_EQ(sentences[0].score, own + 3.0 + 0.5 * std::log(21.0) + 0.25);
    EXPECT_DOUBLE_EQ(sentences[0].lm_score, own);
}

TEST_F(Search, CostsOfAlternativesEnterScoreAndCostSum) {
    dict_ = dictionary_of("是\tshi\t100\n四\tsi\t10\n");
    // The costs come from source_rows in the context, which must match the searched rows position
    // by position and spelling by spelling; the rows passed to the search carry none.
    context_.source_rows = {{{{"shi", 0.0}, {"si", 5.0}}, true}};
    const auto sentences = run(rows_of({"shi|si"}), 9);
    ASSERT_EQ(texts_of(sentences), (std::vector<std::string>{"是", "四"}));
    EXPECT_EQ(sentences[0].cost_sum, 0.0);
    EXPECT_EQ(sentences[1].cost_sum, 5.0);
    const double total = std::log(110.0);
    // The cost is subtracted in full: log(11/110) - 4 - 5 is about -11.3.
    EXPECT_DOUBLE_EQ(sentences[1].score, std::log(11.0) - total - 4.0 - 5.0);
    // Nine-key lists carry no costs.
    const auto nine = viterbi::nine_key_search(context_, rows_of({"shi|si"}), cache_);
    ASSERT_TRUE(nine.has_value());
    EXPECT_EQ(nine->cost_sum, 0.0);
}

TEST_F(Search, EqualTextsGiveOneSentence) {
    // The single word 你好 has count 1 and scores log(2/2011) - 4, about -10.9. The path 你 + 好
    // scores twice log(1001/2011) - 4, about -9.4, so it wins although it has more words.
    dict_ = dictionary_of("你\tni\t1000\n好\thao\t1000\n你好\tni hao\t1\n泥\tni\t10\n");
    const auto sentences = run(rows_of({"ni", "hao"}), 9);
    const auto texts = texts_of(sentences);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "你好"), 1);
    ASSERT_FALSE(sentences.empty());
    EXPECT_EQ(sentences[0].text, "你好");
    // The better path of the two (你 + 好) is the one kept.
    EXPECT_EQ(sentences[0].segments.size(), 2u);
    // The duplicate is removed without taking up a place among the results.
    EXPECT_EQ(texts, (std::vector<std::string>{"你好", "泥好"}));
}

TEST_F(Search, OneResultUsesOneBestPathPerWord) {
    const auto one = run(rows_of({"ni", "hao"}), 1);
    ASSERT_EQ(one.size(), 1u);
    const auto many = run(rows_of({"ni", "hao"}), 9);
    // All four pairs share the same total, so the products of count plus one decide: 泥好 has 51 *
    // 101 = 5151 and 你号 has 101 * 41 = 4141. The word 你好 and the path 你 + 好 give the same text and
    // appear once.
    EXPECT_EQ(texts_of(many), (std::vector<std::string>{"你好", "泥好", "你号", "泥号"}));
    EXPECT_EQ(many[0].text, one[0].text);
    // Keeping several paths per word must not change the best one, in text or in score.
    EXPECT_DOUBLE_EQ(many[0].score, one[0].score);
}

TEST_F(Search, NineKeySearchIgnoresCharacterHints) {
    context_.char_match = [](std::size_t, std::string_view text, std::span<const std::string>) {
        return text == "泥" ? 50.0 : 0.0;
    };
    const auto rows = rows_of({"ni"});
    EXPECT_EQ(run(rows, 1).at(0).text, "泥");
    // The context still holds the hook, so 你 coming first now can only mean that this search does
    // not use it.
    cache_.clear();
    EXPECT_EQ(viterbi::nine_key_search(context_, rows, cache_)->text, "你");
}

// Thirteen syllables with two one-character words each: the plain k-best list
// holds 8 sentences, the splice step adds more.
std::string two_words_per_syllable(std::size_t n, std::vector<viterbi::SyllableRow>& rows) {
    static constexpr std::string_view syllables[] = {"ba", "bo", "da", "de", "ga", "ge", "ka",
                                                     "ke", "ma", "me", "na", "ne", "pa", "po"};
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        // The even ideograph is the more frequent word at every position, still 113 against 49 at
        // the fourteenth, so the best sentence is made of the even ones.
        text += ideograph(static_cast<unsigned>(2 * i)) + "\t" + std::string(syllables[i]) + "\t" +
                std::to_string(100 + i) + "\n";
        text += ideograph(static_cast<unsigned>(2 * i + 1)) + "\t" + std::string(syllables[i]) + "\t" +
                std::to_string(10 + 3 * i) + "\n";
        rows.push_back({{std::string(syllables[i]), true}});
    }
    return text;
}

TEST_F(Search, SpliceAndDiverseRunFromThirteenSyllables) {
    struct Case {
        std::size_t syllables;
        std::size_t max;
        std::size_t expected;
    };
    // The step up needs both the length and the count: twelve syllables stop at 8 sentences for a
    // max of 10, and thirteen give only 2 for a max of 8 but fill a max of 9 or 10.
    for (const Case c : {Case{12, 10, 8}, Case{13, 10, 10}, Case{13, 8, 2}, Case{13, 9, 9}}) {
        std::vector<viterbi::SyllableRow> rows;
        dict_ = dictionary_of(two_words_per_syllable(c.syllables, rows));
        cache_.clear();
        const auto sentences = run(rows, c.max);
        EXPECT_EQ(sentences.size(), c.expected) << c.syllables << " " << c.max;
        auto texts = texts_of(sentences);
        // unique finds only neighbours that are equal, so the texts are sorted first.
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
        std::string best;
        for (std::size_t i = 0; i < c.syllables; ++i) best += ideograph(static_cast<unsigned>(2 * i));
        ASSERT_FALSE(sentences.empty());
        // Adding splices and reordering for variety must leave the best sentence in front.
        EXPECT_EQ(sentences[0].text, best);
    }
}

// ---- The lattice operations on hand-made lattices ----

Lattice small_lattice() {
    Lattice lattice(3);
    lattice[0].push_back(LatticeNode{});
    lattice[1] = {lattice_node("甲", 0, -3.0), lattice_node("乙", 0, -1.0), lattice_node("丙", 0, -1.0), lattice_node("丁", 0, -2.0)};
    lattice[2] = {lattice_node("戊", 1, -4.0, 1)};
    return lattice;
}

// A search shares the positions it takes from a kept lattice: what it
// writes there must not reach the kept one, nor the next search from it.
TEST(LatticeOps, WritingASharedPositionLeavesTheOtherLatticeAsItWas) {
    const Lattice kept = small_lattice();
    Lattice next(3);
    next.share(1, kept);
    // Reading through a const reference leaves the position shared, so the two addresses are
    // equal. Access through next itself is for writing and must give it a copy of its own first.
    const Lattice& read = next;
    EXPECT_EQ(&read[1], &kept[1]);
    next[1].push_back(lattice_node("己", 0, -5.0));
    ASSERT_EQ(kept[1].size(), 4u);
    EXPECT_EQ(next[1].size(), 5u);
    EXPECT_EQ(kept[1].back().text, "丁");
    EXPECT_TRUE(read[2].empty());
}

TEST(LatticeOps, BestPredecessorTakesTheFirstOfEqualValues) {
    const auto lattice = small_lattice();
    const NgramBlend blend;
    // 乙 and 丙 both reach -1.0 - 0.5 = -1.5, and the lower index wins.
    EXPECT_EQ(viterbi::best_predecessor(lattice, 1, "w", nullptr, blend, -0.5), (std::pair<std::size_t, double>{1, -1.5}));
    const auto empty = viterbi::best_predecessor(Lattice(2), 1, "w", nullptr, blend, -0.5);
    // Index 0 is also returned when the position is empty, so only the score of minus infinity
    // tells that there is no predecessor.
    EXPECT_EQ(empty.first, 0u);
    EXPECT_EQ(empty.second, -std::numeric_limits<double>::infinity());

    TableModel model;
    // 甲 has the worst score so far, but the model makes it -3 + 0 = -3 while the others fall back
    // to -5 and reach -6 at best. The transition has to be part of the comparison.
    model.triples[{"", "甲", "w"}] = 0.0;
    EXPECT_EQ(viterbi::best_predecessor(lattice, 1, "w", &model, blend, -5.0), (std::pair<std::size_t, double>{0, -3.0}));
}

TEST(LatticeOps, PredecessorsSortStablyAndKeepTheBeam) {
    const auto lattice = small_lattice();
    const NgramBlend blend;
    using Pairs = std::vector<std::pair<double, std::size_t>>;
    // These pairs hold the score first and the index second, the reverse of best_predecessor.
    EXPECT_EQ(viterbi::predecessors(lattice, 1, "w", nullptr, blend, 0.0, 1), (Pairs{{-1.0, 1}}));
    EXPECT_EQ(viterbi::predecessors(lattice, 1, "w", nullptr, blend, 0.0, 4),
              (Pairs{{-1.0, 1}, {-1.0, 2}, {-2.0, 3}, {-3.0, 0}}));
    EXPECT_EQ(viterbi::predecessors(lattice, 1, "w", nullptr, blend, 0.0, 2), (Pairs{{-1.0, 1}, {-1.0, 2}}));
    // The personal model's blend applies to every transition.
    FakeNgram ngram;
    ngram.word = "w";
    ngram.bonus = 1.0;
    // The bonus of 1 is added to the transition, so 乙 goes from -1 to 0.
    const NgramBlend with_model{0.8, 8.0, 0.5, 0.75, &ngram};
    EXPECT_EQ(viterbi::predecessors(lattice, 1, "w", nullptr, with_model, 0.0, 1), (Pairs{{0.0, 1}}));
}

TEST(LatticeOps, HistoryOfATransition) {
    const auto lattice = small_lattice();
    TableModel model;
    // From 戊 (position 2) the history is 戊 after 乙.
    model.triples[{"乙", "戊", "w"}] = -0.25;
    const NgramBlend blend;
    // 戊 already carries the path's -4, and the model adds -0.25.
    EXPECT_EQ(viterbi::best_predecessor(lattice, 2, "w", &model, blend, -9.0), (std::pair<std::size_t, double>{0, -4.25}));
    // From the start node there is no history at all.
    model.triples[{"", "", "w"}] = -0.5;
    EXPECT_EQ(viterbi::best_predecessor(lattice, 0, "w", &model, blend, -9.0), (std::pair<std::size_t, double>{0, -0.5}));
}

TEST(LatticeOps, PruneKeepsAtMostBeamNodesPerWordAndCapsThePosition) {
    std::vector<LatticeNode> nodes;
    // The ten nodes of 同 from position 1 score 0 to -9, and the other words fall between them at
    // -0.5, -1.5 and so on, so a limit per word and a limit per position keep different nodes.
    for (int i = 0; i < 10; ++i) nodes.push_back(lattice_node("同", 1, -static_cast<double>(i)));
    nodes.push_back(lattice_node("同", 2, -20.0));
    for (int i = 0; i < 40; ++i) nodes.push_back(lattice_node(ideograph(static_cast<unsigned>(i)), 0, -0.5 - i));

    auto beam_one = nodes;
    viterbi::prune_position(beam_one, 8, 1);
    ASSERT_EQ(beam_one.size(), 8u);
    EXPECT_EQ(beam_one[0].score, 0.0);
    EXPECT_EQ(beam_one[1].score, -0.5);
    // The best eight in order, though the rest are never put in order.
    auto sorted = nodes;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const LatticeNode& a, const LatticeNode& b) { return a.score > b.score; });
    // With a beam of 1 only the cap of eight applies: 同 stays at 0, -1, -2 and -3, next to four
    // other words.
    for (std::size_t i = 0; i < beam_one.size(); ++i) EXPECT_EQ(beam_one[i].score, sorted[i].score) << i;

    auto beam_four = nodes;
    viterbi::prune_position(beam_four, 8, 4);
    // The cap grows with the beam, 8 * 4 = 32. Of the ten nodes of 同 that start at 1, four remain.
    EXPECT_EQ(beam_four.size(), 32u);
    const auto same = std::count_if(beam_four.begin(), beam_four.end(),
                                    [](const LatticeNode& n) { return n.text == "同" && n.start == 1; });
    EXPECT_EQ(same, 4);
    EXPECT_TRUE(std::is_sorted(beam_four.begin(), beam_four.end(),
                               [](const LatticeNode& a, const LatticeNode& b) { return a.score > b.score; }));

    // Equal scores keep their order.
    std::vector<LatticeNode> ties{lattice_node("a", 0, -1.0), lattice_node("b", 0, -1.0), lattice_node("c", 0, 0.0)};
    viterbi::prune_position(ties, 8, 1);
    EXPECT_EQ(ties[0].text, "c");
    EXPECT_EQ(ties[1].text, "a");
    EXPECT_EQ(ties[2].text, "b");
    // Past the cap too: the first eight of equal nodes, in their order.
    std::vector<LatticeNode> many_ties;
    for (unsigned i = 0; i < 12; ++i) many_ties.push_back(lattice_node(ideograph(i), 0, -1.0));
    // A partial sort does not keep equal elements in order by itself, so the original order has to
    // settle which of the twelve survive the cut.
    viterbi::prune_position(many_ties, 8, 1);
    ASSERT_EQ(many_ties.size(), 8u);
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(many_ties[i].text, ideograph(i)) << i;
}

TEST(LatticeOps, BacktrackAndNodePair) {
    const auto lattice = small_lattice();
    const Sentence s = viterbi::backtrack(lattice, 2, 0);
    EXPECT_EQ(s.text, "乙戊");
    EXPECT_EQ(s.syllables, (std::vector<std::string>{"x", "x"}));
    ASSERT_EQ(s.segments.size(), 2u);
    EXPECT_EQ(s.segments[0].text, "乙");
    // The sentence takes the last node's score as it is, because that already includes 乙; adding
    // the nodes up would give -5.
    EXPECT_EQ(s.score, -4.0);
    EXPECT_EQ(s.lm_score, -4.0);

    using Pair = std::pair<std::optional<std::string_view>, std::optional<std::string_view>>;
    // The pair is the node's word and the word before it. The start node counts as no word, so it
    // gives nullopt and not an empty text.
    EXPECT_EQ(viterbi::node_pair(lattice, 0, 0), (Pair{}));
    EXPECT_EQ(viterbi::node_pair(lattice, 1, 2), (Pair{"丙", std::nullopt}));
    EXPECT_EQ(viterbi::node_pair(lattice, 2, 0), (Pair{"戊", "乙"}));
}

TEST(LatticeOps, SentencesOfEqualScoresComeInTheirNodesOrder) {
    Lattice lattice(2);
    lattice[0].push_back(LatticeNode{});
    lattice[1] = {lattice_node("甲", 0, -3.0), lattice_node("乙", 0, -1.0), lattice_node("丙", 0, -1.0),
                  lattice_node("丁", 0, -2.0), lattice_node("戊", 0, -1.0)};
    const viterbi::SearchLattice built{std::make_shared<const Lattice>(std::move(lattice)), 1, 1};
    const SearchContext context;
    // Each count must return the beginning of one fixed order. A count of 2 cuts through the three
    // words tied at -1 and has to keep 乙 and 丙, the first two in the lattice.
    for (std::size_t count = 2; count <= 5; ++count) {
        const std::vector<std::string> all{"乙", "丙", "戊", "丁", "甲"};
        EXPECT_EQ(texts_of(viterbi::read_sentences(context, built, count)),
                  std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count)))
            << count;
    }
}

}  // namespace
}  // namespace veltrana::core::sentence::testing
