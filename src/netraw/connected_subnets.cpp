/*
 * Decides from the host's own addresses where an ARP request may leave from, and whether a target
 * is a subnet broadcast. Addresses arrive in network order and are compared in host order after
 * ntohl.
 */
#include "netraw/connected_subnets.h"

#include <arpa/inet.h>

namespace zelvarin::netraw {

namespace {

std::uint32_t Mask(int prefix) {
    // Prefix 24 gives 0xFFFFFF00. The ends are caught first because shifting 1u by 32 is
    // undefined.
    return prefix <= 0 ? 0 : prefix >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - prefix)) - 1);
}

bool SameSubnet(const LocalAddress& a, std::uint32_t hostOrder) {
    const std::uint32_t mask = Mask(a.prefix);
    return (ntohl(a.address) & mask) == (hostOrder & mask);
}

// A /31 (RFC 3021) has two hosts and no network or broadcast address.
bool IsHostOf(const LocalAddress& a, std::uint32_t hostOrder) {
    if (a.prefix < 1 || a.prefix > 31 || !SameSubnet(a, hostOrder)) return false;
    if (a.prefix == 31) return true;
    const std::uint32_t hostBits = ~Mask(a.prefix) & hostOrder;
    // Drops the network and broadcast addresses: in a /24 only .1 to .254 pass.
    return hostBits != 0 && hostBits != ~Mask(a.prefix);
}

}  // namespace

bool IsUnicast(Ipv4 ip) {
    const std::uint32_t h = ntohl(ip);
    const std::uint32_t first = h >> 24;
    return first != 0 && first != 127 && first < 224;
}

std::optional<ArpSource> ArpSourceFor(const std::vector<LocalAddress>& local, Ipv4 target) {
    if (!IsUnicast(target)) return std::nullopt;
    const std::uint32_t t = ntohl(target);
    const LocalAddress* best = nullptr;
    for (const LocalAddress& a : local) {
        // Tested before the ARP check, so an address of any local interface is refused.
        if (a.address == target) return std::nullopt;  // our own address
        if (!a.arpCapable || !IsHostOf(a, t)) continue;
        // The longest prefix wins; on a tie the first listed address stays.
        if (!best || a.prefix > best->prefix) best = &a;
    }
    if (!best) return std::nullopt;
    return ArpSource{best->ifindex, best->mac, best->address};
}

bool IsSubnetBroadcast(const std::vector<LocalAddress>& local, Ipv4 target) {
    const std::uint32_t t = ntohl(target);
    for (const LocalAddress& a : local) {
        // A /31 or /32 has no broadcast address, so it is skipped.
        if (a.prefix < 1 || a.prefix > 30 || !SameSubnet(a, t)) continue;
        if ((t & ~Mask(a.prefix)) == ~Mask(a.prefix)) return true;
    }
    return false;
}

}  // namespace zelvarin::netraw
