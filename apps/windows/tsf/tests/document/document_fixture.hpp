#pragma once
// A text service on the memory host with an in-memory engine behind its
// pipe, for the tests of what it writes into and reads from the document.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "composition/composition.hpp"
#include "host/memory_host.hpp"
#include "log/log.hpp"
#include "service/state.hpp"
#include "../support/fake_engine.hpp"

namespace document_tests {

namespace tsf = veltrana::tsf;
namespace host = veltrana::tsf::host;
namespace protocol = veltrana::platform::pipe::protocol;
using tsf::testing::FakeChannel;
using tsf::testing::FakeEngine;
using tsf::testing::frame_of;

inline constexpr std::uint64_t session_id = 4242;

class DocumentTest : public ::testing::Test {
protected:
    DocumentTest() {
        state().ui_element.element_manager = host.ui_element_manager();
        state().thread_focused = true;
        tsf::composition::set_remembered_line_height(0);
        engine->respond = tsf::testing::standard_responder();
        host.open_pipe_with = [this]() -> veltrana::base::Result<std::unique_ptr<tsf::pipe::Channel>, std::string> {
            return std::unique_ptr<tsf::pipe::Channel>(std::make_unique<FakeChannel>(engine));
        };
    }

    tsf::CompositionState& state() { return *service.composition_state; }
    host::MemoryDocument& doc() { return *host.document; }

    void connect() {
        service.connection->put(tsf::pipe::Pipe{std::make_unique<FakeChannel>(engine), session_id, std::nullopt});
    }

    // What a key result does to the document, the way the key sink asks.
    host::Status update(std::optional<std::string> commit, std::string preedit,
                        std::optional<protocol::CaretMove> caret = std::nullopt) {
        return tsf::composition::request_update(service, host.document, std::move(commit), std::move(preedit), caret);
    }

    template <class M>
    std::vector<M> sent() const {
        return engine->received_of<M>();
    }

    host::MemoryHost host;
    tsf::TextService service{host};
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    tsf::log::ScopedCapture log;
};

}  // namespace document_tests
