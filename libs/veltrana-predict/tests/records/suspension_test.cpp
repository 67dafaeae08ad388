/*
 * Pins how long cloud requests pause after the service refuses the account, which errors start
 * such a pause, and the exact wording of the errors. Suspension never reads the time in these
 * tests: each call is handed a time point, so ten minutes pass without waiting. The log is
 * captured because the messages are part of what is checked.
 */
#include "veltrana-predict/suspension.hpp"

#include "veltrana-base/log/capture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace veltrana::predict {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Only the status code differs between the errors made here; the optional details stay empty.
PredictError status(std::uint16_t code) { return PredictError::api(ChatError{code, "refused", {}, {}, {}}); }

TEST(Suspension, TenMinutesAfterARefusal) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    const Suspension::Clock::time_point t{std::chrono::hours(100)};
    Suspension s;
    EXPECT_FALSE(s.is_suspended(t));
    EXPECT_TRUE(s.suspend_on_auth_error(status(401), t, "联想"));
    // The pause covers 600 seconds with its end left out: one millisecond before the end still
    // counts as paused, the end itself does not.
    EXPECT_TRUE(s.is_suspended(t + 599999ms));
    capture.clear();
    EXPECT_FALSE(s.is_suspended(t + 600s));
    EXPECT_THAT(capture.text(), HasSubstr("云端请求暂停到期，重新尝试"));
    capture.clear();
    // The call that found the pause over has already logged it and ended it, so later calls stay
    // silent.
    EXPECT_FALSE(s.is_suspended(t + 601s));
    EXPECT_EQ(capture.text(), "");
}

TEST(Suspension, ASecondRefusalMovesTheEnd) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    const Suspension::Clock::time_point t{std::chrono::hours(1)};
    Suspension s;
    ASSERT_TRUE(s.suspend_on_auth_error(status(403), t, "联想"));
    ASSERT_TRUE(s.suspend_on_auth_error(status(401), t + 100s, "联想"));
    // The second refusal came at 100 s, so the end moves to 100 + 600 = 700 s. It replaces the
    // first end of 600 s and is not added to it.
    EXPECT_TRUE(s.is_suspended(t + 699s));
    EXPECT_FALSE(s.is_suspended(t + 700s));
}

TEST(Suspension, OnlyAccountRefusalsPause) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    const Suspension::Clock::time_point t{std::chrono::hours(1)};
    Suspension s;
    // Bad requests, rate limits, server errors and timeouts say nothing about the account. The
    // last entry has "401" only in its message and no status, so the decision must rest on the
    // code alone.
    for (const PredictError& e : {status(400), status(404), status(429), status(500), PredictError::timeout(5000),
                                  PredictError::empty(), PredictError::missing_key("K"),
                                  PredictError::api(ChatError{std::nullopt, "401 in words", {}, {}, {}})}) {
        EXPECT_FALSE(s.suspend_on_auth_error(e, t, "联想")) << e.to_string();
        EXPECT_FALSE(s.until());
    }
    // The same object is used on purpose: the errors above left no trace, and 402 joins 401 and
    // 403 as a reason to pause. The label passed in opens the log message.
    EXPECT_TRUE(s.suspend_on_auth_error(status(402), t, "释义兜底"));
    EXPECT_THAT(capture.text(), HasSubstr("释义兜底失败：账户不可用（余额不足或密钥无效），暂停云端请求，改配置或到期后再试"));
    EXPECT_THAT(capture.text(), HasSubstr("pause_minutes=10"));
    EXPECT_THAT(capture.text(), HasSubstr("API request failed: 402 Payment Required refused"));
}

TEST(PredictError, DisplayTexts) {
    EXPECT_EQ(PredictError::missing_key("VELTRANA_API_KEY").to_string(),
              "no API key: set `api_key` in config or the `VELTRANA_API_KEY` environment variable");
    EXPECT_EQ(PredictError::empty().to_string(), "API returned no usable content");
    EXPECT_EQ(PredictError::cut_off().to_string(),
              "API reply was cut off before any content (output budget spent on reasoning)");
    EXPECT_EQ(PredictError::encode("x").to_string(), "failed to encode request: x");
    EXPECT_EQ(PredictError::runtime("y").to_string(), "failed to start async runtime: y");
    // Type, param and code are optional parts of the text; the 402 above, which has none of them,
    // prints only status and message.
    EXPECT_EQ(ChatError({400, "bad", std::string("invalid_request_error"), std::string("p"), std::string("c")}).to_string(),
              "400 Bad Request invalid_request_error: bad (param: p) (code: c)");
}

}  // namespace
}  // namespace veltrana::predict
