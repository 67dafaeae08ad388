// The neural rescoring of whole-sentence results from cached scores, and
// what a reply of the rescoring worker leaves behind, including replies the
// model could not answer: they must neither reorder nor be asked for again.

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/converting_rescoring.hpp"
#include "veltrana-core/engine/rescoring.hpp"

#include "veltrana-dictionary/dictionary.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::core::engine {
namespace {

using sentence::viterbi::Sentence;
namespace query_rescoring = query::converting::rescoring;
using Texts = std::vector<std::string>;

// The worker is a default object that answers nothing here. Its presence lets rescoring queue
// texts and ask for generation, and the tests play its part by inserting scores or applying
// replies by hand.
Engine make_engine() {
    auto dict = dictionary::Dictionary::parse_text("你\tni\t1\n");
    EXPECT_TRUE(dict.ok());
    Engine engine = Engine::create(std::move(*dict));
    engine.rescore_worker = RescoreWorker{};
    return engine;
}

Sentence sentence(std::string text, double score, double lm) {
    Sentence s;
    s.text = std::move(text);
    s.score = score;
    s.lm_score = lm;
    return s;
}

// Keeps the order, so comparing two such lists checks the ranking and ignores the scores.
Texts texts(const std::vector<Sentence>& list) {
    Texts out;
    for (const Sentence& s : list) out.push_back(s.text);
    return out;
}

// Scores fall by 1 from -10 to -14. The tests that expect all five texts to be queued rely on the
// engine's default margin keeping a result 4 below the best.
std::vector<Sentence> five() {
    return {sentence("甲", -10, -6), sentence("乙", -11, -8), sentence("丙", -12, -8), sentence("丁", -13, -8),
            sentence("戊", -14, -8)};
}

TEST(Rescore, TheMarginKeepsALeadingRunOrTellsItDoesNot) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<Sentence> sentences;
        double margin;
        std::optional<std::size_t> kept;
    };
    // With a margin of 1.5 and a best score of -10, the limit is -11.5. From five() that keeps -10
    // and -11 and drops -12, so the count is 2. An empty list gives 0, which differs from nullopt:
    // that means the kept results are not all at the front.
    const std::vector<Case> cases{
        {{}, 1.5, 0},
        {{sentence("甲", -10, -6)}, 1.5, 1},
        {five(), std::numeric_limits<double>::infinity(), 5},
        {five(), 1.5, 2},
        // One dropped between kept ones: no leading run.
        {{sentence("甲", -10, -6), sentence("乙", -13, -8), sentence("丙", -11, -8)}, 1.5, std::nullopt},
        // A NaN score is kept, as rescore keeps it.
        {{sentence("甲", -10, -6), sentence("乙", nan, -8), sentence("丙", -20, -8)}, 1.5, 2},
    };
    for (const Case& c : cases) {
        // Without a worker rescore only applies the margin.
        auto dict = dictionary::Dictionary::parse_text("你\tni\t1\n");
        // ASSERT leaves the test on failure, so *dict is not read without a value.
        ASSERT_TRUE(dict.ok());
        Engine engine = Engine::create(std::move(*dict));
        engine.tuning.rescore_margin = c.margin;
        const auto kept = query_rescoring::kept_by_margin(engine, c.sentences);
        EXPECT_EQ(kept, c.kept) << c.sentences.size() << " at " << c.margin;
        // Without a leading run there is no count to cut the list by.
        if (!kept) continue;
        const std::vector<Sentence> run(c.sentences.begin(), c.sentences.begin() + static_cast<std::ptrdiff_t>(*kept));
        // The count must describe the same results that rescore returns, or a caller that uses it
        // instead of the list would keep other sentences.
        EXPECT_EQ(texts(run), texts(query_rescoring::rescore(engine, c.sentences, "")));
    }
}

TEST(RescoreKey, TheWorkedExample) {
    // Both lines fit score + weight * (model - lm): -10 + 0.5 * (-20 + 6) = -17 and -11 + 0.5 *
    // (-15 + 8) = -14.5. The first sentence starts ahead by 1 and ends behind by 2.5.
    EXPECT_DOUBLE_EQ(rescoring::rescore_key(-10, -6, -20, 0.5), -17.0);
    EXPECT_DOUBLE_EQ(rescoring::rescore_key(-11, -8, -15, 0.5), -14.5);
}

TEST(Rescore, SingleResultIsReturnedAndQueuesNothing) {
    Engine engine = make_engine();
    const auto out = query_rescoring::rescore(engine, {sentence("甲", -1, -1)}, "jia");
    EXPECT_EQ(texts(out), Texts{"甲"});
    // A lone result has nothing to be ordered against, so no model score is requested for it.
    EXPECT_TRUE(engine.rescore_cache.borrow()->pending().empty());
}

