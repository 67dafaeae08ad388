#pragma once
// Handing a signal on to the handler that was installed before ours, or to
// the system's default action. Used from signal handlers: only calls that a
// signal handler may make.

#ifndef _WIN32

#include <csignal>

namespace veltrana::base::signal {

// Installs `handler` (SA_SIGINFO, on the alternate stack when there is one)
// for `sig` and keeps the handler it replaces in `previous`.
bool install(int sig, void (*handler)(int, siginfo_t*, void*), struct sigaction& previous);

// Runs `previous` for the signal; when that was the default action (or to
// ignore it), restores the default and has it happen: a fault of the program
// recurs once the handler returns, a signal that was sent is sent again.
void pass_on(const struct sigaction& previous, int sig, siginfo_t* info, void* context);

}  // namespace veltrana::base::signal

#endif
