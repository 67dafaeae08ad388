#pragma once
// What the UI thread is given to report its windows' events: one callable
// per window, each holding its own sender of the work channel. A send to a
// loop that has gone is dropped.

#include "ipc/work.hpp"

#include <functional>

namespace veltrana::server::startup {

struct UiCallbacks {
    std::function<void(ui::StatusBarAction)> status_bar;
    std::function<void(ui::CandidateWindowEvent)> candidate_window;
    std::function<void(ui::SymbolPanelEvent)> symbol_panel;
};

UiCallbacks make_ui_callbacks(const ipc::WorkSender& work);

}  // namespace veltrana::server::startup
