#pragma once
// The one way to the user's OpenAI-compatible chat-completions service: a
// system prompt and a user text go out, the reply's text comes back. Each
// attempt is one blocking POST on the calling worker thread with its own
// deadline. The client adapts to the provider: an optional parameter the
// service rejects is dropped for good, a refused reply format steps down a
// fixed ladder, and both are shared by every copy of the client.
//
// The API key and the texts sent are never logged: log lines carry lengths
// and kinds only.

#include "veltrana-predict/error.hpp"

#include "veltrana-base/result.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::predict {

// The JSON schema of the expected reply and its name.
struct ReplyFormat {
    std::string name;
    nlohmann::json schema;
};

enum class FormatLevel : std::uint8_t { JsonObject = 0, JsonSchema = 1, Unconstrained = 2 };
std::string_view format_level_name(FormatLevel level);

namespace dropped {
inline constexpr std::uint8_t max_tokens = 1;
inline constexpr std::uint8_t temperature = 2;
inline constexpr std::uint8_t reasoning_effort = 4;
inline constexpr std::uint8_t thinking = 8;
}  // namespace dropped

enum class ReasoningEffort : std::uint8_t { None, Minimal, Low, Medium, High, XHigh };

// What the client reads of the [predict] section.
struct ChatSettings {
    std::string base_url;
    std::string model;
    std::uint64_t timeout_ms = 5000;
    std::string reasoning_effort;
};

namespace chat_client {

// The lower-cased host of a URL; none when it has none.
std::optional<std::string> base_url_host(std::string_view url);
// https, or http to a loopback host: the only addresses a bearer key goes to.
bool is_safe_base_url(std::string_view url);

// Bit 1 turns "max_tokens" n into "max_completion_tokens" n + 4096; bits 2,
// 4, 8 remove "temperature", "reasoning_effort", "thinking".
void strip_dropped_parameters(std::uint8_t bits, nlohmann::json& body);
// True when the error rejects one optional parameter of the body: its bit is
// added to the cell and the body rewritten.
bool drop_rejected_parameter(std::atomic<std::uint8_t>& cell, const ChatError& error, nlohmann::json& body);
bool is_format_rejection(const ChatError& error);
bool is_thinking_rejection(const ChatError& error);
void downgrade_response_format(FormatLevel level, nlohmann::json& body, const ReplyFormat& format);
// The first choice content that is not blank, untrimmed.
std::optional<std::string> first_reply_content(const nlohmann::json& choices);
// A reply of a chat completion read into its text (a code fence removed).
base::Result<std::string, PredictError> reply_text(const nlohmann::json& reply, std::string_view model);

// The random identifier of this process, lower-case hyphenated.
const std::string& session_id();

}  // namespace chat_client

namespace reply {
// Trimmed; a text fenced by ``` on both ends loses the fences and the
// opening fence's tag line.
std::string strip_code_fence(std::string_view text);
}  // namespace reply

class ChatClient {
public:
    // Never fails; an unknown reasoning effort is warned about and not sent.
    ChatClient(const ChatSettings& settings, std::string api_key);

    void set_usage_file(std::optional<std::filesystem::path> path) { usage_file_ = std::move(path); }
    const std::optional<std::filesystem::path>& usage_file() const { return usage_file_; }

    // The body before its reply format: keys in ascending byte order.
    base::Result<nlohmann::json, PredictError> build_request(std::string_view system, std::string_view user,
                                                             std::uint32_t max_tokens) const;

    // Blocks the calling thread: at most six attempts of at most the
    // time-out each.
    base::Result<std::string, PredictError> complete(std::string_view system, std::string_view user,
                                                     std::uint32_t max_tokens, const ReplyFormat& format) const;

    const std::string& model() const { return model_; }
    const std::string& endpoint() const { return endpoint_; }
    std::uint64_t timeout_ms() const { return timeout_ms_; }
    FormatLevel format_level() const;
    std::uint8_t dropped_bits() const { return shared_->dropped.load(); }

private:
    struct Shared {
        std::atomic<std::uint8_t> format_level{0};
        std::atomic<std::uint8_t> dropped{0};
    };

    std::string endpoint_;
    bool safe_url_ = false;
    std::string api_key_;
    bool session_header_ = false;
    bool thinking_switch_ = false;
    std::string model_;
    std::uint64_t timeout_ms_ = 5000;
    std::optional<ReasoningEffort> effort_;
    std::optional<std::filesystem::path> usage_file_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace veltrana::predict
