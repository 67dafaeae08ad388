/*
 * Drives the cloud connectivity test and the update check from start to the text the user reads,
 * with the network replaced by a loopback mock service or an injected fetch function. A start call
 * returns either a text that says why nothing began, or nullopt, after which the outcome arrives
 * in a shared TextJob. Tests that go through app::update let app::poll_jobs turn that outcome into
 * a notice, while tests that call a start function directly collect it with wait_for. The last
 * test runs no job and reads offers from a state file on disk.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../config/fixture.hpp"
#include "jobs/cloud_test.hpp"
#include "jobs/update_check.hpp"
#include "settings/handler.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-testing/chat_service.hpp"

namespace veltrana::settings {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testing::Rig;
namespace chat = veltrana::testing::chat;

// Polls until the job's result arrives; bounded to five seconds.
std::optional<std::string> wait_for(jobs::TextJob& job) {
    // 500 rounds of 10 ms make up the five seconds. The result is taken only once it has a value,
    // and taking it also ends the job: the update test sees running as true before this call and
    // false after it.
    for (int i = 0; i < 500; ++i) {
        if (job.result.has_value()) return jobs::take_finished(job);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Running out of time gives nullopt, so callers assert on the return value before they
    // dereference it.
    return std::nullopt;
}

TEST(CloudTest, WithoutAKeyNothingStarts) {
    Rig rig;
    // The config written below has no api_key, so the environment variable must be absent too for
    // the job to find no key.
    rig.env.set("VELTRANA_API_KEY", std::nullopt);
    rig.write("[predict]\nbase_url = \"https://api.example.com/v1\"\n");
    // The refusal is already in the notice when update returns, so this test neither waits nor
    // polls.
    app::update(rig.app, msg::TestCloud{});
    ASSERT_TRUE(rig.app.notice.shown_at("cloud"));
    EXPECT_EQ(*rig.app.notice.text, "还没有填 API 密钥");
    EXPECT_FALSE(rig.app.jobs.cloud_test->running);
}

TEST(CloudTest, AServiceOnLoopbackAnswers) {
    Rig rig;
    // Created before the job starts, so that the success line checked at the end is logged within
    // its lifetime.
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    // The expectation inside the handler checks the prompt as it arrived over HTTP, not as the
    // config or the caller describes it.
    chat::MockService service([](const nlohmann::json& body, std::size_t) {
        EXPECT_EQ(body["messages"][0]["content"], "你是输入法的连通性测试。");
        return chat::Answer{200, chat::completion("{\"ok\": true}")};
    });
    rig.write("[predict]\nbase_url = \"" + service.url() + "\"\nmodel = \"m-test\"\napi_key = \"k\"\n");
    app::update(rig.app, msg::TestCloud{});
    ASSERT_TRUE(rig.app.notice.shown_at("cloud"));
    EXPECT_EQ(*rig.app.notice.text, "正在测试…");
    EXPECT_TRUE(rig.app.jobs.cloud_test->running);
    // A second press while the test runs starts nothing.
    app::update(rig.app, msg::TestCloud{});

    // wait_for would not do here: it takes the result out of the job, and poll_jobs would then
    // have nothing to turn into a notice.
    for (int i = 0; i < 500 && !rig.app.jobs.cloud_test->result.has_value(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(app::poll_jobs(rig.app));
    EXPECT_FALSE(rig.app.jobs.cloud_test->running);
    ASSERT_TRUE(rig.app.notice.shown_at("cloud"));
    // The elapsed time differs from run to run, so the pattern accepts any digits, but the rest of
    // the text must match in full.
    EXPECT_THAT(*rig.app.notice.text, MatchesRegex("连接正常：m-test 在 [0-9]+ ms 内回复"));
    // A single answered request shows that the second press sent nothing.
    EXPECT_EQ(service.answered(), 1u);
    EXPECT_THAT(capture.text(), HasSubstr("云服务连通性测试成功"));
}

TEST(CloudTest, AFailingServiceIsReported) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    chat::MockService service([](const nlohmann::json&, std::size_t) {
        return chat::Answer{401, chat::error_body("bad key")};
    });
    platform::config::PredictConfig config;
    config.base_url = service.url();
    config.api_key = "k";
    auto job = std::make_shared<jobs::TextJob>();
    // Here nullopt means that the job has started. A refusal would have been a text.
    EXPECT_EQ(jobs::cloud_test::start(job, config, {}), std::nullopt);
    auto text = wait_for(*job);
    ASSERT_TRUE(text);
    EXPECT_THAT(*text, ::testing::StartsWith("连接失败：请求失败："));
    // The message in the body of the 401 reply reaches the user behind the general prefix.
    EXPECT_THAT(*text, HasSubstr("bad key"));
    EXPECT_THAT(capture.text(), HasSubstr("云服务连通性测试失败"));
}

TEST(UpdateCheck, DevelopmentBuildsAndMissingFolders) {
    auto job = std::make_shared<jobs::TextJob>();
    platform::config::UpdateConfig config;
    // Both refusals are return values and leave the job idle, which is why one job can serve for
    // two calls.
    EXPECT_EQ(jobs::update_check::start(job, config, {}, "0.3.5-dev", fs::path("/nonexistent/update.json")),
              "本地开发版本，不检查更新");
    EXPECT_EQ(jobs::update_check::start(job, config, {}, "0.3.5", std::nullopt), "找不到数据目录");
    EXPECT_FALSE(job->running);
}

TEST(UpdateCheck, ChecksOnAThreadAndReportsTheOutcome) {
    veltrana::testing::ScratchDir dir;
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    struct Case {
        std::string version_offered;
        bool fails;
        std::string expected;
    };
    // The running version is 0.3.5 in each case. 0.4.0 is newer and is announced, 0.3.4 is older
    // and counts as up to date, and the third row needs no version because its fetch fails.
    const Case cases[] = {
        {"0.4.0", false, "有新版本 0.4.0"},
        {"0.3.4", false, "已是最新版本"},
        {"", true, "检查失败："},
    };
    for (const Case& c : cases) {
        update::checker::Environment env;
        // The function refers to c by reference, so the outcome has to be awaited before the
        // iteration ends.
        env.fetch = [&](std::string_view) -> base::Result<update::Index, update::IndexError> {
            if (c.fails) return base::err(update::IndexError::request("no route"));
            update::Index index;
            index.schema_version = update::index_schema_version;
            update::Release release;
            release.assets.push_back({"windows", "x86_64"});
            release.version = c.version_offered;
            release.channel = "stable";
            index.releases.push_back(release);
            return index;
        };
        // A new job for each case keeps one case's result from being read as the next one's.
        auto job = std::make_shared<jobs::TextJob>();
        platform::config::UpdateConfig config;
        EXPECT_EQ(jobs::update_check::start(job, config, {}, "0.3.5", dir / "update.json", env), std::nullopt);
        EXPECT_TRUE(job->running);
        auto text = wait_for(*job);
        ASSERT_TRUE(text) << c.expected;
        EXPECT_THAT(*text, ::testing::StartsWith(c.expected));
        EXPECT_FALSE(job->running);
    }
    // The capture spans the whole loop, and the failing fetch of the third case accounts for this
    // line.
    EXPECT_THAT(capture.text(), HasSubstr("检查更新失败"));
}

// The about page's offer comes from the stored state: a newer release for
// the configured channel, never one the running version already has, and
// nothing from a missing or damaged file.
TEST(UpdateCheck, TheStoredStateOffersOnlyANewerRelease) {
    veltrana::testing::ScratchDir dir;
    const fs::path file = dir / "update.json";
    platform::config::UpdateConfig config;
    EXPECT_EQ(jobs::update_check::stored_offer(config, "0.3.5", file), std::nullopt);
    EXPECT_EQ(jobs::update_check::stored_offer(config, "0.3.5", std::nullopt), std::nullopt);
    update::UpdateState state;
    state.checked_at = 1;
    state.channel = update::Channel::Stable;
    // The channel and the date are stored but are not part of the offer. The notes come back with
    // their asterisks untouched.
    state.available = update::Available{"0.4.0", "stable", "2026-12-01", {"**更快**", "修好崩溃"}};
    ASSERT_TRUE(update::state::write(state, file));
    EXPECT_EQ(jobs::update_check::stored_offer(config, "0.3.5", file),
              (jobs::UpdateOffer{"0.4.0", {"**更快**", "修好崩溃"}}));
    // An equal version is not an offer, only a higher one is.
    EXPECT_EQ(jobs::update_check::stored_offer(config, "0.4.0", file), std::nullopt);
    // With checking switched off, even the valid, newer release still in the file is withheld.
    config.check = false;
    EXPECT_EQ(jobs::update_check::stored_offer(config, "0.3.5", file), std::nullopt);
    veltrana::testing::write_text(file, "{ not json");
    // Switched on again so that the damaged file alone accounts for the missing offer below.
    config.check = true;
    EXPECT_EQ(jobs::update_check::stored_offer(config, "0.3.5", file), std::nullopt);
}

}  // namespace
}  // namespace veltrana::settings
