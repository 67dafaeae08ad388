/*
 * Turns a prompt pair into a JSON request, sends it, and reads the reply down to plain text. The
 * constructor fixes what depends on the base URL and the key; complete() then builds a body, posts
 * it, and on a rejection edits that same body and tries again. What a rejection teaches is kept in
 * two atomics shared by copies of the client, so later calls begin with the reduced body. A
 * successful reply passes a structure check, then the choice search, then the fence removal.
 */
#include "veltrana-predict/chat_client.hpp"

#include "veltrana-predict/usage.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/log/secrets.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-platform/net/http.hpp"

#include <sodium.h>

#include <cmath>
#include <cstdio>
#include <mutex>

#define LOG_TARGET "veltrana_predict::chat_client"

namespace veltrana::predict {

namespace log = base::log;
using nlohmann::json;

std::string_view format_level_name(FormatLevel level) {
    switch (level) {
        case FormatLevel::JsonObject: return "JsonObject";
        case FormatLevel::JsonSchema: return "JsonSchema";
        case FormatLevel::Unconstrained: return "Unconstrained";
    }
    // Reached only by a value outside the three enumerators, for instance one cast from a larger
    // byte.
    return "Unconstrained";
}

namespace {

// The provider whose sessions are told apart by a header, and the two whose
// models switch thinking off through "thinking" rather than an effort.
constexpr std::string_view session_header_domain = "opencode.ai";
constexpr std::string_view thinking_switch_domains[] = {"bigmodel.cn", "z.ai"};
// A chat reply is a few kilobytes; anything near this is not one.
constexpr std::size_t max_reply_bytes = std::size_t{4} << 20;

// Matches the domain itself or a subdomain at a dot boundary: "api.z.ai" matches "z.ai", while
// "xyz.ai" does not, since the character before the suffix is 'y'. The size test comes first so
// that the index of that character cannot wrap below zero. Both arguments must already be lower
// case.
bool host_matches(std::string_view host, std::string_view domain) {
    return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                              host[host.size() - domain.size() - 1] == '.');
}

// Compares exactly; the constructor trims and lower-cases the setting before it calls this.
std::optional<ReasoningEffort> parse_effort(std::string_view text) {
    if (text == "none") return ReasoningEffort::None;
    if (text == "minimal") return ReasoningEffort::Minimal;
    if (text == "low") return ReasoningEffort::Low;
    if (text == "medium") return ReasoningEffort::Medium;
    if (text == "high") return ReasoningEffort::High;
    if (text == "xhigh") return ReasoningEffort::XHigh;
    return std::nullopt;
}

std::string_view effort_name(ReasoningEffort effort) {
    switch (effort) {
        case ReasoningEffort::None: return "none";
        case ReasoningEffort::Minimal: return "minimal";
        case ReasoningEffort::Low: return "low";
        case ReasoningEffort::Medium: return "medium";
        case ReasoningEffort::High: return "high";
        case ReasoningEffort::XHigh: return "xhigh";
    }
    return "none";
}

// Reads the shared byte back into a level. Bytes of 2 and above all mean Unconstrained, the bottom
// of the ladder, so a step past JsonSchema lands there.
FormatLevel level_of(std::uint8_t byte) {
    if (byte == 0) return FormatLevel::JsonObject;
    if (byte == 1) return FormatLevel::JsonSchema;
    return FormatLevel::Unconstrained;
}

// Absent and null members both give none. A member that is not a string is kept as its JSON text,
// so a numeric code 1002 becomes "1002" and can still be compared and logged.
std::optional<std::string> text_member(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

// A non-success answer: the service's error object when it has one.
ChatError service_error(long status, const std::string& body) {
    ChatError error;
    // A status that does not fit 16 bits is stored as 0, which matches neither of the statuses the
    // rejection checks look for.
    error.status = static_cast<std::uint16_t>(status > 0 && status < 65536 ? status : 0);
    // Parsing without exceptions yields a discarded value for a broken body; that is no object, so
    // the fixed message below is used.
    json parsed = json::parse(body, nullptr, false);
    const json* object = nullptr;
    if (parsed.is_object()) {
        auto it = parsed.find("error");
        // Some services put the message at the top level, as in {"message":"bad"}; without an
        // "error" object the reply itself is read as one.
        object = it != parsed.end() && it->is_object() ? &*it : &parsed;
    }
    if (object && object->contains("message")) {
        error.message = text_member(*object, "message").value_or("");
        error.type = text_member(*object, "type");
        error.param = text_member(*object, "param");
        error.code = text_member(*object, "code");
    } else {
        error.message = "no error object in the reply";
    }
    return error;
}

bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The underscore counts as a word character, so "thinking" is not found in "thinking_budget". A
// hit inside a longer word does not end the search: it resumes one byte further on.
bool has_whole_word(std::string_view text, std::string_view word) {
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const bool start = at == 0 || !is_word_char(text[at - 1]);
        const std::size_t end = at + word.size();
        if (start && (end == text.size() || !is_word_char(text[end]))) return true;
    }
    return false;
}

}  // namespace

