/*
 * Checks how the prediction loop delays, replaces, caches and delivers requests, on a clock that
 * moves only by hand. A test calls arrive, which stamps a request with the current instant, then
 * fire, which jumps to the due time and sends the batch; the answer function replies and the
 * results end in delivered. The 300 ms debounce and the 3 s minimum interval between sends
 * together decide due_at. The reply cache and its key are also tested directly, without a loop.
 */
#include "veltrana-predict/worker.hpp"

#include "veltrana-base/log/capture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace veltrana::predict::worker {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

struct Delivered {
    std::uint64_t sequence;
    Prediction prediction;
};

// A worker loop on an instant the test moves; the service answers from
// the test's function. Exchanges due together run on threads of their
// own, so what they record is guarded; read it once the batch is sent.
struct Rig {
    Clock::time_point now{std::chrono::hours(10)};
    // Guards sent and delivered; changed is signalled after each delivery, for an answer that
    // waits on one.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<PredictRequest> sent;
    std::vector<Delivered> delivered;
    std::function<base::Result<Prediction, PredictError>(const PredictRequest&)> answer =
        [](const PredictRequest& r) -> base::Result<Prediction, PredictError> {
        // The word carries the letters, so a prediction shows which request it was made for: "a"
        // gives "词a".
        return Prediction{{PredictedWord{"词" + r.letters, {"ci"}, std::nullopt}}, std::nullopt};
    };
    PredictionLoop loop{[this](const PredictRequest& r) {
                            {
                                // The lock ends before answer runs. An answer may take the same
                                // mutex itself, as the slow exchange test does, and locking it
                                // twice on one thread would be undefined.
                                std::lock_guard lock(mutex);
                                sent.push_back(r);
                            }
                            return answer(r);
                        },
                        [this](const Prediction& p, std::uint64_t s) {
                            std::lock_guard lock(mutex);
                            delivered.push_back({s, p});
                            changed.notify_all();
                        },
                        300ms, 3000ms};

    void arrive(PredictRequest r) { loop.on_request(std::move(r), now); }
    // Moves the clock to when the batch is due and sends it.
    void fire() {
        // A failed assertion leaves only this function; the calling test carries on.
        ASSERT_TRUE(loop.has_pending());
        // The due time may already have passed, as for a forced translation alone, and the clock
        // must not run backwards.
        now = std::max(now, loop.due_at());
        // The loop can ask for the time again while sending; it gets the same instant, so
        // exchanges appear to take no time.
        loop.send_batch(now, [this] { return now; });
    }
};

PredictRequest compose(std::uint64_t sequence, std::string letters) {
    PredictRequest r;
    r.task = PromptTask::Compose;
    r.sequence = sequence;
    r.letters = std::move(letters);
    r.max_items = 4;
    return r;
}

// Forced, so it has no debounce of its own and is due at once when nothing else waits.
PredictRequest translation(std::uint64_t sequence, PromptTask task = PromptTask::CandidateTranslation) {
    PredictRequest r;
    r.task = task;
    r.sequence = sequence;
    r.force = true;
    r.text = "苹果";
    r.target_language = core::Language::English;
    r.max_items = 1;
    r.want_sentence = true;
    return r;
}

TEST(PredictionLoop, OnlyTheNewestComposeGoesOutAfterTheDebounce) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Rig rig;
    const Clock::time_point start = rig.now;
    for (std::uint64_t i = 1; i <= 5; ++i) {
        rig.arrive(compose(i, "n" + std::to_string(i)));
        // The clock stays at the last arrival: requests come at 0, 100, 200, 300 and 400 ms, each
        // restarting the debounce, which puts the send at 700 ms.
        if (i < 5) rig.now += 100ms;
    }
    EXPECT_EQ(rig.loop.due_at(), start + 400ms + 300ms);
    rig.fire();
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0].sequence, 5u);
    ASSERT_EQ(rig.delivered.size(), 1u);
    EXPECT_EQ(rig.delivered[0].sequence, 5u);
}

