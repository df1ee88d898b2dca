#pragma once

#include <QtGlobal>

class QObject;

namespace zelvarin {

class clsTimer;

// Only the timer machinery knows this number, so nothing else can raise a Timer event or
// change the registry.
inline constexpr qint32 kTimerGuard = 0x2F6B91C3;

// The message TimerProc is handed for a timer tick.
inline constexpr quint32 kTimerMessage = 0x0113;

// basTimer: the registry of running clsTimer objects, keyed by the timer id in decimal.
void RegisterTimer(clsTimer* timer, quint32 id, qint32 number);
void UnregisterTimer(quint32 id, qint32 number);
// One tick of a system timer. Ticks carrying a window are not ours; an unknown id is
// ignored; a failure raised while the tick is handled is discarded.
void TimerProc(QObject* window, quint32 message, quint32 id, quint32 time);

// The system timer service: window-less timers that tick on the UI thread through the
// event loop and reach TimerProc. SetTimer returns the new id, or 0 when none was made.
quint32 SetTimer(qint32 intervalMs);
void KillTimer(quint32 id);

// For tests: what the registry and the service hold right now.
clsTimer* RegisteredTimer(quint32 id);
qsizetype RegisteredTimerCount();
qsizetype LiveSystemTimerCount();

}  // namespace zelvarin
