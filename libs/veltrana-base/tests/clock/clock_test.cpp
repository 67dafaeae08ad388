/*
 * Checks a clock moved by hand, the scoped replacement of the current clock, and the system clock
 * used by default. The free functions wall_now and steady_now read whichever clock is current, so
 * an override redirects them until its scope ends.
 */
#include "veltrana-base/clock/clock.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
namespace clock = veltrana::base::clock;

constexpr sys_days day_one = 2026y / December / 21;

TEST(ManualClock, MovesOnlyWhenTold) {
    clock::ManualClock c(day_one + 20h);
    EXPECT_EQ(c.wall_now(), day_one + 20h);
    EXPECT_EQ(c.steady_now().time_since_epoch(), 0ns);

    c.advance(90s);
    EXPECT_EQ(c.wall_now(), day_one + 20h + 90s);
    EXPECT_EQ(c.steady_now().time_since_epoch(), 90s);

    // Steady time never goes back; wall time may be set anywhere.
    c.advance(-5s);
    EXPECT_EQ(c.steady_now().time_since_epoch(), 90s);
    c.set_wall(day_one - 24h);
    EXPECT_EQ(c.wall_now(), day_one - 24h);
    EXPECT_EQ(c.steady_now().time_since_epoch(), 90s);

    // Wall and steady time are set apart from each other: this jump from 90s to 1h leaves the wall
    // time where it was.
    c.set_steady(clock::SteadyTime{} + 1h);
    EXPECT_EQ(c.steady_now().time_since_epoch(), 1h);
    EXPECT_EQ(c.wall_now(), day_one - 24h);
}

TEST(CurrentClock, ScopedOverridesNestAndRestore) {
    const clock::Clock* system = &clock::current();
    // The cast gives null for any other clock type. The test therefore needs to start with no
    // override in place.
    EXPECT_NE(dynamic_cast<const clock::SystemClock*>(system), nullptr);

    clock::ManualClock outer(day_one);
    clock::ManualClock inner(day_one + 48h);
    {
        clock::ScopedOverride a(outer);
        EXPECT_EQ(&clock::current(), &outer);
        EXPECT_EQ(clock::wall_now(), day_one);
        {
            clock::ScopedOverride b(inner);
            EXPECT_EQ(clock::wall_now(), day_one + 48h);
            inner.advance(1ms);
            EXPECT_EQ(clock::steady_now().time_since_epoch(), 1ms);
        }
        EXPECT_EQ(&clock::current(), &outer);
        // The 1ms went to the inner clock alone; each manual clock keeps its own time.
        EXPECT_EQ(clock::steady_now().time_since_epoch(), 0ns);
    }
    EXPECT_EQ(&clock::current(), system);
}

TEST(CurrentClock, SystemClockReadsTheRealClocks) {
    auto before = steady_clock::now();
    auto read = clock::steady_now();
    EXPECT_LE(before, read);
    EXPECT_LE(read, steady_clock::now());

    // Rounded down to whole seconds, so that a wall clock with coarser ticks than system_clock
    // does not seem to run behind.
    auto wall_before = floor<seconds>(system_clock::now());
    EXPECT_GE(clock::wall_now(), wall_before);
}

}  // namespace
