#pragma once

#include "core/scan/arp_netlink.h"
#include "core/scan/arp_transport.h"

#include <unordered_set>

namespace zelvarin {

// The kernel's own ARP: a datagram to the address makes the kernel resolve it, and the
// neighbour table (over rtnetlink) tells what it learnt. Needs no privilege.
class KernelArpTransport : public ArpTransport {
  public:
    KernelArpTransport();
    ~KernelArpTransport() override;

    bool solicit(quint32 ip) override;
    void collect(int waitMs, const Found& found) override;

  private:
    int udp_ = -1;
    Rtnetlink link_;
    std::unordered_set<quint32> asked_;
};

}  // namespace zelvarin
