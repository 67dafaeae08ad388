// The engine's choice state: hint requests and their cache, the one pending
// candidate request and the answered one, and what happens when the model
// cannot answer: no loop of queries asking the same thing again.

#include "veltrana-core/engine/choice/ranker.hpp"
#include "veltrana-core/engine/query/choice_ranking.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace veltrana::core::engine::choice {
namespace {

using Texts = std::vector<std::string>;

Candidate item(std::string text, CandidateKind kind = CandidateKind::Chinese) {
    Candidate c;
    c.text = std::move(text);
    c.kind = kind;
    c.syllables = {"x"};
    return c;
}

Texts texts_of(const std::vector<Candidate>& list) {
    Texts out;
    for (const Candidate& c : list) out.push_back(c.text);
    return out;
}

// The engine's side with a real ranker, a language-model part per text and
// counts under the input.
struct RankerBackend final : ChoiceBackend {
    Ranker ranker;
    std::map<std::string, double> lm;
    std::map<std::string, std::uint32_t> counts;

    std::optional<std::vector<std::uint32_t>> build_inputs(std::string_view, std::span<const std::string> s) override {
        return std::vector<std::uint32_t>(s.size(), 1);
    }
    std::optional<std::vector<std::uint32_t>> encode_text(std::string_view t) override {
        return std::vector<std::uint32_t>(t.size(), 2);
    }
    std::optional<CachedScores> cached_result(const ChoiceRequest& r) override { return ranker.cached_result(r); }
    void store_pending(ChoiceRequest r) override { ranker.store_pending(std::move(r)); }
    std::optional<std::vector<double>> sentence_scores(std::string_view, std::span<const std::string>) override {
        return std::nullopt;
    }
    double segment_score(std::optional<std::string_view>, std::string_view text) override {
        auto it = lm.find(std::string(text));
        return it == lm.end() ? -10.0 : it->second;
    }
    std::optional<std::string> context_last_word(std::string_view) override { return std::nullopt; }
    std::uint32_t count_under_input(std::string_view, std::string_view word) override {
        auto it = counts.find(std::string(word));
        return it == counts.end() ? 0 : it->second;
    }

