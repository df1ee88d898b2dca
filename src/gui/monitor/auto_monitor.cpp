#include "gui/monitor/auto_monitor.h"

#include "gui/main_window/control_names.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTimer>

#include <cmath>

namespace zelvarin {

AutoMonitor::AutoMonitor(QCheckBox* enabledCheck, QComboBox* intervalCombo, Hooks hooks,
                         int minuteMs, QObject* parent)
    : QObject(parent),
      enabledCheck_(enabledCheck),
      intervalCombo_(intervalCombo),
      hooks_(std::move(hooks)),
      minuteMs_(minuteMs) {
    // A check box's click also comes when its value is set by code.
    connect(enabledCheck, &QCheckBox::toggled, this, &AutoMonitor::onEnabledToggled);
    // A drop-down list's click comes whenever its selection changes, by hand or by code.
    connect(intervalCombo, &QComboBox::currentIndexChanged, this, &AutoMonitor::onIntervalChosen);
}

AutoMonitor::~AutoMonitor() {
    releaseTimer();
}

void AutoMonitor::createTimer() {
    if (timer_) return;
    timer_ = new QTimer(this);
    timer_->setObjectName(QString::fromLatin1(names::kMonitorTimer));
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &AutoMonitor::onTick);
}

void AutoMonitor::armAtStart() {
    if (!timer_) return;
    intervalMs_ = chosenInterval();
    setTimerEnabled(enabledCheck_->checkState() != Qt::Unchecked);
}

void AutoMonitor::releaseTimer() {
    delete timer_.data();
}

void AutoMonitor::setTimerEnabled(bool on) {
    if (!timer_ || on == timer_->isActive()) return;
    if (on)
        timer_->start(intervalMs_);
    else
        timer_->stop();
}

bool AutoMonitor::isTimerEnabled() const {
    return timer_ && timer_->isActive();
}

void AutoMonitor::onTick() {
    if (!timer_ || !enabledCheck_) return;
    setTimerEnabled(false);
    enabledCheck_->setEnabled(false);
    if (hooks_.scanRunning()) {
        // A manual scan is under way: no second scan, no comparison, just wait again.
        endRun();
        return;
    }
    runPending_ = true;
    remaining_ = hooks_.moreRanges ? hooks_.moreRanges() : QVector<ScanPlan>();
    emit timedRunStarted();
    startScan(hooks_.runScan);
}

void AutoMonitor::startScan(const std::function<void()>& start) {
    try {
        start();
        // A scan that neither started nor reported its end: go on as if it had ended.
        if (runPending_ && !hooks_.scanRunning()) scanEnded();
    } catch (...) {
        // A failed run says nothing, but monitoring must not stop by itself.
        runPending_ = false;
        remaining_.clear();
        endRun();
        emit timedRunEnded();
    }
}

void AutoMonitor::scanEnded() {
    if (!runPending_) return;
    const bool stoppedShort = hooks_.scanEndedEarly && hooks_.scanEndedEarly();
    if (!remaining_.isEmpty() && !stoppedShort) {
        const ScanPlan next = remaining_.takeFirst();
        startScan([this, &next] { hooks_.runMoreScan(next); });
        return;
    }
    remaining_.clear();
    runPending_ = false;
    try {
        hooks_.compareAll();
    } catch (...) {
        // Part of the timed run: discarded without a message.
    }
    endRun();
    emit timedRunEnded();
}

void AutoMonitor::endRun() {
    if (enabledCheck_) enabledCheck_->setEnabled(true);
    setTimerEnabled(true);
}

void AutoMonitor::onEnabledToggled() {
    setTimerEnabled(enabledCheck_->checkState() != Qt::Unchecked);
}

int AutoMonitor::chosenInterval() const {
    return int(std::lround(intervalCombo_->currentText().toDouble() * minuteMs_));
}

void AutoMonitor::onIntervalChosen() {
    // Taken at the next switch-on; a wait under way keeps its length.
    intervalMs_ = chosenInterval();
}

}  // namespace zelvarin
