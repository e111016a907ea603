#pragma once
// The monotonic clock behind every wait and timeout of the program. Tests
// install a FakeClock so that waits of seconds or minutes run at once.

#include <chrono>
#include <mutex>

namespace platform {

class Clock {
public:
    using Duration = std::chrono::milliseconds;
    virtual ~Clock() = default;
    // Elapsed time since an arbitrary fixed start; never goes backwards.
    virtual Duration now() const = 0;
    // Waits for the given time (a fake clock just advances).
    virtual void sleepFor(Duration d) = 0;
};

class SteadyClock final : public Clock {
public:
    Duration now() const override;
    void sleepFor(Duration d) override;
};

class FakeClock final : public Clock {
public:
    Duration now() const override;
    void sleepFor(Duration d) override;  // advances by d
    void advance(Duration d);
    // Added to the time at every now(), so busy loops that only read the clock
    // still reach their end.
    void setStepPerRead(Duration step);

private:
    mutable std::mutex mutex_;
    mutable Duration now_{0};
    Duration step_{0};
};

// The program's clock; a SteadyClock unless a test installed another one.
Clock &appClock();
// Installs a clock (nullptr restores the real one); the caller keeps it alive.
void setClock(Clock *c);

// Installs a clock for the lifetime of the guard.
class ScopedClock {
public:
    explicit ScopedClock(Clock &c) { setClock(&c); }
    ~ScopedClock() { setClock(nullptr); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;
};

// Measures elapsed time on the program's clock.
class Stopwatch {
public:
    Stopwatch() : start_(appClock().now()) {}
    Clock::Duration elapsed() const { return appClock().now() - start_; }
    void restart() { start_ = appClock().now(); }

private:
    Clock::Duration start_;
};

}  // namespace platform
