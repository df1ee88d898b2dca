#pragma once

#include <QObject>

namespace zelvarin {

// Raises Timer every Interval milliseconds while Enable is true. The period is read when
// the timer is switched on; changing Interval later takes effect at the next switch-on.
class clsTimer : public QObject {
    Q_OBJECT
  public:
    explicit clsTimer(QObject* parent = nullptr);
    ~clsTimer() override;  // switches the timer off first

    qint32 Interval() const { return interval_; }
    void setInterval(qint32 ms) { interval_ = ms; }
    bool Enable() const { return enable_; }
    void setEnable(bool on);

    // Raises Timer only when handed the guard number; the timer registry calls it.
    void Timer_Event(qint32 number);

  signals:
    void Timer();

  private:
    qint32 interval_ = 1000;
    bool enable_ = false;
    quint32 timerId_ = 0;
};

}  // namespace zelvarin
