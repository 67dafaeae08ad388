#pragma once
// The neural sentence model's worker thread and the engine's handle to it.
// Each cycle serves only the newest request waiting: it rescores the texts
// (also when there are none), generates sentences when letters came along,
// sends one reply and wakes the worker loop. The thread owns the model.

#include "veltrana-core/engine/collaborators.hpp"
#include "veltrana-core/engine/rescoring.hpp"
#include "veltrana-core/engine/workers/thread.hpp"

#include "veltrana-base/channel/channel.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace veltrana::core::engine::rescoring {

// What generation keeps while it searches and the most characters it writes.
inline constexpr std::size_t generate_width = 5;
inline constexpr std::size_t generate_max_chars = 32;

// One request: the cache key (context, pinyin) at send time, the texts to
// score and, when generation is asked for, the typed letters.
struct RescoreRequest {
    std::string context;
    std::string pinyin;
    std::vector<std::string> texts;
    std::optional<std::string> letters;
    // Stamped by the handle.
    std::uint64_t sequence = 0;
};

class WorkerHandle {
public:
    WorkerHandle(base::channel::Sender<RescoreRequest> requests, base::channel::Receiver<RescoreReply> replies,
                 std::optional<std::thread::id> thread)
        : requests_(std::move(requests)), replies_(std::move(replies)), thread_(thread) {}

    // Stamps the request with the next number and sends it. False, with a
    // warning, when the worker has ended or never started.
    bool send(RescoreRequest request);
    // The next reply (its `request` is the request's number) without
    // waiting; none when there is none or the worker has gone.
    std::optional<RescoreReply> try_recv();

    std::uint64_t sequence() const { return sequence_; }
    const std::optional<std::thread::id>& thread() const { return thread_; }

private:
    base::channel::Sender<RescoreRequest> requests_;
    base::channel::Receiver<RescoreReply> replies_;
    std::optional<std::thread::id> thread_;
    std::uint64_t sequence_ = 0;
};

// Starts the worker thread "veltrana-rescore" with the model, which it owns
// from then on. When no thread can be had the model goes, the handle comes
// back without a thread (logged) and every send fails.
WorkerHandle spawn_worker(std::unique_ptr<SentenceScorer> model, ModelWaker waker,
                          const workers::ThreadStarter& start = workers::start_detached);

// The thread's body: runs until the request channel closes or a reply
// cannot be delivered.
void worker_loop(base::channel::Receiver<RescoreRequest>& requests, base::channel::Sender<RescoreReply>& replies,
                 SentenceScorer& model, const ModelWaker& waker);

}  // namespace veltrana::core::engine::rescoring
