#pragma once
// What the UI thread is given to report its windows' events: one callable
// per window, each holding its own sender of the work channel. A send to a
// loop that has gone is dropped.

#include "ipc/work.hpp"
#include "ui/thread/ui_thread.hpp"

namespace veltrana::server::startup {

using UiCallbacks = ui::EventSinks;

UiCallbacks make_ui_callbacks(const ipc::WorkSender& work);

}  // namespace veltrana::server::startup
