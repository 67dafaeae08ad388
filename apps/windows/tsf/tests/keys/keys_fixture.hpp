#pragma once
// A text service on the memory host with an in-memory engine, a manual
// clock and the log captured.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../support/fake_engine.hpp"
#include "host/memory_host.hpp"
#include "key_sink/key_sink.hpp"
#include "log/log.hpp"
#include "service/state.hpp"
#include "veltrana-base/clock/clock.hpp"

namespace veltrana::tsf::keys_testing {

namespace protocol = platform::pipe::protocol;
namespace vk = host::vk;
using tsf::testing::FakeChannel;
using tsf::testing::FakeEngine;
using tsf::testing::frame_of;
using tsf::testing::key_result;
using tsf::testing::standard_responder;

class KeysTest : public ::testing::Test {
protected:
    KeysTest() {
        host.service = &service;
        engine->respond = standard_responder();
        // No engine until a test brings one up: connecting fails and the
        // launch is left to another host, so the grace period applies.
        host.open_pipe_with = []() -> base::Result<std::unique_ptr<pipe::Channel>, std::string> {
            return base::err(std::string("no engine here"));
        };
        host.launch_server_with = [] { return launch::LaunchOutcome::Skipped; };
    }

    // The engine is up and the session open.
    void connect() {
        pipe::Pipe p;
        p.channel = std::make_unique<FakeChannel>(engine);
        p.session = host.thread;
        service.connection->put(std::move(p));
        // As a successful connection does.
        service.last_connect_failure.reset();
        service.grace_deadline.reset();
        service.grace_expiry_logged = false;
        host.open_pipe_with = [this]() -> base::Result<std::unique_ptr<pipe::Channel>, std::string> {
            return std::unique_ptr<pipe::Channel>(std::make_unique<FakeChannel>(engine));
        };
    }

    // The engine answers keys with `answer`.
    void answer_keys(std::function<std::optional<protocol::ServerMessage>(const protocol::Key&)> answer) {
        engine->respond = standard_responder(std::move(answer));
    }

    // The engine is starting: the first failed connection opened a grace
    // period of three seconds.
    void start_grace() {
        service.grace_deadline = clock.steady_now() + std::chrono::seconds(3);
        service.grace_expiry_logged = false;
    }

    std::vector<std::uint32_t> keys_sent() const {
        std::vector<std::uint32_t> out;
        for (const auto& key : engine->received_of<protocol::Key>()) out.push_back(key.event.virtual_key);
        return out;
    }

    CompositionState& state() { return *service.composition_state; }

    static protocol::ServerMessage consumed(protocol::Frame frame = {}, std::optional<std::string> commit = {}) {
        return key_result(4242, protocol::KeyOutcome::Consumed, std::move(frame), std::move(commit));
    }
    static protocol::ServerMessage passthrough(std::optional<std::string> commit = {}, protocol::Frame frame = {}) {
        return key_result(4242, protocol::KeyOutcome::Passthrough, std::move(frame), std::move(commit));
    }

    log::ScopedCapture log;
    base::clock::ManualClock clock;
    base::clock::ScopedOverride clock_override{clock};
    host::MemoryHost host;
    TextService service{host};
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
};

// A key as the key sink would build it.
inline protocol::KeyEvent key_of(std::uint32_t virtual_key, std::optional<char32_t> character,
                                 protocol::KeyModifiers modifiers = {}) {
    return protocol::KeyEvent{virtual_key, character, modifiers};
}

}  // namespace veltrana::tsf::keys_testing
