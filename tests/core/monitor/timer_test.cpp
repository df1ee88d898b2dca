/*
 * Tests clsTimer with the timer registry. Switching a timer on creates one system timer and
 * registers the timer under an id. Switching it off, or destroying it, undoes both. TimerProc
 * passes a windowless tick for a registered id on to the Timer signal. Interval changes take
 * effect at the next switch-on, and a refused interval leaves the timer stopped.
 */
#include "core/monitor/cls_timer.h"
#include "core/monitor/timer_registry.h"

#include <gtest/gtest.h>

#include "common/wait_for.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <stdexcept>

using namespace zelvarin;
using zelvarin::testing::WaitFor;

namespace {

// Lets WaitFor run for the full ms because its condition is never met; the tests use this to leave
// room for a tick that must not come.
void Spin(int ms) {
    WaitFor([] { return false; }, ms);
}

// Scans ids 1 to 99999 for the one the registry maps to this timer; 0 means none was found, since
// the scan never tries 0.
quint32 OnlyRegisteredId(const clsTimer& timer) {
    for (quint32 id = 1; id < 100000; ++id)
        if (RegisteredTimer(id) == &timer) return id;
    return 0;
}

class TimerTest : public ::testing::Test {
  protected:
    // Both hooks demand an empty registry and no live system timers, so a test that leaves a timer
    // running fails itself rather than the next test.
    void SetUp() override {
        ASSERT_EQ(RegisteredTimerCount(), 0);
        ASSERT_EQ(LiveSystemTimerCount(), 0);
    }
    void TearDown() override {
        EXPECT_EQ(RegisteredTimerCount(), 0);
        EXPECT_EQ(LiveSystemTimerCount(), 0);
    }
};

}  // namespace

TEST_F(TimerTest, EnableMovesBetweenStoppedAndRunningOnce) {
    clsTimer timer;
    EXPECT_EQ(timer.Interval(), 1000);
    EXPECT_FALSE(timer.Enable());
    timer.setEnable(false);  // already stopped: nothing to kill, nothing to remove
    EXPECT_EQ(LiveSystemTimerCount(), 0);

    timer.setEnable(true);
    timer.setEnable(true);  // the second switch-on makes no second system timer
    EXPECT_TRUE(timer.Enable());
    EXPECT_EQ(LiveSystemTimerCount(), 1);
    EXPECT_EQ(RegisteredTimerCount(), 1);
    EXPECT_NE(OnlyRegisteredId(timer), 0u);

    clsTimer other;
    other.setEnable(false);  // a stopped timer's switch-off leaves the running one alone
    EXPECT_EQ(LiveSystemTimerCount(), 1);
    EXPECT_EQ(RegisteredTimerCount(), 1);

    timer.setEnable(false);
    EXPECT_FALSE(timer.Enable());
    EXPECT_EQ(LiveSystemTimerCount(), 0);
    EXPECT_EQ(RegisteredTimerCount(), 0);
}

TEST_F(TimerTest, TicksEveryIntervalUntilStoppedOrDestroyed) {
    auto* timer = new clsTimer;
    int ticks = 0;
    QObject::connect(timer, &clsTimer::Timer, [&] { ++ticks; });
    timer->setInterval(15);
    timer->setEnable(true);
    ASSERT_TRUE(WaitFor([&] { return ticks >= 3; }, 5000));
    timer->setEnable(false);
    const int stoppedAt = ticks;
    Spin(60);
    EXPECT_EQ(ticks, stoppedAt);

    timer->setEnable(true);
    ASSERT_TRUE(WaitFor([&] { return ticks > stoppedAt; }, 5000));
    delete timer;  // destruction switches the timer off first
    EXPECT_EQ(RegisteredTimerCount(), 0);
    EXPECT_EQ(LiveSystemTimerCount(), 0);
}

// The 600000 ms interval is set while the timer runs at 15 ms, so ticks keep coming at the old
// period; only after off and on does the long period hold, and 80 ms then pass without a tick.
TEST_F(TimerTest, NewIntervalWaitsForTheNextSwitchOn) {
    clsTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &clsTimer::Timer, [&] { ++ticks; });
    timer.setInterval(15);
    timer.setEnable(true);
    timer.setInterval(600000);
    EXPECT_EQ(timer.Interval(), 600000);
    EXPECT_TRUE(WaitFor([&] { return ticks >= 2; }, 5000));  // still the old period

    timer.setEnable(false);
    timer.setEnable(true);
    const int before = ticks;
    Spin(80);
    EXPECT_EQ(ticks, before);  // now the new one
    timer.setEnable(false);
}

TEST_F(TimerTest, RegistryRoutesOnlyWindowlessTicksOfKnownIds) {
    clsTimer timer;
    timer.setInterval(600000);  // no real tick during the test
    int ticks = 0;
    QObject::connect(&timer, &clsTimer::Timer, [&] { ++ticks; });
    timer.setEnable(true);
    const quint32 id = OnlyRegisteredId(timer);
    ASSERT_NE(id, 0u);

    // A windowless call with the registered id raises Timer once, synchronously; a non-null window
    // or an id 1000 past it raises nothing and leaves the single registration in place.
    TimerProc(nullptr, kTimerMessage, id, 0);
    EXPECT_EQ(ticks, 1);  // raised before TimerProc returns
    QObject window;
    TimerProc(&window, kTimerMessage, id, 0);
    EXPECT_EQ(ticks, 1);
    TimerProc(nullptr, kTimerMessage, id + 1000, 0);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(RegisteredTimerCount(), 1);

    // Without the guard number nothing raises an event or changes the registry.
    timer.Timer_Event(kTimerGuard + 1);
    EXPECT_EQ(ticks, 1);
    // Both registry calls carry a wrong guard, so the timer stays under its own id and the id 1000
    // past it is never added.
    UnregisterTimer(id, kTimerGuard + 1);
    RegisterTimer(&timer, id + 1000, 12345);
    EXPECT_EQ(RegisteredTimerCount(), 1);
    EXPECT_EQ(RegisteredTimer(id), &timer);
    timer.Timer_Event(kTimerGuard);
    EXPECT_EQ(ticks, 2);
    timer.setEnable(false);
}

TEST_F(TimerTest, FailureInTheHandlerIsDiscarded) {
    clsTimer timer;
    timer.setInterval(15);
    int ticks = 0;
    QObject::connect(&timer, &clsTimer::Timer, [&] {
        ++ticks;
        throw std::runtime_error("handler failed");
    });
    timer.setEnable(true);
    // The throwing handler reaches the caller through TimerProc, which swallows it, and the
    // timer keeps ticking.
    EXPECT_TRUE(WaitFor([&] { return ticks >= 2; }, 5000));
    timer.setEnable(false);
}

TEST_F(TimerTest, RefusedTimerStaysStopped) {
    clsTimer timer;
    // A negative interval is refused at switch-on: the timer reports stopped and nothing is
    // registered, which is also what TearDown checks.
    timer.setInterval(-1);
    timer.setEnable(true);
    EXPECT_FALSE(timer.Enable());
    EXPECT_EQ(RegisteredTimerCount(), 0);
}
