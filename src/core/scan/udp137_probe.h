#pragma once

#include "core/scan/nbstat_codec.h"
#include "core/scan/probe.h"

namespace zelvarin {

// "UDP 137(快)": one node-status request per address from a fresh socket, a fixed
// 5 ms wait, then a single non-blocking receive. A later reply is never read.
class Udp137Probe : public ScanProbe {
  public:
    explicit Udp137Probe(int waitMs = 5) : waitMs_(waitMs) {}
    ScanMethod method() const override { return ScanMethod::Udp137; }
    bool begin(const QStringList& walk) override;  // the socket layer can be used
    ProbeAnswer probe(const QString& address) override;

  private:
    int waitMs_;
};

// Turns a reply into an answer: MAC text from the unit id (or from the neighbour table
// when the peer sent all zeros, as Samba does), names by the UDP 137 rules.
ProbeAnswer Udp137Answer(const char* data, qsizetype length, const QString& address);

// The MAC a NetBIOS reply stands for: its unit id, or, when the peer sent all zeros (as
// Samba's nmbd does), the MAC of our own interface for an address of this machine, else the
// kernel's neighbour entry for the address, which the reply has just proved reachable on the
// segment. The zeros stand only when neither has one.
QString NetBiosReplyMac(const MacBytes& unitId, const QString& address);

// The platform's dotted-text conversion (inet_addr), so leading zeros read as on every
// other tool of the platform. Returns false for text that does not convert.
bool ToIpv4(const QString& address, quint32& networkOrder);

}  // namespace zelvarin
