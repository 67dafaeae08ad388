/*
 * Runs rank_candidates twice against a fake backend: the first call finds no reply and stores a
 * request, the test plants that request with scores of its own, and an equal second call reorders
 * the list in place. The second call has to build the same request, or the planted reply is not
 * found. The tests check how the model, language-model and prior parts add up, which candidates
 * take part, and when a reply is ignored or overruled by learned counts. The last test covers the
 * helpers for request keys and segment scores.
 */
#include "veltrana-core/engine/query/choice_ranking.hpp"

#include "candidate_lists.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace veltrana::core::engine::choice {
namespace {

using namespace query::test;

// A candidate with one syllable, so that the fake scorer can encode it.
Candidate item(std::string text, CandidateKind kind = CandidateKind::Chinese) {
    Candidate c = make(std::move(text), kind);
    c.syllables = {"x"};
    return c;
}

// A ranker with one cached reply, a flat language model and settable counts.
struct FakeBackend final : ChoiceBackend {
    // The whole request is compared, so any change of context, texts or units between two runs
    // counts as a miss.
    std::optional<ChoiceRequest> cached_for;
    // One score per text of the request, in the request's order.
    std::vector<float> scores;
    // Requests pile up instead of replacing each other, so the size shows how many runs stored
    // one.
    std::vector<ChoiceRequest> pending;
    std::map<std::string, std::uint32_t> counts;
    std::map<std::string, double> lm;
    bool no_inputs_for_sentences = false;

