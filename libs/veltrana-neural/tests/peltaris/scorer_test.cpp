/*
 * Checks candidate scoring, pinyin-to-character scoring and text generation against the
 * double-precision reference model. Each test makes a tiny random model, turns it into a CharLm
 * through the real weight and vocabulary readers, and compares the result with log-probabilities
 * summed from the reference logits. Sequences start with id 2, and where a <sep> token exists it
 * divides the pinyin from the characters. Contexts are kept very small so that the length limits
 * can be hit exactly.
 */
#include "tiny_model.hpp"

#include "veltrana-neural/peltaris/p2c.hpp"
#include "veltrana-neural/peltaris/scorer.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace veltrana::neural;
using namespace veltrana::neural::peltaris;
namespace log = veltrana::base::log;

CharLm build(const tiny::Model& m) {
    // The span handed to the reader does not own its bytes, so they sit in a named local that
    // lives until the weights are loaded.
    const std::string bytes = tiny::weights(m);
    auto reader = safetensors::Reader::parse(std::as_bytes(std::span(bytes.data(), bytes.size())));
    auto model = char_lm::load_weights(*reader, m.config, ComputeType::F32);
    EXPECT_TRUE(model);
    auto vocab = parse_char_vocab(tiny::vocab_json(m.tokens));
    EXPECT_TRUE(vocab);
    return CharLm(std::move(*model), std::move(*vocab), std::nullopt);
}

// The sum of the reference log-probabilities of `targets` read at the
// positions after `lead` in the sequence lead + targets.
double reference_score(const tiny::Model& m, std::vector<std::uint32_t> lead, const std::vector<std::uint32_t>& targets) {
    std::vector<std::uint32_t> seq = lead;
    seq.insert(seq.end(), targets.begin(), targets.end());
    // The last target is only predicted, never read, so it is left out of the input. This is why a
    // sequence may be one longer than the context and still be scored.
    if (!targets.empty()) seq.pop_back();
    auto logits = tiny::reference_logits(m, seq);
    const std::size_t V = m.config.vocab_size;
    double s = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // The row at a position predicts the next id. With 3 lead ids and 2 targets the input has
        // 4 ids, and rows 2 and 3 score the targets. The lead must not be empty, or the
        // subtraction would wrap.
        const std::size_t pos = lead.size() - 1 + i;
        auto row = tiny::log_softmax(std::vector<double>(logits.begin() + pos * V, logits.begin() + (pos + 1) * V));
        s += row[targets[i]];
    }
    return s;
}

TEST(Score, SumsTheLogProbabilitiesAfterTheContextAndKeepsThePrefix) {
    auto m = tiny::make({30, 2, 16, 2, 16});
    CharLm lm = build(m);
    EXPECT_TRUE(scorer::score(lm, "你好", {})->empty());
    // Without candidates there is nothing to compute, so no prefix is stored either.
    EXPECT_FALSE(lm.prefix_slot().entry);

    const std::vector<std::string> candidates = {"的", "我是", ""};
    auto scores = scorer::score(lm, "你好", candidates);
    ASSERT_TRUE(scores) << scores.error().to_string();
    ASSERT_EQ(scores->size(), 3u);
    const auto& v = lm.vocab();
    // The tolerance covers the gap between the model's single precision and the reference's double
    // precision.
    EXPECT_NEAR((*scores)[0], reference_score(m, {2, v.id_of(U'你'), v.id_of(U'好')}, {v.id_of(U'的')}), 1e-4);
    EXPECT_NEAR((*scores)[1],
                reference_score(m, {2, v.id_of(U'你'), v.id_of(U'好')}, {v.id_of(U'我'), v.id_of(U'是')}), 1e-4);
    EXPECT_EQ((*scores)[2], 0.0);
    // An empty candidate sums nothing and yields negative zero. The comparison above accepts
    // either zero, so the sign is checked on its own.
    EXPECT_TRUE(std::signbit((*scores)[2]));
    // The prefix is the context without its last character, behind id 2.
    ASSERT_TRUE(lm.prefix_slot().entry);
    // The last context character stays out because its row predicts the first character of each
    // candidate.
    EXPECT_EQ(lm.prefix_slot().entry->key, (std::vector<std::uint32_t>{2, v.id_of(U'你')}));

    // An empty context: every row starts with id 2 and the prefix is empty.
    auto empty = scorer::score(lm, "", std::vector<std::string>{"好"});
    ASSERT_TRUE(empty);
    EXPECT_NEAR((*empty)[0], reference_score(m, {2}, {v.id_of(U'好')}), 1e-4);
    // The slot now holds the newer, empty key: a new context replaces the entry from the earlier
    // call.
    EXPECT_TRUE(lm.prefix_slot().entry->key.empty());
}

