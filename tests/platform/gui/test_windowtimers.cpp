// Window timers by id, on the program clock.

#include "guitest.h"

#include "platform/core/clock.h"
#include "platform/gui/datawindow.h"
#include "tests/platform/testtime.h"

#include <QTest>
#include <QTimerEvent>

using namespace platform;
using namespace platform::gui;
using namespace std::chrono_literals;

namespace {

class Ticking : public DataWindow {
public:
    using DataWindow::DataWindow;
    bool Dispatch(QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            ticks.push_back(static_cast<QTimerEvent *>(event)->timerId());
        return DataWindow::Dispatch(event);
    }
    std::vector<int> ticks;
};

}  // namespace

class WindowTimerTest : public GuiTest {};

TEST_F(WindowTimerTest, TicksByIdWhenTheProgramClockReachesThem)
{
    FakeClock clock;
    ScopedClock use(clock);
    auto *w = new Ticking(nullptr);
    w->StartTimer(1, 1000ms);
    w->StartTimer(7, 2500ms);
    EXPECT_TRUE(w->HasTimer(1));

    // Nothing before it is due, whatever the event loop does meanwhile.
    clock.advance(999ms);
    settle();
    EXPECT_EQ(runDueWindowTimers(), 0);
    EXPECT_TRUE(w->ticks.empty());

    clock.advance(1ms);
    EXPECT_EQ(runDueWindowTimers(), 1);
    settle();
    EXPECT_EQ(w->ticks, std::vector<int>{1});
    EXPECT_EQ(runDueWindowTimers(), 0);

    // Ticks missed meanwhile come as one per timer.
    clock.advance(5s);
    EXPECT_EQ(runDueWindowTimers(), 2);
    EXPECT_EQ(w->ticks, (std::vector<int>{1, 1, 7}));

    // A killed timer ticks no more; the other goes on.
    w->KillTimer(1);
    EXPECT_FALSE(w->HasTimer(1));
    clock.advance(3s);
    EXPECT_EQ(runDueWindowTimers(), 1);
    EXPECT_EQ(w->ticks.back(), 7);

    // A window that goes takes its timers with it.
    w->EndWindow();
    settle();
    clock.advance(10s);
    EXPECT_EQ(runDueWindowTimers(), 0);
}

TEST_F(WindowTimerTest, TheRealClockDeliversThroughTheEventLoop)
{
    auto *w = new Ticking(nullptr);
    w->StartTimer(3, 1ms);
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->ticks.empty(); }, testtime::ms(5000)));
    EXPECT_EQ(w->ticks.front(), 3);
    w->EndWindow();
    settle();
}
