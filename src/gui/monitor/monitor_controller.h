#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;

namespace zelvarin {

class clsTimer;

// The automatic monitor: ArTimer's Timer event runs a scan and then the full comparison;
// Check4 switches it on and off, Combo1 sets the period in minutes.
class MonitorController : public QObject {
    Q_OBJECT
  public:
    struct Hooks {
        // RunScan: returns at once; the scan reports its end through scanEnded().
        std::function<void()> runScan;
        std::function<bool()> scanRunning;  // ScanRunning
        // 手动全比较 (Command3's Click).
        std::function<void()> fullComparison;
    };

    // Connects ArTimer's Timer, Check4's Click and Combo1's Click/Change.
    MonitorController(clsTimer* arTimer, QCheckBox* check4, QComboBox* combo1, Hooks hooks,
                      QObject* parent = nullptr);

    void ArTimer_Timer();
    void Check4_Click();
    void Combo1_Click();  // also Combo1's Change
    // Load's last step: the period from Combo1, then switched on when Check4 is checked.
    void ArmAtLoad();
    // Whether a timed run is waiting for its scan to end.
    bool runInProgress() const { return runPending_; }

  public slots:
    // The scan has ended on any path; a timed run goes on with the comparison.
    void scanEnded();

  private:
    void endRun();
    qint32 comboInterval() const;

    QPointer<clsTimer> timer_;
    QPointer<QCheckBox> check4_;
    QPointer<QComboBox> combo1_;
    Hooks hooks_;
    bool runPending_ = false;
};

}  // namespace zelvarin