namespace chat_client {

std::optional<std::string> base_url_host(std::string_view url) {
    const std::string_view host = platform::net::url_host(url);
    if (host.empty()) return std::nullopt;
    return base::text::to_ascii_lower(host);
}

bool is_safe_base_url(std::string_view url) {
    const std::string lower = base::text::to_ascii_lower(url.substr(0, 8));
    if (lower.starts_with("https://")) return true;
    return lower.starts_with("http://") && platform::net::is_loopback_url(base::text::to_ascii_lower(url));
}

void strip_dropped_parameters(std::uint8_t bits, json& body) {
    if (!body.is_object()) return;
    // Running this again with the same bits changes nothing: the first run removes "max_tokens",
    // so a limit of 200 becomes 4296 once and is not raised a second time. The number is read
    // before the erase because erasing invalidates the iterator, and a sum that would overflow is
    // held at the largest 64-bit value.
    if (bits & dropped::max_tokens) {
        auto it = body.find("max_tokens");
        if (it != body.end() && it->is_number_unsigned()) {
            const std::uint64_t n = it->get<std::uint64_t>();
            const std::uint64_t raised = n > UINT64_MAX - 4096 ? UINT64_MAX : n + 4096;
            body.erase(it);
            body["max_completion_tokens"] = raised;
        } else if (it != body.end() && it->is_number_integer() && it->get<std::int64_t>() >= 0) {
            // A non-negative signed number plus 4096 fits in the unsigned type, so no overflow
            // check is needed here.
            const auto n = static_cast<std::uint64_t>(it->get<std::int64_t>());
            body.erase(it);
            body["max_completion_tokens"] = n + 4096;
        }
    }
    if (bits & dropped::temperature) body.erase("temperature");
    if (bits & dropped::reasoning_effort) body.erase("reasoning_effort");
    if (bits & dropped::thinking) body.erase("thinking");
}

bool drop_rejected_parameter(std::atomic<std::uint8_t>& cell, const ChatError& error, json& body) {
    // Transport failures carry no status and end here, as do refusals of the account or the rate:
    // only 400 and 422 can blame a parameter.
    if (!error.status || (*error.status != 400 && *error.status != 422)) return false;
    const std::string message = base::text::to_ascii_lower(error.message);
    const std::string code = error.code.value_or("");
    // One of these codes is enough evidence by itself. Without one, the lower-cased message has to
    // contain one of the phrases below.
    const bool code_says =
        code == "unknown_parameter" || code == "unsupported_value" || code == "unsupported_parameter";
    if (!code_says) {
        static constexpr std::string_view phrases[] = {
            "unsupported",    "not supported", "does not support", "unknown parameter", "unrecognized parameter",
            "not allowed",    "not permitted", "invalid option",   "不支持",            "未知参数",
        };
        bool found = false;
        for (std::string_view phrase : phrases) found = found || message.find(phrase) != std::string::npos;
        if (!found) return false;
    }
    struct Entry {
        std::string_view name;
        std::uint8_t bit;
    };
    static constexpr Entry table[] = {{"max_tokens", dropped::max_tokens},
                                      {"temperature", dropped::temperature},
                                      {"reasoning_effort", dropped::reasoning_effort},
                                      {"thinking", dropped::thinking}};
    const Entry* chosen = nullptr;
    if (error.param) {
        // A nested name is cut at its first dot, so "thinking.type" selects "thinking". When the
        // service names a parameter, that name alone decides; "response_format", for example,
        // selects nothing and is left to the format ladder.
        const std::string_view param = std::string_view(*error.param).substr(0, error.param->find('.'));
        for (const Entry& e : table) {
            if (param == e.name) chosen = &e;
        }
    } else {
        int matches = 0;
        // Without a named parameter the message is searched for names the body really contains.
        // Two hits are ambiguous and drop nothing, because a drop is remembered for later calls.
        for (const Entry& e : table) {
            if (body.is_object() && body.contains(std::string(e.name)) && has_whole_word(message, e.name)) {
                chosen = &e;
                ++matches;
            }
        }
        if (matches != 1) chosen = nullptr;
    }
    if (!chosen) return false;
    // A complaint about "max_tokens" may concern its value and not its name, so stronger proof is
    // wanted before it is renamed. "max_tokens: 9000 is not allowed" passes the phrase test above
    // but none of the confirmations, and returns false. Quotes are removed first so that
    // "'max_tokens' is not supported" matches too.
    if (chosen->bit == dropped::max_tokens && code != "unknown_parameter" && code != "unsupported_parameter") {
        std::string bare;
        for (char c : message) {
            if (c != '"' && c != '\'' && c != '`') bare += c;
        }
        static constexpr std::string_view confirmations[] = {
            "unsupported parameter", "unknown parameter", "unrecognized parameter", "max_tokens is not supported",
            "max_tokens is unsupported", "max_completion_tokens",
        };
        bool confirmed = false;
        for (std::string_view c : confirmations) confirmed = confirmed || bare.find(c) != std::string::npos;
        if (!confirmed) return false;
    }
    // A parameter that is no longer in the body cannot be dropped again; without this test the
    // same error could cause a retry with an unchanged body.
    if (!body.is_object() || !body.contains(std::string(chosen->name))) return false;
    // fetch_or returns the bits as they were before, so the new bit is added by hand. The result
    // also holds drops made meanwhile by other copies of the client, and this body loses those
    // parameters as well.
    const std::uint8_t bits = cell.fetch_or(chosen->bit) | chosen->bit;
    strip_dropped_parameters(bits, body);
    return true;
}

bool is_format_rejection(const ChatError& error) {
    // The full text includes the type, param and code, so a format named only in one of those
    // fields is noticed too. The comparison is case-sensitive and does not look at the status.
    const std::string text = error.to_string();
    return text.find("response_format") != std::string::npos || text.find("json_object") != std::string::npos ||
           text.find("json_schema") != std::string::npos;
}

bool is_thinking_rejection(const ChatError& error) {
    // Catches refusals to switch thinking off that are worded around the model's behaviour and may
    // name no parameter, which drop_rejected_parameter would not recognise.
    if (!error.status || (*error.status != 400 && *error.status != 422)) return false;
    return error.message.find("思考") != std::string::npos ||
           base::text::to_ascii_lower(error.message).find("always think") != std::string::npos;
}

void downgrade_response_format(FormatLevel level, json& body, const ReplyFormat& format) {
    if (!body.is_object()) return;
    // Sets the format for any level, the starting one included. Assignment replaces an earlier
    // "response_format", so stepping from JsonObject to JsonSchema leaves nothing of the old value
    // behind.
    switch (level) {
        case FormatLevel::JsonObject: body["response_format"] = json{{"type", "json_object"}}; break;
        case FormatLevel::JsonSchema:
            body["response_format"] =
                json{{"type", "json_schema"}, {"json_schema", json{{"name", format.name}, {"schema", format.schema}}}};
            break;
        case FormatLevel::Unconstrained: body.erase("response_format"); break;
    }
}

std::optional<std::string> first_reply_content(const json& choices) {
    if (!choices.is_array()) return std::nullopt;
    std::optional<std::string> found;
    for (const json& choice : choices) {
        const auto reason = choice.find("finish_reason");
        VLOG_DEBUG(LOG_TARGET, "联想回复结束原因",
                   log::field("finish_reason", reason != choice.end() && reason->is_string()
                                                   ? reason->get<std::string>()
                                                   : std::string("none")));
        // The loop goes on after a hit only to log the finish reasons of the remaining choices;
        // the first text found is kept.
        if (found) continue;
        const auto message = choice.find("message");
        if (message == choice.end() || !message->is_object()) continue;
        const auto content = message->find("content");
        if (content == message->end() || !content->is_string()) continue;
        const std::string& text = content->get_ref<const std::string&>();
        if (!base::text::trim(text).empty()) found = text;
    }
    return found;
}

base::Result<std::string, PredictError> reply_text(const json& reply, std::string_view model) {
    if (!reply.is_object()) return base::err(PredictError::encode("invalid type: expected struct ChatCompletion"));
    // Returns the error for a missing or wrongly typed member, or none when the member is fine.
    // The type test is passed in as a pointer to one of the json predicates.
    auto need = [&](const json& object, const char* key, bool (json::*is)() const noexcept,
                    std::string_view what) -> std::optional<PredictError> {
        const auto it = object.find(key);
        if (it == object.end()) return PredictError::encode(std::string("missing field `") + key + "`");
        if (!((*it).*is)()) return PredictError::encode(std::string("invalid type for `") + key + "`, expected " + std::string(what));
        return std::nullopt;
    };
    // Checked in this order, so a reply lacking both "id" and "choices" is reported for "id".
    for (auto [key, is, what] : {std::tuple{"id", &json::is_string, "a string"},
                                 std::tuple{"object", &json::is_string, "a string"},
                                 std::tuple{"created", &json::is_number_integer, "an integer"},
                                 std::tuple{"model", &json::is_string, "a string"},
                                 std::tuple{"choices", &json::is_array, "a sequence"}}) {
        if (auto e = need(reply, key, is, what)) return base::err(std::move(*e));
    }
    // Only selects the error when no text is found: CutOff if any choice ended with "length",
    // otherwise Empty. A reply that was cut but has text is still returned as text.
    bool cut = false;
    for (const json& choice : reply["choices"]) {
        if (!choice.is_object()) return base::err(PredictError::encode("invalid type: expected struct Choice"));
        if (auto e = need(choice, "index", &json::is_number_integer, "an integer")) return base::err(std::move(*e));
        if (auto e = need(choice, "message", &json::is_object, "a map")) return base::err(std::move(*e));
        const auto reason = choice.find("finish_reason");
        // A missing or null finish reason is accepted; a present one must be a string from the
        // list.
        if (reason != choice.end() && !reason->is_null()) {
            static constexpr std::string_view reasons[] = {"stop", "length", "tool_calls", "content_filter",
                                                           "function_call"};
            bool known = false;
            if (reason->is_string()) {
                for (std::string_view r : reasons) known = known || reason->get_ref<const std::string&>() == r;
            }
            if (!known) return base::err(PredictError::encode("unknown variant of `finish_reason`"));
            // Reading the string by reference is valid here because only a string can have been
            // found in the list.
            if (reason->get_ref<const std::string&>() == "length") cut = true;
        }
        const json& message = choice["message"];
        if (auto e = need(message, "role", &json::is_string, "a string")) return base::err(std::move(*e));
        const auto content = message.find("content");
        // Absent or null content passes this check; if no choice has text, the result is the Empty
        // or CutOff error below and not an Encode error.
        if (content != message.end() && !content->is_null() && !content->is_string()) {
            return base::err(PredictError::encode("invalid type for `content`, expected a string"));
        }
    }
    auto content = first_reply_content(reply["choices"]);
    if (!content) {
        // The reply may echo what was typed: its size only.
        VLOG_WARN(LOG_TARGET, "接口回复里没有正文", log::field("model", std::string(model)),
                  log::field("response_bytes", reply.dump().size()));
        return base::err(cut ? PredictError::cut_off() : PredictError::empty());
    }
    VLOG_DEBUG(LOG_TARGET, "模型回复", log::field("content_bytes", content->size()));
    return reply::strip_code_fence(*content);
}

const std::string& session_id() {
    static std::once_flag once;
    static std::string id;
    // Worker threads may ask at the same time; call_once lets one of them fill the string while
    // the others wait. It is not changed afterwards, so the returned reference can be read without
    // a lock.
    std::call_once(once, [] {
        unsigned char bytes[16];
        if (sodium_init() < 0) {
            id = "00000000-0000-4000-8000-000000000000";
            return;
        }
        randombytes_buf(bytes, sizeof bytes);
        // Sets the version and variant bits of a random (version 4) UUID: the seventh byte 0xAB
        // becomes 0x4B, and the ninth byte 0xFF becomes 0xBF.
        bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
        bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
        // 32 hex digits, 4 hyphens and the terminating zero.
        char text[37];
        std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                      bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                      bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
        id = text;
    });
    return id;
}

}  // namespace chat_client

