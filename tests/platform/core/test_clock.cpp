#include "platform/core/clock.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace std::chrono_literals;

TEST(Clock, FakeClockDrivesWaitsWithoutRealTime)
{
    FakeClock fake;
    {
        ScopedClock scoped(fake);
        Stopwatch watch;
        // a 60-second busy wait finishes at once
        while (watch.elapsed() < 60s)
            appClock().sleepFor(100ms);
        EXPECT_EQ(watch.elapsed(), 60s);
        fake.setStepPerRead(1s);
        Stopwatch loop;
        int reads = 0;
        while (loop.elapsed() < 5s)
            ++reads;
        EXPECT_GE(reads, 4);
        EXPECT_LE(reads, 6);
    }
    // the real clock is back and monotonic
    const auto a = appClock().now();
    const auto b = appClock().now();
    EXPECT_LE(a, b);
    EXPECT_NE(&appClock(), static_cast<Clock *>(&fake));
}