TEST(Rescore, CachedScoresReorderByTheKey) {
    Engine engine = make_engine();
    std::vector<Sentence> two = {sentence("甲", -10, -6), sentence("乙", -11, -8)};
    // The first call finds no scores. It returns the list in its given order, queues both texts
    // and sets the cache key that the inserted scores will belong to.
    EXPECT_EQ(texts(query_rescoring::rescore(engine, two, "nihao")), (Texts{"甲", "乙"}));
    EXPECT_EQ(engine.rescore_cache.borrow()->pending(), (Texts{"甲", "乙"}));
    EXPECT_FALSE(engine.reordered_by_model);
    {
        // The block ends this borrow before rescore works on the same cache again.
        auto cache = engine.rescore_cache.borrow();
        cache->insert("甲", -20);
        cache->insert("乙", -15);
    }
    // The key must be the same as before, since a new one would empty the scores just inserted.
    EXPECT_EQ(texts(query_rescoring::rescore(engine, two, "nihao")), (Texts{"乙", "甲"}));
    EXPECT_TRUE(engine.reordered_by_model);
}

TEST(Rescore, OneMissingScoreQueuesOnlyItAndKeepsTheOrder) {
    Engine engine = make_engine();
    query_rescoring::rescore(engine, five(), "key");
    {
        auto cache = engine.rescore_cache.borrow();
        // Removes the five texts queued by the first call, so that what is pending later comes
        // from the second call alone.
        cache->take_pending();
        for (const char* t : {"甲", "乙", "丙", "丁"}) cache->insert(t, 0.0);
    }
    // Four cached scores are not enough to rank by: while 戊 has none, the list comes back as it
    // was given.
    EXPECT_EQ(texts(query_rescoring::rescore(engine, five(), "key")), texts(five()));
    EXPECT_EQ(engine.rescore_cache.borrow()->pending(), Texts{"戊"});
}

// The worker's reply for the latest request, as the session applies it.
rescoring::RescoreReply reply_for(const Engine& engine, Texts sent, std::vector<double> scores) {
    // Reads the key at the time of the call, so the reply belongs to whatever was rescored last.
    // To get a stale reply, build it first and change the key afterwards.
    auto cache = engine.rescore_cache.borrow();
    return rescoring::RescoreReply{1, cache->context(), cache->pinyin(), std::move(sent), std::move(scores), {}, {}};
}

TEST(RescoreReply, ScoresForTheCurrentKeyAreStored) {
    Engine engine = make_engine();
    query_rescoring::rescore(engine, five(), "key");
    // Takes the texts as the worker would, which leaves the queue empty.
    Texts sent = engine.rescore_cache.borrow()->take_pending();
    ASSERT_EQ(sent.size(), 5u);
    auto cache = engine.rescore_cache.borrow();
    rescoring::RescoreReply reply{1, cache->context(), cache->pinyin(), sent, {0, 0, 0, 0, 30}, {}, {}};
    // The reply has one score for each text sent and carries the current key, so it is applied and
    // the result tells the caller that a new query is worthwhile.
    EXPECT_TRUE(rescoring::apply_reply(*cache, engine.rescore_worker->failed, reply));
    EXPECT_EQ(cache->score_of("戊"), 30.0);
}

// A model that returns no scores (or too few) leaves the order as it is; the
// reply does not count as answered and the same texts are not asked for
// again while the composition stays the same, so no query loop can form.
TEST(RescoreReply, AFailedReplyIsNotAnsweredAndNotAskedAgain) {
    // Covers a reply with no scores and one with two scores for five texts. The two are not stored
    // either, as the zero score count below shows.
    for (const std::vector<double>& scores : {std::vector<double>{}, std::vector<double>{1.0, 2.0}}) {
        Engine engine = make_engine();
        query_rescoring::rescore(engine, five(), "key");
        const Texts sent = engine.rescore_cache.borrow()->take_pending();
        const rescoring::RescoreReply reply = reply_for(engine, sent, scores);
        EXPECT_FALSE(rescoring::apply_reply(*engine.rescore_cache.borrow(), engine.rescore_worker->failed, reply));
        EXPECT_EQ(engine.rescore_cache.borrow()->score_count(), 0u);

        EXPECT_EQ(texts(query_rescoring::rescore(engine, five(), "key")), texts(five()));
        // The texts are unscored and yet not queued, because apply_reply noted them in the
        // worker's failed set under this key.
        EXPECT_TRUE(engine.rescore_cache.borrow()->pending().empty());
        EXPECT_FALSE(engine.reordered_by_model);

        // A text the failed request did not hold is still asked for.
        auto more = five();
        more.push_back(sentence("己", -15, -8));
        query_rescoring::rescore(engine, more, "key");
        EXPECT_EQ(engine.rescore_cache.borrow()->pending(), Texts{"己"});

        // Another composition asks again.
        engine.rescore_cache.borrow()->take_pending();
        // The failure was remembered for the old key only, so all five texts are queued again.
        query_rescoring::rescore(engine, five(), "other");
        EXPECT_EQ(engine.rescore_cache.borrow()->pending(), sent);
    }
}

