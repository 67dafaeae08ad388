#pragma once
// The timer that fetches what the engine finished after its last answer
// (cloud suggestions, a candidate clicked in its window) and keeps the mode
// in step while nothing is composed.

#include <chrono>

#include "service/state.hpp"

namespace veltrana::tsf::poll {

inline constexpr std::chrono::milliseconds period{80};

host::Status create_poll_window(TextService& service);
void destroy_poll_window(TextService& service);
// One tick of the timer.
void tick(TextService& service);

}  // namespace veltrana::tsf::poll
