#pragma once
// A cloud predictor that keeps what it is given and answers what the test
// queues, on the test's thread.

#include "veltrana-core/engine/collaborators.hpp"

#include <deque>
#include <memory>
#include <vector>

namespace veltrana::core::engine::testing {

struct PredictorLog {
    std::vector<PredictRequest> submitted;
    std::deque<PredictReply> replies;
    int cancels = 0;
    // The thread has ended: submissions fail.
    bool ended = false;
    PredictSettings settings;
};

class FakePredictor final : public CloudPredictor {
public:
    explicit FakePredictor(std::shared_ptr<PredictorLog> log) : log_(std::move(log)) {}
    PredictSettings settings() const override { return log_->settings; }
    bool submit(PredictRequest request) override {
        if (log_->ended) return false;
        log_->submitted.push_back(std::move(request));
        return true;
    }
    void cancel() override { ++log_->cancels; }
    std::optional<PredictReply> take_reply() override {
        if (log_->replies.empty()) return std::nullopt;
        PredictReply r = std::move(log_->replies.front());
        log_->replies.pop_front();
        return r;
    }
    bool is_active() const override { return true; }

private:
    std::shared_ptr<PredictorLog> log_;
};

}  // namespace veltrana::core::engine::testing
