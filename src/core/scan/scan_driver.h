#pragma once

#include "core/scan/probe.h"
#include "core/scan/scan_walk.h"

#include <QObject>

#include <memory>
#include <thread>

namespace zelvarin {

// Runs one range walk off the UI thread and hands the current address, each row, the
// progress and the end to the caller through queued signals, in the walk's order.
class ScanDriver : public QObject {
    Q_OBJECT
  public:
    explicit ScanDriver(QObject* parent = nullptr);
    ~ScanDriver() override;  // abandons a running walk and waits for it

    // Tests replace the network here.
    void setProbeFactory(ProbeFactory factory) { factory_ = std::move(factory); }
    void setProbeOptions(const ProbeOptions& options) { options_ = options; }

    // Starts the walk; false when one is already running.
    bool start(const ScanPlan& plan);
    // The Stop button: inverts the stop request that the walk tests before each address.
    void toggleStop();
    // "显示无响应IP": the walk reads it after every probe, so a change during a scan counts
    // from the address being probed; the next walk starts with the last value set.
    void setShowSilent(bool on);
    bool stopRequested() const { return control_ && control_->stopRequest.load(); }
    bool isRunning() const { return worker_.joinable(); }
    // Ends a running walk as soon as the current probe returns, and waits for it.
    void abandon();

  signals:
    void currentAddress(const QString& address);
    void progress(int percent);
    void rowReady(const zelvarin::ScanRow& row);
    // `arp`: how an ARP walk got its answers, and why it fell back if it did.
    void finished(int probed, int responded, const QString& summary, bool started,
                  const zelvarin::ArpRun& arp);

  private:
    void join();

    ProbeFactory factory_;
    ProbeOptions options_;
    bool showSilent_ = false;
    std::shared_ptr<ScanControl> control_;
    std::thread worker_;
};

}  // namespace zelvarin
