#include "gui/monitor/monitor_controller.h"

#include "core/monitor/cls_timer.h"

#include <QCheckBox>
#include <QComboBox>

#include <cmath>

namespace zelvarin {

MonitorController::MonitorController(clsTimer* arTimer, QCheckBox* check4, QComboBox* combo1,
                                     Hooks hooks, QObject* parent)
    : QObject(parent), timer_(arTimer), check4_(check4), combo1_(combo1), hooks_(std::move(hooks)) {
    connect(arTimer, &clsTimer::Timer, this, &MonitorController::ArTimer_Timer);
    // A check box's Click also comes when its value is set by code.
    connect(check4, &QCheckBox::toggled, this, &MonitorController::Check4_Click);
    // A drop-down list's Click comes whenever its selection changes, by hand or by code.
    connect(combo1, &QComboBox::currentIndexChanged, this, &MonitorController::Combo1_Click);
}

void MonitorController::ArTimer_Timer() {
    if (!timer_ || !check4_) return;
    timer_->setEnable(false);
    check4_->setEnabled(false);
    if (hooks_.scanRunning()) {
        // A manual scan is under way: no second scan, no comparison, just wait again.
        endRun();
        return;
    }
    runPending_ = true;
    try {
        hooks_.runScan();
        // A scan that neither started nor reported its end: compare what the list holds.
        if (runPending_ && !hooks_.scanRunning()) scanEnded();
    } catch (...) {
        // Monitoring must not stop by itself: put Check4 and the timer back, then let the
        // failure go where every failure of a tick goes.
        runPending_ = false;
        endRun();
        throw;
    }
}

void MonitorController::scanEnded() {
    if (!runPending_) return;
    runPending_ = false;
    try {
        hooks_.fullComparison();
    } catch (...) {
        // Part of the timed run: discarded without a message, like a failure in the tick.
    }
    endRun();
}

void MonitorController::endRun() {
    if (check4_) check4_->setEnabled(true);
    if (timer_) timer_->setEnable(true);
}

void MonitorController::Check4_Click() {
    // After the window has released ArTimer there is nothing left to switch.
    if (!timer_) return;
    timer_->setEnable(check4_->checkState() != Qt::Unchecked);
}

qint32 MonitorController::comboInterval() const {
    return qint32(std::lround(combo1_->currentText().toDouble() * 60000.0));
}

void MonitorController::Combo1_Click() {
    // Taken at the next switch-on; a wait under way keeps its length.
    if (timer_) timer_->setInterval(comboInterval());
}

void MonitorController::ArmAtLoad() {
    if (!timer_) return;
    timer_->setInterval(comboInterval());
    timer_->setEnable(check4_->checkState() != Qt::Unchecked);
}

}  // namespace zelvarin
