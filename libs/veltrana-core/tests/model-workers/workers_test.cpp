// The two worker threads on their own: coalescing, reply order, wake-ups,
// and what happens when the engine side goes away or no thread can start.

#include "support.hpp"

#include "veltrana-core/engine/workers/choice_worker.hpp"
#include "veltrana-core/engine/workers/rescoring_worker.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace veltrana::core::engine {
namespace {

using ::testing::HasSubstr;
using testing::DeferredStarter;
using testing::Gate;
using testing::Signal;

// What a fake model was asked, in call order.
struct CallLog {
    // The worker appends while the test may be reading.
    std::mutex mutex;
    std::vector<std::string> calls;
    void add(std::string call) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
    // Returns a copy and leaves the log as it is, so a later call shows the earlier entries again.
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

// Owned jointly by the test and the fake model, so the test can still read the log and the signals
// after the worker has destroyed the model.
struct Shared {
    CallLog log;
    Gate gate;
    Signal entered;
    Signal destroyed;
    // Read by the worker without a lock, so set it before spawning.
    bool gated = false;
};

class FakeChoice final : public ChoiceScorer {
public:
    explicit FakeChoice(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    // Marks the moment the last owner lets the model go. Tests take it as the sign that the worker
    // is finished with it.
    ~FakeChoice() override { shared_->destroyed.raise(); }

    std::vector<float> score_choices(std::string_view context, std::span<const std::uint32_t>,
                                     std::span<const std::string> choices) const override {
        shared_->log.add("score " + std::string(context));
        // Raised before the gate, so a test can tell that a call is under way while it is still
        // held.
        shared_->entered.raise();
        if (shared_->gated) shared_->gate.wait();
        std::vector<float> out;
        // Each score is the index of its choice: three choices give 0, 1, 2. A reply with scores
        // out of order or of the wrong number would show.
        for (std::size_t i = 0; i < choices.size(); ++i) out.push_back(static_cast<float>(i));
        return out;
    }
    std::shared_ptr<const choice::CharDistribution> decode_syllables(
        std::string_view context, std::span<const std::pair<std::string, bool>>) const override {
        shared_->log.add("decode " + std::string(context));
        // This context plays a decode that fails. The others get an empty distribution, which is
        // enough to tell the two apart by null.
        if (context == "none") return nullptr;
        return std::make_shared<choice::CharDistribution>();
    }

private:
    std::shared_ptr<Shared> shared_;
};

class FakeSentence final : public SentenceScorer {
public:
    explicit FakeSentence(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    ~FakeSentence() override { shared_->destroyed.raise(); }

    std::vector<double> rescore(std::string_view context, std::string_view, std::span<const std::string> texts) override {
        // The number of texts is logged too, so a call with an empty list can be told from one
        // that was not made.
        shared_->log.add("rescore " + std::string(context) + " " + std::to_string(texts.size()));
        shared_->entered.raise();
        if (shared_->gated) shared_->gate.wait();
        return std::vector<double>(texts.size(), -1.0);
    }
    std::vector<std::string> generate(std::string_view letters, std::size_t width, std::size_t max_chars) override {
        // Width and length limit are chosen by the worker, not by the request. Logging them lets a
        // test pin both.
        shared_->log.add("generate " + std::string(letters) + " " + std::to_string(width) + " " +
                         std::to_string(max_chars));
        return {"你好"};
    }
    bool can_generate() const override { return true; }

private:
    std::shared_ptr<Shared> shared_;
};

choice::ChoiceRequest score_request(std::string context, std::vector<std::string> texts) {
    choice::ChoiceRequest r;
    r.context = std::move(context);
    r.units = {1, 2};
    r.texts = std::move(texts);
    return r;
}

// The key identifies the answer in the reply, while the context decides what the fake does with
// it.
choice::HintRequest hint(std::string key, std::string context) {
    return choice::HintRequest{std::move(key), std::move(context), {{"ni", true}}};
}

// The typed letters are fixed at "nihao". The optional letters are separate and ask for a
// generated sentence; without them there is only rescoring.
rescoring::RescoreRequest rescore_request(std::string context, std::vector<std::string> texts,
                                          std::optional<std::string> letters = std::nullopt) {
    return rescoring::RescoreRequest{std::move(context), "nihao", std::move(texts), std::move(letters), 0};
}

// Debug lines are caught only while the filter lets them through.
class DebugLog {
public:
    // The old filter is saved before it is replaced, and the destructor puts it back so that later
    // tests log as before.
    DebugLog() : old_(*base::log::current_filter()) { base::log::set_filter("debug"); }
    ~DebugLog() { base::log::set_filter(old_); }
    base::log::ScopedCapture capture{base::log::ScopedCapture::Others::Mute};

private:
    base::log::Filter old_;
};

// The three sends get numbers 1 to 3 before the worker runs. Request 3 replaces request 1, which
// gets no reply, while the hint batch between them is kept whole.
TEST(ChoiceWorker, OnlyTheNewestScoreRequestIsAnsweredAndHintsFollowInRequestOrder) {
    auto shared = std::make_shared<Shared>();
    auto wakes = std::make_shared<Signal>();
    DeferredStarter deferred;
    choice::WorkerHandle handle = choice::spawn_worker(std::make_shared<FakeChoice>(shared),
                                                       testing::counting_waker(wakes), deferred.starter());
    ASSERT_TRUE(handle.send(score_request("first", {"a", "b"})));
    ASSERT_TRUE(handle.send(choice::HintBatch{hint("k1", "c1"), hint("k2", "none"), hint("k3", "c3")}));
    ASSERT_TRUE(handle.send(score_request("second", {"a", "b", "c"})));
    // Every send takes a number, the superseded one included.
    EXPECT_EQ(handle.sequence(), 3u);
    deferred.start();
    // One wake covers the whole batch. try_recv does not wait, so both replies must be in the
    // queue by now.
    ASSERT_TRUE(wakes->wait_for(1));

    // Scores are computed first; the hint reply (number 2) still leaves first.
    EXPECT_EQ(shared->log.taken(),
              (std::vector<std::string>{"score second", "decode c1", "decode none", "decode c3"}));
    auto first = handle.try_recv();
    auto second = handle.try_recv();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(handle.try_recv());
    EXPECT_EQ(first->sequence, 2u);
    const auto& hints = std::get<choice::HintReply>(first->body).results;
    ASSERT_EQ(hints.size(), 3u);
    EXPECT_EQ(hints[0].first, "k1");
    EXPECT_NE(hints[0].second, nullptr);
    EXPECT_EQ(hints[1].first, "k2");
    // A failed decode keeps its place with a null result, so its key is answered rather than
    // missing.
    EXPECT_EQ(hints[1].second, nullptr);
    EXPECT_NE(hints[2].second, nullptr);
    EXPECT_EQ(second->sequence, 3u);
    const auto& scored = std::get<choice::ScoreReply>(second->body);
    EXPECT_EQ(scored.request, score_request("second", {"a", "b", "c"}));
    EXPECT_EQ(scored.scores, (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(wakes->count(), 1);
}

TEST(RescoringWorker, OnlyTheNewestRequestIsComputed) {
    auto shared = std::make_shared<Shared>();
    auto wakes = std::make_shared<Signal>();
    DeferredStarter deferred;
    rescoring::WorkerHandle handle = rescoring::spawn_worker(std::make_unique<FakeSentence>(shared),
                                                             testing::counting_waker(wakes), deferred.starter());
    // All three are queued before the body starts. On a running thread the first might already be
    // in work, and the log would vary from run to run.
    for (const char* context : {"one", "two", "three"}) ASSERT_TRUE(handle.send(rescore_request(context, {"x"})));
    deferred.start();
    ASSERT_TRUE(wakes->wait_for(1));
    EXPECT_EQ(shared->log.taken(), (std::vector<std::string>{"rescore three 1"}));
    auto reply = handle.try_recv();
    ASSERT_TRUE(reply);
    // The reply carries the number of its own request, which shows the sender that 1 and 2 were
    // passed over.
    EXPECT_EQ(reply->request, 3u);
    EXPECT_EQ(reply->context, "three");
    EXPECT_EQ(reply->texts, (std::vector<std::string>{"x"}));
    EXPECT_EQ(reply->scores, (std::vector<double>{-1.0}));
    EXPECT_FALSE(handle.try_recv());
}

TEST(RescoringWorker, GenerationRunsOnlyWhenLettersCome) {
    // Declared first, so the debug filter is on before the worker starts and stays on until the
    // handle has gone.
    DebugLog debug;
    auto shared = std::make_shared<Shared>();
    auto wakes = std::make_shared<Signal>();
    rescoring::WorkerHandle handle =
        rescoring::spawn_worker(std::make_unique<FakeSentence>(shared), testing::counting_waker(wakes));

    // No texts: the model is still asked to rescore the empty list.
    ASSERT_TRUE(handle.send(rescore_request("你好吗", {}, "nihaoma")));
    ASSERT_TRUE(wakes->wait_for(1));
    auto with = handle.try_recv();
    ASSERT_TRUE(with);
    EXPECT_TRUE(with->scores.empty());
    EXPECT_EQ(with->letters, "nihaoma");
    EXPECT_EQ(with->generated, (std::vector<std::string>{"你好"}));

    // Sent only after the first reply has been taken. Sent together, the two would be merged and
    // the generation never run.
    ASSERT_TRUE(handle.send(rescore_request("你好吗", {"a", "b"})));
    ASSERT_TRUE(wakes->wait_for(2));
    auto without = handle.try_recv();
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->letters);
    EXPECT_TRUE(without->generated.empty());

    EXPECT_EQ(shared->log.taken(),
              (std::vector<std::string>{"rescore 你好吗 0", "generate nihaoma 5 32", "rescore 你好吗 2"}));
    // The two key counts differ by source: 5 is the "nihao" that rescore_request fixes, 7 is the
    // "nihaoma" given for generation.
    const std::string text = debug.capture.text();
    // Characters, not bytes: the context is nine bytes long.
    EXPECT_THAT(text, HasSubstr("神经重打分完成 texts=0 context_chars=3 keys=5"));
    EXPECT_THAT(text, HasSubstr("整句生成完成 keys=7 got=1"));
    // Counted over all lines, because a substring check alone would not notice a second generation
    // logged for the request without letters.
    std::size_t generation_lines = 0;
    for (const std::string& line : debug.capture.lines()) generation_lines += line.find("整句生成完成") != std::string::npos;
    EXPECT_EQ(generation_lines, 1u);
}

// Dropping the handle while the model works: the call completes, the reply
// has nowhere to go, and the thread ends (taking the model) without waking.
TEST(Workers, DroppingTheHandleEndsTheThreadWithoutWaking) {
    {
        SCOPED_TRACE("choice");
        auto shared = std::make_shared<Shared>();
        shared->gated = true;
        auto wakes = std::make_shared<Signal>();
        // In an optional, so that the handle can be dropped in the middle of the test.
        auto handle = std::make_optional(
            choice::spawn_worker(std::make_shared<FakeChoice>(shared), testing::counting_waker(wakes)));
        ASSERT_TRUE(handle->send(score_request("c", {"a", "b"})));
        // Makes sure the model is inside its call when the handle goes. Dropped sooner, the
        // request might not have been taken up at all.
        ASSERT_TRUE(shared->entered.wait_for(1));
        handle.reset();
        shared->gate.open();
        // The test keeps no reference to the model, so its end shows that the worker has let go.
        // Reading the wake count before this could pass merely because the worker had not got that
        // far.
        ASSERT_TRUE(shared->destroyed.wait_for(1));
        EXPECT_EQ(wakes->count(), 0);
    }
    {
        SCOPED_TRACE("rescoring");
        auto shared = std::make_shared<Shared>();
        shared->gated = true;
        auto wakes = std::make_shared<Signal>();
        auto handle = std::make_optional(
            rescoring::spawn_worker(std::make_unique<FakeSentence>(shared), testing::counting_waker(wakes)));
        ASSERT_TRUE(handle->send(rescore_request("c", {"a"})));
        ASSERT_TRUE(shared->entered.wait_for(1));
        // Same order as above: call entered, handle dropped, gate opened. Opening the gate first
        // could let the reply and its wake out while the handle still exists.
        handle.reset();
        shared->gate.open();
        ASSERT_TRUE(shared->destroyed.wait_for(1));
        EXPECT_EQ(wakes->count(), 0);
    }
}

// Without a thread the handle still exists, and every send reports failure.
TEST(Workers, AThreadThatCannotStartMakesEverySendFail) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    auto shared = std::make_shared<Shared>();
    // No callback is set, since no worker body will run to call it.
    ModelWaker waker;
    choice::WorkerHandle choice_handle =
        choice::spawn_worker(std::make_shared<FakeChoice>(shared), waker, testing::refusing_starter());
    EXPECT_FALSE(choice_handle.thread());
    EXPECT_FALSE(choice_handle.send(score_request("c", {"a", "b"})));
    // With no worker there is nothing to receive, and the call returns empty instead of blocking.
    EXPECT_FALSE(choice_handle.try_recv());

    rescoring::WorkerHandle rescore_handle =
        rescoring::spawn_worker(std::make_unique<FakeSentence>(shared), waker, testing::refusing_starter());
    EXPECT_FALSE(rescore_handle.thread());
    EXPECT_FALSE(rescore_handle.send(rescore_request("c", {"a"})));
    // Both models went down with the refused starts: nothing else held them.
    EXPECT_EQ(shared->destroyed.count(), 2);

    const std::string text = capture.text();
    // Each worker leaves two warnings under its own log name, one for the start that failed and
    // one for the thread being gone.
    EXPECT_THAT(text, HasSubstr("WARN engine::choice::worker: 起不了选词模型线程，本次不用模型"));
    EXPECT_THAT(text, HasSubstr("WARN engine::choice::worker: 选词模型线程已退出"));
    EXPECT_THAT(text, HasSubstr("WARN engine::rescoring::worker: 起不了神经重打分线程，本次不用模型"));
    EXPECT_THAT(text, HasSubstr("WARN engine::rescoring::worker: 神经重打分线程已退出"));
}

}  // namespace
}  // namespace veltrana::core::engine
