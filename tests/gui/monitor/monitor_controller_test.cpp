#include "gui/monitor/monitor_controller.h"
#include "core/monitor/cls_timer.h"
#include "core/monitor/timer_registry.h"

#include <gtest/gtest.h>

#include "common/wait_for.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <stdexcept>

using namespace zelvarin;
using zelvarin::testing::WaitFor;

namespace {

// The monitor's controls with a scan that, like the main window's, returns at once, stops
// the timer at its start, re-arms it at its end when Check4 is checked, and reports the end.
struct Monitor {
    explicit Monitor(int scanMs = 40) : scanMs(scanMs) {
        Check4.setChecked(true);
        MonitorController::Hooks hooks;
        hooks.runScan = [this] { RunScan(); };
        hooks.scanRunning = [this] { return ScanRunning; };
        hooks.fullComparison = [this] {
            events << "compare";
            check4EnabledAtCompare = Check4.isEnabled();
            if (failCompare) throw std::runtime_error("comparison failed");
        };
        controller = new MonitorController(&ArTimer, &Check4, &Combo1, hooks, &ArTimer);
        QObject::connect(&ArTimer, &clsTimer::Timer, [this] { ++ticks; });
        // Periods in fractions of a minute keep the test short: 0.0005 min = 30 ms.
        Combo1.addItems({"0.0005", "120"});
    }
    ~Monitor() { ArTimer.setEnable(false); }

    void RunScan() {
        events << "scan";
        if (failScan) throw std::runtime_error("scan failed");
        if (noStart) return;  // e.g. the range check refused: no walk, no end reported
        ScanRunning = true;
        ArTimer.setEnable(false);
        check4EnabledInScan = Check4.isEnabled();
        QTimer::singleShot(scanMs, &Check4, [this] {  // dropped if the test ends first
            ScanRunning = false;
            if (Check4.isChecked()) ArTimer.setEnable(true);
            events << "end";
            controller->scanEnded();
        });
    }

    int scanMs;
    clsTimer ArTimer;
    QCheckBox Check4;
    QComboBox Combo1;
    MonitorController* controller = nullptr;
    bool ScanRunning = false;
    bool failScan = false;
    bool failCompare = false;
    bool noStart = false;
    bool check4EnabledInScan = true;
    bool check4EnabledAtCompare = true;
    QStringList events;
    int ticks = 0;
};

}  // namespace

TEST(MonitorController, TimedRunScansComparesAndRearms) {
    Monitor m;
    m.controller->ArmAtLoad();
    ASSERT_EQ(m.ArTimer.Interval(), 30);
    ASSERT_TRUE(m.ArTimer.Enable());
    EXPECT_TRUE(m.events.isEmpty());  // the first run waits one period

    ASSERT_TRUE(WaitFor([&] { return m.events.size() >= 3; }));
    EXPECT_EQ(m.events.mid(0, 3), (QStringList{"scan", "end", "compare"}));
    EXPECT_FALSE(m.check4EnabledInScan);  // greyed for the whole run
    EXPECT_FALSE(m.check4EnabledAtCompare);
    EXPECT_TRUE(m.Check4.isEnabled());
    EXPECT_TRUE(m.ArTimer.Enable());

    // And again, one period later.
    ASSERT_TRUE(WaitFor([&] { return m.events.size() >= 6; }));
    EXPECT_EQ(m.events.mid(3, 3), (QStringList{"scan", "end", "compare"}));
}

TEST(MonitorController, TickDuringAManualScanStartsNothingAndRearms) {
    Monitor m(400);
    m.Check4.setChecked(false);
    m.controller->ArmAtLoad();
    ASSERT_FALSE(m.ArTimer.Enable());

    m.RunScan();                // the 扫描 button
    m.Check4.setChecked(true);  // arms at once, during the scan
    ASSERT_TRUE(m.ArTimer.Enable());
    // Ticks arrive while the scan runs: no second scan, no comparison, timer armed again.
    QElapsedTimer clock;
    clock.start();
    while (!m.events.contains("end") && clock.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!m.events.contains("end")) {
            EXPECT_TRUE(m.ArTimer.Enable());
            EXPECT_TRUE(m.Check4.isEnabled());
        }
    }
    EXPECT_GE(m.ticks, 2);
    // One scan before its end, and its end compares nothing (a timed run may follow).
    EXPECT_EQ(m.events.mid(0, 2), (QStringList{"scan", "end"}));
    EXPECT_NE(m.events.value(2), "compare");
}

TEST(MonitorController, FailureInsideARunIsSilentAndMonitoringGoesOn) {
    for (bool inScan : {true, false}) {
        Monitor m;
        m.failScan = inScan;
        m.failCompare = !inScan;
        m.controller->ArmAtLoad();
        // The ticks reach the run through TimerProc, which discards the failure; a second
        // failed run shows that the timer was armed again after the first.
        const QString failing = inScan ? "scan" : "compare";
        ASSERT_TRUE(WaitFor([&] { return m.events.count(failing) >= 2; })) << inScan;
        if (inScan) {
            EXPECT_EQ(m.events.count("compare"), 0);
        }
        EXPECT_TRUE(m.Check4.isEnabled()) << inScan;
        EXPECT_TRUE(m.ArTimer.Enable()) << inScan;
        EXPECT_FALSE(m.controller->runInProgress()) << inScan;
    }
}

TEST(MonitorController, ScanThatNeverStartsStillEndsTheRun) {
    Monitor m;
    m.noStart = true;
    m.controller->ArmAtLoad();
    ASSERT_TRUE(WaitFor([&] { return m.events.count("compare") >= 2; }));
    EXPECT_EQ(m.events.mid(0, 4), (QStringList{"scan", "compare", "scan", "compare"}));
    EXPECT_TRUE(m.Check4.isEnabled());
    EXPECT_FALSE(m.controller->runInProgress());
}

TEST(MonitorController, Check4AndCombo1) {
    Monitor m;
    m.Combo1.clear();
    m.Combo1.addItems({"5", "10", "15", "30", "45", "60", "90", "120"});
    EXPECT_EQ(m.ArTimer.Interval(), 300000);  // filling selects the first, which is a Click
    m.controller->ArmAtLoad();
    EXPECT_TRUE(m.ArTimer.Enable());
    const quint32 before = RegisteredTimerCount();

    m.Combo1.setCurrentIndex(7);
    EXPECT_EQ(m.ArTimer.Interval(), 7200000);
    EXPECT_TRUE(m.ArTimer.Enable());  // the wait under way is not restarted
    EXPECT_EQ(quint32(RegisteredTimerCount()), before);

    m.Check4.click();
    EXPECT_FALSE(m.ArTimer.Enable());
    m.Check4.click();
    EXPECT_TRUE(m.ArTimer.Enable());
    m.Check4.setCheckState(Qt::PartiallyChecked);  // anything but unchecked switches it on
    EXPECT_TRUE(m.ArTimer.Enable());
}
