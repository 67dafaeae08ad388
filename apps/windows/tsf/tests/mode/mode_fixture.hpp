#pragma once
// An active text service on a memory host, with a fake engine behind a
// connected pipe, a manual clock and the log captured.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/memory_host.hpp"
#include "log/log.hpp"
#include "mode/button.hpp"
#include "mode/mode.hpp"
#include "service/state.hpp"
#include "../support/fake_engine.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "veltrana-base/clock/clock.hpp"

namespace veltrana::tsf::testing {

namespace vk = platform::vk;

// The language bar's side of the button: counts its updates.
struct RecordingSink final : host::LangBarItemSink {
    std::vector<std::uint32_t> updates;
    void on_update(std::uint32_t flags) override { updates.push_back(flags); }
};

inline protocol::InputSettings vietnamese_settings() {
    protocol::InputSettings s = protocol::default_input_settings();
    s.double_shift_input = platform::config::ThirdInputMethod::Vietnamese;
    return s;
}

class ModeTest : public ::testing::Test {
protected:
    static constexpr std::uint64_t session = 4242;

    ModeTest() {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        engine->respond = standard_responder();
        service.active = true;
        service.composition_state->thread_focused = true;
        host.service = &service;
        set_current_service(&service);
        connect();
    }
    ~ModeTest() override { set_current_service(nullptr); }

    void connect() { service.connection->put(pipe::Pipe{std::make_unique<FakeChannel>(engine), session, {}}); }

    // The button and the compartment sinks as activation installs them.
    void install_button() {
        button::add_button(service);
        service.button->advise_sink(sink);
        mode::advise_compartment_sinks(service);
    }

    // Applies settings, with the log of it left out of the capture.
    void apply(const protocol::InputSettings& settings) {
        mode::apply_input_settings(service, settings);
        log.clear();
    }

    void tap_shift(std::uint32_t vk = mode::vk::shift) {
        mode::on_key_down(service, vk, 1);
        mode::on_key_up(service, vk);
    }

    // "中", "英" or "越".
    std::string mode_name() const {
        if (service.mode->english) return "英";
        return service.mode->vietnamese ? "越" : "中";
    }

    std::vector<protocol::ModeChanged> reports() const { return engine->received_of<protocol::ModeChanged>(); }
    void forget_messages() { engine->received.clear(); }

    base::clock::ManualClock clock;
    base::clock::ScopedOverride clock_override{clock};
    log::ScopedCapture log;
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    host::MemoryHost host;
    TextService service{host};
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
};

}  // namespace veltrana::tsf::testing
