#pragma once
// The time source of the whole system. Timers, timestamps of log lines and
// the date of the rolling log file read the process-wide current clock, so
// that a test can put a manual clock in its place and step time at will.
//
// Blocking waits (channels, condition variables) keep using the real steady
// clock: a manual clock cannot wake a sleeping thread.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace veltrana::base::clock {

using SteadyTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time: never goes back; only differences mean anything.
    virtual SteadyTime steady_now() const = 0;
    // Wall time in UTC (system clock); may jump when the user sets the time.
    virtual WallTime wall_now() const = 0;
};

// The operating system's clocks; the process default.
class SystemClock final : public Clock {
public:
    SteadyTime steady_now() const override { return std::chrono::steady_clock::now(); }
    WallTime wall_now() const override { return std::chrono::system_clock::now(); }
};

// A clock that moves only when told to. Safe to read from any thread while
// the test thread moves it.
class ManualClock final : public Clock {
public:
    // Steady time starts at the steady clock's epoch, wall time at `wall`.
    explicit ManualClock(WallTime wall = WallTime{}) : wall_(to_ticks(wall.time_since_epoch())) {}

    SteadyTime steady_now() const override {
        return SteadyTime{std::chrono::duration_cast<SteadyTime::duration>(
            std::chrono::nanoseconds{steady_.load(std::memory_order_acquire)})};
    }
    WallTime wall_now() const override {
        return WallTime{std::chrono::duration_cast<WallTime::duration>(
            std::chrono::nanoseconds{wall_.load(std::memory_order_acquire)})};
    }

    // Moves both times forward by `by`; a negative step is ignored, since
    // steady time must never go back.
    void advance(std::chrono::nanoseconds by) {
        if (by.count() <= 0) return;
        steady_.fetch_add(by.count(), std::memory_order_acq_rel);
        wall_.fetch_add(by.count(), std::memory_order_acq_rel);
    }
    // Sets the wall time alone, forward or back, as a user changing the
    // system time would; steady time is untouched.
    void set_wall(WallTime wall) { wall_.store(to_ticks(wall.time_since_epoch()), std::memory_order_release); }
    // Sets the steady time alone; a test that sets it backwards breaks the
    // monotonic promise on purpose.
    void set_steady(SteadyTime steady) {
        steady_.store(to_ticks(steady.time_since_epoch()), std::memory_order_release);
    }

private:
    template <class D>
    static std::int64_t to_ticks(D d) {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    }

    std::atomic<std::int64_t> steady_{0};
    std::atomic<std::int64_t> wall_;
};

// The process-wide current clock (the system clock unless overridden).
const Clock& current();
// Shorthands for current().steady_now() and current().wall_now().
SteadyTime steady_now();
WallTime wall_now();

// Makes `clock` the current clock until this object goes, then puts back the
// clock that was current before. `clock` must outlive the override. Overrides
// nest; end them in reverse order.
class ScopedOverride {
public:
    explicit ScopedOverride(const Clock& clock);
    ~ScopedOverride();
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    const Clock* previous_;
};

}  // namespace veltrana::base::clock
