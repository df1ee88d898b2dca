/*
 * Lists this host's IPv4 addresses by asking the kernel's routing netlink for two dumps over one
 * socket. The first dump covers the links, to learn each interface's hardware address and whether
 * ARP can be used on it. The second covers the IPv4 addresses, each joined to its link by
 * interface index. Netlink::dump sends one dump request and hands each message of the answer to a
 * callback, and ForEachAttribute walks a message's attributes. A failure of either dump makes the
 * whole result nullopt.
 */
#include "netraw/interfaces.h"

#include <linux/if_arp.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

namespace zelvarin::netraw {

namespace {

// The wait for each read: if the kernel stays silent for a second, the dump fails.
constexpr int kAnswerWaitMs = 1000;
// Caps the number of reads, so the loop ends even if NLMSG_DONE never comes.
constexpr int kMaxReads = 4096;

struct Link {
    bool arpCapable = false;
    Mac mac{};
};

class Netlink {
  public:
    // If the socket cannot be opened, fd_ is negative and every dump returns false.
    Netlink() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
    ~Netlink() {
        if (fd_ >= 0) ::close(fd_);
    }
    Netlink(const Netlink&) = delete;
    Netlink& operator=(const Netlink&) = delete;

    // Dumps one table and hands every message of the answer to `visit`.
    bool dump(std::uint16_t type, std::uint8_t family,
              const std::function<void(const nlmsghdr*)>& visit) {
        if (fd_ < 0) return false;
        struct {
            nlmsghdr h;
            rtgenmsg g;
        } req{};
        req.h.nlmsg_len = sizeof req;
        req.h.nlmsg_type = type;
        req.h.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        // Each dump gets a new sequence number, and messages left over from an earlier dump are
        // skipped below.
        req.h.nlmsg_seq = ++seq_;
        req.g.rtgen_family = family;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd_, &req, sizeof req, 0, reinterpret_cast<sockaddr*>(&kernel),
                     sizeof kernel) != ssize_t(sizeof req))
            return false;
        // One static buffer serves every instance, aligned so its start can be read as an
        // nlmsghdr; each recv takes at most 32 KiB.
        alignas(nlmsghdr) static char buffer[32 * 1024];
        for (int reads = 0; reads < kMaxReads; ++reads) {
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, kAnswerWaitMs);
            // An interrupted poll is retried, but it still uses up one of the kKMaxReads reads.
            if (ready < 0 && errno == EINTR) continue;
            // A timeout (0) or any other poll error ends the dump as failed.
            if (ready <= 0) return false;
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            // NLMSG_OK and NLMSG_NEXT count `left` down as they step through the messages in this
            // read.
            int left = int(got);
            for (auto* h = reinterpret_cast<const nlmsghdr*>(buffer); NLMSG_OK(h, left);
                 h = NLMSG_NEXT(h, left)) {
                if (h->nlmsg_seq != seq_) continue;
                // NLMSG_DONE is the only successful end. An NLMSG_ERROR fails the whole dump, even
                // after messages have been visited.
                if (h->nlmsg_type == NLMSG_DONE) return true;
                if (h->nlmsg_type == NLMSG_ERROR) return false;
                visit(h);
            }
        }
        return false;
    }

  private:
    int fd_;
    unsigned seq_ = 0;
};

template <typename Body>
void ForEachAttribute(const nlmsghdr* h, const std::function<void(const rtattr*)>& visit) {
    // A message too short for its fixed body has no attributes to visit.
    if (h->nlmsg_len < NLMSG_LENGTH(sizeof(Body))) return;
    const auto* body = static_cast<const Body*>(NLMSG_DATA(h));
    // Attributes start after the body, rounded up to netlink alignment. `left` counts the bytes
    // that follow.
    int left = int(h->nlmsg_len - NLMSG_LENGTH(sizeof(Body)));
    const auto* a = reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(body) +
                                                    NLMSG_ALIGN(sizeof(Body)));
    for (; RTA_OK(a, left); a = RTA_NEXT(a, left)) visit(a);
}

std::map<int, Link> ReadLinks(Netlink& nl, bool& ok) {
    std::map<int, Link> links;
    ok = nl.dump(RTM_GETLINK, AF_UNSPEC, [&](const nlmsghdr* h) {
        // Other message types in the answer, and truncated ones, are ignored.
        if (h->nlmsg_type != RTM_NEWLINK || h->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) return;
        const auto* ifi = static_cast<const ifinfomsg*>(NLMSG_DATA(h));
        Link link;
        bool hasMac = false;
        ForEachAttribute<ifinfomsg>(h, [&](const rtattr* a) {
            // Only an address of exactly six bytes is taken. Any other size leaves mac zero and
            // hasMac false.
            if (a->rta_type == IFLA_ADDRESS && RTA_PAYLOAD(a) == link.mac.size()) {
                std::memcpy(link.mac.data(), RTA_DATA(a), link.mac.size());
                hasMac = true;
            }
        });
        // Usable for ARP only if the link is Ethernet, is up, has ARP enabled and has a six-byte
        // address.
        link.arpCapable = hasMac && ifi->ifi_type == ARPHRD_ETHER && (ifi->ifi_flags & IFF_UP) &&
                          !(ifi->ifi_flags & IFF_NOARP);
        // A later message for the same index replaces the earlier entry.
        links[ifi->ifi_index] = link;
    });
    return links;
}

}  // namespace

std::optional<std::vector<LocalAddress>> ReadLocalAddresses() {
    Netlink nl;
    bool ok = false;
    // Links are read first, so that each address can be joined to its link.
    const std::map<int, Link> links = ReadLinks(nl, ok);
    if (!ok) return std::nullopt;
    std::vector<LocalAddress> addresses;
    ok = nl.dump(RTM_GETADDR, AF_INET, [&](const nlmsghdr* h) {
        if (h->nlmsg_type != RTM_NEWADDR || h->nlmsg_len < NLMSG_LENGTH(sizeof(ifaddrmsg))) return;
        const auto* ifa = static_cast<const ifaddrmsg*>(NLMSG_DATA(h));
        if (ifa->ifa_family != AF_INET) return;
        LocalAddress a;
        a.ifindex = int(ifa->ifa_index);
        a.prefix = ifa->ifa_prefixlen;
        bool hasLocal = false;
        ForEachAttribute<ifaddrmsg>(h, [&](const rtattr* attr) {
            // IFA_LOCAL is this host's address; IFA_ADDRESS is the peer's on a
            // point-to-point link, so it only stands in when IFA_LOCAL is missing.
            if (RTA_PAYLOAD(attr) != 4) return;
            if (attr->rta_type == IFA_LOCAL) {
                std::memcpy(&a.address, RTA_DATA(attr), 4);
                hasLocal = true;
            } else if (attr->rta_type == IFA_ADDRESS && !hasLocal) {
                std::memcpy(&a.address, RTA_DATA(attr), 4);
            }
        });
        // An address whose interface is missing from the link dump keeps LocalAddress's own values
        // for arpCapable and mac.
        if (const auto link = links.find(a.ifindex); link != links.end()) {
            a.arpCapable = link->second.arpCapable;
            a.mac = link->second.mac;
        }
        // An address with neither IFA_LOCAL nor IFA_ADDRESS is still added, with its address left
        // at its initial value.
        addresses.push_back(a);
    });
    // Addresses gathered before a failed dump are dropped, so a partial list is never returned.
    if (!ok) return std::nullopt;
    return addresses;
}

}  // namespace zelvarin::netraw