TEST(PredictionLoop, TheMinimumIntervalAndTheCache) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Rig rig;
    rig.arrive(compose(1, "a"));
    rig.fire();
    const Clock::time_point first_send = rig.now;
    rig.now += 1s;
    rig.arrive(compose(2, "b"));
    // The debounce alone would end 1.3 s after the first send, but the minimum interval holds the
    // request until 3 s.
    EXPECT_EQ(rig.loop.due_at(), first_send + 3s);
    // The same key as the first: answered from the cache after its
    // debounce, and the last send moves.
    rig.arrive(compose(3, "a"));
    EXPECT_EQ(rig.loop.due_at(), rig.now + 300ms);
    rig.fire();
    EXPECT_EQ(rig.sent.size(), 1u);
    ASSERT_EQ(rig.delivered.size(), 2u);
    // The cached prediction is delivered under the new request's sequence, not the one it was
    // first fetched for.
    EXPECT_EQ(rig.delivered[1].sequence, 3u);
    EXPECT_EQ(rig.delivered[1].prediction.words[0].text, "词a");
    rig.arrive(compose(4, "c"));
    // The cached answer came 1.3 s after the first send and restarts the interval, so this request
    // is due at 4.3 s rather than 3 s.
    EXPECT_EQ(rig.loop.due_at(), rig.now + 3s);
}

TEST(PredictionLoop, CancelForgetsWhatWaits) {
    Rig rig;
    rig.arrive(compose(1, "a"));
    rig.loop.on_cancel();
    EXPECT_FALSE(rig.loop.has_pending());
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_TRUE(rig.delivered.empty());
}

// Exchanges of one batch finish in no fixed order, so the sequences are sorted before comparing.
// Takes no lock: call it only after fire has returned.
std::vector<std::uint64_t> sorted_sequences(const std::vector<Delivered>& delivered) {
    std::vector<std::uint64_t> out;
    for (const Delivered& d : delivered) out.push_back(d.sequence);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PredictionLoop, QuestionReplacesComposeAndTranslationsGoFirst) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Rig rig;
    rig.arrive(compose(1, "a"));
    // A question shares the waiting place of a composition, so the later one pushes out the
    // earlier.
    PredictRequest q = compose(2, "q");
    q.task = PromptTask::Question;
    rig.arrive(q);
    rig.arrive(translation(3));
    // A forced translation waits for the pending composition's debounce.
    EXPECT_EQ(rig.loop.due_at(), rig.now + 300ms);
    rig.fire();
    // Both go out together and either may come back first; the replaced
    // composition is never sent nor answered.
    std::vector<std::uint64_t> sent;
    for (const PredictRequest& r : rig.sent) sent.push_back(r.sequence);
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::uint64_t>{2, 3}));
    EXPECT_EQ(sorted_sequences(rig.delivered), (std::vector<std::uint64_t>{2, 3}));

    Rig alone;
    alone.arrive(translation(7));
    EXPECT_LE(alone.loop.due_at(), alone.now);
}

TEST(PredictionLoop, ASlowExchangeDoesNotHoldBackItsBatch) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Rig rig;
    // The translation answers only once the composition's reply has been
    // delivered; the bound keeps a broken loop from hanging the test.
    bool waited_out = false;
    rig.answer = [&rig, &waited_out](const PredictRequest& r) -> base::Result<Prediction, PredictError> {
        if (r.task == PromptTask::CandidateTranslation) {
            std::unique_lock lock(rig.mutex);
            // The wait releases the mutex, which lets the composition's delivery take it. The
            // result is false only if ten seconds pass with nothing delivered, as would happen if
            // the loop held all replies until the batch was complete.
            waited_out = !rig.changed.wait_for(lock, 10s, [&rig] { return !rig.delivered.empty(); });
            return Prediction{{}, "apple"};
        }
        return Prediction{{PredictedWord{"词" + r.letters, {"ci"}, std::nullopt}}, std::nullopt};
    };
    rig.arrive(compose(1, "a"));
    rig.arrive(translation(2));
    rig.fire();
    EXPECT_FALSE(waited_out);
    ASSERT_EQ(rig.delivered.size(), 2u);
    // No sorting needed: the translation cannot answer before the composition has been delivered.
    EXPECT_EQ(rig.delivered[0].sequence, 1u);
    EXPECT_EQ(rig.delivered[1].sequence, 2u);
    EXPECT_EQ(rig.delivered[1].prediction.sentence, "apple");
}

