/*
 * Tests the chat client against a local mock service that records the paths, headers and bodies it
 * receives. The first group pins the request that is sent and how it changes after the service
 * refuses a parameter or a reply format. Others cover timeouts with their usage counts, turning
 * replies into text, the rule for plain HTTP, and what may appear in the log. The last test calls
 * the fallback helpers directly, without a service. Request counts are checked in many places,
 * since an extra or missing retry would not show in the result alone.
 */
#include "veltrana-predict/chat_client.hpp"
#include "veltrana-predict/usage.hpp"

#include "../support/mock_service.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace veltrana::predict {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using nlohmann::json;
using testing::Answer;
using testing::MockService;

// The name and schema reach the service only at the json_schema step; with json_object just the
// type is sent.
const ReplyFormat format{"compose", json{{"type", "object"}}};

ChatSettings settings(const std::string& base_url, std::string effort = "", std::uint64_t timeout_ms = 5000) {
    return ChatSettings{base_url, "m-1", timeout_ms, std::move(effort)};
}

// The base URL's surplus slashes are trimmed before the path is added, and the effort " High "
// goes out as "high". The body is compared as text, which works because nlohmann's default object
// type keeps its keys sorted.
TEST(ChatClient, TheRequestAsSent) {
    MockService service([](const json&, std::size_t) { return Answer{200, testing::completion("{\"a\":1}")}; });
    ChatClient client(settings(service.url("/v1//"), " High "), "sk-test");
    auto reply = client.complete("系统", "用户", 200, format);
    ASSERT_TRUE(reply) << reply.error().to_string();
    EXPECT_EQ(*reply, "{\"a\":1}");
    EXPECT_EQ(service.paths(), std::vector<std::string>{"/v1/chat/completions"});
    EXPECT_EQ(service.authorizations(), std::vector<std::string>{"Bearer sk-test"});
    ASSERT_EQ(service.bodies().size(), 1u);
    EXPECT_EQ(service.bodies()[0],
              R"({"max_tokens":200,"messages":[{"content":"系统","role":"system"},{"content":"用户","role":"user"}],)"
              R"("model":"m-1","reasoning_effort":"high","response_format":{"type":"json_object"},"temperature":0.3})");
}

// On some hosts an effort of "none" is sent as a disabled thinking switch instead of
// reasoning_effort, while "low" still uses the ordinary parameter. The host that merely ends in
// the same letters shows that a match must begin at a label boundary.
TEST(ChatClient, ReasoningEffortAndTheThinkingSwitch) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    auto body = [](const std::string& url, const std::string& effort) {
        ChatClient client(settings(url, effort), "k");
        return client.build_request("s", "u", 10)->dump();
    };
    EXPECT_THAT(body("https://api.example.com/v1", "none"), HasSubstr(R"("reasoning_effort":"none")"));
    EXPECT_THAT(body("https://open.bigmodel.cn/api", "none"), HasSubstr(R"("thinking":{"type":"disabled"})"));
    EXPECT_THAT(body("https://open.bigmodel.cn/api", "none"), Not(HasSubstr("reasoning_effort")));
    EXPECT_THAT(body("https://api.z.ai/v1", "low"), HasSubstr(R"("reasoning_effort":"low")"));
    EXPECT_THAT(body("https://api.z.ai/v1", "low"), Not(HasSubstr("thinking")));
    EXPECT_THAT(body("https://notz.ai/v1", "none"), HasSubstr(R"("reasoning_effort":"none")"));
    EXPECT_THAT(body("https://api.example.com", ""), Not(HasSubstr("reasoning_effort")));
    // The capture accumulates, so this check has to come before the unknown value is tried.
    EXPECT_THAT(capture.text(), Not(HasSubstr("reasoning_effort 不认识")));
    EXPECT_THAT(body("https://api.example.com", "Turbo"), Not(HasSubstr("reasoning_effort")));
    EXPECT_THAT(capture.text(), HasSubstr("reasoning_effort 不认识，不发这个参数"));
    EXPECT_THAT(capture.text(), HasSubstr("value=turbo"));
}

