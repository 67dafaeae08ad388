/*
 * Runs a choice model on its own thread, with one channel for requests and one for replies.
 * WorkerHandle numbers and sends requests and polls for replies without waiting. worker_loop
 * blocks for a request, drains the queue, answers only the newest request of each kind and then
 * wakes the receiving side. It ends once the request channel is closed or a reply can no longer be
 * delivered.
 */
#include "veltrana-core/engine/workers/choice_worker.hpp"

#include "veltrana-base/log/log.hpp"

#include <algorithm>
#include <chrono>

namespace veltrana::core::engine::choice {

namespace log = ::veltrana::base::log;
namespace channel = ::veltrana::base::channel;

namespace {

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point since) {
    const auto elapsed = std::chrono::steady_clock::now() - since;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

struct Held {
    std::optional<std::pair<std::uint64_t, ChoiceRequest>> score;
    std::optional<std::pair<std::uint64_t, HintBatch>> hints;

    // A newer request of a kind replaces the held one unanswered.
    void take(WorkerRequest request) {
        if (auto* batch = std::get_if<HintBatch>(&request.body)) {
            hints.emplace(request.sequence, std::move(*batch));
        } else {
            // Takes whatever is not a HintBatch to be a ChoiceRequest; a third kind in the variant
            // would make std::get throw here.
            score.emplace(request.sequence, std::move(std::get<ChoiceRequest>(request.body)));
        }
    }
};

WorkerReply score(std::uint64_t sequence, ChoiceRequest request, const ChoiceScorer& model) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<float> scores = model.score_choices(request.context, request.units, request.texts);
    const std::uint64_t ms = elapsed_ms(start);
    VLOG_DEBUG("engine::choice::worker", "选词模型打分完成", log::field("texts", request.texts.size()),
               log::field("ms", ms));
    // The request travels back with its scores, and is moved only after the model and the log have
    // read it.
    return WorkerReply{sequence, ScoreReply{std::move(request), std::move(scores), ms}};
}

WorkerReply decode(std::uint64_t sequence, const HintBatch& batch, const ChoiceScorer& model) {
    const auto start = std::chrono::steady_clock::now();
    HintReply reply;
    reply.results.reserve(batch.size());
    for (const HintRequest& request : batch) {
        // Each result carries the key of its request, so the receiver can match them without
        // relying on position.
        reply.results.emplace_back(request.key, model.decode_syllables(request.context, request.syllables));
    }
    const std::uint64_t ms = elapsed_ms(start);
    VLOG_DEBUG("engine::choice::worker", "选词模型出字完成", log::field("requests", batch.size()),
               log::field("ms", ms));
    return WorkerReply{sequence, std::move(reply)};
}

}  // namespace

bool WorkerHandle::send(WorkerRequestBody body) {
    // The number rises even if sending fails, so no sequence is used twice.
    ++sequence_;
    if (!requests_.send(WorkerRequest{sequence_, std::move(body)}).ok()) {
        VLOG_WARN("engine::choice::worker", "选词模型线程已退出");
        return false;
    }
    return true;
}

std::optional<WorkerReply> WorkerHandle::try_recv() {
    auto reply = replies_.try_recv();
    // Empty both when no reply is waiting and when the worker is gone; send is what tells the two
    // apart.
    if (!reply.ok()) return std::nullopt;
    return std::move(*reply);
}

void worker_loop(channel::Receiver<WorkerRequest>& requests, channel::Sender<WorkerReply>& replies,
                 const ChoiceScorer& model, const ModelWaker& waker) {
    for (;;) {
        auto first = requests.recv();
        if (!first.ok()) return;
        Held held;
        held.take(std::move(*first));
        // Collapses a backlog: with score 5, hints 6 and score 7 queued, 7 replaces 5 without an
        // answer. Scoring runs first, but the replies leave as 6, then 7.
        for (auto more = requests.try_recv(); more.ok(); more = requests.try_recv()) held.take(std::move(*more));

        std::vector<WorkerReply> out;
        out.reserve(2);
        if (held.score) out.push_back(score(held.score->first, std::move(held.score->second), model));
        if (held.hints) out.push_back(decode(held.hints->first, held.hints->second, model));
        // The older request's answer goes first.
        std::stable_sort(out.begin(), out.end(),
                         [](const WorkerReply& a, const WorkerReply& b) { return a.sequence < b.sequence; });
        for (WorkerReply& reply : out) {
            // The engine dropped its handle: nobody is left to answer or wake.
            if (!replies.send(std::move(reply)).ok()) return;
        }
        // Called once per round and after the replies are queued, so whoever is woken finds them
        // there.
        waker.wake();
    }
}

// The model must not be null, as the thread dereferences it. A handle is returned even when the
// thread could not be started; its sends then fail, because the receiver is gone.
WorkerHandle spawn_worker(std::shared_ptr<const ChoiceScorer> model, ModelWaker waker,
                          const workers::ThreadStarter& start) {
    auto [request_tx, request_rx] = channel::unbounded<WorkerRequest>();
    auto [reply_tx, reply_rx] = channel::unbounded<WorkerReply>();
    // std::function copies its target, so the thread's move-only ends travel
    // in one shared state; a refused start drops it and with it the receiver.
    struct State {
        channel::Receiver<WorkerRequest> requests;
        channel::Sender<WorkerReply> replies;
        // Shared ownership keeps the model alive for as long as the thread runs.
        std::shared_ptr<const ChoiceScorer> model;
        ModelWaker waker;
    };
    auto state = std::make_shared<State>(State{std::move(request_rx), std::move(reply_tx), std::move(model),
                                               std::move(waker)});
    std::optional<std::thread::id> thread =
        start("veltrana-choice", [state = std::move(state)] {
            // The lambda's copy of the pointer is const, but the channel ends behind it are not,
            // so the loop can still use them.
            worker_loop(state->requests, state->replies, *state->model, state->waker);
        });
    if (!thread) VLOG_WARN("engine::choice::worker", "起不了选词模型线程，本次不用模型");
    return WorkerHandle(std::move(request_tx), std::move(reply_rx), thread);
}

}  // namespace veltrana::core::engine::choice
