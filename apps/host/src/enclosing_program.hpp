#pragma once
// The program a terminal program is typed in, as the text service's notion
// of the application wants it: a desktop program reports its own
// executable, and for a program in a terminal that is the terminal (the
// emulator, an editor with a terminal inside, tmux), reached by walking up
// the parent processes past shells and the programs that start others.

#include <optional>
#include <string>
#include <string_view>

namespace veltrana::host_app {

// Shells and launchers (env, sudo, setsid, ...), passed over on the way up.
bool passes_through(std::string_view program);

// The executable file name of the nearest ancestor of process `pid` that is
// no shell or launcher; none when the walk reaches the system's first
// process (or a process that cannot be read) first.
std::optional<std::string> enclosing_program(int pid);

}  // namespace veltrana::host_app
