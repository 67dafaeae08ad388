// Staying connected to the engine: attempts, launch requests, the grace
// period while it starts, and the back-off after a refused launch.

#include <gtest/gtest.h>

#include <chrono>

#include "../support/fake_engine.hpp"
#include "connection/connection.hpp"
#include "host/memory_host.hpp"
#include "log/log.hpp"
#include "service/state.hpp"

namespace veltrana::tsf {
namespace {

namespace protocol = platform::pipe::protocol;
using namespace std::chrono_literals;
using launch::LaunchOutcome;
using testing::FakeChannel;
using testing::FakeEngine;

constexpr const char* failure_line = "连 Server 失败（veltrana-server 没起？）: ";

// A host whose engine is a fake one, or missing while `engine_up` is false.
struct Fixture {
    Fixture() {
        engine->respond = testing::standard_responder();
        host.open_pipe_with = [this]() -> base::Result<std::unique_ptr<pipe::Channel>, std::string> {
            if (!engine_up) return base::err(std::string("No such file or directory (os error 2)"));
            return std::unique_ptr<pipe::Channel>(std::make_unique<FakeChannel>(engine));
        };
        host.launch_server_with = [this] { return outcome; };
    }

    base::clock::ManualClock clock;
    base::clock::ScopedOverride clock_override{clock};
    log::ScopedCapture log;
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    bool engine_up = true;
    LaunchOutcome outcome = LaunchOutcome::Requested;
    host::MemoryHost host;
    TextService service{host};
};

TEST(Connect, OpensTheSession) {
    Fixture f;
    f.service.last_connect_failure = f.clock.steady_now();
    f.service.grace_deadline = f.clock.steady_now() + 3s;
    f.service.grace_expiry_logged = true;

    connection::connect(f.service);
    ASSERT_TRUE(f.service.connection->connected());
    EXPECT_EQ(f.service.connection->session(), std::optional<std::uint64_t>(4242));
    EXPECT_FALSE(f.service.last_connect_failure);
    EXPECT_FALSE(f.service.grace_deadline);
    EXPECT_FALSE(f.service.grace_expiry_logged);
    EXPECT_TRUE(f.log.has("已连上 Server"));
    EXPECT_EQ(f.host.launches, 0u);
    ASSERT_EQ(f.engine->received_of<protocol::OpenSession>().size(), 1u);
    EXPECT_EQ(f.engine->received_of<protocol::OpenSession>()[0],
              (protocol::OpenSession{4242, std::string("memory-host"), 9}));
}

TEST(Connect, ProgramNameUnknownOrEmpty) {
    for (std::optional<std::string> name : {std::optional<std::string>(), std::optional<std::string>("")}) {
        Fixture f;
        f.host.program = name;
        connection::connect(f.service);
        ASSERT_EQ(f.engine->received_of<protocol::OpenSession>().size(), 1u);
        EXPECT_EQ(f.engine->received_of<protocol::OpenSession>()[0].app, std::nullopt);
    }
}

TEST(Connect, FailuresAndLaunchAnswers) {
    // Whatever the launch answers, the failure is kept: it is what the
    // back-off counts from once no launch is under way.
    const struct {
        LaunchOutcome outcome;
        bool failure_kept;
        std::chrono::seconds grace;
    } cases[] = {
        {LaunchOutcome::Requested, true, 3s},
        {LaunchOutcome::Skipped, true, 3s},
        {LaunchOutcome::Refused, true, 0s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        Fixture f;
        f.engine_up = false;
        f.outcome = c.outcome;
        f.service.grace_expiry_logged = true;
        const auto now = f.clock.steady_now();
        connection::connect(f.service);
        EXPECT_FALSE(f.service.connection->connected());
        EXPECT_TRUE(f.log.has(std::string(failure_line) + "No such file or directory (os error 2)"));
        EXPECT_EQ(f.host.launches, 1u);
        EXPECT_EQ(f.service.last_connect_failure.has_value(), c.failure_kept);
        ASSERT_TRUE(f.service.grace_deadline);
        EXPECT_EQ(*f.service.grace_deadline, now + c.grace);
        if (c.outcome != LaunchOutcome::Refused) {
            EXPECT_FALSE(f.service.grace_expiry_logged);
        }
    }
}

TEST(Connect, GraceIsNotRestarted) {
    Fixture f;
    f.engine_up = false;
    const auto start = f.clock.steady_now();
    connection::connect(f.service);
    f.clock.advance(1s);
    f.service.grace_expiry_logged = true;
    connection::connect(f.service);
    EXPECT_EQ(*f.service.grace_deadline, start + 3s);
    EXPECT_TRUE(f.service.grace_expiry_logged);

    // A refusal ends it at once.
    f.outcome = LaunchOutcome::Refused;
    connection::connect(f.service);
    EXPECT_EQ(*f.service.grace_deadline, f.clock.steady_now());

    // A connection ends it altogether.
    f.engine_up = true;
    connection::connect(f.service);
    EXPECT_FALSE(f.service.grace_deadline);
}

TEST(Connect, SessionNotOpenedIsAFailure) {
    Fixture f;
    f.engine->respond = [](const protocol::ClientMessage& m) -> std::optional<protocol::ServerMessage> {
        return protocol::ServerMessage{protocol::Update{m.session(), {}, {}}};
    };
    connection::connect(f.service);
    EXPECT_FALSE(f.service.connection->connected());
    EXPECT_TRUE(f.log.has(std::string(failure_line) + "unexpected server message: expected session opened"));
    EXPECT_FALSE(f.log.has("已连上 Server"));
    EXPECT_EQ(f.host.launches, 1u);

    Fixture closed;
    closed.engine->closed = true;
    connection::connect(closed.service);
    EXPECT_FALSE(closed.service.connection->connected());
    EXPECT_TRUE(closed.log.has(failure_line));
}

TEST(EnsureConnected, BackOffAfterRefusal) {
    Fixture f;
    f.engine_up = false;
    f.outcome = LaunchOutcome::Refused;
    EXPECT_FALSE(connection::ensure_connected(f.service));
    EXPECT_EQ(f.host.pipes_opened, 1u);

    f.engine_up = true;
    f.clock.advance(1999ms);
    EXPECT_FALSE(connection::ensure_connected(f.service));
    EXPECT_EQ(f.host.pipes_opened, 1u);

    f.clock.advance(1ms);
    EXPECT_TRUE(connection::ensure_connected(f.service));
    EXPECT_EQ(f.host.pipes_opened, 2u);

    // Connected: nothing is opened again.
    EXPECT_TRUE(connection::ensure_connected(f.service));
    EXPECT_EQ(f.host.pipes_opened, 2u);
}

TEST(EnsureConnected, EveryKeyTriesWhileTheEngineStarts) {
    Fixture f;
    f.engine_up = false;
    EXPECT_FALSE(connection::ensure_connected(f.service));
    EXPECT_FALSE(connection::ensure_connected(f.service));
    EXPECT_EQ(f.host.pipes_opened, 2u);
    EXPECT_EQ(f.host.launches, 2u);
    f.engine_up = true;
    EXPECT_TRUE(connection::ensure_connected(f.service));
    EXPECT_EQ(f.log.count("已连上 Server"), 1u);
}

TEST(EnsureConnected, DropReconnectsAtOnce) {
    Fixture f;
    ASSERT_TRUE(connection::ensure_connected(f.service));
    connection::drop(f.service, pipe::PipeError(pipe::PipeError::Closed{}));
    EXPECT_FALSE(f.service.connection->connected());
    EXPECT_FALSE(f.service.last_connect_failure);
    EXPECT_TRUE(connection::ensure_connected(f.service));
    EXPECT_EQ(f.engine->received_of<protocol::OpenSession>().size(), 2u);
}

TEST(EnsureConnected, BackOffHoldsWhateverTheLaunchAnswers) {
    for (auto outcome : {LaunchOutcome::Requested, LaunchOutcome::Skipped, LaunchOutcome::Refused}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        Fixture f;
        f.engine_up = false;
        f.outcome = outcome;
        EXPECT_FALSE(connection::ensure_connected(f.service));
        // Past any grace period, the next attempt waits for the back-off.
        f.clock.advance(connection::launch_grace);
        EXPECT_FALSE(connection::ensure_connected(f.service));
        const std::size_t attempts = f.host.pipes_opened;
        f.clock.advance(connection::retry_after_failure - 1ms);
        EXPECT_FALSE(connection::ensure_connected(f.service));
        EXPECT_EQ(f.host.pipes_opened, attempts);
        f.clock.advance(1ms);
        EXPECT_FALSE(connection::ensure_connected(f.service));
        EXPECT_EQ(f.host.pipes_opened, attempts + 1);
        // The same failure again and again is logged once.
        EXPECT_EQ(f.log.count(failure_line), 1u);
    }
}

TEST(EnsureConnected, AnUnansweredSessionIsWaitedForOnce) {
    Fixture f;
    f.engine->stalled = true;
    // A fresh attempt waits its deadline out, then stays pending.
    EXPECT_FALSE(connection::ensure_connected(f.service));
    EXPECT_EQ(f.engine->deadlines_missed, 1u);
    EXPECT_TRUE(f.service.pending_session);
    EXPECT_TRUE(f.service.connection->stalled());
    EXPECT_TRUE(f.log.has("the engine missed its deadline: keys pass through until it answers again"));
    // From then on it is only looked at, and nothing new is opened.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(connection::ensure_connected(f.service));
    EXPECT_FALSE(connection::retry_in_background(f.service));
    EXPECT_EQ(f.engine->deadlines_missed, 1u);
    EXPECT_EQ(f.host.pipes_opened, 1u);
    // Neither a failure nor a launch: the engine is there.
    EXPECT_FALSE(f.log.has(failure_line));
    EXPECT_EQ(f.host.launches, 0u);

    f.engine->stalled = false;
    EXPECT_TRUE(connection::retry_in_background(f.service));
    EXPECT_FALSE(f.service.pending_session);
    EXPECT_FALSE(f.service.connection->stalled());
    EXPECT_EQ(f.engine->received_of<protocol::OpenSession>().size(), 1u);
}

TEST(EnsureConnected, AMissedDeadlineIsNotWaitedForAgain) {
    Fixture f;
    ASSERT_TRUE(connection::ensure_connected(f.service));
    const pipe::PipeError timed_out(
        pipe::PipeError::Codec{platform::pipe::FrameError::Io{platform::IoError::other(std::string(pipe::timed_out))}});
    ASSERT_TRUE(timed_out.missed_deadline());
    EXPECT_FALSE(pipe::PipeError(pipe::PipeError::Closed{}).missed_deadline());

    f.engine->stalled = true;
    connection::drop(f.service, timed_out);
    EXPECT_TRUE(f.service.connection->stalled());
    // The next attempt only looks.
    EXPECT_FALSE(connection::ensure_connected(f.service));
    EXPECT_EQ(f.engine->deadlines_missed, 0u);
    EXPECT_TRUE(f.service.pending_session);
    // A stalled engine gets no grace: keys are not held for it.
    f.service.grace_deadline = f.clock.steady_now() + 3s;
    EXPECT_FALSE(connection::launch_under_way(f.service));

    // Answering again ends it.
    f.engine->stalled = false;
    EXPECT_TRUE(connection::ensure_connected(f.service));
    EXPECT_FALSE(f.service.connection->stalled());
}

TEST(EnsureConnected, ModeBroughtInStepWhenFocused) {
    const struct {
        bool focused;
        bool restore_mode;
        std::size_t syncs;
        std::size_t reports;
    } cases[] = {
        {false, false, 0, 0},
        {true, false, 0, 1},
        {true, true, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.focused) + ::testing::PrintToString(c.restore_mode));
        Fixture f;
        auto settings = protocol::default_input_settings();
        settings.restore_mode = c.restore_mode;
        f.engine->respond = testing::settings_responder(settings);
        f.service.composition_state->thread_focused = c.focused;
        ASSERT_TRUE(connection::ensure_connected(f.service));
        EXPECT_EQ(f.engine->received_of<protocol::SyncMode>().size(), c.syncs);
        EXPECT_EQ(f.engine->received_of<protocol::ModeChanged>().size(), c.reports);
    }
}

}  // namespace
}  // namespace veltrana::tsf
