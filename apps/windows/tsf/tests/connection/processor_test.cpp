// Switching the input method on and off on a thread: what activation
// installs, what deactivation takes away, and which failures matter.

#include <gtest/gtest.h>

#include <chrono>

#include "../support/fake_engine.hpp"
#include "host/memory_host.hpp"
#include "log/log.hpp"
#include "processor/processor.hpp"
#include "service/state.hpp"

namespace veltrana::tsf {
namespace {

namespace protocol = platform::pipe::protocol;
using namespace std::chrono_literals;
using testing::FakeChannel;
using testing::FakeEngine;

// Counts the sinks advised on it.
class CountingHost final : public host::MemoryHost {
public:
    // Counts successes only, so that focus_sinks is the number of sinks in place at the moment.
    host::Status advise_thread_focus() override {
        auto st = MemoryHost::advise_thread_focus();
        if (st) ++focus_sinks;
        return st;
    }
    // Counts down without looking, so one removal too many gives -1 and fails a comparison with 0
    // just as a sink left behind does.
    void unadvise_thread_focus() override {
        MemoryHost::unadvise_thread_focus();
        --focus_sinks;
    }
    // Counts attempts, failed ones included, and never goes down. A repeated advise therefore
    // shows even if the host ends up with one sink.
    host::Status advise_profile_activation() override {
        ++profile_advises;
        return MemoryHost::advise_profile_activation();
    }
    int focus_sinks = 0;
    int profile_advises = 0;
};

// The order of the members matters. The clock comes before its override and the host before the
// service built on it, and destruction runs the other way, so the service goes first while host,
// engine and clock still exist.
struct Fixture {
    Fixture() {
        engine->respond = testing::standard_responder();
        // Reads engine_up at each opening, so a test can take the engine away after the fixture is
        // built. It captures this, so a fixture must stay where it was made.
        host.open_pipe_with = [this]() -> base::Result<std::unique_ptr<pipe::Channel>, std::string> {
            if (!engine_up) return base::err(std::string("No such file or directory (os error 2)"));
            return std::unique_ptr<pipe::Channel>(std::make_unique<FakeChannel>(engine));
        };
        // Reports a requested launch without starting a process.
        host.launch_server_with = [] { return launch::LaunchOutcome::Requested; };
    }
    // The current service is kept outside the fixture. A test that ends while still activated
    // would leave it pointing at a destroyed object for the next one.
    ~Fixture() {
        if (current_service() == &service) set_current_service(nullptr);
    }

