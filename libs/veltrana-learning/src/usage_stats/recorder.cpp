/*
 * Hands the engine just the today and all parts of the summary that stats_ builds.
 */
#include "veltrana-learning/usage_stats/recorder.hpp"

namespace veltrana::learning::usage_stats {

std::optional<core::engine::UsageSummary> UsageStatsRecorder::summary() const {
    const UsageSummary full = stats_.summary();
    return core::engine::UsageSummary{full.today, full.all};
}

}  // namespace veltrana::learning::usage_stats
