// The engine's side of the model traffic: what a flush sends, which
// replies make the query run again, and a worker that has gone.

#include "support.hpp"

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/workers/install.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-dictionary/dictionary.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace veltrana::core::engine {
namespace {

using ::testing::HasSubstr;
using testing::Gate;
using testing::Signal;

// The dictionary has a single entry because no test here types a query. Requests go straight into
// the ranker or the rescore cache.
Engine make_engine() {
    auto dict = dictionary::Dictionary::parse_text("你\tni\t1\n");
    EXPECT_TRUE(dict.ok());
    return Engine::create(std::move(*dict));
}

// Scores as told: `fail` gives no scores at all, as a failing model does.
struct ChoiceState {
    // Held for the call list and for sampling the fail flag, but not while a call waits at the
    // gate, so a test can still read the calls of a model that is held there.
    std::mutex mutex;
    std::vector<std::string> calls;
    bool fail = false;
    // The worker reads this without the lock, so set it before the first flush.
    bool gated = false;
    Gate gate;
    // Raised before the gate is tried. Once a test has seen it, the worker has taken the request
    // up and a newer one can no longer replace it.
    Signal entered;
};

// The state is shared rather than owned, so a test can steer the model and read its calls after
// the engine has been given it.
class Choice final : public ChoiceScorer {
public:
    explicit Choice(std::shared_ptr<ChoiceState> s) : s_(std::move(s)) {}
    std::vector<float> score_choices(std::string_view context, std::span<const std::uint32_t>,
                                     std::span<const std::string> choices) const override {
        // Sampled under the lock on entry. A change made while the call waits at the gate affects
        // the next call, not this one.
        bool fail = false;
        {
            std::lock_guard lock(s_->mutex);
            s_->calls.push_back("score " + std::string(context));
            fail = s_->fail;
        }
        s_->entered.raise();
        if (s_->gated) s_->gate.wait();
        if (fail) return {};
        // One equal score per choice, so the three texts of score_request give {0.5, 0.5, 0.5}.
        return std::vector<float>(choices.size(), 0.5f);
    }
    std::shared_ptr<const choice::CharDistribution> decode_syllables(
        std::string_view context, std::span<const std::pair<std::string, bool>>) const override {
        std::lock_guard lock(s_->mutex);
        s_->calls.push_back("decode " + std::string(context));
        // Empty but not null: that is enough for the ranker to hold an answer for the hint once it
        // is collected.
        return std::make_shared<choice::CharDistribution>();
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(s_->mutex);
        return s_->calls;
    }

private:
    std::shared_ptr<ChoiceState> s_;
};

// There is no mutex here. Tests write these fields before the model is installed, and the worker
// only reads them.
struct SentenceState {
    bool fail = false;
    std::vector<std::string> generated = {"你好吗"};
};

class Sentence final : public SentenceScorer {
public:
    explicit Sentence(std::shared_ptr<SentenceState> s) : s_(std::move(s)) {}
    std::vector<double> rescore(std::string_view, std::string_view, std::span<const std::string> texts) override {
        // Failing covers the scores alone. generate still returns its list, so a case that wants
        // nothing at all must empty that too.
        if (s_->fail) return {};
        return std::vector<double>(texts.size(), -2.0);
    }
    std::vector<std::string> generate(std::string_view, std::size_t, std::size_t) override { return s_->generated; }
    bool can_generate() const override { return true; }

private:
    std::shared_ptr<SentenceState> s_;
};

// Only the context varies, so calling this twice with the same context builds the same request.
// Tests rely on that to look up an answer in the cache.
choice::ChoiceRequest score_request(std::string context) {
    choice::ChoiceRequest r;
    r.context = std::move(context);
    r.units = {7};
    r.texts = {"你", "泥", "尼"};
    return r;
}

// Members are built in the order written: choice_model copies choice_state, so it has to come
// after it.
struct Fixture {
    Engine engine = make_engine();
    std::shared_ptr<Signal> wakes = std::make_shared<Signal>();
    std::shared_ptr<ChoiceState> choice_state = std::make_shared<ChoiceState>();
    std::shared_ptr<SentenceState> sentence_state = std::make_shared<SentenceState>();
    std::shared_ptr<Choice> choice_model = std::make_shared<Choice>(choice_state);

    Fixture() {
        // The callback holds its own reference to the signal, so a wake from a worker that
        // outlives the fixture still has something to raise.
        engine.set_model_waker([w = wakes] { w->raise(); });
    }
    void install_choice() { workers::install_choice_model(engine, choice_model); }
    void install_rescoring() { workers::install_rescoring_model(engine, std::make_unique<Sentence>(sentence_state)); }
    choice::Ranker& ranker() { return *engine.choice_ranker(); }
    // Flushes and waits for the worker to answer.
    void round_trip() {
        // Read before the flush. A quick worker may raise the signal before flush returns, and a
        // count taken afterwards would then wait for a wake that never comes. On a second trip
        // this is 1 and the wait is for 2.
        const int before = wakes->count();
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(engine.flush_model_requests());
        ASSERT_TRUE(wakes->wait_for(before + 1));
    }
};

TEST(ModelQueue, WithoutModelsNothingIsPendingSentOrCollected) {
    Engine engine = make_engine();
    EXPECT_FALSE(engine.has_pending_model_work());
    EXPECT_FALSE(engine.flush_model_requests());
    EXPECT_FALSE(engine.collect_model_results());
}

TEST(ModelQueue, AHintBatchWinsOverTheCandidateRequest) {
    Fixture f;
    f.install_choice();
    f.ranker().store_pending(score_request("ctx"));
    const std::vector<std::pair<std::string, bool>> syllables = {{"ni", true}};
    // The miss is what queues the hint batch. Score request and batch are now both pending, and
    // the one flush below sends just the batch: the model sees a decode and no score.
    EXPECT_FALSE(f.ranker().sentence_hints("ctx", syllables));
    EXPECT_TRUE(f.engine.has_pending_model_work());

    f.round_trip();
    // Nothing is pending once sent, though the answer is still to be taken.
    EXPECT_FALSE(f.engine.has_pending_model_work());
    EXPECT_FALSE(f.engine.flush_model_requests());
    EXPECT_EQ(f.choice_model->calls(), (std::vector<std::string>{"decode ctx"}));

    EXPECT_TRUE(f.engine.collect_model_results());
    EXPECT_TRUE(f.ranker().sentence_hints("ctx", syllables).has_value());
    EXPECT_FALSE(f.engine.collect_model_results());
}

TEST(ModelQueue, AFailedScoreAnswerIsNotCachedAndDoesNotAskForAnotherQuery) {
    Fixture f;
    f.install_choice();
    f.choice_state->fail = true;
    f.ranker().store_pending(score_request("ctx"));
    f.round_trip();
    // The empty score list still counts as a reply and wakes the test, but there is nothing in it
    // to run the query again for.
    EXPECT_FALSE(f.engine.collect_model_results());
    EXPECT_FALSE(f.ranker().answered());
    // The query asking again for the same list queues nothing: no loop.
    f.ranker().store_pending(score_request("ctx"));
    EXPECT_FALSE(f.engine.has_pending_model_work());

    // Changed between round trips, when the worker has answered everything it was sent.
    f.choice_state->fail = false;
    // A new context is needed, since the failed "ctx" list would not be queued again.
    f.ranker().store_pending(score_request("other"));
    f.round_trip();
    EXPECT_TRUE(f.engine.collect_model_results());
    ASSERT_TRUE(f.ranker().cached_result(score_request("other")));
    EXPECT_EQ(f.ranker().cached_result(score_request("other"))->scores, (std::vector<float>(3, 0.5f)));
}

TEST(ModelQueue, AnAnswerToAnOlderRequestIsKeptButDoesNotCount) {
    Fixture f;
    f.install_choice();
    f.choice_state->gated = true;
    f.ranker().store_pending(score_request("first"));
    ASSERT_TRUE(f.engine.flush_model_requests());
    // Without this wait the worker might find both requests in its queue and compute just the
    // newest, and "first" would never get an answer.
    ASSERT_TRUE(f.choice_state->entered.wait_for(1));
    f.ranker().store_pending(score_request("second"));
    ASSERT_TRUE(f.engine.flush_model_requests());

    // One permit lets one call through. "second" then stops at the gate, so the first wake can
    // only stand for "first".
    f.choice_state->gate.pass();
    ASSERT_TRUE(f.wakes->wait_for(1));
    EXPECT_FALSE(f.engine.collect_model_results());
    EXPECT_TRUE(f.ranker().cached_result(score_request("first")));

    f.choice_state->gate.pass();
    ASSERT_TRUE(f.wakes->wait_for(2));
    EXPECT_TRUE(f.engine.collect_model_results());
    EXPECT_TRUE(f.ranker().cached_result(score_request("second")));
}

TEST(ModelQueue, RescoringRepliesCountOnlyWhenTheyBringSomethingUsable) {
    struct Case {
        const char* name;
        bool fail;
        std::vector<std::string> generated;
        bool moved_on;  // the cache's key changes while the request is out
        bool changed;
        bool scored;
    };
    // In the second case the score belongs to 上文 while the cache has moved to 别的, so it is not
    // found, yet the generated sentence alone makes collect return true. The third case takes that
    // sentence away and collect returns false.
    const std::vector<Case> cases = {
        {"scores for the current key", false, {"你好吗"}, false, true, true},
        {"an older key with a generated sentence", false, {"你好吗"}, true, true, false},
        {"an older key with nothing generated", false, {}, true, false, false},
        {"no scores and nothing generated", true, {}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine per case, so failures and generated lists do not carry over.
        Fixture f;
        f.sentence_state->fail = c.fail;
        f.sentence_state->generated = c.generated;
        f.install_rescoring();
        {
            // The borrow ends with this block, before the engine goes to the cache for its pending
            // work.
            auto cache = f.engine.rescore_cache.borrow();
            cache->reset_for("上文", "nihaoma");
            cache->queue("你好吗");
            cache->request_generation("nihaoma");
        }
        EXPECT_TRUE(f.engine.has_pending_model_work());
        f.round_trip();
        EXPECT_FALSE(f.engine.has_pending_model_work());
        // This borrow lasts for the one statement and is over before collect. The letters stay the
        // same and only the context changes.
        if (c.moved_on) f.engine.rescore_cache.borrow()->reset_for("别的", "nihaoma");
        EXPECT_EQ(f.engine.collect_model_results(), c.changed);
        auto cache = f.engine.rescore_cache.borrow();
        EXPECT_EQ(cache->score_of("你好吗").has_value(), c.scored);
        // The generated list is stored whatever the key, an empty one too,
        // so that the same letters are not asked for again.
        EXPECT_EQ(cache->generated_for("nihaoma"), std::optional(c.generated));
        EXPECT_FALSE(cache->generation_request());
        if (c.fail) {
            // The failure is remembered per context, letters and text.
            EXPECT_TRUE(f.engine.rescore_worker->failed.contains("上文", "nihaoma", "你好吗"));
        }
    }
}

TEST(ModelQueue, AWorkerThatHasGoneSwitchesItsModelOff) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Fixture f;
    // Put together by hand because the install functions take no starter. With a refused thread
    // the handle exists but its first send fails, just as with a worker that has ended.
    f.engine.choice_worker.emplace(ChoiceWorker{f.choice_model, choice::Ranker{}, 0});
    f.engine.choice_thread.emplace(
        choice::spawn_worker(f.choice_model, f.engine.model_waker, testing::refusing_starter()));
    f.ranker().store_pending(score_request("ctx"));

    f.engine.rescore_worker.emplace();
    f.engine.rescore_can_generate = true;
    f.engine.rescore_thread.emplace(rescoring::spawn_worker(std::make_unique<Sentence>(f.sentence_state),
                                                            f.engine.model_waker, testing::refusing_starter()));
    f.engine.rescore_cache.borrow()->queue("你好");

    EXPECT_TRUE(f.engine.has_pending_model_work());
    // Both sends fail, so nothing went out. The flush itself clears each model's state and handle,
    // which leaves nothing pending to retry.
    EXPECT_FALSE(f.engine.flush_model_requests());
    EXPECT_FALSE(f.engine.choice_worker);
    EXPECT_FALSE(f.engine.choice_thread);
    EXPECT_FALSE(f.engine.rescore_worker);
    EXPECT_FALSE(f.engine.rescore_thread);
    EXPECT_FALSE(f.engine.rescore_can_generate);
    EXPECT_FALSE(f.engine.has_pending_model_work());
    EXPECT_THAT(capture.text(), HasSubstr("选词模型线程已退出"));
    EXPECT_THAT(capture.text(), HasSubstr("神经重打分线程已退出"));
}

TEST(ModelQueue, InstallingAndRemovingModels) {
    Fixture f;
    f.install_choice();
    f.install_rescoring();
    ASSERT_TRUE(f.engine.choice_worker && f.engine.choice_thread);
    ASSERT_TRUE(f.engine.rescore_worker && f.engine.rescore_thread);
    EXPECT_TRUE(f.engine.rescore_thread->thread().has_value());
    EXPECT_TRUE(f.engine.rescore_can_generate);
    // Left pending on purpose, to show that the second install clears it.
    f.engine.rescore_cache.borrow()->queue("你好");

    // A new model starts from empty stores and a fresh count.
    f.install_rescoring();
    EXPECT_TRUE(f.engine.rescore_cache.borrow()->pending().empty());
    EXPECT_EQ(f.engine.rescore_thread->sequence(), 0u);

    // A null model removes the installed one, handle and state together.
    workers::install_choice_model(f.engine, nullptr);
    workers::install_rescoring_model(f.engine, nullptr);
    EXPECT_FALSE(f.engine.choice_worker || f.engine.choice_thread);
    EXPECT_FALSE(f.engine.rescore_worker || f.engine.rescore_thread);
    EXPECT_FALSE(f.engine.rescore_can_generate);
}

}  // namespace
}  // namespace veltrana::core::engine