// After the refusal the limit is sent as max_completion_tokens with 4096 added: 200 becomes 4296
// and 100 becomes 4196. Three requests are expected: the refused one, its retry, and one from the
// copy, which starts with the parameter already dropped.
TEST(ChatClient, ARejectedMaxTokensIsDroppedForGood) {
    MockService service([](const json& body, std::size_t) {
        if (body.contains("max_tokens")) {
            return Answer{400, testing::error_body("Unsupported parameter: 'max_tokens' is not supported with this "
                                                   "model. Use 'max_completion_tokens' instead.",
                                                   "max_tokens")};
        }
        return Answer{200, testing::completion("ok")};
    });
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    ChatClient client(settings(service.url()), "k");
    ASSERT_TRUE(client.complete("s", "u", 200, format));
    ChatClient copy = client;
    ASSERT_TRUE(copy.complete("s", "u", 100, format));
    const auto bodies = service.bodies();
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(json::parse(bodies[1])["max_completion_tokens"], 4296);
    EXPECT_FALSE(json::parse(bodies[2]).contains("max_tokens"));
    EXPECT_EQ(json::parse(bodies[2])["max_completion_tokens"], 4196);
    EXPECT_THAT(capture.text(), HasSubstr("Retrying after optional parameter rejection"));
}

// Each refusal moves one step down: json_object, then json_schema with the name and schema, then
// no response_format at all. The first call therefore needs three requests.
TEST(ChatClient, TheReplyFormatLadder) {
    MockService service([](const json& body, std::size_t) {
        if (body.contains("response_format")) {
            return Answer{400, testing::error_body("response_format " +
                                                   body["response_format"]["type"].get<std::string>() +
                                                   " is not available")};
        }
        return Answer{200, testing::completion("ok")};
    });
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    ChatClient client(settings(service.url()), "k");
    ASSERT_TRUE(client.complete("s", "u", 10, format));
    auto bodies = service.bodies();
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(json::parse(bodies[0])["response_format"], (json{{"type", "json_object"}}));
    EXPECT_EQ(json::parse(bodies[1])["response_format"],
              (json{{"type", "json_schema"}, {"json_schema", {{"name", "compose"}, {"schema", {{"type", "object"}}}}}}));
    EXPECT_FALSE(json::parse(bodies[2]).contains("response_format"));
    EXPECT_EQ(client.format_level(), FormatLevel::Unconstrained);
    EXPECT_THAT(capture.text(), HasSubstr("接口不认这种回复格式，降一级重试"));
    // Later calls start where the last one ended.
    ASSERT_TRUE(client.complete("s", "u", 10, format));
    // Three from the first call and just one from the second, which stays at the unconstrained
    // level.
    EXPECT_EQ(service.bodies().size(), 4u);
}

// This service refuses even when no format was sent. With no step left to take, the third refusal
// is returned as an error instead of being retried without end.
TEST(ChatClient, AFormatRefusalWhileUnconstrainedIsAnError) {
    MockService service([](const json&, std::size_t) {
        return Answer{400, testing::error_body("response_format json_object is broken")};
    });
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    ChatClient client(settings(service.url()), "k");
    auto reply = client.complete("s", "u", 10, format);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind(), PredictError::Kind::Api);
    EXPECT_EQ(service.bodies().size(), 3u);
    EXPECT_EQ(reply.error().to_string(),
              "API request failed: 400 Bad Request invalid_request_error: response_format json_object is broken");
}

// The answer takes 1500 ms against a limit of 200 ms. A timeout is not retried, so one request and
// one failure are recorded, and unreported usage rises too because no figures came back.
TEST(ChatClient, ASlowAnswerTimesOutOnceAndCountsOneFailure) {
    MockService service([](const json&, std::size_t) {
        return Answer{200, testing::completion("late"), std::chrono::milliseconds(1500)};
    });
    veltrana::testing::ScratchDir dir;
    const auto usage = dir / "records" / "api-usage.json";
    ChatClient client(settings(service.url(), "", 200), "k");
    client.set_usage_file(usage);
    auto reply = client.complete("s", "u", 10, format);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind(), PredictError::Kind::Timeout);
    EXPECT_EQ(reply.error().to_string(), "API request timed out after 200 ms");
    EXPECT_EQ(PredictError::timeout(5000).to_string(), "API request timed out after 5000 ms");
    auto stats = ApiUsageStats::read_file(usage);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->requests, 1u);
    EXPECT_EQ(stats->failures, 1u);
    EXPECT_EQ(stats->responses, 0u);
    EXPECT_EQ(stats->unreported_usage, 1u);
}

