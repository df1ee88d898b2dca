/*
 * Switching on asks SetTimer for a period id and registers this object under it with the guard
 * number. Switching off kills and unregisters that id. The registry routes each tick to
 * Timer_Event, which emits Timer only for the guard.
 */
#include "core/monitor/cls_timer.h"

#include "core/monitor/timer_registry.h"

namespace zelvarin {

clsTimer::clsTimer(QObject* parent) : QObject(parent) {}

clsTimer::~clsTimer() {
    setEnable(false);
}

void clsTimer::setEnable(bool on) {
    // Repeated calls with the same state do nothing, so a destructor on a timer that never started
    // touches no id.
    if (on == enable_) return;
    if (on) {
        const quint32 id = SetTimer(interval_);
        // A refused timer leaves the object stopped: no id, no registry entry.
        if (id == 0) return;
        enable_ = true;
        timerId_ = id;
        RegisterTimer(this, id, kTimerGuard);
    } else {
        enable_ = false;
        KillTimer(timerId_);
        UnregisterTimer(timerId_, kTimerGuard);
        timerId_ = 0;
    }
}

void clsTimer::Timer_Event(qint32 number) {
    if (number == kTimerGuard) emit Timer();
}

}  // namespace zelvarin
