#include "clock.h"

#include <atomic>
#include <thread>

namespace platform {

Clock::Duration SteadyClock::now() const
{
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

void SteadyClock::sleepFor(Duration d)
{
    if (d.count() > 0)
        std::this_thread::sleep_for(d);
}

Clock::Duration FakeClock::now() const
{
    std::lock_guard lock(mutex_);
    const Duration t = now_;
    now_ += step_;
    return t;
}

void FakeClock::sleepFor(Duration d)
{
    advance(d);
}

void FakeClock::advance(Duration d)
{
    std::lock_guard lock(mutex_);
    if (d.count() > 0)
        now_ += d;
}

void FakeClock::setStepPerRead(Duration step)
{
    std::lock_guard lock(mutex_);
    step_ = step;
}

namespace {
SteadyClock &steady()
{
    static SteadyClock c;
    return c;
}
std::atomic<Clock *> g_clock{nullptr};
}  // namespace

Clock &appClock()
{
    Clock *c = g_clock.load(std::memory_order_acquire);
    return c ? *c : steady();
}

void setClock(Clock *c)
{
    g_clock.store(c, std::memory_order_release);
}

}  // namespace platform
