/*
 * Runs the cloud predictor against a service on the local machine, from the configuration to the
 * reply and the usage record. A submitted request is answered in the background, so the tests poll
 * for the reply with a bound instead of blocking. The other tests cover the derived item limit,
 * the wait for background threads at exit, and the settings with which start refuses to run.
 */
#include "veltrana-predict/cloud_predictor.hpp"
#include "veltrana-predict/usage.hpp"

#include "../support/mock_service.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace veltrana::predict {
namespace {

using nlohmann::json;

// Polls as the engine does, within a bound.
std::optional<core::engine::PredictReply> wait_reply(core::engine::CloudPredictor& p) {
    // At most 500 rounds of 10 ms, about five seconds. A lost reply then fails the caller's check
    // instead of hanging the test run.
    for (int i = 0; i < 500; ++i) {
        if (auto reply = p.take_reply()) return reply;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

TEST(CloudPredictor, SettingsFromTheSection) {
    PredictConfig config;
    // The item limit is two more than the slots but at least three: 0 slots would give 2 and is
    // raised to 3, while 5 slots give 7.
    for (auto [slots, items] : {std::pair{0, 3}, {1, 3}, {2, 4}, {5, 7}}) {
        config.slots = static_cast<std::uint64_t>(slots);
        EXPECT_EQ(predict_settings(config).item_limit, static_cast<std::uint64_t>(items));
    }
}

TEST(CloudPredictor, ARequestMakesTheRoundTrip) {
    // The service and the scratch folder are declared before the predictor, so they are destroyed
    // after it and its thread cannot outlive them.
    testing::MockService service([](const json& body, std::size_t) {
        // Message 0 is the system prompt and message 1 the payload. The 20 characters compared are
        // exactly the opening brace and the letters field.
        EXPECT_EQ(body["messages"][1]["content"].get<std::string>().substr(0, 20), R"({"letters":"pingguo")");
        return testing::Answer{200, testing::completion(R"({"words":[{"text":"苹果","pinyin":"ping guo"}],"sentence":null})")};
    });
    veltrana::testing::ScratchDir dir;
    PredictConfig config;
    config.enabled = true;
    config.base_url = service.url("/v1");
    config.api_key = "sk-test";
    // Both delays are zero so that the single request goes out at once.
    config.debounce_ms = 0;
    config.min_interval_ms = 0;
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    auto predictor = CloudPredictor::start(config, dir / "records" / "api-usage.json");
    ASSERT_TRUE(predictor) << predictor.error().to_string();
    EXPECT_TRUE((*predictor)->is_active());
    core::engine::PredictRequest request;
    request.task = PromptTask::Compose;
    // The sequence comes back with the reply, which lets the caller tell which request it answers.
    request.sequence = 42;
    request.letters = "pingguo";
    request.pinyin = "ping'guo";
    request.max_items = 4;
    ASSERT_TRUE((*predictor)->submit(request));
    auto reply = wait_reply(**predictor);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->sequence, 42u);
    ASSERT_EQ(reply->items.size(), 1u);
    EXPECT_EQ(reply->items[0].text, "苹果");
    EXPECT_EQ(reply->items[0].syllables, (std::vector<std::string>{"ping", "guo"}));
    // The record is read straight after the reply is taken, with no further wait, so the usage
    // must be written before the reply is handed over.
    auto usage = ApiUsageStats::read_file(dir / "records" / "api-usage.json");
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->requests, 1u);
    EXPECT_EQ(usage->responses, 1u);
}

// A process waits for its cloud threads before it exits: one still in its
// body keeps the wait from succeeding, and once it ends the wait reaps it.
TEST(CloudThreads, TheStopWaitsForThreadsThatAreEnding) {
    std::promise<void> release;
    // A shared future can be copied into the thread's function, so the thread holds its own handle
    // on the state it waits for.
    std::shared_future<void> released = release.get_future().share();
    ASSERT_TRUE(cloud::start_thread("test-cloud", [released] { released.wait(); }));
    // The thread cannot end before the promise is set, so this short wait is certain to run out.
    EXPECT_FALSE(cloud::wait_for_threads(std::chrono::milliseconds(20)));
    release.set_value();
    EXPECT_TRUE(cloud::wait_for_threads(std::chrono::seconds(10)));
    // Nothing left: a second wait returns at once.
    EXPECT_TRUE(cloud::wait_for_threads(std::chrono::milliseconds(0)));
}

TEST(CloudPredictor, StartRefusals) {
    veltrana::testing::ScopedEnv env;
    // Unsets the variable, so a value from the surrounding environment cannot supply a key. The
    // error names the configured variable, not the default one.
    env.set("VELTRANA_TEST_NO_KEY", std::nullopt);
    PredictConfig config;
    config.api_key_env = "VELTRANA_TEST_NO_KEY";
    auto none = CloudPredictor::start(config, std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().to_string(),
              "no API key: set `api_key` in config or the `VELTRANA_TEST_NO_KEY` environment variable");
    // With a key found in the environment, the refusal can only come from the address: plain http
    // to a remote host would send the key unencrypted.
    env.set("VELTRANA_TEST_NO_KEY", "sk-from-env");
    config.base_url = "http://api.example.com/v1";
    auto clear = CloudPredictor::start(config, std::nullopt);
    ASSERT_FALSE(clear);
    EXPECT_EQ(clear.error().kind(), PredictError::Kind::Insecure);
}

}  // namespace
}  // namespace veltrana::predict
