/*
 * Bridges window-less system timers to clsTimer objects. SetTimer starts a Qt timer on a host
 * object owned by the application. Each tick reaches TimerProc with a null window, which finds the
 * clsTimer registered under that id and calls its Timer_Event with the guard number. The registry
 * changes only when callers pass kTimerGuard. It holds QPointers, so a destroyed clsTimer is
 * noticed and its entry dropped at the next tick.
 */
#include "core/monitor/timer_registry.h"

#include "core/monitor/cls_timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimerEvent>

namespace zelvarin {

namespace {

// The function-local static is built on first use, and every call shares that one map.
QHash<QString, QPointer<clsTimer>>& Registry() {
    static QHash<QString, QPointer<clsTimer>> registry;
    return registry;
}

QString Key(quint32 id) {
    return QString::number(id);
}

// Owns the Qt timers behind SetTimer and hands each tick to TimerProc without a window.
class SystemTimerHost : public QObject {
  public:
    using QObject::QObject;
    quint32 start(qint32 intervalMs) {
        // A negative interval makes no timer and returns 0, the same answer as a failed
        // startTimer, so callers need test only for 0.
        if (intervalMs < 0) return 0;
        const int id = startTimer(intervalMs, Qt::PreciseTimer);
        if (id <= 0) return 0;
        live_.insert(id);
        return quint32(id);
    }
    void stop(quint32 id) {
        // Only ids this host started are killed; an unknown or already stopped id is ignored.
        if (live_.remove(int(id))) killTimer(int(id));
    }
    qsizetype liveCount() const { return live_.size(); }

  protected:
    void timerEvent(QTimerEvent* event) override {
        // time is the number of milliseconds since the host was made, cut to 32 bits.
        TimerProc(nullptr, kTimerMessage, quint32(event->timerId()), quint32(clock_.elapsed()));
    }

  private:
    QSet<int> live_;
    QElapsedTimer clock_ = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
};

// Lives as long as the application object, so its timers never outlast the event loop.
SystemTimerHost* Host() {
    static QPointer<SystemTimerHost> host;
    // Without an application object no host is made, so SetTimer returns 0 and KillTimer does
    // nothing. Once the application deletes the host, the QPointer reads null and a later call
    // makes a new one.
    if (!host && QCoreApplication::instance())
        host = new SystemTimerHost(QCoreApplication::instance());
    return host;
}

}  // namespace

void RegisterTimer(clsTimer* timer, quint32 id, qint32 number) {
    if (number != kTimerGuard) return;
    Registry().insert(Key(id), timer);
}

void UnregisterTimer(quint32 id, qint32 number) {
    if (number != kTimerGuard) return;
    Registry().remove(Key(id));
}

void TimerProc(QObject* window, quint32 message, quint32 id, quint32 time) {
    Q_UNUSED(message);
    Q_UNUSED(time);
    if (window) return;
    try {
        const QString key = Key(id);
        const QPointer<clsTimer> timer = Registry().value(key);
        // The QPointer turns null when the clsTimer was destroyed without unregistering; its stale
        // entry is removed here.
        if (!timer) {
            Registry().remove(key);
            return;
        }
        timer->Timer_Event(kTimerGuard);
    } catch (...) {
        // A tick fails without a word; the monitor run has already put its controls back.
    }
}

quint32 SetTimer(qint32 intervalMs) {
    SystemTimerHost* host = Host();
    return host ? host->start(intervalMs) : 0;
}

void KillTimer(quint32 id) {
    if (SystemTimerHost* host = Host()) host->stop(id);
}

clsTimer* RegisteredTimer(quint32 id) {
    return Registry().value(Key(id));
}

qsizetype RegisteredTimerCount() {
    return Registry().size();
}

qsizetype LiveSystemTimerCount() {
    SystemTimerHost* host = Host();
    return host ? host->liveCount() : 0;
}

}  // namespace zelvarin