TEST(Score, LongCandidatesKeepTheirLastCharacters) {
    // context 8: a 10-character candidate keeps its last 7, the prefix is cut to nothing.
    auto m = tiny::make({30, 1, 8, 2, 8});
    CharLm lm = build(m);
    const std::string ten = "你好的我是他们中国人";
    auto scores = scorer::score(lm, "大小上", std::vector<std::string>{ten});
    ASSERT_TRUE(scores) << scores.error().to_string();
    auto ids = lm.vocab().encode(ten);
    std::vector<std::uint32_t> last7(ids.end() - 7, ids.end());
    // What remains is one context character plus 7 candidate characters, 8 in all. Id 2 and the
    // two earlier context characters are dropped, and the first three characters of the candidate
    // add nothing to the score.
    EXPECT_NEAR((*scores)[0], reference_score(m, {lm.vocab().id_of(U'上')}, last7), 1e-4);
    EXPECT_TRUE(lm.prefix_slot().entry->key.empty());
}

TEST(ScoreP2c, ScoresAfterPinyinAndSeparatorAndChecksTheContext) {
    // Id 2, six pinyin letters and the separator make 8 ids, and four candidate characters make
    // 12. The last is not read, so 11 positions are needed: context 10 must refuse and context 11
    // must do.
    auto m10 = tiny::make({30, 1, 8, 2, 10}, 3, true);
    CharLm lm10 = build(m10);
    ASSERT_TRUE(lm10.vocab().has_sep);
    P2cScorer small(std::move(lm10));
    log::set_filter("warn");
    {
        log::ScopedCapture capture(log::ScopedCapture::Others::Mute);
        // The scorer object turns the error into an empty list and a warning, so a caller sees
        // only that there are no scores.
        EXPECT_TRUE(small.rescore("", "nihaon", std::vector<std::string>{"你好的我"}).empty());
        EXPECT_NE(capture.text().find("P2C 重打分失败，本次不用"), std::string::npos);
        EXPECT_NE(capture.text().find("corrupt model: P2C scoring exceeds model context"), std::string::npos);
    }
    auto m11 = tiny::make({30, 1, 8, 2, 11}, 3, true);
    CharLm lm11 = build(m11);
    // Refers into lm11, which is moved into a scorer further down, so it must not be used after
    // that point.
    const auto& v = lm11.vocab();
    std::vector<std::uint32_t> lead = {2};
    // Each pinyin letter is a token of its own; syllables are not grouped.
    for (char32_t c : std::u32string(U"nihaon")) lead.push_back(v.id_of(c));
    lead.push_back(v.sep_id);
    auto scores = scorer::score_p2c(lm11, "nihaon", std::vector<std::string>{"你好的我", "你"});
    ASSERT_TRUE(scores) << scores.error().to_string();
    EXPECT_NEAR((*scores)[0], reference_score(m11, lead, lm11.vocab().encode("你好的我")), 1e-4);
    EXPECT_NEAR((*scores)[1], reference_score(m11, lead, {v.id_of(U'你')}), 1e-4);

    // Unknown characters in a candidate give no scores and no warning.
    P2cScorer scorer(std::move(lm11));
    // The filter is still at warn, so a warning from this call would appear in the captured text.
    log::ScopedCapture capture(log::ScopedCapture::Others::Mute);
    EXPECT_TRUE(scorer.rescore("", "ni", std::vector<std::string>{"龘"}).empty());
    EXPECT_TRUE(capture.text().empty());

    // This model is made without a separator token, which the scoring function itself refuses.
    CharLm plain = build(tiny::make({30, 1, 8, 2, 10}));
    auto refused = scorer::score_p2c(plain, "ni", std::vector<std::string>{"你"});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_string(),
              "corrupt model: Peltaris Serradel model requires a <sep> token in its vocabulary");
}

