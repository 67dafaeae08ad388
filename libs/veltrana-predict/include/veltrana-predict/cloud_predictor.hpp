#pragma once
// The engine's handle of the cloud prediction thread "veltrana-predict":
// requests and cancels go to it over a channel without blocking, finished
// replies come back when the engine polls. Dropping the handle closes the
// channel and the thread ends after the exchange it may be in.

#include "veltrana-predict/error.hpp"
#include "veltrana-predict/worker.hpp"

#include "veltrana-core/engine/collaborators.hpp"
#include "veltrana-platform/config/predict.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

namespace veltrana::predict {

using platform::config::PredictConfig;

// slots + 2, with slots raised to at least 1.
core::engine::PredictSettings predict_settings(const PredictConfig& config);

class CloudPredictor final : public core::engine::CloudPredictor {
public:
    // No key, a base URL that would send it in clear, or no thread: an error.
    static base::Result<std::unique_ptr<CloudPredictor>, PredictError> start(
        const PredictConfig& config, const std::optional<std::filesystem::path>& usage_file);

    core::engine::PredictSettings settings() const override { return settings_; }
    bool submit(core::engine::PredictRequest request) override;
    void cancel() override;
    std::optional<core::engine::PredictReply> take_reply() override;
    bool is_active() const override { return true; }

    CloudPredictor(base::channel::Sender<worker::WorkerMessage> requests,
                   base::channel::Receiver<core::engine::PredictReply> replies,
                   core::engine::PredictSettings settings)
        : requests_(std::move(requests)), replies_(std::move(replies)), settings_(settings) {}

private:
    base::channel::Sender<worker::WorkerMessage> requests_;
    base::channel::Receiver<core::engine::PredictReply> replies_;
    core::engine::PredictSettings settings_;
};

namespace cloud {

// The key the [predict] section resolves to, or the error a starter gives.
base::Result<std::string, PredictError> checked_key(const PredictConfig& config);
ChatSettings chat_settings(const PredictConfig& config);
// Starts a named thread that owns `body`; false when none could start.
bool start_thread(const char* name, std::function<void()> body);
// Waits, at most `limit`, for every thread `start_thread` started to end,
// and reaps those that did; true when none is left. A process calls it
// after dropping its predictors and fillers (their channels close, their
// threads end) and before it exits: a thread still ending while the process
// runs its exit handlers races with the TLS library's clean-up there.
bool wait_for_threads(std::chrono::milliseconds limit);

}  // namespace cloud

}  // namespace veltrana::predict