// In each case either text or error is set, and the loop picks its checks by that.
TEST(ChatClient, RepliesReadIntoText) {
    struct Case {
        std::string name;
        std::string body;
        std::optional<std::string> text;
        std::optional<PredictError::Kind> error;
    };
    json no_created = json::parse(testing::completion("x"));
    no_created.erase("created");
    json tiered = json::parse(testing::completion("{\"b\":2}"));
    tiered["service_tier"] = "whatever";
    // The first choice holds only blanks, so the text is expected from the second.
    json two = json::parse(testing::completion("  "));
    two["choices"].push_back({{"index", 1}, {"message", {{"role", "assistant"}, {"content", "second"}}}});
    json empty_choices = json::parse(testing::completion("x"));
    empty_choices["choices"] = json::array();
    // Missing content with finish reason "length" counts as cut off, while blank content with
    // "stop" counts as empty. An unknown service_tier is tolerated, but an unknown finish reason
    // or a missing "created" field is a decoding failure. Code fences around the answer are
    // removed.
    const std::vector<Case> cases = {
        {"fenced", testing::completion("```json\n{\"a\":1}\n```"), "{\"a\":1}", std::nullopt},
        {"cut off", testing::completion(nullptr, "length"), std::nullopt, PredictError::Kind::CutOff},
        {"blank", testing::completion("  \n ", "stop"), std::nullopt, PredictError::Kind::Empty},
        {"no created", no_created.dump(), std::nullopt, PredictError::Kind::Encode},
        {"service tier", tiered.dump(), "{\"b\":2}", std::nullopt},
        {"second choice", two.dump(), "second", std::nullopt},
        {"no choices", empty_choices.dump(), std::nullopt, PredictError::Kind::Empty},
        {"odd finish", testing::completion("x", "sleepy"), std::nullopt, PredictError::Kind::Encode},
    };
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = chat_client::reply_text(json::parse(c.body), "m");
        if (c.text) {
            ASSERT_TRUE(text) << text.error().to_string();
            EXPECT_EQ(*text, *c.text);
        } else {
            ASSERT_FALSE(text);
            EXPECT_EQ(text.error().kind(), *c.error);
        }
    }
    EXPECT_THAT(capture.text(), HasSubstr("接口回复里没有正文"));
    auto missing = chat_client::reply_text(no_created, "m");
    EXPECT_THAT(missing.error().to_string(), HasSubstr("created"));
}

// A 401 concerns the account, not the shape of the request, so no fallback is tried: one request
// is sent, the format level stays at its start and no parameter is marked as dropped.
TEST(ChatClient, AnAuthenticationRefusalIsReturnedAfterOneAttempt) {
    MockService service([](const json&, std::size_t) {
        return Answer{401, testing::error_body("Invalid API key")};
    });
    ChatClient client(settings(service.url()), "k");
    auto reply = client.complete("s", "u", 10, format);
    ASSERT_FALSE(reply);
    ASSERT_TRUE(reply.error().chat());
    EXPECT_EQ(reply.error().chat()->status, 401);
    EXPECT_EQ(service.bodies().size(), 1u);
    EXPECT_EQ(client.format_level(), FormatLevel::JsonObject);
    EXPECT_EQ(client.dropped_bits(), 0);
}

// The scheme is matched without regard to case and must be present. The host is compared as a
// whole, so a name that only begins with the loopback address is refused over http.
TEST(ChatClient, PlainHttpGoesOnlyToLoopback) {
    EXPECT_TRUE(chat_client::is_safe_base_url("https://api.example.com/v1"));
    EXPECT_TRUE(chat_client::is_safe_base_url("HTTPS://api.example.com/v1"));
    EXPECT_TRUE(chat_client::is_safe_base_url("http://127.0.0.1:8080/v1"));
    EXPECT_TRUE(chat_client::is_safe_base_url("http://localhost/v1"));
    EXPECT_TRUE(chat_client::is_safe_base_url("http://[::1]:9/v1"));
    EXPECT_FALSE(chat_client::is_safe_base_url("http://api.example.com/v1"));
    EXPECT_FALSE(chat_client::is_safe_base_url("http://127.0.0.1.example.com/v1"));
    EXPECT_FALSE(chat_client::is_safe_base_url("api.example.com/v1"));
    EXPECT_FALSE(chat_client::is_safe_base_url("ftp://127.0.0.1/"));
    // Refused before anything is sent.
    ChatClient client(settings("http://192.0.2.1/v1"), "k");
    auto reply = client.complete("s", "u", 10, format);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind(), PredictError::Kind::Insecure);
    EXPECT_THAT(reply.error().to_string(), HasSubstr("https"));
}

