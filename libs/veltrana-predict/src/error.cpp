#include "veltrana-predict/error.hpp"

#include <string_view>

namespace veltrana::predict {

namespace {

std::string_view reason_phrase(std::uint16_t status) {
    switch (status) {
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 413: return "Payload Too Large";
        case 422: return "Unprocessable Entity";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return "";
    }
}

}  // namespace

std::string ChatError::to_string() const {
    if (!status) return message;
    std::string out = std::to_string(*status);
    if (const std::string_view reason = reason_phrase(*status); !reason.empty()) {
        out += ' ';
        out += reason;
    }
    out += ' ';
    if (type) out += *type + ": ";
    out += message;
    if (param) out += " (param: " + *param + ")";
    if (code) out += " (code: " + *code + ")";
    return out;
}

std::string PredictError::to_string() const {
    switch (kind_) {
        case Kind::MissingKey:
            return "no API key: set `api_key` in config or the `" + detail_ + "` environment variable";
        case Kind::Runtime: return "failed to start async runtime: " + detail_;
        case Kind::Api: return "API request failed: " + (chat_ ? chat_->to_string() : detail_);
        case Kind::Timeout: return "API request timed out after " + std::to_string(timeout_ms_) + " ms";
        case Kind::Empty: return "API returned no usable content";
        case Kind::CutOff: return "API reply was cut off before any content (output budget spent on reasoning)";
        case Kind::Encode: return "failed to encode request: " + detail_;
        case Kind::Insecure:
            return "refusing to send the API key in clear: base_url must use https unless its host is loopback";
    }
    return detail_;
}

}  // namespace veltrana::predict
