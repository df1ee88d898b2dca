#pragma once

#include "core/scan/arp_packet.h"

#include <optional>

namespace zelvarin {

class Rtnetlink;

// How an ARP request for an address leaves this host: the Ethernet interface the kernel
// routes the address to, with that interface's hardware address and the source address
// the kernel would use.
struct ArpPath {
    int ifindex = 0;
    ArpAsker asker;
};

// nullopt when the address is not routed to an Ethernet interface as a unicast
// destination (no route, a local or broadcast address, loopback, a tunnel).
std::optional<ArpPath> ArpPathTo(quint32 target, Rtnetlink& link);

}  // namespace zelvarin
