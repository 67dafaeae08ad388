#pragma once
// The ten-minute pause of one cloud worker after the service refused the
// account (401, 402, 403): further requests would be refused too. Each
// worker owns its own and calls it from its thread alone.

#include "veltrana-predict/error.hpp"

#include <chrono>
#include <optional>
#include <string_view>

namespace veltrana::predict {

class Suspension {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds pause{600};

    // True before the end; a pause found ended is cleared and logged once.
    bool is_suspended(Clock::time_point now);
    // An authentication refusal pauses until now + 600 s (replacing an
    // earlier end); any other error changes nothing.
    bool suspend_on_auth_error(const PredictError& error, Clock::time_point now, std::string_view label);

    const std::optional<Clock::time_point>& until() const { return until_; }

private:
    std::optional<Clock::time_point> until_;
};

}  // namespace veltrana::predict