    base::clock::ManualClock clock;
    base::clock::ScopedOverride clock_override{clock};
    log::ScopedCapture log;
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    bool engine_up = true;
    CountingHost host;
    TextService service{host};
};

// Position of the first line with this prefix, or the number of lines when there is none. A
// missing line thus sorts after every real one.
std::size_t index_of(const log::ScopedCapture& log, std::string_view prefix) {
    for (std::size_t i = 0; i < log.lines().size(); ++i) {
        if (log.lines()[i].rfind(prefix, 0) == 0) return i;
    }
    return log.lines().size();
}

TEST(Activate, InstallsEverything) {
    Fixture f;
    f.clock.advance(10s);
    // Starts in English, so the false checked below has to come from the activation.
    f.service.mode->english = true;
    ASSERT_TRUE(processor::activate(f.service, 17));

    EXPECT_TRUE(f.service.active);
    EXPECT_EQ(f.service.client_id, 17u);
    EXPECT_TRUE(f.host.key_sink_advised);
    EXPECT_TRUE(f.host.profile_activation_advised);
    EXPECT_TRUE(f.service.profile_sink_advised);
    EXPECT_EQ(f.host.focus_sinks, 1);
    EXPECT_TRUE(f.service.thread_focus_advised);
    EXPECT_EQ(f.service.composition_state->ui_element.element_manager, &f.host.ui);
    EXPECT_TRUE(f.service.connection->connected());
    // The manual clock moves only when told to, so the end of the quiet time can be compared
    // exactly.
    EXPECT_EQ(f.service.activation_quiet_until, f.clock.steady_now() + 1200ms);
    EXPECT_FALSE(f.service.mode->english);
    EXPECT_TRUE(f.service.composition_state->thread_focused);
    EXPECT_EQ(current_service(), &f.service);

    EXPECT_TRUE(f.log.has("岚栖 TSF 已激活 tid=17"));
    // This needs the check above it: if the activation line were missing, its index would be the
    // line count and the comparison would still hold.
    EXPECT_LT(index_of(f.log, "已连上 Server"), index_of(f.log, "岚栖 TSF 已激活 tid="));
    EXPECT_FALSE(f.log.has("配置关掉了内置英文模式"));
}

// Neither a thread without focus nor a host without an element manager fails the activation; the
// state just records what was found, false and null.
TEST(Activate, WithoutFocusOrElementManager) {
    Fixture f;
    f.host.has_focus = false;
    f.host.has_ui_element_manager = false;
    ASSERT_TRUE(processor::activate(f.service, 1));
    EXPECT_FALSE(f.service.composition_state->thread_focused);
    EXPECT_EQ(f.service.composition_state->ui_element.element_manager, nullptr);
}

// A failed key sink ends the activation with the host's own error text, and the steps after it are
// not tried.
TEST(Activate, KeySinkIsTheOnlyEssentialStep) {
    Fixture f;
    f.host.fail_advise_key_sink = "E_FAIL";
    auto result = processor::activate(f.service, 3);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, "E_FAIL");
    EXPECT_FALSE(f.service.active);
    EXPECT_EQ(f.host.focus_sinks, 0);
    // This count never goes down, so 0 means the step was not reached, whereas the 0 focus sinks
    // above could also come from an advise taken back.
    EXPECT_EQ(f.host.profile_advises, 0);
    EXPECT_EQ(f.host.pipes_opened, 0u);
    EXPECT_EQ(current_service(), nullptr);
    EXPECT_FALSE(f.log.has("岚栖 TSF 已激活"));
}

TEST(Activate, OptionalStepsFailAndAreLogged) {
    Fixture f;
    f.host.fail_advise_thread_focus = "no focus source";
    f.host.fail_advise_profile_activation = "no profile source";
    // Openings now fail with the fixture's text, which the log must carry after its own words. One
    // launch is requested, and the activation succeeds without a connection.
    f.engine_up = false;
    ASSERT_TRUE(processor::activate(f.service, 5));
    EXPECT_TRUE(f.log.has("监听线程焦点失败: no focus source"));
    EXPECT_TRUE(f.log.has("监听输入法切换失败: no profile source"));
    EXPECT_TRUE(f.log.has("连 Server 失败（veltrana-server 没起？）: No such file or directory (os error 2)"));
    EXPECT_EQ(f.host.launches, 1u);
    EXPECT_FALSE(f.service.thread_focus_advised);
    EXPECT_FALSE(f.service.profile_sink_advised);
    EXPECT_FALSE(f.service.connection->connected());
    EXPECT_TRUE(f.log.has("岚栖 TSF 已激活 tid=5"));

    // Deactivation after a half-done activation still ends in order.
    processor::deactivate(f.service);
    EXPECT_TRUE(f.log.has("岚栖 TSF 已停用"));
}

TEST(Activate, EnglishModeSwitchedOff) {
    Fixture f;
    auto settings = protocol::default_input_settings();
    settings.english_mode = false;
    f.engine->respond = testing::settings_responder(settings);
    // Both the engine's settings and the service's own mode say off, so the test does not tell
    // which of the two the message follows.
    f.service.mode->english_mode = false;
    ASSERT_TRUE(processor::activate(f.service, 2));
    EXPECT_TRUE(f.log.has("配置关掉了内置英文模式：不登记中 / 英按钮，固定中文模式"));
}

// No deactivation in between. One focus sink could mean that the second call skipped it or
// replaced it; a single profile advise means that it was not tried again.
TEST(Activate, TwiceKeepsOneOfEachSink) {
    Fixture f;
    ASSERT_TRUE(processor::activate(f.service, 1));
    ASSERT_TRUE(processor::activate(f.service, 1));
    EXPECT_EQ(f.host.focus_sinks, 1);
    EXPECT_EQ(f.host.profile_advises, 1);
}

TEST(Deactivate, RemovesWhatActivationInstalled) {
    Fixture f;
    ASSERT_TRUE(processor::activate(f.service, 9));
    // State that normal use would leave behind, set by hand so that the checks below see it being
    // cleared.
    f.service.pending_test_result = ForwardedKey{};
    f.service.applied_settings = protocol::default_input_settings();
    f.service.composition_state->terminated_by_app = true;

    processor::deactivate(f.service);
    EXPECT_FALSE(f.service.active);
    EXPECT_EQ(current_service(), nullptr);
    EXPECT_FALSE(f.host.key_sink_advised);
    EXPECT_EQ(f.host.focus_sinks, 0);
    EXPECT_FALSE(f.service.thread_focus_advised);
    EXPECT_FALSE(f.service.connection->connected());
    EXPECT_FALSE(f.service.pending_test_result);
    EXPECT_FALSE(f.service.applied_settings);
    EXPECT_EQ(f.service.composition_state->ui_element.element_manager, nullptr);
    EXPECT_FALSE(f.service.composition_state->thread_focused);
    EXPECT_FALSE(f.service.composition_state->terminated_by_app);
    EXPECT_TRUE(f.log.has("岚栖 TSF 已停用"));

    // The engine was told; the profile sink stays for later switches.
    const auto closes = f.engine->received_of<protocol::CloseSession>();
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].session, 4242u);
    // The close is also the last message: nothing may follow it on a session that has ended.
    EXPECT_TRUE(std::holds_alternative<protocol::CloseSession>(f.engine->received.back().value));
    EXPECT_TRUE(f.host.profile_activation_advised);
    EXPECT_TRUE(f.service.profile_sink_advised);

    // Activated again: the profile sink is not advised a second time.
    ASSERT_TRUE(processor::activate(f.service, 9));
    EXPECT_EQ(f.host.profile_advises, 1);
    // A second open shows that deactivation really dropped the connection and that the new
    // activation did not reuse it.
    EXPECT_EQ(f.engine->received_of<protocol::OpenSession>().size(), 2u);
}

TEST(Deactivate, BrokenPipeAndNoPipe) {
    Fixture f;
    ASSERT_TRUE(processor::activate(f.service, 4));
    // The engine can no longer be told that the session ends. Deactivation must carry on
    // regardless and drop the connection.
    f.engine->broken = true;
    processor::deactivate(f.service);
    EXPECT_FALSE(f.service.connection->connected());
    EXPECT_TRUE(f.log.has("岚栖 TSF 已停用"));

    // Emptied so that the line found next can only come from the second call, which has no pipe
    // left to close.
    f.log.clear();
    processor::deactivate(f.service);
    EXPECT_TRUE(f.log.has("岚栖 TSF 已停用"));
}

}  // namespace
}  // namespace veltrana::tsf
