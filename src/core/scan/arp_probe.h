#pragma once

#include "core/scan/probe.h"

#include <memory>

namespace zelvarin {

// "ARP方式(中)": the hardware address of an IPv4 address on the local segment.
// It sends ARP requests of its own on the interface that routes to the address: directly
// when this process may open packet sockets (root), otherwise through the raw-socket helper
// beside the program. Without either it asks the kernel to resolve and reads the neighbour
// table.
// Requests go out ahead of the walk; each address is still decided in walk order.
class ArpProbe : public ScanProbe {
  public:
    explicit ArpProbe(const ProbeOptions& options);
    ~ArpProbe() override;
    ScanMethod method() const override { return ScanMethod::Arp; }
    bool begin(const QStringList& walk) override;
    ProbeAnswer probe(const QString& address) override;  // mac: twelve hex digits
    void end() override;
    ArpRun arpRun() const override { return run_; }

    class Engine;

  private:
    ProbeOptions options_;
    std::unique_ptr<Engine> engine_;
    ArpRun run_;
};

}  // namespace zelvarin
