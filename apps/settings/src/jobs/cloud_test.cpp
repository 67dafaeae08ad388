/*
 * Sends one tiny chat request on a detached thread and turns its outcome into a single text for
 * the user. start refuses a second run, checks the key, builds the client and hands it to worker,
 * which blocks on the request, puts the text into the shared job and then calls the waker.
 * Failures found before the thread runs come back from start directly, while later ones arrive
 * through the job. Both ways use error_text for the wording of a PredictError.
 */
#include "jobs/cloud_test.hpp"

#include <chrono>
#include <system_error>
#include <thread>

#include "settings/text.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"
#include "veltrana-predict/chat_client.hpp"
#include "veltrana-predict/cloud_predictor.hpp"
#include "veltrana-predict/error.hpp"

#define LOG_TARGET "veltrana_settings::jobs::cloud_test"

namespace veltrana::settings::jobs::cloud_test {

namespace {

namespace log = base::log;
using predict::PredictError;

constexpr std::string_view system_message = "你是输入法的连通性测试。";
constexpr std::string_view user_message = "回复 JSON 对象 {\"ok\": true}，不要别的内容。";
constexpr std::uint32_t max_tokens = 32;

// Asks for an object with exactly one boolean member, "ok", the same shape user_message requests
// in words.
predict::ReplyFormat reply_format() {
    return {"connection_test", nlohmann::json{{"type", "object"},
                                              {"properties", {{"ok", {{"type", "boolean"}}}}},
                                              {"required", {"ok"}},
                                              {"additionalProperties", false}}};
}

// Takes the client by value and a share of the job because the thread is detached: nothing joins
// it, so it must keep alive whatever it uses.
void worker(predict::ChatClient client, std::shared_ptr<TextJob> job, Waker waker) {
    // The steady clock keeps a change of the system time during the request out of the measured
    // milliseconds.
    const auto started = std::chrono::steady_clock::now();
    auto reply = client.complete(system_message, user_message, max_tokens, reply_format());
    std::string outcome;
    if (reply) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        const std::string text_reply(base::text::trim(*reply));
        VLOG_INFO(LOG_TARGET, "云服务连通性测试成功", log::field("model", client.model()), log::field("ms", ms),
                  log::field("reply", text_reply));
        outcome = text("cloud_test.ok", {{"model", client.model()}, {"ms", ms}});
    } else {
        VLOG_WARN(LOG_TARGET, "云服务连通性测试失败", log::field("error", reply.error().to_string()));
        outcome = text("cloud_test.failed", {{"error", error_text(reply.error(), client.timeout_ms())}});
    }
    // The result goes in before the waker runs, so whoever is woken finds it there. job->running
    // is not touched here.
    job->result.put(std::move(outcome));
    if (waker) waker();
}

}  // namespace

// Kinds with a text of their own return from the switch; Api and Insecure break out to the general
// text at the end. There is no default case, so a new kind would also end up there.
std::string error_text(const PredictError& error, std::uint64_t timeout_ms) {
    switch (error.kind()) {
        case PredictError::Kind::MissingKey: return text("cloud_test.no_key");
        case PredictError::Kind::Empty: return text("cloud_test.empty");
        case PredictError::Kind::CutOff: return text("cloud_test.budget");
        case PredictError::Kind::Timeout: return text("cloud_test.timeout", {{"ms", timeout_ms}});
        case PredictError::Kind::Encode: return text("cloud_test.encode", {{"error", error.to_string()}});
        case PredictError::Kind::Runtime: return text("cloud_test.runtime", {{"error", error.to_string()}});
        case PredictError::Kind::Api:
        case PredictError::Kind::Insecure: break;
    }
    // The chat error is preferred when the PredictError carries one; otherwise the error describes
    // itself.
    const std::string detail = error.chat() ? error.chat()->to_string() : error.to_string();
    return text("cloud_test.api", {{"error", detail}});
}

std::optional<std::string> start(const std::shared_ptr<TextJob>& job, const platform::config::PredictConfig& config,
                                 Waker waker) {
    // No text comes back here, just as after a successful start, so the caller cannot tell the two
    // apart. This check and the assignment further down are separate steps, so calls for one job
    // must not overlap.
    if (job->running) return std::nullopt;
    auto key = predict::cloud::checked_key(config);
    if (!key) return error_text(key.error(), config.timeout_ms);
    predict::ChatClient client(predict::cloud::chat_settings(config), std::move(*key));
    // Without user folders the test still runs, just with no usage file set.
    if (auto dirs = platform::UserDirs::locate()) client.set_usage_file(dirs->records_dir() / "api-usage.json");
    // Set before the thread exists; set afterwards, it could overwrite a reset made once a quick
    // worker had delivered its result.
    job->running = true;
    try {
        std::thread(worker, std::move(client), job, std::move(waker)).detach();
    } catch (const std::system_error& e) {
        // No worker will deliver a result now, and a flag left true would make later calls return
        // at the first check.
        job->running = false;
        return text("cloud_test.runtime", {{"error", e.what()}});
    }
    return std::nullopt;
}

}  // namespace veltrana::settings::jobs::cloud_test
