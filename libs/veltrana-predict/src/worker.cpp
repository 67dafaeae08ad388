/*
 * Runs the cloud requests from one loop that keeps the newest pending request per slot and waits
 * until the batch is due. run() feeds messages into PredictionLoop, asks due_at() how long to
 * wait, and calls send_batch() when no message arrives before then. Cached replies are delivered
 * at once, and the remaining requests go to the predict function, side by side if there are
 * several. Outcomes pass through finish(), which fills the cache, may start a suspension and
 * delivers. Slots, cache and suspension are touched only by the loop's thread and need no lock.
 */
#include "veltrana-predict/worker.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-core/engine/prediction/request.hpp"

#include <condition_variable>
#include <future>
#include <mutex>

#define LOG_TARGET "veltrana_predict::worker"

namespace veltrana::predict::worker {

namespace log = base::log;

// Covers the task, the texts and the options, but leaves out sequence and force, so a repeated
// request hits the cache under a new sequence number. The separators keep neighbouring fields
// apart: before "ab" with an empty after differs from before "a" with after "b".
std::string cache_key(const PredictRequest& r) {
    constexpr char sep = '\x01';
    std::string key(prompt::task_name(r.task));
    for (const std::string* field : {&r.before, &r.after, &r.letters, &r.pinyin}) {
        key += sep;
        key += *field;
    }
    key += sep;
    for (std::size_t i = 0; i < r.local_candidates.size(); ++i) {
        if (i > 0) key += '\x02';
        key += r.local_candidates[i];
    }
    key += sep;
    key += std::to_string(r.max_items);
    key += sep;
    key += r.want_sentence ? "true" : "false";
    key += sep;
    key += r.text;
    key += sep;
    if (r.target_language) key += core::engine::prediction::language_code(*r.target_language);
    return key;
}

// Evicts in order of first insertion. Replacing an existing key keeps its old place and adds
// nothing to order_, so order_ and entries_ keep holding the same keys; a duplicate in order_
// would upset the eviction. Lookups do not refresh an entry.
void ReplyCache::insert(const std::string& key, Prediction prediction) {
    auto [it, added] = entries_.insert_or_assign(key, std::move(prediction));
    (void)it;
    if (added) order_.push_back(key);
    while (entries_.size() > capacity) {
        entries_.erase(order_.front());
        order_.pop_front();
    }
}

const Prediction* ReplyCache::find(const std::string& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

namespace {

// Compose and question share slot 0, so the newer of the two replaces the older. The two
// translation tasks have slots of their own and are not displaced by typing.
std::size_t slot_of(PromptTask task) {
    switch (task) {
        case PromptTask::Compose:
        case PromptTask::Question: return 0;
        case PromptTask::Translate: return 1;
        case PromptTask::CandidateTranslation: return 2;
    }
    return 0;
}

// These tasks get an empty prediction when they cannot be served, while the others get no
// delivery.
bool is_translation(PromptTask task) {
    return task == PromptTask::Translate || task == PromptTask::CandidateTranslation;
}

}  // namespace

PredictionLoop::PredictionLoop(PredictFn predict, DeliverFn deliver, Clock::duration debounce,
                               Clock::duration min_interval)
    : predict_(std::move(predict)), deliver_(std::move(deliver)), debounce_(debounce), min_interval_(min_interval) {}

// The arrival time is shared by all slots, so a request of one kind also restarts the debounce of
// unforced requests waiting in the others.
void PredictionLoop::on_request(PredictRequest request, Clock::time_point now) {
    slots_[slot_of(request.task)] = std::move(request);
    last_arrival_ = now;
}

void PredictionLoop::on_cancel() {
    for (auto& slot : slots_) slot.reset();
}

bool PredictionLoop::has_pending() const {
    for (const auto& slot : slots_) {
        if (slot) return true;
    }
    return false;
}

// Takes the later of two limits. The debounce applies if any pending request is unforced, the send
// interval if any is not cached. With a debounce of 300 ms, an interval of 500 ms, the last
// arrival at 1000 and the last send at 900, the limits are 1300 and 1400, so an unforced miss is
// due at 1400, and a cached unforced request at 1300. With neither limit the result is the clock's
// epoch, meaning at once.
Clock::time_point PredictionLoop::due_at() const {
    bool unforced = false;
    bool miss = false;
    for (const auto& slot : slots_) {
        if (!slot) continue;
        unforced = unforced || !slot->force;
        miss = miss || !cache_.find(cache_key(*slot));
    }
    Clock::time_point due{};
    if (unforced) due = std::max(due, last_arrival_ + debounce_);
    if (miss && last_send_) due = std::max(due, *last_send_ + min_interval_);
    return due;
}

void PredictionLoop::send_batch(Clock::time_point start, const std::function<Clock::time_point()>& now) {
    std::vector<PredictRequest> misses;
    // Candidate translations go first, then translations, then compose or question. Each slot is
    // emptied as it is taken.
    for (std::size_t slot : {std::size_t{2}, std::size_t{1}, std::size_t{0}}) {
        if (!slots_[slot]) continue;
        PredictRequest request = std::move(*slots_[slot]);
        slots_[slot].reset();
        if (const Prediction* cached = cache_.find(cache_key(request))) {
            VLOG_DEBUG(LOG_TARGET, "联想命中缓存", log::field("sequence", request.sequence),
                       log::field("kind", std::string(prompt::task_name(request.task))));
            deliver_(*cached, request.sequence);
        } else {
            misses.push_back(std::move(request));
        }
    }
    // Cached replies have been delivered by now, so a suspension holds back only requests that
    // need the network.
    if (!misses.empty() && suspension_.is_suspended(start)) {
        for (const PredictRequest& r : misses) {
            if (is_translation(r.task)) deliver_(Prediction{}, r.sequence);
        }
        return;
    }
    last_send_ = start;
    // A fault inside one exchange costs that request, never the worker.
    auto guarded = [this](const PredictRequest& r) -> base::Result<Prediction, PredictError> {
        try {
            return predict_(r);
        } catch (const std::exception& e) {
            VLOG_ERROR(LOG_TARGET, "预测任务出错", log::field("error", std::string(e.what())));
        } catch (...) {
            VLOG_ERROR(LOG_TARGET, "预测任务出错");
        }
        return base::err(PredictError::runtime("the prediction task failed"));
    };
    // A single miss runs on this thread, which saves starting another.
    if (misses.size() == 1) {
        finish(misses[0], guarded(misses[0]), start, now());
        return;
    }
    // Due together, sent together: the exchanges run side by side and each
    // is handled on this thread as soon as it is ready, so a slow one never
    // holds back a fast one. The cache and the suspension stay this
    // thread's alone; the exchanges only hand their results over.
    struct Done {
        std::size_t index;
        base::Result<Prediction, PredictError> result;
    };
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<Done> done;
    auto exchange = [&](std::size_t index) {
        base::Result<Prediction, PredictError> result = guarded(misses[index]);
        std::lock_guard lock(mutex);
        done.push_back({index, std::move(result)});
        ready.notify_one();
    };
    std::vector<std::future<void>> running;
    running.reserve(misses.size());
    for (std::size_t i = 0; i < misses.size(); ++i) {
        try {
            // std::async throws system_error when no thread can be started. The exchange then runs
            // here and still adds its result, which the loop below counts on: it waits for exactly
            // one result per miss.
            running.push_back(std::async(std::launch::async, exchange, i));
        } catch (const std::system_error&) {
            exchange(i);
        }
    }
    for (std::size_t handled = 0; handled < misses.size(); ++handled) {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return !done.empty(); });
        Done next = std::move(done.front());
        done.erase(done.begin());
        // Released before finish(), so that exchanges still running can hand over their results
        // while this one is delivered.
        lock.unlock();
        finish(misses[next.index], std::move(next.result), start, now());
    }
    // The exchanges use the mutex, the queue and misses by reference, so they must have ended
    // before these locals are destroyed.
    for (std::future<void>& f : running) f.wait();
}

