#pragma once

#include "core/scan/raw_access.h"
#include "core/scan/scan_types.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace zelvarin {

// What one probe learned about one address.
struct ProbeAnswer {
    bool answered = false;
    QString mac;  // NetBIOS methods: MAC text "00-0A-..."; ARP: twelve hex digits
    QString computerName;
    QString workgroup;
    // ARP: further hardware addresses that answered for the same address, sorted, `mac`
    // being the lowest of all.
    QStringList otherMacs = {};
};

// One probe method. A scan calls begin() once with every address in walk order, then
// probe() for each address it walks, in that order, then end(). A method may send ahead
// of the walk, but each answer must be what probing that address alone would give.
class ScanProbe {
  public:
    virtual ~ScanProbe() = default;
    virtual ScanMethod method() const = 0;
    // False when the method cannot start at all (for UDP 137: no socket can be made).
    virtual bool begin(const QStringList& walk) {
        (void)walk;
        return true;
    }
    virtual ProbeAnswer probe(const QString& address) = 0;
    virtual void end() {}
    // After end(): how the ARP method got its answers, and why it fell back if it did.
    virtual ArpRun arpRun() const { return {}; }
};

struct ProbeOptions {
    // Set once to cut waits short when the scan is abandoned (window closing).
    const std::atomic<bool>* abort = nullptr;
    // The Stop button's request: a probe that waits for answers may cut its wait short.
    const std::atomic<bool>* stop = nullptr;
    // UDP 137: ask every address ahead and wait for slow hosts (PatientUdp137Probe).
    bool patientUdp137 = false;
    // NetBIOS method: the two fixed pauses around the status request.
    int netbiosPauseMs = 2000;
    // ARP: force the kernel's neighbour resolution even when raw sockets are allowed.
    bool arpForceKernel = false;
    // ARP: the raw-socket helper to start (empty: the one beside this program), and whether
    // to go through it even where this process may open packet sockets itself.
    QString netrawHelper = {};
    bool arpForceHelper = false;
};

using ProbeFactory = std::function<std::unique_ptr<ScanProbe>(ScanMethod, const ProbeOptions&)>;

// The production probes.
std::unique_ptr<ScanProbe> MakeProbe(ScanMethod method, const ProbeOptions& options);

// Probes one address as the scan does: the row to show, its number the answers so far this
// one included (respondCount counts it), or a silent row. An ARP answer needs a MAC (twelve
// hex digits, shown as "00-0A-...", and brings the answer's further hardware addresses); a
// NetBIOS answer without one counts but shows no row.
ScanRow ProbeAddress(ScanProbe& probe, ScanMethod method, const QString& address,
                     qint16& respondCount);

}  // namespace zelvarin
