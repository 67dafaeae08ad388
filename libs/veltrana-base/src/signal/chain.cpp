#include "signal/chain.hpp"

#ifndef _WIN32

namespace veltrana::base::signal {

bool install(int sig, void (*handler)(int, siginfo_t*, void*), struct sigaction& previous) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    return ::sigaction(sig, &action, &previous) == 0;
}

void pass_on(const struct sigaction& previous, int sig, siginfo_t* info, void* context) {
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(sig, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(sig);
        return;
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    // Sent by kill() or raise() (or abort()): send it again, to be delivered
    // with the default action once this handler returns.
    if (info == nullptr || info->si_code <= 0) ::raise(sig);
}

}  // namespace veltrana::base::signal

#endif
