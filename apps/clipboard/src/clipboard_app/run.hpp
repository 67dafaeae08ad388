#pragma once
// The program's run: the listener thread ("clipboard-listener") owns the X
// clipboard connection, reads every change by another program into a
// capture and watches the configuration file; the calling thread, as the UI
// thread, applies what the listener sends to the App. The run ends when the
// listener ends: the managed switch-off, or a stop request.

#include <string>

#include "clipboard_app/startup.hpp"
#include "veltrana-base/result.hpp"

namespace veltrana::clipboard_app {

base::Result<void, std::string> run(RunInput input);

}  // namespace veltrana::clipboard_app
