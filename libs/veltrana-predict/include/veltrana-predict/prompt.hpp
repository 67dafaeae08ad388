#pragma once
// The four cloud tasks as the service sees them: the fixed system prompt,
// the JSON payload of the user message and the reply format; and the
// reading of the reply into what the engine shows, strict about form and
// forgiving in effect (what does not read is an empty prediction).

#include "veltrana-predict/chat_client.hpp"

#include "veltrana-core/engine/collaborators.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::predict {

using core::engine::PredictRequest;
using core::engine::PromptTask;

struct PredictedWord {
    std::string text;
    std::vector<std::string> syllables;
    std::optional<std::string> pinyin;

    friend bool operator==(const PredictedWord&, const PredictedWord&) = default;
};

// Empty: the cloud gave nothing usable.
struct Prediction {
    std::vector<PredictedWord> words;
    std::optional<std::string> sentence;

    bool empty() const { return words.empty() && !sentence; }
    friend bool operator==(const Prediction&, const Prediction&) = default;
};

namespace prompt {

// Every prediction request asks for at most this many output tokens.
inline constexpr std::uint32_t max_output_tokens = 200;

// "Compose", "CandidateTranslation", "Question", "Translate".
std::string_view task_name(PromptTask task);
std::string_view system_prompt(PromptTask task);
// Compact JSON, keys in the task's order.
std::string build_payload(const PredictRequest& request);
ReplyFormat reply_format(PromptTask task);
Prediction read_reply(std::string_view reply, const PredictRequest& request);

}  // namespace prompt

namespace chat_client {
// One prediction exchange: the reply read by the request's task.
base::Result<Prediction, PredictError> predict(const ChatClient& client, const PredictRequest& request);
}  // namespace chat_client

}  // namespace veltrana::predict
