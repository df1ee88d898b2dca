#pragma once

#include "core/scan/scan_walk.h"

#include <QObject>
#include <QPointer>
#include <QVector>

#include <functional>

class QCheckBox;
class QComboBox;
class QTimer;

namespace zelvarin {

// The automatic monitor: one timer whose tick runs a scan (of the window's range, then of each
// further range in turn, into the one list) and then the full comparison.
// A check box switches it on and off, a drop-down list sets the period in minutes. The
// timer is stopped for each run and armed again after it, so runs never overlap.
class AutoMonitor : public QObject {
    Q_OBJECT
  public:
    struct Hooks {
        // Starts a scan and returns at once; the scan reports its end through scanEnded().
        std::function<void()> runScan;
        std::function<bool()> scanRunning;
        // The full comparison of the scan list with the filing list.
        std::function<void()> compareAll;
        // The ranges a timed run scans after the window's own, asked at each tick; without
        // them a run is the window's range alone.
        std::function<QVector<ScanPlan>()> moreRanges;
        // Starts the scan of one of them, like runScan, its rows added to the list.
        std::function<void(const ScanPlan&)> runMoreScan;
        // Whether the scan that just ended stopped short (stopped, refused, the window
        // closing): the run then scans no further range and compares what it has.
        std::function<bool()> scanEndedEarly;
    };

    // minuteMs: the length of one minute of the chosen interval (tests shorten it).
    AutoMonitor(QCheckBox* enabledCheck, QComboBox* intervalCombo, Hooks hooks,
                int minuteMs = 60000, QObject* parent = nullptr);
    ~AutoMonitor() override;

    // Start-up: the timer is made first and armed last.
    void createTimer();
    void armAtStart();
    // Closing: the timer goes away; no tick can come after this.
    void releaseTimer();

    // Switches the timer on or off. The period is read when it is switched on; switching
    // on a running timer or off a stopped one changes nothing.
    void setTimerEnabled(bool on);
    bool isTimerEnabled() const;
    // Period in milliseconds for the next switch-on.
    int interval() const { return intervalMs_; }
    void setInterval(int ms) { intervalMs_ = ms; }
    // Whether a timed run is waiting for its scan to end.
    bool runInProgress() const { return runPending_; }

  public slots:
    // The scan has ended on any path; a timed run goes on with the comparison.
    void scanEnded();

  signals:
    // A timed run begins with its scan, and ends after its comparison (or its failure).
    void timedRunStarted();
    void timedRunEnded();

  private:
    void onTick();
    void onEnabledToggled();
    void onIntervalChosen();
    void endRun();
    void startScan(const std::function<void()>& start);
    int chosenInterval() const;

    QPointer<QCheckBox> enabledCheck_;
    QPointer<QComboBox> intervalCombo_;
    Hooks hooks_;
    int minuteMs_;
    QPointer<QTimer> timer_;
    int intervalMs_ = 1000;
    bool runPending_ = false;
    QVector<ScanPlan> remaining_;  // the ranges of the timed run still to scan
};

}  // namespace zelvarin
