// The text service on the memory host, typing through the real engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "../support/engine_process.hpp"
#include "host/memory_host.hpp"
#include "launch/launch.hpp"
#include "launch/posix_launcher.hpp"
#include "log/log.hpp"
#include "processor/processor.hpp"
#include "service/state.hpp"

namespace veltrana::tsf {
namespace {

namespace fs = std::filesystem;
using host::MemoryHost;
using testing::EngineHome;
using testing::EngineProcess;
using namespace std::chrono_literals;

// What the preedit shows of the pinyin, without the syllable marks.
std::string letters_of(std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\''; });
    return text;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine_.wait_ready()) << "the engine did not come up";
        // The engine of this build, verified as the text service verifies
        // the one beside it; the test starts it, never the launch rules.
        host_.open_pipe_with = [] { return pipe::open_pipe(fs::path(VELTRANA_SERVER_BIN)); };
        host_.launch_server_with = [this] {
            ++launch_requests_;
            return launch::LaunchOutcome::Skipped;
        };
        host_.service = &service_;
        ASSERT_TRUE(processor::activate(service_, 1));
        ASSERT_TRUE(service_.connection->connected());
    }
    void TearDown() override {
        if (service_.active) processor::deactivate(service_);
    }

    void type(std::string_view ascii) { host_.type_text(service_, ascii); }

    EngineHome home_;
    EngineProcess engine_;
    MemoryHost host_;
    TextService service_{host_};
    int launch_requests_ = 0;
};

TEST_F(EndToEnd, PinyinComposesInlineAndSpaceCommits) {
    type("nihao");
    const auto& doc = *host_.document;
    ASSERT_TRUE(doc.composing());
    EXPECT_EQ(letters_of(doc.composition_text()), "nihao");
    EXPECT_TRUE(doc.composition_underlined());
    EXPECT_EQ(doc.caret(), doc.composition_end());
    auto element = host_.ui.current();
    ASSERT_NE(element, nullptr);
    ASSERT_FALSE(element->candidates.empty());
    EXPECT_EQ(element->candidates.front(), "你好");

    type(" ");
    EXPECT_EQ(doc.text(), "你好");
    EXPECT_FALSE(doc.composing());
    EXPECT_EQ(doc.caret(), 2u);
    EXPECT_EQ(host_.ui.current(), nullptr);

    // The application still gets what the engine does not take.
    host_.type(service_, host::vk::enter);
    EXPECT_EQ(doc.lines, std::vector<std::string>{"你好"});
    EXPECT_EQ(launch_requests_, 0);
}

TEST_F(EndToEnd, EngineKilledMidInputPassesKeysAndTypingResumes) {
    type("ni");
    ASSERT_TRUE(host_.document->composing());

    engine_.kill();
    log::ScopedCapture log;
    // The next key finds the pipe gone: it is the application's, and the
    // program is not held up (a frozen exchange would hang here for good).
    const auto before = std::chrono::steady_clock::now();
    host_.type(service_, 0x48);  // h
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    EXPECT_FALSE(service_.connection->connected());
    EXPECT_TRUE(log.has("forwarding the key failed, passing it through and reconnecting on the next key: "));
    ASSERT_FALSE(host_.keys.empty());
    EXPECT_TRUE(std::any_of(host_.keys.begin(), host_.keys.end(), [](const auto& k) {
        return k.virtual_key == 0x48 && k.down && !k.eaten;
    }));

    // A new engine: the next key reconnects without waiting.
    EngineProcess again;
    ASSERT_TRUE(again.wait_ready());
    type("zhongguo ");
    EXPECT_TRUE(service_.connection->connected());
    EXPECT_NE(host_.document->text().find("中国"), std::string::npos) << host_.document->text();
    EXPECT_FALSE(host_.document->composing());
}

// No engine at activation: the text service has it started by the launch
// rules (with the system's launcher, aimed at this build's engine) and
// types through it once it serves.
TEST(EndToEndLaunch, ActivationStartsTheEngine) {
    EngineHome home;
    launch::PosixLauncher launcher(home.runtime / "launch.lock", fs::path(VELTRANA_SERVER_BIN));
    launch::LaunchThrottle throttle;
    std::vector<std::string> launch_log;
    MemoryHost host;
    TextService service(host);
    host.service = &service;
    host.open_pipe_with = [] { return pipe::open_pipe(fs::path(VELTRANA_SERVER_BIN)); };
    host.launch_server_with = [&] {
        return launch::launch_server(launcher, throttle, base::clock::steady_now(),
                                     [&](std::string_view line) { launch_log.emplace_back(line); });
    };
    struct Reap {
        launch::PosixLauncher& launcher;
        ~Reap() { testing::kill_process(launcher.last_child()); }
    } reap{launcher};

    ASSERT_TRUE(processor::activate(service, 1));
    EXPECT_EQ(host.launches, 1u);
    EXPECT_EQ(launch_log, std::vector<std::string>{"已请求启动 veltrana-server"});
    ASSERT_GT(launcher.last_child(), 0);

    // Typing waits until the engine serves, so that no letter is held back
    // while it starts.
    const auto until = std::chrono::steady_clock::now() + testing::engine_patience;
    while (!testing::serving_pid() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
    ASSERT_EQ(testing::serving_pid(), launcher.last_child());
    host.type_text(service, "zhongguo ");
    EXPECT_TRUE(service.connection->connected());
    EXPECT_EQ(host.document->text(), "中国");
    processor::deactivate(service);
}

}  // namespace
}  // namespace veltrana::tsf
