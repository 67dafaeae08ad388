#pragma once
// The program's run: the listener thread ("clipboard-listener") owns the X
// clipboard connection, reads every change by another program into a
// capture and watches the configuration file; the calling thread, as the UI
// thread, runs the panel window and applies what the listener sends to the
// App on each wake-up. The run ends when the listener ends (the managed
// switch-off, or a stop request) or the window is closed. Without a window
// system for the panel the history is still recorded.

#include <string>

#include "clipboard_app/startup.hpp"
#include "veltrana-base/result.hpp"

namespace veltrana::clipboard_app {

base::Result<void, std::string> run(RunInput input);

}  // namespace veltrana::clipboard_app
