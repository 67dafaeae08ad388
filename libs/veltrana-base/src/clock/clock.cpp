#include "veltrana-base/clock/clock.hpp"

namespace veltrana::base::clock {
namespace {

// Constant-initialised, so that code running during static initialisation
// of other files already finds a working clock.
constinit const SystemClock system_clock_instance;
constinit std::atomic<const Clock*> current_clock{&system_clock_instance};

}  // namespace

const Clock& current() { return *current_clock.load(std::memory_order_acquire); }

// The system clock is read directly rather than through the virtual call:
// timers read the time on every key, and that is the case in production.
SteadyTime steady_now() {
    const Clock* c = current_clock.load(std::memory_order_acquire);
    if (c == &system_clock_instance) return std::chrono::steady_clock::now();
    return c->steady_now();
}

WallTime wall_now() {
    const Clock* c = current_clock.load(std::memory_order_acquire);
    if (c == &system_clock_instance) return std::chrono::system_clock::now();
    return c->wall_now();
}

ScopedOverride::ScopedOverride(const Clock& clock)
    : previous_(current_clock.exchange(&clock, std::memory_order_acq_rel)) {}

ScopedOverride::~ScopedOverride() { current_clock.store(previous_, std::memory_order_release); }

}  // namespace veltrana::base::clock