void PredictionLoop::finish(const PredictRequest& request, base::Result<Prediction, PredictError> result,
                            Clock::time_point start, Clock::time_point now) {
    if (result) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
        VLOG_INFO(LOG_TARGET, "联想完成", log::field("sequence", request.sequence),
                  log::field("elapsed_ms", static_cast<std::int64_t>(elapsed)),
                  log::field("words", result->words.size()), log::field("sentence", result->sentence.has_value()));
        // An empty prediction is delivered but not cached, so the same request asks the service
        // again next time.
        if (!result->empty()) cache_.insert(cache_key(request), *result);
        deliver_(*result, request.sequence);
        return;
    }
    // An authentication refusal has already logged its own warning, so the general one is written
    // only for other errors.
    if (!suspension_.suspend_on_auth_error(result.error(), now, "联想")) {
        VLOG_WARN(LOG_TARGET, "联想失败", log::field("sequence", request.sequence),
                  log::field("error", result.error().to_string()));
    }
    if (is_translation(request.task)) deliver_(Prediction{}, request.sequence);
}

// Returns once the channel is closed. The outer loop blocks without a deadline while nothing is
// pending; the inner one gathers messages until a batch is sent or a cancel empties the slots.
void run(base::channel::Receiver<WorkerMessage> requests, PredictionLoop& loop) {
    for (;;) {
        auto first = requests.recv();
        if (!first) return;
        if (!first->request) continue;
        loop.on_request(std::move(*first->request), Clock::now());
        bool closed = false;
        while (loop.has_pending()) {
            // The deadline is worked out afresh on each pass, because any message may have changed
            // the slots or the arrival time.
            auto message = requests.recv_deadline(loop.due_at());
            if (!message) {
                if (message.error() == base::channel::RecvTimeoutError::Disconnected) {
                    // When the senders are gone, pending requests are dropped without being sent.
                    loop.on_cancel();
                    closed = true;
                    break;
                }
                loop.send_batch(Clock::now());
                break;
            }
            if (message->request) {
                loop.on_request(std::move(*message->request), Clock::now());
            } else {
                loop.on_cancel();
            }
        }
        if (closed) return;
    }
}

}  // namespace veltrana::predict::worker
