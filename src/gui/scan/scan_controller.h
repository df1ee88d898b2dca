#pragma once

#include "core/scan/probe.h"
#include "core/scan/range_check.h"
#include "core/scan/raw_access.h"
#include "core/scan/scan_walk.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QWidget;

namespace zelvarin {

class AutoMonitor;
class ScanDriver;
struct ScanRunRecord;

// The controls a scan reads and shows itself in.
struct ScanControls {
    QWidget* window = nullptr;  // owns the messages
    QLineEdit* rangeOctet1 = nullptr;
    QLineEdit* rangeOctet2 = nullptr;
    QLineEdit* rangeOctet3 = nullptr;
    QLineEdit* rangeFirst = nullptr;
    QLineEdit* rangeLast = nullptr;
    QRadioButton* arpRadio = nullptr;
    QRadioButton* netBiosRadio = nullptr;
    QCheckBox* showSilentCheck = nullptr;
    QAction* patientScanAction = nullptr;
    QPushButton* scanButton = nullptr;
    QPushButton* stopButton = nullptr;
    QLabel* currentAddressLabel = nullptr;
    QLabel* percentLabel = nullptr;
    QProgressBar* scanProgress = nullptr;
    QLabel* summaryLabel = nullptr;
    QTreeWidget* scanList = nullptr;
    QCheckBox* autoMonitorCheck = nullptr;
};

// The scan behind the scan button and the monitor's timed run: checks the range, runs the
// walk off the UI thread, shows the address, progress and rows as they come, and brings the
// controls back on every way out.
class ScanController : public QObject {
    Q_OBJECT
  public:
    // probeFactory empty: the real network. rawArpAccess says whether the ARP method has its
    // own frames; without it the method falls back and says so once.
    ScanController(const ScanControls& controls, ProbeFactory probeFactory,
                   std::function<RawAccess()> rawArpAccess, QObject* parent = nullptr);
    ~ScanController() override;  // the walk must not outlive the controls it reports to

    // The monitor whose timer rests while a scan runs; set once it exists.
    void setMonitor(AutoMonitor* monitor) { monitor_ = monitor; }

    bool running() const { return running_; }
    // Whether the last scan ended before its range was done: refused, not started, stopped or
    // abandoned. A timed run over several ranges goes no further then.
    bool endedEarly() const { return endedEarly_; }
    // The range and method in the window's fields; none when the fields are not a range.
    std::optional<ScanPlan> windowPlan() const;
    RangeFields windowFields() const;  // as typed
    ScanMethod windowMethod() const;
    bool stopRequested() const;
    int respondCount() const { return respondCount_; }
    bool isWalkRunning() const;
    // The window is closing: ends a running walk at once, nothing of it reaches the controls.
    void abandon();

  public slots:
    // Returns at once; the walk runs on its own thread and ends with ended().
    void run();
    // One more range of a timed run: its rows follow the list's, numbered on from them.
    void runMore(const ScanPlan& plan);
    void toggleStop();
    void setShowSilent(bool on);

  signals:
    // A scan has ended on any path (bad range, socket failure, normal end, stop, close).
    void ended();
    // A scan ran to its end (or was stopped): what it saw, for the network's memory.
    void completed(const zelvarin::ScanRunRecord& run);

  private:
    void connectDriver();
    void showAddress(const QString& address);
    void showProgress(int percent);
    void addRow(const ScanRow& row);
    void finished(int probed, int responded, const QString& summary, bool started,
                  const ArpRun& arp);
    void end();
    bool begin();
    void startWalk(const ScanPlan& plan);
    QString summaryOf(int probed, int responded, const QString& rangeSummary) const;
    void tellOnceWhenArpFallsBack(const RawAccess& access);
    std::optional<ScanPlan> planFromControls();
    ScanPlan planOf(const RangeCheck& range) const;  // in the window's method
    bool patient(ScanMethod method) const;

    ScanControls c_;
    std::function<RawAccess()> rawArpAccess_;
    ScanDriver* driver_ = nullptr;
    QPointer<AutoMonitor> monitor_;

    bool running_ = false;
    int respondCount_ = 0;
    bool toldArpFallback_ = false;
    bool endedEarly_ = false;
    bool appending_ = false;  // a further range of a timed run
    ScanPlan plan_;
    QDateTime startedAt_;
    // The range under way within the scan list: its first row, and the answering rows of the
    // ranges before it (zero for the window's own range).
    int firstRowOfRange_ = 0;
    int numberOffset_ = 0;
    int probedBefore_ = 0;
    QElapsedTimer runClock_;  // since the window's range started
};

}  // namespace zelvarin
