#pragma once
// The prediction worker: of the engine's stream of requests only the newest
// of each kind is sent, a composition only once typing paused for the
// debounce, batches at least the minimum interval apart, repeated requests
// from a cache of 64, nothing while the account is refused. The loop is
// driven by the instants it is given, so the schedule can be tested
// without waiting; run() feeds it from the channel on the worker thread.

#include "veltrana-predict/prompt.hpp"
#include "veltrana-predict/suspension.hpp"

#include "veltrana-base/channel/channel.hpp"

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

namespace veltrana::predict::worker {

using Clock = std::chrono::steady_clock;

// A request, or none for a cancel.
struct WorkerMessage {
    std::optional<PredictRequest> request;
};

// Ten fields of the request joined by U+0001 (the local candidates by
// U+0002); the sequence, the force flag and the local sentence are not in it.
std::string cache_key(const PredictRequest& request);

class ReplyCache {
public:
    static constexpr std::size_t capacity = 64;

    void insert(const std::string& key, Prediction prediction);
    const Prediction* find(const std::string& key) const;
    std::size_t size() const { return entries_.size(); }

private:
    std::unordered_map<std::string, Prediction> entries_;
    std::deque<std::string> order_;
};

using PredictFn = std::function<base::Result<Prediction, PredictError>(const PredictRequest&)>;
using DeliverFn = std::function<void(const Prediction&, std::uint64_t sequence)>;

class PredictionLoop {
public:
    PredictionLoop(PredictFn predict, DeliverFn deliver, Clock::duration debounce, Clock::duration min_interval);

    // The newest request of its kind replaces the pending one.
    void on_request(PredictRequest request, Clock::time_point now);
    // Forgets every pending request.
    void on_cancel();
    bool has_pending() const;
    // When the pending batch goes out: the debounce after the last arrival
    // (unless every pending request is forced) and the minimum interval
    // after the last send (unless every pending request is cached).
    Clock::time_point due_at() const;
    // Sends what is pending; `now` reads the clock for the finishing times.
    void send_batch(Clock::time_point start, const std::function<Clock::time_point()>& now = Clock::now);

    const ReplyCache& cache() const { return cache_; }
    Suspension& suspension() { return suspension_; }

private:
    void finish(const PredictRequest& request, base::Result<Prediction, PredictError> result,
                Clock::time_point start, Clock::time_point now);

    PredictFn predict_;
    DeliverFn deliver_;
    Clock::duration debounce_;
    Clock::duration min_interval_;
    // Compose and Question; Translate; CandidateTranslation.
    std::array<std::optional<PredictRequest>, 3> slots_;
    Clock::time_point last_arrival_{};
    std::optional<Clock::time_point> last_send_;
    ReplyCache cache_;
    Suspension suspension_;
};

// The worker thread's body: returns once the request channel is closed.
void run(base::channel::Receiver<WorkerMessage> requests, PredictionLoop& loop);

}  // namespace veltrana::predict::worker