    std::optional<std::vector<std::uint32_t>> build_inputs(std::string_view,
                                                           std::span<const std::string> syllables) override {
        // One unit per syllable, all 7, which tells these units from the 3s of encode_text.
        return std::vector<std::uint32_t>(syllables.size(), 7);
    }
    std::optional<std::vector<std::uint32_t>> encode_text(std::string_view text) override {
        // One unit per byte: "hello" gives five.
        return std::vector<std::uint32_t>(text.size(), 3);
    }
    std::optional<CachedScores> cached_result(const ChoiceRequest& request) override {
        // 42 is an arbitrary mark that a test can find again in last_choice.reply_value.
        if (cached_for && *cached_for == request) return CachedScores{scores, 42};
        return std::nullopt;
    }
    void store_pending(ChoiceRequest request) override { pending.push_back(std::move(request)); }
    std::optional<std::vector<double>> sentence_scores(std::string_view, std::span<const std::string>) override {
        return std::nullopt;
    }
    double segment_score(std::optional<std::string_view>, std::string_view text) override {
        auto it = lm.find(std::string(text));
        // Unlisted texts all score -10, so by default the language model favours nobody and the
        // order rests on the model score and the prior.
        return it == lm.end() ? -10.0 : it->second;
    }
    std::optional<std::string> context_last_word(std::string_view) override { return std::nullopt; }
    std::uint32_t count_under_input(std::string_view, std::string_view word) override {
        auto it = counts.find(std::string(word));
        return it == counts.end() ? 0 : it->second;
    }
};

RankingInput input_for(std::string typed, bool english = false) {
    // Answers with the same two characters whatever length is asked for. It is static so that the
    // callable still exists after this function returns.
    static auto history = [](std::size_t) { return std::string("上文"); };
    return RankingInput{std::move(typed), 0, english, std::nullopt, history, {}};
}

// The first run leaves one pending request and keeps the order; once the
// reply is cached, the same run applies it.
TEST(ChoiceRanking, CacheMissLeavesOneRequestThenAReplyApplies) {
    std::vector<Candidate> list = {item("甲"), item("乙"), item("丙")};
    FakeBackend backend;
    EXPECT_FALSE(rank_candidates(list, input_for("jia"), backend));
    ASSERT_EQ(backend.pending.size(), 1u);
    EXPECT_EQ(backend.pending[0].context, "上文");
    EXPECT_EQ(backend.pending[0].texts, (Texts{"甲", "乙", "丙"}));
    EXPECT_FALSE(backend.pending[0].host_context);
    EXPECT_EQ(texts_of(list), (Texts{"甲", "乙", "丙"}));

    backend.cached_for = backend.pending[0];
    // A lead of 20 is enough to lift 丙 over the better prior of the first position.
    backend.scores = {0.0f, 0.0f, 20.0f};
    const auto outcome = rank_candidates(list, input_for("jia"), backend);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(texts_of(list), (Texts{"丙", "甲", "乙"}));
    // The winner came from index 2 and went to index 0.
    EXPECT_EQ(outcome->last_choice.shift, 2u);
    EXPECT_EQ(outcome->last_choice.reply_value, 42u);
    // Counted in characters: 上文 is two characters but six bytes.
    EXPECT_EQ(outcome->last_choice.context_chars, 2u);
    EXPECT_EQ(outcome->last_choice.host_context, false);
    ASSERT_EQ(outcome->scores.size(), 3u);
    // The scores stay in request order although the list has been reordered; sorted by the new
    // order, this entry would have index 1.
    EXPECT_EQ(outcome->scores[2].index, 2u);
    EXPECT_DOUBLE_EQ(outcome->scores[0].prior, chinese_prior[0]);
}

TEST(ChoiceRanking, TheWorkedExampleKeepsThePositionZeroCandidate) {
    std::vector<Candidate> list = {item("甲"), item("乙")};
    FakeBackend backend;
    rank_candidates(list, input_for("x"), backend);
    backend.cached_for = backend.pending.at(0);
    backend.scores = {0.0f, 1.0f};
    const auto outcome = rank_candidates(list, input_for("x"), backend);
    ASSERT_TRUE(outcome);
    // The model part is a log-softmax of the raw scores: ln(e^0 + e^1) is about 1.313, which gives
    // 0 - 1.313 and 1 - 1.313.
    EXPECT_NEAR(outcome->scores[0].model, -1.313, 1e-3);
    EXPECT_NEAR(outcome->scores[1].model, -0.313, 1e-3);
    auto total = [](const ChoiceScore& s) { return s.model + s.lm + s.prior; };
    // -1.313 - 10 - 0.071 against -0.313 - 10 - 3.443: the model prefers 乙 by 1, but the priors
    // differ by about 3.372, so 甲 stays first.
    EXPECT_NEAR(total(outcome->scores[0]), -11.384, 1e-3);
    EXPECT_NEAR(total(outcome->scores[1]), -13.756, 1e-3);
    EXPECT_EQ(texts_of(list), (Texts{"甲", "乙"}));
}

// Positions 8 and 9 share their prior: with equal model and language-model
// parts their totals are equal, and the later item wins.
TEST(ChoiceRanking, EqualTotalsChooseTheLaterItem) {
    std::vector<Candidate> list;
    Texts expected = {"w9"};
    for (int i = 0; i < 10; ++i) {
        list.push_back(item("w" + std::to_string(i)));
        if (i < 9) expected.push_back("w" + std::to_string(i));
    }
    FakeBackend backend;
    RankingInput in = input_for("x");
    // All ten items must be examined for the tie to arise; tier 0, the default of input_for, stops
    // after five.
    in.tier = 2;
    rank_candidates(list, in, backend);
    backend.cached_for = backend.pending.at(0);
    // The first eight trail by 10, which leaves w8 and w9 to decide the outcome.
    backend.scores = {0, 0, 0, 0, 0, 0, 0, 0, 10, 10};
    const auto outcome = rank_candidates(list, in, backend);
    ASSERT_TRUE(outcome);
    // An exact comparison on purpose: a tie needs equal doubles, and a nearly equal pair would not
    // test the rule.
    EXPECT_EQ(outcome->scores[8].model + outcome->scores[8].lm + outcome->scores[8].prior,
              outcome->scores[9].model + outcome->scores[9].lm + outcome->scores[9].prior);
    EXPECT_EQ(texts_of(list), expected);
    EXPECT_EQ(outcome->last_choice.shift, 9u);
}

// A NaN or infinite model score never promotes its candidate, and does not
// spoil the others.
TEST(ChoiceRanking, NonFiniteScoresNeverPromote) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::vector<float> scores;
        Texts expected;
        // Whether the second run returns an outcome. An outcome can still leave the order as it
        // was.
        bool applied;
    };
    // In the first two rows the finite scores are equal and the prior keeps 甲 in front. In the
    // third, 30 carries 丙 past it despite the NaN beside it. The last has no finite score at all,
    // so there is no outcome.
    const Case cases[] = {
        {{0.0f, nan, 0.0f}, {"甲", "乙", "丙"}, true},
        {{0.0f, inf, 0.0f}, {"甲", "乙", "丙"}, true},
        {{0.0f, -nan, 30.0f}, {"丙", "甲", "乙"}, true},
        {{nan, nan, inf}, {"甲", "乙", "丙"}, false},
    };
    for (const Case& c : cases) {
        std::vector<Candidate> list = {item("甲"), item("乙"), item("丙")};
        FakeBackend backend;
        rank_candidates(list, input_for("x"), backend);
        backend.cached_for = backend.pending.at(0);
        backend.scores = c.scores;
        EXPECT_EQ(rank_candidates(list, input_for("x"), backend).has_value(), c.applied);
        EXPECT_EQ(texts_of(list), c.expected);
    }
}

