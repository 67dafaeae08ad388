#pragma once
// Switching the input method on and off on a host thread: what activation
// installs, in order, and what deactivation removes again.

#include "service/state.hpp"

namespace veltrana::tsf::processor {

// Fails only when the key event sink cannot be installed; every other step
// that fails is logged and skipped.
host::Status activate(TextService& service, std::uint32_t client_id);
void deactivate(TextService& service);

}  // namespace veltrana::tsf::processor
