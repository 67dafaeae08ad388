#pragma once
// The usage statistics as the engine's usage recorder.

#include "veltrana-learning/usage_stats/usage_stats.hpp"

#include "veltrana-core/engine/collaborators.hpp"

#include <utility>

namespace veltrana::learning::usage_stats {

class UsageStatsRecorder final : public core::engine::UsageRecorder {
public:
    explicit UsageStatsRecorder(UsageStats stats) : stats_(std::move(stats)) {}

    void record(const core::usage::Counters& counters) override { stats_.record(counters); }
    void save() override { stats_.save(); }
    bool unsaved() const override { return stats_.unsaved(); }
    // Today's counts and those of every day.
    std::optional<core::engine::UsageSummary> summary() const override;

    const UsageStats& stats() const { return stats_; }

private:
    UsageStats stats_;
};

}  // namespace veltrana::learning::usage_stats