TEST(ChoiceRanking, SkippedCandidatesCountTowardsTheLimitAndWinnersMoveToTheFirstItem) {
    // Saver tier: 5 examined; three Custom phrases leave two rankable ones.
    std::vector<Candidate> list = {item("c1", CandidateKind::Custom), item("c2", CandidateKind::Custom),
                                   item("c3", CandidateKind::Custom), item("甲"),
                                   item("乙", CandidateKind::Sentence), item("丙")};
    FakeBackend backend;
    rank_candidates(list, input_for("x"), backend);
    ASSERT_EQ(backend.pending.size(), 1u);
    // 丙 is the sixth candidate and falls outside the five examined, although the request has just
    // two texts.
    EXPECT_EQ(backend.pending[0].texts, (Texts{"甲", "乙"}));
    backend.cached_for = backend.pending[0];
    backend.scores = {0.0f, 30.0f};
    const auto outcome = rank_candidates(list, input_for("x"), backend);
    ASSERT_TRUE(outcome);
    // 乙 moves to index 3, the place of the first ranked item, and not to the top of the list, so
    // the Custom phrases keep their places.
    EXPECT_EQ(texts_of(list), (Texts{"c1", "c2", "c3", "乙", "甲", "丙"}));
    // The Sentence candidate has its language-model part and prior halved.
    EXPECT_DOUBLE_EQ(outcome->scores[1].lm, -10.0 * sentence_weight);
    // The prior index is the position in the full list, 4, and not 乙's place 1 among the ranked
    // items.
    EXPECT_DOUBLE_EQ(outcome->scores[1].prior, chinese_prior[4] * sentence_weight);
}

TEST(ChoiceRanking, FewerThanTwoItemsOrCorrectedTextsOrAWrongLengthDoNothing) {
    FakeBackend backend;
    // Outside English mode the English and Emoji entries are skipped, which leaves one item and
    // nothing to choose between.
    std::vector<Candidate> one = {item("甲"), item("x", CandidateKind::English), item("☺", CandidateKind::Emoji)};
    EXPECT_FALSE(rank_candidates(one, input_for("x"), backend));
    EXPECT_TRUE(backend.pending.empty());

    std::vector<Candidate> list = {item("甲"), item("乙")};
    const std::vector<std::string> corrected = {"乙"};
    RankingInput in = input_for("x");
    // With 乙 among the converted texts no request is stored, while the same list without this
    // setting gets one below.
    in.converted_texts = corrected;
    EXPECT_FALSE(rank_candidates(list, in, backend));
    EXPECT_TRUE(backend.pending.empty());

    rank_candidates(list, input_for("x"), backend);
    backend.cached_for = backend.pending.at(0);
    // One score for two texts: a reply of the wrong length is dropped as a whole and not applied
    // in part.
    backend.scores = {1.0f};
    EXPECT_FALSE(rank_candidates(list, input_for("x"), backend));
}

TEST(ChoiceRanking, EnglishModeRanksEnglishWordsOtherThanTheTypedOne) {
    // "Hello" counts as the typed "hello" despite its capital and is left out, as is the Chinese
    // candidate in this mode.
    std::vector<Candidate> list = {item("Hello", CandidateKind::English), item("help", CandidateKind::English),
                                   item("hell", CandidateKind::English), item("你", CandidateKind::Chinese)};
    FakeBackend backend;
    // Returns exactly as many characters as asked for, so the context size below reveals the
    // length the ranker requests at tier 1.
    static auto history = [](std::size_t n) { return std::string(n, 'a'); };
    RankingInput in{"hello", 1, true, std::nullopt, history, {}};
    rank_candidates(list, in, backend);
    ASSERT_EQ(backend.pending.size(), 1u);
    EXPECT_EQ(backend.pending[0].texts, (Texts{"help", "hell"}));
    EXPECT_EQ(backend.pending[0].context.size(), 96u);
    // The 3s show that the units come from encode_text on the typed letters, one for each byte of
    // "hello".
    EXPECT_EQ(backend.pending[0].units, std::vector<std::uint32_t>(5, 3));
    backend.cached_for = backend.pending[0];
    backend.scores = {0.0f, 5.0f};
    const auto outcome = rank_candidates(list, in, backend);
    ASSERT_TRUE(outcome);
    // "hell" takes index 1, the place of the first ranked item, behind the skipped "Hello".
    EXPECT_EQ(texts_of(list), (Texts{"Hello", "hell", "help", "你"}));
    // English words get no language-model part, so the fake's default of -10 does not appear here.
    EXPECT_DOUBLE_EQ(outcome->scores[0].lm, 0.0);
    EXPECT_DOUBLE_EQ(outcome->scores[0].prior, english_prior[1] * english_prior_scale);
}

