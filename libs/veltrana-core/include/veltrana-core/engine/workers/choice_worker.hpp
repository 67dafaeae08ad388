#pragma once
// The choice model's worker thread and the engine's handle to it. The
// engine sends either one batch of hint requests or one candidate (score)
// request per message; the worker computes only the newest of each kind
// that is waiting, answers in request order and then wakes the worker loop
// once. Requests and replies cross by value; hints are shared read-only.

#include "veltrana-core/engine/choice/ranker.hpp"
#include "veltrana-core/engine/collaborators.hpp"
#include "veltrana-core/engine/query/choice_ranking.hpp"
#include "veltrana-core/engine/workers/thread.hpp"

#include "veltrana-base/channel/channel.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace veltrana::core::engine::choice {

// A batch of hint requests (the whole queue of one flush) or one candidate
// request.
using HintBatch = std::vector<HintRequest>;
using WorkerRequestBody = std::variant<HintBatch, ChoiceRequest>;

struct WorkerRequest {
    std::uint64_t sequence = 0;
    WorkerRequestBody body;
};

// The hints of a batch in request order: each request's key and the model's
// answer, null where it had none.
struct HintReply {
    std::vector<std::pair<std::string, SharedHints>> results;
};

// The candidate request echoed back with the model's scores (normally one
// per text, empty when the model failed) and the model's time.
struct ScoreReply {
    ChoiceRequest request;
    std::vector<float> scores;
    std::uint64_t model_ms = 0;
};

struct WorkerReply {
    std::uint64_t sequence = 0;
    std::variant<HintReply, ScoreReply> body;
};

class WorkerHandle {
public:
    WorkerHandle(base::channel::Sender<WorkerRequest> requests, base::channel::Receiver<WorkerReply> replies,
                 std::optional<std::thread::id> thread)
        : requests_(std::move(requests)), replies_(std::move(replies)), thread_(thread) {}

    // Stamps the body with the next number and sends it. False, with a
    // warning, when the worker has ended or never started: the request is
    // lost and the model is of no use any more.
    bool send(WorkerRequestBody body);
    // The next reply without waiting; none when there is none or the worker
    // has gone.
    std::optional<WorkerReply> try_recv();

    // The number of the newest request sent (0 before the first).
    std::uint64_t sequence() const { return sequence_; }
    const std::optional<std::thread::id>& thread() const { return thread_; }

private:
    base::channel::Sender<WorkerRequest> requests_;
    base::channel::Receiver<WorkerReply> replies_;
    std::optional<std::thread::id> thread_;
    std::uint64_t sequence_ = 0;
};

// Starts the worker thread "veltrana-choice". When no thread can be had the
// handle comes back without one (logged) and every send fails.
WorkerHandle spawn_worker(std::shared_ptr<const ChoiceScorer> model, ModelWaker waker,
                          const workers::ThreadStarter& start = workers::start_detached);

// The thread's body: runs until the request channel closes or a reply
// cannot be delivered.
void worker_loop(base::channel::Receiver<WorkerRequest>& requests, base::channel::Sender<WorkerReply>& replies,
                 const ChoiceScorer& model, const ModelWaker& waker);

}  // namespace veltrana::core::engine::choice
