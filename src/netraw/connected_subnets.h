#pragma once

// Which interface may ask the segment for an address: the rule that keeps the helper's
// ARP requests on the directly connected subnets of this host.

#include "netraw/netraw_protocol.h"

#include <optional>
#include <vector>

namespace zelvarin::netraw {

// An IPv4 address of this host as the kernel lists it, with what the interface is.
struct LocalAddress {
    int ifindex = 0;
    Ipv4 address = 0;
    int prefix = 32;
    bool arpCapable = false;  // the interface is up, Ethernet, does ARP and has `mac`
    Mac mac{};
};

// Where an ARP request for a target leaves from.
struct ArpSource {
    int ifindex = 0;
    Mac mac{};
    Ipv4 ip = 0;
};

// Whether `ip` is a unicast address at all: not in 0.0.0.0/8, not loopback, not multicast
// or reserved, not the limited broadcast.
bool IsUnicast(Ipv4 ip);

// The ARP-capable interface whose directly connected subnet holds `target` as a host (the
// longest such prefix), with its address there as the sender. nullopt for an address of
// this host, a subnet's network or broadcast address, an address on no such subnet, and
// anything that is not unicast.
std::optional<ArpSource> ArpSourceFor(const std::vector<LocalAddress>& local, Ipv4 target);

// Whether `target` is the broadcast address of one of this host's subnets, which an echo
// request must not go to (every host would answer).
bool IsSubnetBroadcast(const std::vector<LocalAddress>& local, Ipv4 target);

}  // namespace zelvarin::netraw
