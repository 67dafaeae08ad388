/*
 * Sends one tiny chat request with the given cloud settings and reports the outcome as a
 * CloudResult, whose first value is true on failure. The address is checked before the key is even
 * looked up, and the content of a successful reply is not examined.
 */
#include "panel/cloud_job.hpp"

#include <chrono>

#include "veltrana-platform/net/http.hpp"
#include "veltrana-predict/chat_client.hpp"
#include "veltrana-predict/cloud_predictor.hpp"
#include "veltrana-predict/error.hpp"

namespace veltrana::panel {

namespace {

// As small as a request can be: a few tokens in, an empty object back.
constexpr std::string_view probe_system = "连通性检查：只回一个空的 JSON 对象。";
constexpr std::string_view probe_user = "{}";
// Caps the reply, so a talkative model cannot make the test long.
constexpr std::uint32_t probe_tokens = 16;

predict::ReplyFormat probe_format() { return {"probe", nlohmann::json{{"type", "object"}}}; }

}  // namespace

bool key_may_travel_to(std::string_view base_url) { return platform::net::may_carry_secret(base_url); }

CloudResult cloud_job_run(const platform::config::PredictConfig& predict, const std::filesystem::path& usage_file) {
    if (!key_may_travel_to(predict.base_url)) return {true, std::string(plain_http_warning)};
    auto key = predict::cloud::checked_key(predict);
    if (!key) return {true, key.error().to_string()};
    predict::ChatClient client(predict::cloud::chat_settings(predict), std::move(*key));
    client.set_usage_file(usage_file);
    // A steady clock, so a system time change during the request cannot distort the figure;
    // fetching the key is not counted.
    const auto started = std::chrono::steady_clock::now();
    auto reply = client.complete(probe_system, probe_user, probe_tokens, probe_format());
    if (!reply) return {true, reply.error().to_string()};
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    return {false, "连接成功：模型 " + client.model() + "，耗时 " + std::to_string(ms) + " ms"};
}

}  // namespace veltrana::panel
