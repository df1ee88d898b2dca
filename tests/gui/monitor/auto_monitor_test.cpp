#include "gui/monitor/auto_monitor.h"
#include "gui/main_window/control_names.h"

#include <gtest/gtest.h>

#include "common/wait_for.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

using namespace zelvarin;
using zelvarin::testing::WaitFor;

namespace {

// The monitor's controls with a scan that, like the main window's, returns at once, stops
// the timer at its start, re-arms it at its end when the check box is ticked, and reports
// the end.
struct Monitor {
    explicit Monitor(int scanMs = 40) : scanMs(scanMs) {
        enabledCheck.setChecked(true);
        AutoMonitor::Hooks hooks;
        hooks.runScan = [this] { runScan(); };
        hooks.scanRunning = [this] { return scanRunning; };
        hooks.compareAll = [this] {
            events << "compare";
            checkEnabledAtCompare = enabledCheck.isEnabled();
            if (failCompare) throw std::runtime_error("comparison failed");
        };
        monitor = std::make_unique<AutoMonitor>(&enabledCheck, &intervalCombo, hooks);
        monitor->createTimer();
        QObject::connect(timer(), &QTimer::timeout, [this] { ++ticks; });
        // Periods in fractions of a minute keep the test short: 0.0005 min = 30 ms.
        intervalCombo.addItems({"0.0005", "120"});
    }

    QTimer* timer() const { return monitor->findChild<QTimer*>(names::kMonitorTimer); }
    bool timerOn() const { return monitor->isTimerEnabled(); }

    void runScan() {
        events << "scan";
        if (failScan) throw std::runtime_error("scan failed");
        if (noStart) return;  // e.g. the range check refused: no walk, no end reported
        scanRunning = true;
        monitor->setTimerEnabled(false);
        checkEnabledInScan = enabledCheck.isEnabled();
        QTimer::singleShot(scanMs, &enabledCheck, [this] {  // dropped if the test ends first
            scanRunning = false;
            if (enabledCheck.isChecked()) monitor->setTimerEnabled(true);
            events << "end";
            monitor->scanEnded();
        });
    }

    int scanMs;
    QCheckBox enabledCheck;
    QComboBox intervalCombo;
    std::unique_ptr<AutoMonitor> monitor;
    bool scanRunning = false;
    bool failScan = false;
    bool failCompare = false;
    bool noStart = false;
    bool checkEnabledInScan = true;
    bool checkEnabledAtCompare = true;
    QStringList events;
    int ticks = 0;
};

}  // namespace

TEST(AutoMonitor, TimedRunScansComparesAndRearms) {
    Monitor m;
    m.monitor->armAtStart();
    ASSERT_EQ(m.monitor->interval(), 30);
    ASSERT_TRUE(m.timerOn());
    EXPECT_TRUE(m.events.isEmpty());  // the first run waits one period

    ASSERT_TRUE(WaitFor([&] { return m.events.size() >= 3; }));
    EXPECT_EQ(m.events.mid(0, 3), (QStringList{"scan", "end", "compare"}));
    EXPECT_FALSE(m.checkEnabledInScan);  // greyed for the whole run
    EXPECT_FALSE(m.checkEnabledAtCompare);
    EXPECT_TRUE(m.enabledCheck.isEnabled());
    EXPECT_TRUE(m.timerOn());

    // And again, one period later.
    ASSERT_TRUE(WaitFor([&] { return m.events.size() >= 6; }));
    EXPECT_EQ(m.events.mid(3, 3), (QStringList{"scan", "end", "compare"}));
}

TEST(AutoMonitor, TickDuringAManualScanStartsNothingAndRearms) {
    Monitor m(400);
    m.enabledCheck.setChecked(false);
    m.monitor->armAtStart();
    ASSERT_FALSE(m.timerOn());

    m.runScan();                      // the 扫描 button
    m.enabledCheck.setChecked(true);  // arms at once, during the scan
    ASSERT_TRUE(m.timerOn());
    // Ticks arrive while the scan runs: no second scan, no comparison, timer armed again.
    QElapsedTimer clock;
    clock.start();
    while (!m.events.contains("end") && clock.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!m.events.contains("end")) {
            EXPECT_TRUE(m.timerOn());
            EXPECT_TRUE(m.enabledCheck.isEnabled());
        }
    }
    EXPECT_GE(m.ticks, 2);
    // One scan before its end, and its end compares nothing (a timed run may follow).
    EXPECT_EQ(m.events.mid(0, 2), (QStringList{"scan", "end"}));
    EXPECT_NE(m.events.value(2), "compare");
}

