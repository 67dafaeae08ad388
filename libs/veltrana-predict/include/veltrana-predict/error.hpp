#pragma once
// The error of every cloud operation, with its fixed English texts.

#include <cstdint>
#include <optional>
#include <string>

namespace veltrana::predict {

// A failed exchange with the chat-completions service: a service error
// (status and error object) or any other failure (no status).
struct ChatError {
    std::optional<std::uint16_t> status;
    std::string message;
    std::optional<std::string> type;
    std::optional<std::string> param;
    std::optional<std::string> code;

    // "400 Bad Request invalid_request_error: bad (param: x) (code: y)", or
    // the client's own text without a status.
    std::string to_string() const;
};

class PredictError {
public:
    enum class Kind : std::uint8_t { MissingKey, Runtime, Api, Timeout, Empty, CutOff, Encode, Insecure };

    static PredictError missing_key(std::string variable) { return {Kind::MissingKey, std::move(variable)}; }
    static PredictError runtime(std::string cause) { return {Kind::Runtime, std::move(cause)}; }
    static PredictError api(ChatError error) {
        PredictError e{Kind::Api, {}};
        e.chat_ = std::move(error);
        return e;
    }
    static PredictError timeout(std::uint64_t ms) {
        PredictError e{Kind::Timeout, {}};
        e.timeout_ms_ = ms;
        return e;
    }
    static PredictError empty() { return {Kind::Empty, {}}; }
    static PredictError cut_off() { return {Kind::CutOff, {}}; }
    static PredictError encode(std::string cause) { return {Kind::Encode, std::move(cause)}; }
    // A base URL that would carry the key in clear.
    static PredictError insecure() { return {Kind::Insecure, {}}; }

    Kind kind() const { return kind_; }
    const std::optional<ChatError>& chat() const { return chat_; }
    std::string to_string() const;

private:
    PredictError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    std::string detail_;
    std::optional<ChatError> chat_;
    std::uint64_t timeout_ms_ = 0;
};

}  // namespace veltrana::predict
