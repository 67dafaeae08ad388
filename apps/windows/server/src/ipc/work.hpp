#pragma once
// What travels on the work channel to the worker loop: the clients'
// requests with the way back to their connection, the events of the UI
// thread's windows, the local models' wake-ups, and the request to stop.

#include "ui/events.hpp"
#include "ui/status_bar_state.hpp"

#include "veltrana-base/channel/channel.hpp"
#include "veltrana-platform/pipe/client_message.hpp"
#include "veltrana-platform/pipe/server_message.hpp"

#include <optional>
#include <variant>

namespace veltrana::server::ipc {

using Reply = std::optional<platform::pipe::protocol::ServerMessage>;

// One request for the worker loop, with where its reply goes.
struct WorkItem {
    base::channel::Sender<Reply> reply;
    platform::pipe::protocol::ClientMessage message;
};

struct WorkerEvent {
    // A click on the status bar.
    struct StatusBar {
        ui::StatusBarAction action;
    };
    // A click, menu choice, editor result or page step in the candidate window.
    struct CandidateWindow {
        ui::CandidateWindowEvent event;
    };
    struct SymbolPanel {
        ui::SymbolPanelEvent event;
    };
    // A local model has a result ready.
    struct ModelWake {};
    // Work done on a connection's thread may want the periodic step sooner
    // than the loop's wait: the loop only works out its wait again.
    struct Reschedule {};
    // The process is to end: asked to (SIGTERM or SIGINT), or the main
    // pipe can accept no more clients, so that the next client starts a new
    // engine. The loop stops serving, the learning data is saved and the
    // process exits.
    struct Stop {
        int signal = 0;
        bool pipe_lost = false;
    };

    std::variant<WorkItem, StatusBar, CandidateWindow, SymbolPanel, ModelWake, Reschedule, Stop> value;
};

using WorkSender = base::channel::Sender<WorkerEvent>;
using WorkReceiver = base::channel::Receiver<WorkerEvent>;

}  // namespace veltrana::server::ipc