namespace reply {

std::string strip_code_fence(std::string_view text) {
    std::string_view t = base::text::trim(text);
    // Six characters at least, so that the opening and closing fences cannot share backticks; a
    // lone "```" is returned as it is.
    if (t.size() >= 6 && t.starts_with("```") && t.ends_with("```")) {
        std::string_view inner = t.substr(3, t.size() - 6);
        // The rest of the opening line goes with its line feed: from "json\n{}\n" only "{}\n" is
        // left, which the trim turns into "{}". A fence without any line feed keeps all of its
        // inner text.
        if (std::size_t lf = inner.find('\n'); lf != std::string_view::npos) inner.remove_prefix(lf + 1);
        return std::string(base::text::trim(inner));
    }
    return std::string(t);
}

}  // namespace reply

ChatClient::ChatClient(const ChatSettings& settings, std::string api_key)
    : api_key_(std::move(api_key)), model_(settings.model), timeout_ms_(settings.timeout_ms),
      shared_(std::make_shared<Shared>()) {
    std::string_view base = settings.base_url;
    while (base.ends_with('/')) base.remove_suffix(1);
    endpoint_ = std::string(base) + "/chat/completions";
    // An address that fails the check does not stop construction; the result is stored and
    // complete() answers with the Insecure error.
    safe_url_ = chat_client::is_safe_base_url(settings.base_url);
    (void)chat_client::session_id();
    if (auto host = chat_client::base_url_host(settings.base_url)) {
        session_header_ = host_matches(*host, session_header_domain);
        for (std::string_view domain : thinking_switch_domains) thinking_switch_ = thinking_switch_ || host_matches(*host, domain);
    }
    // Whatever way the key came (the file or the environment), it never
    // reaches a log line.
    log::add_secret(api_key_);
    // The trimmed form is registered as well, because a log text that holds the key without its
    // surrounding blanks would not contain the first form.
    log::add_secret(base::text::trim(api_key_));
    const std::string effort = base::text::to_ascii_lower(base::text::trim(settings.reasoning_effort));
    if (!effort.empty()) {
        // An unknown word leaves the effort unset, and build_request() then adds no effort
        // parameter at all.
        effort_ = parse_effort(effort);
        if (!effort_) VLOG_WARN(LOG_TARGET, "reasoning_effort 不认识，不发这个参数", log::field("value", effort));
    }
}

