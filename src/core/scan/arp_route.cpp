/*
 * Works out how an ARP request for an IPv4 address would leave this host by asking the kernel over
 * rtnetlink. ArpPathTo first asks for the route to that single address and takes its output
 * interface and preferred source address. It then asks for that interface's link record and takes
 * its 6-byte hardware address, accepting only an Ethernet interface that is up. Both lookups go
 * through the caller's Rtnetlink, one after the other, and either one failing gives nullopt.
 */
#include "core/scan/arp_route.h"

#include "core/scan/arp_netlink.h"

#include <linux/if_arp.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstring>

namespace zelvarin {

namespace {

// Attributes begin right after the fixed message header, padded to netlink alignment; the same
// arithmetic serves both rtmsg and ifinfomsg.
template <typename Header>
const rtattr* FirstAttribute(const Header* body) {
    return reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(body) +
                                           NLMSG_ALIGN(sizeof(Header)));
}

struct Route {
    int ifindex = 0;
    quint32 source = 0;
};

std::optional<Route> LookUpRoute(quint32 target, Rtnetlink& link) {
    // Laid out as the kernel reads it: header, route message, then a single RTA_DST attribute
    // whose 4-byte payload is the target; rtm_dst_len 32 asks for the route to that one address.
    struct {
        nlmsghdr h;
        rtmsg rt;
        rtattr dstAttr;
        quint32 dst;
    } req{};
    req.h.nlmsg_len = sizeof req;
    req.h.nlmsg_type = RTM_GETROUTE;
    req.h.nlmsg_flags = NLM_F_REQUEST;
    req.rt.rtm_family = AF_INET;
    req.rt.rtm_dst_len = 32;
    req.dstAttr.rta_type = RTA_DST;
    req.dstAttr.rta_len = RTA_LENGTH(4);
    req.dst = target;

    std::optional<Route> found;
    link.exchange(&req, sizeof req, [&](const nlmsghdr* h) {
        if (h->nlmsg_type != RTM_NEWROUTE || h->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) return;
        const auto* rt = static_cast<const rtmsg*>(NLMSG_DATA(h));
        // Local, broadcast, blackhole and unreachable routes are skipped, so `found` stays empty
        // for them.
        if (rt->rtm_type != RTN_UNICAST) return;
        Route r;
        int left = int(h->nlmsg_len - NLMSG_LENGTH(sizeof(rtmsg)));
        for (auto* a = FirstAttribute(rt); RTA_OK(a, left); a = RTA_NEXT(a, left)) {
            if (RTA_PAYLOAD(a) != 4) continue;
            if (a->rta_type == RTA_OIF) std::memcpy(&r.ifindex, RTA_DATA(a), 4);
            if (a->rta_type == RTA_PREFSRC) std::memcpy(&r.source, RTA_DATA(a), 4);
        }
        // A route without RTA_OIF keeps ifindex 0 and is not taken; without RTA_PREFSRC the source
        // stays 0.
        if (r.ifindex > 0) found = r;
    });
    return found;
}

std::optional<MacBytes> EthernetAddress(int ifindex, Rtnetlink& link) {
    struct {
        nlmsghdr h;
        ifinfomsg ifi;
    } req{};
    req.h.nlmsg_len = sizeof req;
    req.h.nlmsg_type = RTM_GETLINK;
    req.h.nlmsg_flags = NLM_F_REQUEST;
    req.ifi.ifi_family = AF_UNSPEC;
    req.ifi.ifi_index = ifindex;

    std::optional<MacBytes> mac;
    link.exchange(&req, sizeof req, [&](const nlmsghdr* h) {
        if (h->nlmsg_type != RTM_NEWLINK || h->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) return;
        const auto* ifi = static_cast<const ifinfomsg*>(NLMSG_DATA(h));
        // A link that is down or not Ethernet yields no address, which makes ArpPathTo return
        // nullopt.
        if (ifi->ifi_type != ARPHRD_ETHER || !(ifi->ifi_flags & IFF_UP)) return;
        int left = int(h->nlmsg_len - NLMSG_LENGTH(sizeof(ifinfomsg)));
        for (auto* a = FirstAttribute(ifi); RTA_OK(a, left); a = RTA_NEXT(a, left)) {
            if (a->rta_type == IFLA_ADDRESS && RTA_PAYLOAD(a) == 6) {
                MacBytes m{};
                std::memcpy(m.data(), RTA_DATA(a), 6);
                mac = m;
            }
        }
    });
    return mac;
}

}  // namespace

std::optional<ArpPath> ArpPathTo(quint32 target, Rtnetlink& link) {
    const auto route = LookUpRoute(target, link);
    if (!route) return std::nullopt;
    const auto mac = EthernetAddress(route->ifindex, link);
    if (!mac) return std::nullopt;
    ArpPath path;
    path.ifindex = route->ifindex;
    path.asker.mac = *mac;
    path.asker.ip = route->source;
    return path;
}

}  // namespace zelvarin
