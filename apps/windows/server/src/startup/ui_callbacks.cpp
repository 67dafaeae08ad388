/*
 * Wraps the events of three windows into one WorkerEvent type and sends them over the work
 * channel.
 */
#include "startup/ui_callbacks.hpp"

namespace veltrana::server::startup {

using ipc::WorkerEvent;

UiCallbacks make_ui_callbacks(const ipc::WorkSender& work) {
    UiCallbacks callbacks;
    // The capture is a copy of the sender, so the callable doesn't depend on `work` staying alive;
    // `mutable` lets send() change that copy.
    callbacks.status_bar = [tx = work](ui::StatusBarAction action) mutable {
        (void)tx.send(WorkerEvent{WorkerEvent::StatusBar{std::move(action)}});
    };
    callbacks.candidate_window = [tx = work](ui::CandidateWindowEvent event) mutable {
        (void)tx.send(WorkerEvent{WorkerEvent::CandidateWindow{std::move(event)}});
    };
    callbacks.symbol_panel = [tx = work](ui::SymbolPanelEvent event) mutable {
        (void)tx.send(WorkerEvent{WorkerEvent::SymbolPanel{std::move(event)}});
    };
    return callbacks;
}

}  // namespace veltrana::server::startup
