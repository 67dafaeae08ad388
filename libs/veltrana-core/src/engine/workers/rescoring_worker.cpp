/*
 * Runs the sentence model on a thread of its own, so the engine only posts requests and picks up
 * replies. WorkerHandle::send numbers a request and puts it on one channel; worker_loop takes it,
 * serve runs the model, and the reply travels back on a second channel, where try_recv looks
 * without waiting. spawn_worker builds both channels and gives the thread its ends together with
 * the model. No stop message exists: once the handle is gone its channel ends close, and the loop
 * returns at its next receive or send.
 */
#include "veltrana-core/engine/workers/rescoring_worker.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <chrono>
#include <utility>

namespace veltrana::core::engine::rescoring {

namespace log = ::veltrana::base::log;
namespace channel = ::veltrana::base::channel;

namespace {

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point since) {
    const auto elapsed = std::chrono::steady_clock::now() - since;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

RescoreReply serve(RescoreRequest request, SentenceScorer& model) {
    RescoreReply reply;
    auto start = std::chrono::steady_clock::now();
    // flush_rescoring also sends requests that carry only letters, so the text list can be empty
    // here.
    reply.scores = model.rescore(request.context, request.pinyin, request.texts);
    VLOG_DEBUG("engine::rescoring::worker", "神经重打分完成", log::field("texts", request.texts.size()),
               log::field("context_chars", base::text::count_scalars(request.context)),
               log::field("keys", request.pinyin.size()), log::field("ms", elapsed_ms(start)));
    if (request.letters) {
        start = std::chrono::steady_clock::now();
        reply.generated = model.generate(*request.letters, generate_width, generate_max_chars);
        VLOG_DEBUG("engine::rescoring::worker", "整句生成完成", log::field("keys", request.letters->size()),
                   log::field("got", reply.generated.size()), log::field("ms", elapsed_ms(start)));
    }
    // The inputs are moved out only after the model and the log lines have read them. The reply
    // thus says what its scores belong to, even if the cache has moved on.
    reply.request = request.sequence;
    reply.context = std::move(request.context);
    reply.pinyin = std::move(request.pinyin);
    reply.texts = std::move(request.texts);
    reply.letters = std::move(request.letters);
    return reply;
}

}  // namespace

bool WorkerHandle::send(RescoreRequest request) {
    // Comes back as reply.request, which collect_rescoring compares with the newest number to spot
    // a stale reply.
    request.sequence = ++sequence_;
    if (!requests_.send(std::move(request)).ok()) {
        VLOG_WARN("engine::rescoring::worker", "神经重打分线程已退出");
        return false;
    }
    return true;
}

std::optional<RescoreReply> WorkerHandle::try_recv() {
    auto reply = replies_.try_recv();
    if (!reply.ok()) return std::nullopt;
    return std::move(*reply);
}

void worker_loop(channel::Receiver<RescoreRequest>& requests, channel::Sender<RescoreReply>& replies,
                 SentenceScorer& model, const ModelWaker& waker) {
    for (;;) {
        // With requests 4, 5 and 6 waiting, only 6 is served.
        auto first = requests.recv();
        if (!first.ok()) return;
        RescoreRequest newest = std::move(*first);
        // Older requests still waiting are dropped unanswered.
        for (auto more = requests.try_recv(); more.ok(); more = requests.try_recv()) newest = std::move(*more);
        if (!replies.send(serve(std::move(newest), model)).ok()) return;
        // Woken after the send, so the reply is already there to collect.
        waker.wake();
    }
}

WorkerHandle spawn_worker(std::unique_ptr<SentenceScorer> model, ModelWaker waker,
                          const workers::ThreadStarter& start) {
    auto [request_tx, request_rx] = channel::unbounded<RescoreRequest>();
    auto [reply_tx, reply_rx] = channel::unbounded<RescoreReply>();
    struct State {
        channel::Receiver<RescoreRequest> requests;
        channel::Sender<RescoreReply> replies;
        std::unique_ptr<SentenceScorer> model;
        ModelWaker waker;
    };
    // std::function needs a copyable callable, but the model sits in a unique_ptr; sharing the
    // state makes the lambda copyable.
    auto state = std::make_shared<State>(State{std::move(request_rx), std::move(reply_tx), std::move(model),
                                               std::move(waker)});
    std::optional<std::thread::id> thread = start("veltrana-rescore", [state = std::move(state)] {
        if (state->model) worker_loop(state->requests, state->replies, *state->model, state->waker);
    });
    if (!thread) VLOG_WARN("engine::rescoring::worker", "起不了神经重打分线程，本次不用模型");
    return WorkerHandle(std::move(request_tx), std::move(reply_rx), thread);
}

}  // namespace veltrana::core::engine::rescoring
