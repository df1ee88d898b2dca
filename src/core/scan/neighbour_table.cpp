/*
 * Reads the kernel's IPv4 neighbour table over rtnetlink. ReadNeighbourTable sends one
 * RTM_GETNEIGH dump request and turns each RTM_NEWNEIGH message into a Neighbour through
 * ReadEntry. NeighbourMac opens its own Rtnetlink and picks the first resolved entry for one
 * address.
 */
#include "core/scan/neighbour_table.h"

#include "core/scan/arp_netlink.h"

#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstring>

namespace zelvarin {

namespace {

// States in which the kernel's hardware address counts as usable; an entry in any other state
// (incomplete, failed, noarp) stays unresolved.
constexpr quint16 kResolvedStates =
    NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE | NUD_PERMANENT;

std::optional<Neighbour> ReadEntry(const nlmsghdr* h) {
    if (h->nlmsg_type != RTM_NEWNEIGH || h->nlmsg_len < NLMSG_LENGTH(sizeof(ndmsg)))
        return std::nullopt;
    const auto* nd = static_cast<const ndmsg*>(NLMSG_DATA(h));
    if (nd->ndm_family != AF_INET) return std::nullopt;
    Neighbour n;
    n.ifindex = nd->ndm_ifindex;
    bool haveIp = false;
    // Attribute bytes after the ndmsg header; RTA_OK ends the walk before an attribute that would
    // run past them.
    int left = int(h->nlmsg_len - NLMSG_LENGTH(sizeof(ndmsg)));
    for (auto* a = reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(nd) +
                                                   NLMSG_ALIGN(sizeof(ndmsg)));
         RTA_OK(a, left); a = RTA_NEXT(a, left)) {
        const std::size_t size = RTA_PAYLOAD(a);
        // Only a 4-byte destination and a 6-byte hardware address are taken; attributes of other
        // types or sizes are skipped.
        if (a->rta_type == NDA_DST && size == 4) {
            std::memcpy(&n.ip, RTA_DATA(a), 4);
            haveIp = true;
        } else if (a->rta_type == NDA_LLADDR && size == 6) {
            MacBytes mac{};
            std::memcpy(mac.data(), RTA_DATA(a), 6);
            n.mac = mac;
        }
    }
    if (!haveIp) return std::nullopt;
    // A usable state without an NDA_LLADDR attribute still leaves the entry unresolved.
    n.resolved = (nd->ndm_state & kResolvedStates) != 0 && n.mac.has_value();
    return n;
}

}  // namespace

std::vector<Neighbour> ReadNeighbourTable(Rtnetlink& link) {
    struct {
        nlmsghdr h;
        ndmsg nd;
    } req{};
    req.h.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
    req.h.nlmsg_type = RTM_GETNEIGH;
    req.h.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    req.nd.ndm_family = AF_INET;
    std::vector<Neighbour> table;
    const bool complete = link.exchange(&req, sizeof req, [&](const nlmsghdr* h) {
        if (auto n = ReadEntry(h)) table.push_back(*n);
    });
    // A dump the link did not finish yields an empty table, never a partial one.
    if (!complete) table.clear();
    return table;
}

std::optional<MacBytes> NeighbourMac(quint32 networkOrder) {
    Rtnetlink link;
    for (const Neighbour& n : ReadNeighbourTable(link))
        if (n.ip == networkOrder && n.resolved) return n.mac;
    return std::nullopt;
}

}  // namespace zelvarin
