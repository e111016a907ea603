// Window timers by id. Their due times are kept on the program clock, so a
// test with a FakeClock decides when they tick; one Qt timer, armed for the
// earliest due time, delivers them in the running program.

#include "window.h"

#include "platform/core/clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace platform::gui {

namespace {

using Duration = std::chrono::milliseconds;

struct Entry {
    Window *window;
    QPointer<QWidget> widget;  // tells when the window went
    int id;
    Duration interval;
    Duration due;
};

struct Timers {
    std::vector<Entry> entries;
    QPointer<QTimer> pump;
};

Timers &timers()
{
    static Timers t;
    return t;
}

void arm()
{
    Timers &t = timers();
    if (!QCoreApplication::instance())
        return;
    if (!t.pump) {
        t.pump = new QTimer(QCoreApplication::instance());
        t.pump->setSingleShot(true);
        QObject::connect(t.pump, &QTimer::timeout, [] { runDueWindowTimers(); });
    }
    if (t.entries.empty()) {
        t.pump->stop();
        return;
    }
    Duration next = t.entries.front().due;
    for (const Entry &e : t.entries)
        next = std::min(next, e.due);
    const Duration wait = std::max(Duration(0), next - appClock().now());
    t.pump->start(int(std::min<Duration::rep>(wait.count(), 24 * 3600 * 1000)));
}

auto find(const Window *window, int id)
{
    auto &entries = timers().entries;
    return std::find_if(entries.begin(), entries.end(),
                        [&](const Entry &e) { return e.window == window && e.id == id; });
}

}  // namespace

void Window::StartTimer(int id, std::chrono::milliseconds interval)
{
    const Duration step = std::max(interval, Duration(1));
    const Duration due = appClock().now() + step;
    if (auto it = find(this, id); it != timers().entries.end()) {
        it->interval = step;
        it->due = due;
    } else {
        timers().entries.push_back({this, widget(), id, step, due});
    }
    arm();
}

void Window::KillTimer(int id)
{
    if (auto it = find(this, id); it != timers().entries.end())
        timers().entries.erase(it);
    arm();
}

bool Window::HasTimer(int id) const
{
    return find(this, id) != timers().entries.end();
}

void killWindowTimers(const Window *window)
{
    auto &entries = timers().entries;
    std::erase_if(entries, [&](const Entry &e) { return e.window == window; });
}

int runDueWindowTimers()
{
    Timers &t = timers();
    std::erase_if(t.entries, [](const Entry &e) { return !e.widget; });
    const Duration now = appClock().now();
    // A tick's handler may start or kill timers: collect first, then check
    // that each timer still stands before its tick goes out.
    std::vector<std::pair<Window *, int>> due;
    for (Entry &e : t.entries) {
        if (e.due > now)
            continue;
        e.due = now + e.interval;
        due.emplace_back(e.window, e.id);
    }
    int ticks = 0;
    for (const auto &[window, id] : due) {
        auto it = find(window, id);
        if (it == t.entries.end() || !it->widget || window->isDestroyed())
            continue;
        QTimerEvent event(id);
        window->Dispatch(&event);
        ++ticks;
    }
    arm();
    return ticks;
}

}  // namespace platform::gui
