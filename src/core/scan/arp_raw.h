#pragma once

#include "core/scan/arp_netlink.h"
#include "core/scan/arp_route.h"
#include "core/scan/arp_transport.h"

#include <map>
#include <memory>
#include <unordered_map>

namespace zelvarin {

// ARP requests and replies of our own on AF_PACKET sockets, one per interface used,
// sent on the interface that routes to each address. Needs CAP_NET_RAW.
class RawArpTransport : public ArpTransport {
  public:
    // nullptr when the process may not open a packet socket.
    static std::unique_ptr<RawArpTransport> Open();
    ~RawArpTransport() override;

    bool solicit(quint32 ip) override;
    void collect(int waitMs, const Found& found) override;

  private:
    RawArpTransport() = default;
    int socketFor(int ifindex);
    void drain(int fd, int ifindex, const Found& found);

    Rtnetlink link_;
    std::unordered_map<quint32, std::optional<ArpPath>> paths_;
    std::map<int, int> sockets_;  // ifindex -> packet socket bound to it
};

// Whether this process may send ARP frames of its own (root or CAP_NET_RAW).
bool RawArpAllowed();

}  // namespace zelvarin
