/*
 * Turns account refusals into a timed pause of cloud requests: a 401, 402 or 403 reply sets the
 * deadline until_, and is_suspended answers true until that moment. Callers pass in the current
 * time.
 */
#include "veltrana-predict/suspension.hpp"

#include "veltrana-base/log/log.hpp"

#define LOG_TARGET "veltrana_predict::suspension"

namespace veltrana::predict {

namespace log = base::log;

bool Suspension::is_suspended(Clock::time_point now) {
    if (!until_) return false;
    if (now < *until_) return true;
    // Clearing the deadline means the expiry is logged once, not on each later call.
    until_.reset();
    VLOG_INFO(LOG_TARGET, "云端请求暂停到期，重新尝试");
    return false;
}

bool Suspension::suspend_on_auth_error(const PredictError& error, Clock::time_point now, std::string_view label) {
    if (error.kind() != PredictError::Kind::Api || !error.chat() || !error.chat()->status) return false;
    const std::uint16_t status = *error.chat()->status;
    if (status != 401 && status != 402 && status != 403) return false;
    // A further refusal starts the full pause again from now.
    until_ = now + pause;
    VLOG_WARN(LOG_TARGET,
              std::string(label) + "失败：账户不可用（余额不足或密钥无效），暂停云端请求，改配置或到期后再试",
              log::field("error", error.to_string()), log::field("pause_minutes", 10));
    return true;
}

}  // namespace veltrana::predict