TEST(RescoreReply, AReplyForAnOlderKeyAddsNoScoresButKeepsItsGeneratedList) {
    Engine engine = make_engine();
    query_rescoring::rescore(engine, five(), "old");
    const Texts sent = engine.rescore_cache.borrow()->take_pending();
    rescoring::RescoreReply reply = reply_for(engine, sent, {1, 2, 3, 4, 5});
    reply.letters = "nihaoma";
    reply.generated = {"你好吗"};
    // Moves the cache to another key after the reply was built, which makes the reply stale.
    query_rescoring::rescore(engine, five(), "new");
    auto cache = engine.rescore_cache.borrow();
    // The scores are ignored, but the generated list is stored by its letters and is reason enough
    // for another query, hence true.
    EXPECT_TRUE(rescoring::apply_reply(*cache, engine.rescore_worker->failed, reply));
    EXPECT_EQ(cache->score_count(), 0u);
    EXPECT_EQ(cache->generated_for("nihaoma"), Texts{"你好吗"});
    EXPECT_FALSE(cache->generation_request().has_value());

    // Stale and nothing generated: nothing to query again for.
    reply.generated.clear();
    EXPECT_FALSE(rescoring::apply_reply(*cache, engine.rescore_worker->failed, reply));
}

TEST(FailedRescores, FollowTheKeyAndStayBounded) {
    rescoring::FailedRescores failed;
    const Texts a = {"甲", "乙"};
    failed.remember("ctx", "py", a);
    EXPECT_TRUE(failed.contains("ctx", "py", "甲"));
    EXPECT_FALSE(failed.contains("ctx", "other", "甲"));
    EXPECT_FALSE(failed.contains("other", "py", "甲"));
    // Remembering under a new key drops the texts of the former one, so the set holds failures for
    // one key at a time.
    failed.remember("ctx", "py2", Texts{"丙"});
    EXPECT_FALSE(failed.contains("ctx", "py", "甲"));
    EXPECT_TRUE(failed.contains("ctx", "py2", "丙"));

    Texts many;
    // The loop runs to max_texts inclusive and so makes one text too many, on top of 丙 already
    // held under this key. Only the size is checked, not which texts remain.
    for (std::size_t i = 0; i <= rescoring::FailedRescores::max_texts; ++i) many.push_back(std::to_string(i));
    failed.remember("ctx", "py2", many);
    EXPECT_LE(failed.size(), rescoring::FailedRescores::max_texts);
}

TEST(GeneratedSentences, CachedOrRequested) {
    Engine engine = make_engine();
    // The first call cannot answer yet: it returns nothing and leaves a request. Once the list is
    // stored, the same call returns it.
    EXPECT_TRUE(query_rescoring::generated_sentences(engine, "nihaoma").empty());
    EXPECT_EQ(engine.rescore_cache.borrow()->generation_request(), "nihaoma");
    engine.rescore_cache.borrow()->store_generated("nihaoma", {"你好吗"});
    EXPECT_EQ(query_rescoring::generated_sentences(engine, "nihaoma"), Texts{"你好吗"});

    // Without a worker nobody could answer, so unknown letters must leave no request behind.
    engine.rescore_worker.reset();
    EXPECT_TRUE(query_rescoring::generated_sentences(engine, "wobuzhidao").empty());
    EXPECT_NE(engine.rescore_cache.borrow()->generation_request(), "wobuzhidao");
}

TEST(GeneratedSentences, OnlyPlainLettersAskForGeneration) {
    struct Case {
        const char* letters;
        bool asks;
    };
    // The five letters of nihao do not ask and the six of nihaom do. The last three are longer
    // still, but an apostrophe, a capital or a digit rules them out.
    const Case cases[] = {{"nihao", false}, {"nihaoma", true}, {"nihaom", true},
                          {"ni'haoma", false}, {"niHaoma", false}, {"nihao1ma", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        // A fresh engine for each case keeps a request made by one from showing up in the next.
        Engine engine = make_engine();
        query_rescoring::generated_sentences(engine, c.letters);
        EXPECT_EQ(engine.rescore_cache.borrow()->generation_request().has_value(), c.asks);
    }
    Engine engine = make_engine();
    // The same letters ask for generation in the table above, so the zhuyin setting alone prevents
    // it here.
    engine.zhuyin = true;
    query_rescoring::generated_sentences(engine, "nihaoma");
    EXPECT_FALSE(engine.rescore_cache.borrow()->generation_request().has_value());
}

}  // namespace
}  // namespace veltrana::core::engine