FormatLevel ChatClient::format_level() const { return level_of(shared_->format_level.load()); }

base::Result<json, PredictError> ChatClient::build_request(std::string_view system, std::string_view user,
                                                           std::uint32_t max_tokens) const {
    json body = json::object();
    try {
        body["messages"] = json::array({json{{"content", system}, {"role", "system"}},
                                        json{{"content", user}, {"role", "user"}}});
        body["model"] = model_;
        body["max_tokens"] = max_tokens;
        // Single precision 0.3 rounded to two places, so "0.3" goes out.
        const double temperature = std::round(static_cast<double>(0.3f) * 100.0) / 100.0;
        body["temperature"] = std::isfinite(temperature) ? json(temperature) : json(nullptr);
        if (effort_) body["reasoning_effort"] = effort_name(*effort_);
        // Reject texts that are not UTF-8 here, not half-way through sending.
        (void)body.dump();
    } catch (const json::exception& e) {
        return base::err(PredictError::encode(e.what()));
    }
    // For these hosts an effort of "none" is expressed by the "thinking" switch, so the two are
    // not sent together. An unset effort does not compare equal to None and leaves the body alone.
    if (effort_ == ReasoningEffort::None && thinking_switch_) {
        body.erase("reasoning_effort");
        body["thinking"] = json{{"type", "disabled"}};
    }
    // Runs last so that it also removes a "thinking" member added just above, if an earlier call
    // learned that the service rejects it.
    chat_client::strip_dropped_parameters(shared_->dropped.load(), body);
    return body;
}

