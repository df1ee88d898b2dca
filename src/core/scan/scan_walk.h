#pragma once

#include "core/scan/probe.h"
#include "core/scan/scan_types.h"

#include <QString>

#include <atomic>

namespace zelvarin {

struct ScanPlan {
    QString prefix;  // "192.168.0." as typed
    int first = 1;
    int last = 255;
    ScanMethod method = ScanMethod::Udp137;
    bool sayDuration = false;  // the summary tells how long the scan took
};

// Receives what the walk shows, in the order the window shows it.
class ScanSink {
  public:
    virtual ~ScanSink() = default;
    virtual void currentAddress(const QString& address) = 0;  // the address being probed
    virtual void progress(int percent) = 0;                   // the progress bar and percentage
    virtual void row(const ScanRow& row) = 0;
};

struct ScanOutcome {
    bool started = false;  // false: the socket layer did not start (UDP 137)
    int probed = 0;
    int responded = 0;
    QString summary;  // the summary line, empty when not started
    ArpRun arp;       // the ARP method: how it got its answers
};

// The flags a running walk reads. stopRequest is inverted by each click of Stop and
// tested before each address; abort ends the walk for good (the window is closing).
// showSilent is "显示无响应IP": read after every probe, so ticking it during a scan counts
// from the address being probed.
struct ScanControl {
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> abort{false};
    std::atomic<bool> showSilent{false};
};

QStringList WalkAddresses(const ScanPlan& plan);

ScanOutcome RunScanWalk(const ScanPlan& plan, ScanProbe& probe, ScanSink& sink,
                        const ScanControl& control);

}  // namespace zelvarin
