#include "core/scan/arp_raw.h"

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zelvarin {

namespace {

int OpenPacketSocket() {
    return ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(ETH_P_ARP));
}

}  // namespace

bool RawArpAllowed() {
    const int fd = OpenPacketSocket();
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::unique_ptr<RawArpTransport> RawArpTransport::Open() {
    if (!RawArpAllowed()) return nullptr;
    return std::unique_ptr<RawArpTransport>(new RawArpTransport());
}

RawArpTransport::~RawArpTransport() {
    for (const auto& [ifindex, fd] : sockets_) ::close(fd);
}

int RawArpTransport::socketFor(int ifindex) {
    if (const auto it = sockets_.find(ifindex); it != sockets_.end()) return it->second;
    const int fd = OpenPacketSocket();
    if (fd < 0) return -1;
    // Our own requests would otherwise come back to us and crowd the receive queue.
    const int one = 1;
    ::setsockopt(fd, SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one);
    sockaddr_ll bindTo{};
    bindTo.sll_family = AF_PACKET;
    bindTo.sll_protocol = htons(ETH_P_ARP);
    bindTo.sll_ifindex = ifindex;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&bindTo), sizeof bindTo) != 0) {
        ::close(fd);
        return -1;
    }
    sockets_[ifindex] = fd;
    return fd;
}

bool RawArpTransport::solicit(quint32 ip) {
    auto it = paths_.find(ip);
    if (it == paths_.end()) it = paths_.emplace(ip, ArpPathTo(ip, link_)).first;
    const std::optional<ArpPath>& path = it->second;
    if (!path) return false;
    const int fd = socketFor(path->ifindex);
    if (fd < 0) return false;
    const QByteArray frame = ArpRequestFrame(path->asker, ip);
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_protocol = htons(ETH_P_ARP);
    to.sll_ifindex = path->ifindex;
    to.sll_halen = 6;
    for (int i = 0; i < 6; ++i) to.sll_addr[i] = 0xFF;
    // A failed send (a full queue) is like a lost frame: the repeat may still get through.
    ::sendto(fd, frame.constData(), size_t(frame.size()), 0, reinterpret_cast<sockaddr*>(&to),
             sizeof to);
    return true;
}

void RawArpTransport::drain(int fd, int ifindex, const Found& found) {
    char frame[256];
    for (int i = 0; i < 1024; ++i) {
        const ssize_t got = ::recv(fd, frame, sizeof frame, MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR) continue;
            return;
        }
        const auto reply = ParseArpReply(frame, got);
        if (!reply) continue;
        const auto it = paths_.find(reply->senderIp);
        // A reply counts for an address we asked about, on the interface we asked on,
        // addressed to the source address we asked from.
        if (it == paths_.end() || !it->second || it->second->ifindex != ifindex) continue;
        if (reply->targetIp != it->second->asker.ip) continue;
        found(reply->senderIp, reply->senderMac);
        // A frame sent from another card than the one it names is a second claim as well.
        if (reply->etherSource != reply->senderMac) found(reply->senderIp, reply->etherSource);
    }
}

void RawArpTransport::collect(int waitMs, const Found& found) {
    std::vector<pollfd> fds;
    std::vector<int> ifindexes;
    for (const auto& [ifindex, fd] : sockets_) {
        fds.push_back({fd, POLLIN, 0});
        ifindexes.push_back(ifindex);
    }
    if (fds.empty()) {
        if (waitMs > 0) ::poll(nullptr, 0, waitMs);
        return;
    }
    ::poll(fds.data(), fds.size(), waitMs);
    for (std::size_t i = 0; i < fds.size(); ++i) drain(fds[i].fd, ifindexes[i], found);
}

}  // namespace zelvarin
