// The engine's side of the local-model traffic: queued work goes out to the
// worker threads, replies come back into the ranker and the rescore cache.
// A query never waits for a model; it reads what has arrived and queues the
// rest, and the worker loop runs it again when collect_model_results says a
// reply changed what the user should see.

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/workers/install.hpp"

#include "veltrana-base/log/log.hpp"

#include <utility>
#include <variant>

namespace veltrana::core::engine {

namespace log = ::veltrana::base::log;

namespace {

// A model whose thread has gone can never answer again: without switching
// it off every later query would queue work for it and wait in vain.
void switch_off_choice(Engine& e) {
    VLOG_WARN("engine::choice", "选词模型已停用");
    workers::install_choice_model(e, nullptr);
}

void switch_off_rescoring(Engine& e) {
    VLOG_WARN("engine::rescoring", "神经重打分模型已停用");
    workers::install_rescoring_model(e, nullptr);
}

bool flush_choice(Engine& e) {
    if (!e.choice_worker || !e.choice_thread) return false;
    choice::Ranker& ranker = e.choice_worker->ranker;
    std::optional<choice::WorkerRequestBody> body;
    choice::HintBatch hints = ranker.take_hint_requests();
    if (!hints.empty()) {
        // The hints decide the sentence the candidate request would rank:
        // the query that runs with them builds a fresh one.
        ranker.take_pending_request();
        body.emplace(std::move(hints));
    } else if (auto request = ranker.take_pending_request()) {
        body.emplace(std::move(*request));
    }
    if (!body) return false;
    if (!e.choice_thread->send(std::move(*body))) {
        switch_off_choice(e);
        return false;
    }
    e.choice_worker->last_request = e.choice_thread->sequence();
    return true;
}

bool flush_rescoring(Engine& e) {
    if (!e.rescore_worker || !e.rescore_thread) return false;
    rescoring::RescoreRequest request;
    {
        auto cache = e.rescore_cache.borrow();
        request.texts = cache->take_pending();
        request.letters = cache->take_generation_request();
        if (request.texts.empty() && !request.letters) return false;
        VLOG_DEBUG("engine::rescoring", "神经请求", log::field("texts", request.texts.size()),
                   log::field("generate", request.letters.has_value()));
        request.context = cache->context();
        request.pinyin = cache->pinyin();
    }
    if (!e.rescore_thread->send(std::move(request))) {
        switch_off_rescoring(e);
        return false;
    }
    e.rescore_worker->last_request = e.rescore_thread->sequence();
    return true;
}

bool collect_choice(Engine& e) {
    if (!e.choice_worker || !e.choice_thread) return false;
    choice::Ranker& ranker = e.choice_worker->ranker;
    const std::uint64_t newest = e.choice_thread->sequence();
    bool changed = false;
    while (auto reply = e.choice_thread->try_recv()) {
        const bool current = reply->sequence == newest;
        if (auto* hints = std::get_if<choice::HintReply>(&reply->body)) {
            // A key without hints is stored too, so that it is not asked
            // for again; the query after a hint batch must run in any case,
            // since the batch replaced its candidate request.
            for (auto& [key, result] : hints->results) ranker.store_hints(std::move(key), std::move(result));
            changed = changed || current;
        } else {
            auto& scored = std::get<choice::ScoreReply>(reply->body);
            const bool answered =
                ranker.store_answer(std::move(scored.request), std::move(scored.scores), scored.model_ms);
            changed = changed || (answered && current);
        }
    }
    return changed;
}

bool collect_rescoring(Engine& e) {
    if (!e.rescore_worker || !e.rescore_thread) return false;
    const std::uint64_t newest = e.rescore_thread->sequence();
    bool changed = false;
    while (auto reply = e.rescore_thread->try_recv()) {
        const bool current = reply->request == newest;
        const bool answered = rescoring::apply_reply(*e.rescore_cache.borrow(), e.rescore_worker->failed,
                                                     std::move(*reply));
        changed = changed || (answered && current);
    }
    return changed;
}

}  // namespace

bool Engine::flush_model_requests() {
    const bool choice_sent = flush_choice(*this);
    const bool rescore_sent = flush_rescoring(*this);
    return choice_sent || rescore_sent;
}

bool Engine::collect_model_results() {
    const bool choice_changed = collect_choice(*this);
    const bool rescore_changed = collect_rescoring(*this);
    return choice_changed || rescore_changed;
}

bool Engine::has_pending_model_work() const {
    if (choice_worker && choice_thread && choice_worker->ranker.has_pending_work()) return true;
    if (rescore_worker && rescore_thread) {
        auto cache = rescore_cache.borrow();
        return !cache->pending().empty() || cache->generation_request().has_value();
    }
    return false;
}

}  // namespace veltrana::core::engine