// A server error exercises the failure path, where a careless log line could include the request.
// Neither the key nor the user's text may turn up in the captured log.
TEST(ChatClient, TheKeyNeverReachesTheLog) {
    MockService service([](const json&, std::size_t) { return Answer{500, testing::error_body("boom")}; });
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    ChatClient client(settings(service.url()), "sk-very-secret-1");
    auto reply = client.complete("s", "秘密的输入", 10, format);
    ASSERT_FALSE(reply);
    EXPECT_THAT(capture.text(), Not(HasSubstr("sk-very-secret-1")));
    EXPECT_THAT(capture.text(), Not(HasSubstr("秘密的输入")));
}

// A parameter is dropped only if the status is 400 or 422, the error says it is unsupported,
// exactly one known parameter is named, and the body contains it. In the expected bits, 1 stands
// for max_tokens and 2 for temperature.
TEST(Fallbacks, RejectedParameters) {
    struct Case {
        std::string name;
        ChatError error;
        json body;
        bool dropped;
        std::uint8_t bits;
    };
    const json full = {{"max_tokens", 5}, {"temperature", 0.3}, {"model", "m"}};
    // The last two ChatError fields are the parameter and the code. They can decide a case alone,
    // as with the message "nope", and a path such as "temperature.value" counts as its first part.
    // max_tokens needs clearer wording than temperature: "too large, not allowed" is about the
    // value, so the parameter stays.
    const std::vector<Case> cases = {
        {"temperature by message", {400, "temperature is not supported", {}, {}, {}}, full, true, 2},
        {"status 500", {500, "temperature is not supported", {}, {}, {}}, full, false, 0},
        {"no phrase", {400, "temperature is wrong", {}, {}, {}}, full, false, 0},
        {"code says", {422, "nope", {}, std::string("temperature"), std::string("unsupported_value")}, full, true, 2},
        {"param with a path", {400, "not allowed", {}, std::string("temperature.value"), {}}, full, true, 2},
        {"two names", {400, "temperature and max_tokens unsupported", {}, {}, {}}, full, false, 0},
        {"not in body", {400, "reasoning_effort not supported", {}, {}, {}}, full, false, 0},
        {"max_tokens unconfirmed", {400, "max_tokens is too large, not allowed", {}, {}, {}}, full, false, 0},
        {"max_tokens confirmed", {400, "`max_tokens` is unsupported", {}, {}, {}}, full, true, 1},
        {"no status", {std::nullopt, "temperature unsupported", {}, {}, {}}, full, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh cell for each case, since dropped bits would otherwise carry over into the next
        // one.
        std::atomic<std::uint8_t> cell{0};
        json body = c.body;
        EXPECT_EQ(chat_client::drop_rejected_parameter(cell, c.error, body), c.dropped);
        EXPECT_EQ(cell.load(), c.bits);
    }
    // Adding the 4096 allowance to UINT64_MAX - 1 must stop at the maximum; wrapping would give
    // 4094. The bit passed in is the one for max_tokens, so the limit moves to its new name.
    json body = {{"max_tokens", UINT64_MAX - 1}};
    chat_client::strip_dropped_parameters(1, body);
    EXPECT_EQ(body["max_completion_tokens"].get<std::uint64_t>(), UINT64_MAX);
    // Chinese and English wording are both recognised, the English without regard to case, but a
    // 500 is not taken as a refusal whatever its message says.
    EXPECT_TRUE(chat_client::is_thinking_rejection({400, "该模型必须思考", {}, {}, {}}));
    EXPECT_TRUE(chat_client::is_thinking_rejection({422, "This model will Always Think", {}, {}, {}}));
    EXPECT_FALSE(chat_client::is_thinking_rejection({500, "思考", {}, {}, {}}));
}

}  // namespace
}  // namespace veltrana::predict