TEST(AutoMonitor, FailureInsideARunIsSilentAndMonitoringGoesOn) {
    for (bool inScan : {true, false}) {
        Monitor m;
        m.failScan = inScan;
        m.failCompare = !inScan;
        m.monitor->armAtStart();
        // The failure is discarded; a second failed run shows that the timer was armed
        // again after the first.
        const QString failing = inScan ? "scan" : "compare";
        ASSERT_TRUE(WaitFor([&] { return m.events.count(failing) >= 2; })) << inScan;
        if (inScan) {
            EXPECT_EQ(m.events.count("compare"), 0);
        }
        EXPECT_TRUE(m.enabledCheck.isEnabled()) << inScan;
        EXPECT_TRUE(m.timerOn()) << inScan;
        EXPECT_FALSE(m.monitor->runInProgress()) << inScan;
    }
}

TEST(AutoMonitor, ScanThatNeverStartsStillEndsTheRun) {
    Monitor m;
    m.noStart = true;
    m.monitor->armAtStart();
    ASSERT_TRUE(WaitFor([&] { return m.events.count("compare") >= 2; }));
    EXPECT_EQ(m.events.mid(0, 4), (QStringList{"scan", "compare", "scan", "compare"}));
    EXPECT_TRUE(m.enabledCheck.isEnabled());
    EXPECT_FALSE(m.monitor->runInProgress());
}

TEST(AutoMonitor, CheckBoxAndIntervalList) {
    Monitor m;
    m.intervalCombo.clear();
    m.intervalCombo.addItems({"5", "10", "15", "30", "45", "60", "90", "120"});
    EXPECT_EQ(m.monitor->interval(), 300000);  // filling selects the first, which is a Click
    m.monitor->armAtStart();
    EXPECT_TRUE(m.timerOn());
    m.intervalCombo.setCurrentIndex(7);
    EXPECT_EQ(m.monitor->interval(), 7200000);
    EXPECT_TRUE(m.timerOn());  // the wait under way is not restarted
    EXPECT_LE(m.timer()->remainingTime(), 300000);

    m.enabledCheck.click();
    EXPECT_FALSE(m.timerOn());
    m.enabledCheck.click();
    EXPECT_TRUE(m.timerOn());
    m.enabledCheck.setCheckState(Qt::PartiallyChecked);  // anything but unchecked switches it on
    EXPECT_TRUE(m.timerOn());
}

TEST(AutoMonitor, SwitchingKeepsOneWaitAndTheNewPeriodWaitsForTheNextSwitchOn) {
    Monitor m;
    m.enabledCheck.setChecked(false);
    m.monitor->armAtStart();
    m.monitor->setTimerEnabled(false);  // already stopped: nothing happens
    EXPECT_FALSE(m.timerOn());

    m.monitor->setInterval(200);
    m.monitor->setTimerEnabled(true);
    QTest::qWait(60);
    const int remaining = m.timer()->remainingTime();
    m.monitor->setTimerEnabled(true);  // a second switch-on does not restart the wait
    EXPECT_LE(m.timer()->remainingTime(), remaining);

    m.monitor->setInterval(60000);  // taken at the next switch-on only
    EXPECT_LE(m.timer()->remainingTime(), 200);
    m.monitor->setTimerEnabled(false);
    m.monitor->setTimerEnabled(true);
    EXPECT_GT(m.timer()->remainingTime(), 59000);

    // Released: the timer is gone, nothing can switch it on again, no tick comes.
    m.monitor->releaseTimer();
    EXPECT_EQ(m.timer(), nullptr);
    m.monitor->setTimerEnabled(true);
    EXPECT_FALSE(m.timerOn());
}