base::Result<std::string, PredictError> ChatClient::complete(std::string_view system, std::string_view user,
                                                             std::uint32_t max_tokens, const ReplyFormat& format) const {
    // Checked before a body is built or a request counted, so the key is never put into a header
    // for such an address.
    if (!safe_url_) return base::err(PredictError::insecure());
    // This call keeps its own level from here on; a step made meanwhile by another copy takes
    // effect at that copy's next calls and at later calls of this one.
    FormatLevel level = format_level();
    auto built = build_request(system, user, max_tokens);
    if (!built) return base::err(std::move(built).error());
    json body = std::move(*built);
    chat_client::downgrade_response_format(level, body, format);

    platform::net::HttpRequest request;
    request.method = platform::net::HttpRequest::Method::Post;
    request.url = endpoint_;
    request.headers = {{"Authorization", "Bearer " + api_key_}, {"Content-Type", "application/json"}};
    if (session_header_) request.headers.emplace_back("x-opencode-session", chat_client::session_id());
    request.timeout_ms = timeout_ms_;
    request.max_body_bytes = max_reply_bytes;

    // One, plus at most three parameter drops and two format steps.
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (usage_file_) usage::stats::record_request(*usage_file_);
        // Serialised anew for each attempt, since the retry branches below edit the body and not
        // the request.
        request.body = body.dump();
        auto response = platform::net::send(request);
        std::optional<json> reply;
        std::optional<ChatError> error;
        bool timed_out = false;
        if (!response) {
            timed_out = response.error().kind == platform::net::HttpError::Kind::Timeout;
            error = ChatError{std::nullopt, response.error().message, {}, {}, {}};
        } else if (response->status < 200 || response->status > 299) {
            error = service_error(response->status, response->body);
        } else {
            json parsed = json::parse(response->body, nullptr, false);
            if (parsed.is_discarded()) {
                error = ChatError{std::nullopt, "the reply is not JSON", {}, {}, {}};
            } else {
                reply = std::move(parsed);
            }
        }
        // Runs before any of the returns below, so that each attempt counted by record_request()
        // is also closed, with a null reply standing for a failure.
        if (usage_file_) usage::stats::record_usage(*usage_file_, reply ? &*reply : nullptr);
        // Any reply that parses ends the call, even when reply_text() finds it empty or malformed;
        // only rejections are retried.
        if (reply) return chat_client::reply_text(*reply, model_);
        // A time-out is not retried: the attempt has already used the full deadline, and a changed
        // body would not answer it.
        if (timed_out) return base::err(PredictError::timeout(timeout_ms_));

        // The three repairs are tried from the most specific to the broadest. Each one changes the
        // body before it continues, so no attempt repeats the one before it.
        if (chat_client::drop_rejected_parameter(shared_->dropped, *error, body)) {
            VLOG_INFO(LOG_TARGET, "Retrying after optional parameter rejection", log::field("model", model_));
            continue;
        }
        if (chat_client::is_thinking_rejection(*error) && body.is_object()) {
            // The sum makes both erases run, where a logical "or" would skip the second after a
            // hit. If neither member was present there is nothing to take back, and the error
            // moves on to the format check.
            const bool had = body.erase("reasoning_effort") + body.erase("thinking") > 0;
            if (had) {
                shared_->dropped.fetch_or(dropped::reasoning_effort | dropped::thinking);
                VLOG_INFO(LOG_TARGET, "模型拒绝关思考，去掉该参数重试", log::field("model", model_),
                          log::field("error", error->to_string()));
                continue;
            }
        }
        if (level != FormatLevel::Unconstrained && chat_client::is_format_rejection(*error)) {
            const FormatLevel from = level;
            // JsonObject (0) steps to JsonSchema (1), then to Unconstrained (2), where the
            // condition above stops further steps.
            level = level_of(static_cast<std::uint8_t>(static_cast<std::uint8_t>(level) + 1));
            VLOG_INFO(LOG_TARGET, "接口不认这种回复格式，降一级重试", log::field("model", model_),
                      log::field("error", error->to_string()), log::field("from", std::string(format_level_name(from))),
                      log::field("to", std::string(format_level_name(level))));
            chat_client::downgrade_response_format(level, body, format);
            // Stored so that later calls start at this level and do not spend an attempt on the
            // refused format again.
            shared_->format_level.store(static_cast<std::uint8_t>(level));
            continue;
        }
        return base::err(PredictError::api(std::move(*error)));
    }
    return base::err(PredictError::api(ChatError{std::nullopt, "too many attempts", {}, {}, {}}));
}

}  // namespace veltrana::predict
