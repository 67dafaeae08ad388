#pragma once
// The cloud page's connection test: one small chat-completions request with
// the current [predict] settings on a worker thread, reported as one text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "settings/jobs.hpp"
#include "veltrana-platform/config/predict.hpp"

namespace veltrana::predict {
class PredictError;
}

namespace veltrana::settings::jobs::cloud_test {

// Builds the client and starts the worker; the failure text when no client
// could be built (no key, an address that would carry the key in clear) or
// no thread started. Starts nothing while a test runs.
std::optional<std::string> start(const std::shared_ptr<TextJob>& job, const platform::config::PredictConfig& config,
                                 Waker waker);

// The text of a failure, without the "Connection failed" frame; a time-out
// names the client's `timeout_ms`.
std::string error_text(const predict::PredictError& error, std::uint64_t timeout_ms);

}  // namespace veltrana::settings::jobs::cloud_test
