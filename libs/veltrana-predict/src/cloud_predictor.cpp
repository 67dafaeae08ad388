#include "veltrana-predict/cloud_predictor.hpp"

#include "veltrana-base/log/log.hpp"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

#define LOG_TARGET "veltrana_predict::cloud_predictor"

namespace veltrana::predict {

namespace log = base::log;
namespace fs = std::filesystem;
using core::engine::PredictReply;

core::engine::PredictSettings predict_settings(const PredictConfig& config) {
    core::engine::PredictSettings s;
    s.lookback = config.lookback;
    s.lookahead = config.lookahead;
    s.slots = config.slots;
    s.item_limit = std::max<std::uint64_t>(config.slots, 1) + 2;
    s.automatic = config.automatic;
    s.sentence = config.sentence;
    return s;
}

namespace cloud {

base::Result<std::string, PredictError> checked_key(const PredictConfig& config) {
    auto key = config.resolve_api_key();
    if (!key) return base::err(PredictError::missing_key(config.api_key_env));
    if (!chat_client::is_safe_base_url(config.base_url)) return base::err(PredictError::insecure());
    return std::move(*key);
}

ChatSettings chat_settings(const PredictConfig& config) {
    return ChatSettings{config.base_url, config.model, config.timeout_ms, config.reasoning_effort};
}

namespace {

// The threads started here, kept joinable so that the process can wait for
// them to end completely (their thread-local destructors included).
struct Threads {
    std::mutex lock;
    std::condition_variable ended;
    std::list<std::pair<std::thread, bool>> running;  // the thread, whether its body returned
};

Threads& threads() {
    static Threads* t = new Threads;  // outlives every thread that may still end at exit
    return *t;
}

// Under the lock: joins the threads whose bodies have returned.
void reap(Threads& t) {
    for (auto it = t.running.begin(); it != t.running.end();) {
        if (!it->second) {
            ++it;
            continue;
        }
        it->first.join();
        it = t.running.erase(it);
    }
}

}  // namespace

bool start_thread(const char* name, std::function<void()> body) {
    Threads& t = threads();
    std::lock_guard guard(t.lock);
    reap(t);
    try {
        auto& entry = t.running.emplace_back(std::thread(), false);
        entry.first = std::thread([name, body = std::move(body), &t, &entry] {
            ::pthread_setname_np(::pthread_self(), name);
            body();
            std::lock_guard done(t.lock);
            entry.second = true;
            t.ended.notify_all();
        });
        return true;
    } catch (const std::system_error&) {
        t.running.pop_back();
        return false;
    }
}

bool wait_for_threads(std::chrono::milliseconds limit) {
    Threads& t = threads();
    std::unique_lock guard(t.lock);
    t.ended.wait_for(guard, limit, [&] {
        return std::all_of(t.running.begin(), t.running.end(), [](const auto& e) { return e.second; });
    });
    reap(t);
    return t.running.empty();
}

}  // namespace cloud

namespace {

PredictReply to_reply(const Prediction& prediction, std::uint64_t sequence) {
    PredictReply reply;
    reply.sequence = sequence;
    reply.sentence = prediction.sentence;
    for (const PredictedWord& w : prediction.words) reply.items.push_back({w.text, w.syllables, w.pinyin});
    return reply;
}

}  // namespace

base::Result<std::unique_ptr<CloudPredictor>, PredictError> CloudPredictor::start(
    const PredictConfig& config, const std::optional<fs::path>& usage_file) {
    auto key = cloud::checked_key(config);
    if (!key) return base::err(std::move(key).error());
    ChatClient client(cloud::chat_settings(config), std::move(*key));
    client.set_usage_file(usage_file);

    auto [request_tx, request_rx] = base::channel::unbounded<worker::WorkerMessage>();
    auto [reply_tx, reply_rx] = base::channel::unbounded<PredictReply>();
    const auto debounce = std::chrono::milliseconds(config.debounce_ms);
    const auto interval = std::chrono::milliseconds(config.min_interval_ms);
    struct State {
        ChatClient client;
        base::channel::Receiver<worker::WorkerMessage> rx;
        base::channel::Sender<PredictReply> tx;
    };
    auto state = std::make_shared<State>(State{std::move(client), std::move(request_rx), std::move(reply_tx)});
    auto body = [state, debounce, interval] {
        worker::PredictionLoop loop(
            [state](const PredictRequest& r) { return chat_client::predict(state->client, r); },
            [state](const Prediction& p, std::uint64_t sequence) { (void)state->tx.send(to_reply(p, sequence)); },
            debounce, interval);
        worker::run(std::move(state->rx), loop);
    };
    if (!cloud::start_thread("veltrana-predict", std::move(body))) {
        return base::err(PredictError::runtime("cannot start the thread veltrana-predict"));
    }
    VLOG_INFO(LOG_TARGET, "云联想已启用", log::field("base_url", config.base_url), log::field("model", config.model),
              log::field("lookback", config.lookback), log::field("lookahead", config.lookahead));
    return std::make_unique<CloudPredictor>(std::move(request_tx), std::move(reply_rx), predict_settings(config));
}

bool CloudPredictor::submit(core::engine::PredictRequest request) {
    if (!requests_.send(worker::WorkerMessage{std::move(request)})) {
        VLOG_WARN(LOG_TARGET, "联想线程已退出，请求被丢弃");
        return false;
    }
    return true;
}

void CloudPredictor::cancel() { (void)requests_.send(worker::WorkerMessage{}); }

std::optional<PredictReply> CloudPredictor::take_reply() {
    auto reply = replies_.try_recv();
    if (!reply) return std::nullopt;
    return std::move(*reply);
}

}  // namespace veltrana::predict