TEST(SentenceScorers, TheVocabularyChoosesTheScorerAfterAWarmUp) {
    // A separator in the vocabulary selects the scorer that can generate; without one, generating
    // gives an empty list and rescoring still returns one score for each candidate.
    auto p2c = make_sentence_scorer(build(tiny::make({30, 1, 8, 2, 16}, 4, true)));
    ASSERT_TRUE(p2c);
    EXPECT_TRUE((*p2c)->can_generate());
    auto plain = make_sentence_scorer(build(tiny::make({30, 1, 8, 2, 16})));
    ASSERT_TRUE(plain);
    EXPECT_FALSE((*plain)->can_generate());
    EXPECT_TRUE((*plain)->generate("ni", 5, 32).empty());
    EXPECT_EQ((*plain)->rescore("你", "", std::vector<std::string>{"好", "的"}).size(), 2u);
}

TEST(Generate, GreedySearchFollowsTheReferenceArgmax) {
    auto m = tiny::make({30, 2, 16, 2, 16}, 11, true, 1.0f);
    CharLm lm = build(m);
    const auto& v = lm.vocab();
    std::vector<std::uint32_t> seq = {2, v.id_of(U'n'), v.id_of(U'i'), v.sep_id};
    std::string want;
    double want_score = 0;
    // Four steps match the limit of four new characters passed to generate below.
    for (int step = 0; step < 4; ++step) {
        auto logits = tiny::reference_logits(m, seq);
        // The last 30 values are the row of the last position, as the vocabulary has 30 tokens.
        auto row = tiny::log_softmax(std::vector<double>(logits.end() - 30, logits.end()));
        const auto best = static_cast<std::uint32_t>(std::max_element(row.begin(), row.end()) - row.begin());
        // Added before the end check, so the probability of ending the text counts towards the
        // score.
        want_score += row[best];
        // Id 2 also marks the end, and it adds no text.
        if (best == 2) break;
        want += v.tokens[best];
        seq.push_back(best);
    }
    // Width 0 behaves like width 1, which is greedy search.
    for (std::size_t width : {0u, 1u}) {
        auto got = p2c::generate(lm.model(), v, v.sep_id, "ni", width, 4);
        ASSERT_TRUE(got) << got.error().to_string();
        // If the very first choice is the end, the text is empty and generate leaves it out.
        if (want.empty()) {
            EXPECT_TRUE(got->empty());
        } else {
            ASSERT_EQ(got->size(), 1u);
            EXPECT_EQ((*got)[0].first, want);
            EXPECT_NEAR((*got)[0].second, want_score, 1e-3);
        }
    }
}

TEST(Generate, BeamsGiveDistinctTextsBestFirstWithinTheContext) {
    auto m = tiny::make({30, 1, 16, 2, 12}, 5, true, 1.0f);
    CharLm lm = build(m);
    const auto& v = lm.vocab();
    auto got = p2c::generate(lm.model(), v, v.sep_id, "nihao", 4, 5);
    ASSERT_TRUE(got);
    EXPECT_LE(got->size(), 4u);
    for (std::size_t i = 0; i < got->size(); ++i) {
        EXPECT_FALSE((*got)[i].first.empty());
        // Comparing with each earlier result checks both that no text repeats and that the scores
        // never rise.
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE((*got)[i].first, (*got)[j].first);
            EXPECT_GE((*got)[j].second, (*got)[i].second);
        }
    }
    // Nothing to generate with max_new 0; prompt (7) + max_new equal to the context is allowed.
    auto none = p2c::generate(lm.model(), v, v.sep_id, "nihao", 4, 0);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_TRUE(p2c::generate(lm.model(), v, v.sep_id, "nihao", 4, 5));
    // One more than allowed: 7 + 6 = 13 against a context of 12.
    auto too_long = p2c::generate(lm.model(), v, v.sep_id, "nihao", 4, 6);
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error().to_string(), "corrupt model: 珀岩·栖纹的拼音和生成长度超出模型上下文");
    // A vocabulary smaller than the width offers every token.
    EXPECT_TRUE(p2c::generate(lm.model(), v, v.sep_id, "", 64, 3));
}

}  // namespace
