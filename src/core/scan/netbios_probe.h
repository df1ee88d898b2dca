#pragma once

#include "core/scan/nbstat_codec.h"
#include "core/scan/probe.h"

#include <optional>

namespace zelvarin {

// "NetBios API": the adapter status of an address, asked over UDP 137 with the
// NetBIOS-over-TCP/IP retries, framed by the method's two fixed pauses.
class NetBiosProbe : public ScanProbe {
  public:
    explicit NetBiosProbe(const ProbeOptions& options) : options_(options) {}
    ScanMethod method() const override { return ScanMethod::NetBios; }
    ProbeAnswer probe(const QString& address) override;

  private:
    ProbeOptions options_;
};

// The adapter-status query: up to three node-status requests, each given 0.5 s (a receive
// and send time-out of one half-second unit). A non-zero return code means no usable answer.
struct AdapterStatusResult {
    int returnCode = 0;  // 0 on success
    AdapterStatus status;
};
AdapterStatusResult QueryAdapterStatus(const QString& address, const std::atomic<bool>* abort);

}  // namespace zelvarin