    // The worker answers the pending request with these scores.
    bool answer(std::vector<float> scores) {
        std::optional<ChoiceRequest> sent = ranker.take_pending_request();
        if (!sent) return false;
        return ranker.store_answer(std::move(*sent), std::move(scores), 3);
    }
};

RankingInput input(std::uint8_t tier = 0) {
    static auto history = [](std::size_t) { return std::string("上文"); };
    return RankingInput{"x", tier, false, std::nullopt, history, {}};
}

TEST(RankerHints, CachedQueuedOnceAndBounded) {
    Ranker ranker;
    const SyllableFlags syllables = {{"ni", true}, {"h", false}};
    EXPECT_EQ(request_key("上文", syllables), std::string("上文\x01ni|h~"));
    EXPECT_FALSE(ranker.sentence_hints("上文", syllables).has_value());
    EXPECT_FALSE(ranker.sentence_hints("上文", syllables).has_value());
    ASSERT_EQ(ranker.pending_hints().size(), 1u);
    EXPECT_EQ(ranker.pending_hints()[0].syllables, syllables);

    // "No hints" is an answer too: cached, and not asked for again.
    const std::vector<HintRequest> sent = ranker.take_hint_requests();
    ranker.store_hints(sent[0].key, nullptr);
    const auto cached = ranker.sentence_hints("上文", syllables);
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(*cached, nullptr);
    EXPECT_TRUE(ranker.pending_hints().empty());

    for (int i = 0; i < 8; ++i) ranker.store_hints("k" + std::to_string(i), std::make_shared<CharDistribution>());
    EXPECT_EQ(ranker.hint_entry_count(), Ranker::max_hint_entries);
    // The ninth key pushed the oldest one out.
    EXPECT_FALSE(ranker.sentence_hints("上文", syllables).has_value());
    EXPECT_EQ(ranker.pending_hints().size(), 1u);

    ranker.start_query();
    EXPECT_TRUE(ranker.pending_hints().empty());
}

TEST(RankerRequests, HintsAndACandidateRequestPendingTogether) {
    Ranker ranker;
    ranker.store_pending(ChoiceRequest{"c", {1}, {"甲", "乙"}, false, false});
    ranker.sentence_hints("c", SyllableFlags{{"jia", true}});
    EXPECT_TRUE(ranker.has_pending_work());
    ranker.store_pending(ChoiceRequest{"c", {1}, {"丙", "丁"}, false, false});
    EXPECT_EQ(ranker.pending_request()->texts, (Texts{"丙", "丁"}));
}

// Totals of two items at positions 0 and 1 with raw scores 0 and 1 and
// language-model parts of -10: lp = -1.313 and -0.313, totals -11.384 and
// -13.756, and the first stays first.
TEST(ChoiceTotals, Table) {
    struct Case {
        const char* name;
        std::vector<Candidate> list;
        std::vector<float> scores;
        std::map<std::string, double> lm;
        std::vector<double> totals;
        Texts after;
    };
    const Case cases[] = {
        {"the worked example", {item("甲"), item("乙")}, {0, 1}, {}, {-11.384, -13.756}, {"甲", "乙"}},
        {"a strong second overtakes",
         {item("甲"), item("乙")},
         {0, 5},
         {},
         {-15.078, -13.450},
         {"乙", "甲"}},
        {"a sentence has its language-model part and prior halved",
         {item("甲"), item("乙", CandidateKind::Sentence)},
         {0, 0},
         {{"乙", -4.0}},
         {std::log(0.5) - 10.0 - 0.071, std::log(0.5) - 2.0 - 3.443 / 2},
         {"乙", "甲"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Candidate> list = c.list;
        RankerBackend backend;
        backend.lm = c.lm;
        EXPECT_FALSE(rank_candidates(list, input(), backend));
        ASSERT_TRUE(backend.answer(c.scores));
        const auto outcome = rank_candidates(list, input(), backend);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(texts_of(list), c.after);
        for (std::size_t i = 0; i < c.totals.size(); ++i) {
            const ChoiceScore& s = outcome->scores[i];
            EXPECT_NEAR(s.model + s.lm + s.prior, c.totals[i], 1e-3) << i;
        }
        EXPECT_EQ(outcome->last_choice.reply_value, 3u);
    }
}

// A failed answer (no scores, or fewer than texts) is not an answer: the list
// keeps its order, and the same request is not queued again, so the session
// has nothing to send and no reason to query again.
TEST(ChoiceFailure, AFailedAnswerIsNotQueuedAgainForTheSameComposition) {
    for (const std::vector<float>& scores : {std::vector<float>{}, std::vector<float>{1.0f}}) {
        std::vector<Candidate> list = {item("甲"), item("乙"), item("丙")};
        RankerBackend backend;
        rank_candidates(list, input(), backend);
        EXPECT_FALSE(backend.answer(scores));
        EXPECT_FALSE(backend.ranker.answered().has_value());

        EXPECT_FALSE(rank_candidates(list, input(), backend));
        EXPECT_FALSE(backend.ranker.has_pending_work());
        EXPECT_EQ(texts_of(list), (Texts{"甲", "乙", "丙"}));

        // Another list is another request and is asked for.
        std::vector<Candidate> other = {item("丁"), item("戊")};
        rank_candidates(other, input(), backend);
        EXPECT_TRUE(backend.ranker.has_pending_work());
        ASSERT_TRUE(backend.answer({0.0f, 9.0f}));
        ASSERT_TRUE(rank_candidates(other, input(), backend));
        EXPECT_EQ(texts_of(other), (Texts{"戊", "丁"}));
    }
}

TEST(ChoiceFailure, AFailedAnswerDropsAQueuedCopyOfItsRequest) {
    Ranker ranker;
    const ChoiceRequest request{"c", {1}, {"甲", "乙"}, false, false};
    ranker.store_pending(request);
    ChoiceRequest sent = *ranker.take_pending_request();
    ranker.store_pending(request);
    EXPECT_FALSE(ranker.store_answer(std::move(sent), {}, 0));
    EXPECT_FALSE(ranker.has_pending_work());
    EXPECT_EQ(ranker.failed_request(), request);
    // Refused, it still drops what an earlier query left pending.
    ranker.store_pending(ChoiceRequest{"c", {1}, {"丙", "丁"}, false, false});
    ranker.store_pending(request);
    EXPECT_FALSE(ranker.has_pending_work());
    // Answered after all (a later round): it is no longer refused.
    EXPECT_TRUE(ranker.store_answer(request, {0.0f, 1.0f}, 0));
    EXPECT_FALSE(ranker.failed_request().has_value());
}

// A long word that the user chose more often wins over the model's pick,
// but not when its own total is not a number.
TEST(ChoiceNonFinite, ALongWordWithANonFiniteTotalIsNotPromoted) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> scores;
        Texts after;
    };
    const Case cases[] = {
        {{5.0f, 0.0f}, {"四个字词", "甲"}},
        {{5.0f, nan}, {"甲", "四个字词"}},
    };
    for (const Case& c : cases) {
        std::vector<Candidate> list = {item("甲"), item("四个字词")};
        RankerBackend backend;
        backend.counts = {{"四个字词", 4}};
        rank_candidates(list, input(), backend);
        ASSERT_TRUE(backend.answer(c.scores));
        ASSERT_TRUE(rank_candidates(list, input(), backend));
        EXPECT_EQ(texts_of(list), c.after);
    }
}

TEST(ChoiceRequestKey, ModeIsPartOfTheRequest) {
    Ranker ranker;
    ChoiceRequest chinese{"c", {1}, {"a", "b"}, false, false};
    ChoiceRequest english = chinese;
    english.english = true;
    ASSERT_TRUE(ranker.store_answer(chinese, {0.0f, 1.0f}, 0));
    EXPECT_TRUE(ranker.cached_result(chinese).has_value());
    EXPECT_FALSE(ranker.cached_result(english).has_value());
}

}  // namespace
}  // namespace veltrana::core::engine::choice