TEST(ChoiceRanking, HostTextIsTheContextCutToTheTier) {
    std::vector<Candidate> list = {item("甲"), item("乙")};
    FakeBackend backend;
    RankingInput in = input_for("x");
    std::string host;
    // 40 characters, more than the 32 kept at tier 0. All are alike, so the test does not show
    // which end is cut.
    for (int i = 0; i < 40; ++i) host += "字";
    in.surrounding_text = host;
    rank_candidates(list, in, backend);
    ASSERT_EQ(backend.pending.size(), 1u);
    // Set because surrounding_text is present; the history callable is then not the source of the
    // context.
    EXPECT_TRUE(backend.pending[0].host_context);
    // The cut is made in characters, and 字 takes three bytes in UTF-8: 96 bytes in all.
    EXPECT_EQ(backend.pending[0].context.size(), 32u * 3);
}

TEST(ChoiceRanking, AMoreOftenChosenLongWordOverridesTheModel) {
    std::vector<Candidate> list = {item("甲"), item("一二三四"), item("五六七八"), item("乙")};
    FakeBackend backend;
    // 乙 is the model's favourite by 40 but was chosen once, while the two four-character words
    // were chosen twice each.
    backend.counts = {{"一二三四", 2}, {"五六七八", 2}, {"乙", 1}};
    rank_candidates(list, input_for("x"), backend);
    backend.cached_for = backend.pending.at(0);
    backend.scores = {0.0f, 0.0f, 0.0f, 40.0f};
    ASSERT_TRUE(rank_candidates(list, input_for("x"), backend));
    // Equal counts: the later long word.
    EXPECT_EQ(texts_of(list), (Texts{"五六七八", "甲", "一二三四", "乙"}));
}

TEST(ChoiceHelpers, RequestKeyAndSegmentScore) {
    const std::vector<std::pair<std::string, bool>> pairs = {{"ni", true}, {"h", false}};
    // The context, the byte 0x01, then the syllables joined by |, with ~ after an incomplete one.
    // In the literal the escape ends at n because n is no hex digit; a syllable starting with a to
    // f would need a split literal.
    EXPECT_EQ(request_key("上文", pairs), std::string("上文\x01ni|h~"));
    // The separator stays even when both sides are empty.
    EXPECT_EQ(request_key("", {}), std::string("\x01"));

    // Knows 你好 at the start and 世界 after 你好; any other combination is unknown.
    auto pair = [](std::optional<std::string_view> prev, std::string_view word) -> std::optional<double> {
        if (word == "你好" && !prev) return -1.0;
        if (word == "世界" && prev == "你好") return -2.0;
        return std::nullopt;
    };
    // Without segmentation every character costs the unknown-word score.
    EXPECT_DOUBLE_EQ(segment_score(std::nullopt, "你好", no_segmenter(), pair), -37.0);

    struct Words final : Segmenter {
        // The result is a list of runs, each a list of words. Texts other than these two give no
        // segmentation.
        std::optional<std::vector<std::vector<std::string>>> segment(std::string_view text) const override {
            if (text == "你好世界啊") return std::vector<std::vector<std::string>>{{"你好", "世界"}, {"啊"}};
            if (text == "上文你好") return std::vector<std::vector<std::string>>{{"上文", "你好"}};
            return std::nullopt;
        }
    } words;
    // 你好 at the start costs 1, 世界 after it 2, and 啊, which the pair function does not know, 18.5:
    // -21.5 together.
    EXPECT_DOUBLE_EQ(segment_score(std::nullopt, "你好世界啊", words, pair), -1.0 - 2.0 - 18.5);
    EXPECT_EQ(context_last_word("上文你好", words), "你好");
    // None of these three texts yields words, so there is no last word to return.
    EXPECT_EQ(context_last_word("hello", words), std::nullopt);
    EXPECT_EQ(context_last_word("", words), std::nullopt);
    EXPECT_EQ(context_last_word("不懂", words), std::nullopt);
}

}  // namespace
}  // namespace veltrana::core::engine::choice