TEST(PredictionLoop, FailuresAndFaults) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Rig rig;
    rig.answer = [](const PredictRequest&) -> base::Result<Prediction, PredictError> {
        return base::err(PredictError::timeout(5000));
    };
    rig.arrive(translation(1, PromptTask::Translate));
    rig.fire();
    ASSERT_EQ(rig.delivered.size(), 1u);
    // A failed translation is still answered, with an empty prediction, whereas the failed
    // composition below delivers nothing and the count stays at one.
    EXPECT_TRUE(rig.delivered[0].prediction.empty());
    EXPECT_THAT(capture.text(), HasSubstr("联想失败"));

    rig.arrive(compose(2, "a"));
    rig.fire();
    EXPECT_EQ(rig.delivered.size(), 1u);

    // A task that throws costs its request only.
    rig.answer = [](const PredictRequest&) -> base::Result<Prediction, PredictError> {
        throw std::runtime_error("fault");
    };
    rig.arrive(compose(3, "b"));
    rig.fire();
    rig.answer = [](const PredictRequest&) -> base::Result<Prediction, PredictError> { return Prediction{}; };
    rig.arrive(compose(4, "c"));
    rig.fire();
    ASSERT_EQ(rig.delivered.size(), 2u);
    EXPECT_EQ(rig.delivered[1].sequence, 4u);
    // An empty prediction is not cached.
    rig.arrive(compose(5, "c"));
    rig.fire();
    // One translation and compositions 2 to 5 were all sent; a cached empty reply for "c" would
    // have left this at four.
    EXPECT_EQ(rig.sent.size(), 5u);
}

TEST(PredictionLoop, AnAccountRefusalPausesTheWorker) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Rig rig;
    // Puts "a" in the cache before the account is refused, for use during the pause.
    rig.arrive(compose(1, "a"));
    rig.fire();
    rig.answer = [](const PredictRequest&) -> base::Result<Prediction, PredictError> {
        return base::err(PredictError::api(ChatError{401, "bad key", {}, {}, {}}));
    };
    // Drops the lines of the successful exchange, so that only the refusal is examined.
    capture.clear();
    rig.arrive(compose(2, "b"));
    rig.fire();
    for (const std::string& line : capture.lines()) {
        // The account message begins with the same words as the general failure, so the module
        // name tells them apart: the worker must not add a failure line of its own.
        EXPECT_FALSE(line.find("veltrana_predict::worker") != std::string::npos &&
                     line.find("联想失败") != std::string::npos)
            << line;
    }
    EXPECT_THAT(capture.text(), HasSubstr("联想失败：账户不可用"));
    const std::size_t sent = rig.sent.size();
    rig.arrive(compose(3, "a"));  // cached
    rig.fire();
    // While paused, a translation still gets a delivery although nothing is sent; the uncached
    // composition after it is dropped without one.
    rig.arrive(translation(4));
    rig.fire();
    rig.arrive(compose(5, "z"));
    rig.fire();
    EXPECT_EQ(rig.sent.size(), sent);
    std::vector<std::uint64_t> order;
    for (const Delivered& d : rig.delivered) order.push_back(d.sequence);
    EXPECT_EQ(order, (std::vector<std::uint64_t>{1, 3, 4}));
}

TEST(ReplyCache, KeepsTheNewest64) {
    ReplyCache cache;
    // One more than the cache holds, so inserting k64 pushes out k0.
    for (int i = 0; i < 65; ++i) cache.insert("k" + std::to_string(i), Prediction{{}, "s"});
    EXPECT_EQ(cache.size(), 64u);
    EXPECT_FALSE(cache.find("k0"));
    EXPECT_TRUE(cache.find("k1"));
    EXPECT_TRUE(cache.find("k64"));
    // A replaced entry keeps its place in the order: it still goes first.
    cache.insert("k1", Prediction{{}, "t"});
    EXPECT_EQ(cache.find("k1")->sentence, "t");
    // Now k1 is the oldest and goes, although it was just rewritten and looked up: only the first
    // insertion counts for the order.
    cache.insert("k65", Prediction{{}, "u"});
    EXPECT_FALSE(cache.find("k1"));
    EXPECT_TRUE(cache.find("k2"));
}

TEST(CacheKey, FieldsThatCount) {
    PredictRequest a = compose(1, "a");
    PredictRequest b = a;
    // These three fields do not change what is asked of the service as far as the key is
    // concerned, so requests differing only in them share a reply.
    b.sequence = 9;
    b.force = true;
    b.local_sentence = "x";
    EXPECT_EQ(cache_key(a), cache_key(b));
    b.local_candidates = {"x", "y"};
    EXPECT_NE(cache_key(a), cache_key(b));
    // Byte 1 separates fields and byte 2 the candidates; empty fields keep their separator, so a
    // value cannot pass for its neighbour. The literal is split because a hex escape takes in
    // every hex digit that follows: "\x01" joined to "a" would read as the single byte 1A.
    EXPECT_EQ(cache_key(b), std::string("Compose\x01\x01\x01" "a\x01\x01x\x02y\x01" "4\x01" "false\x01\x01"));
}

}  // namespace
}  // namespace veltrana::predict::worker
