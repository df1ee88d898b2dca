#include "core/scan/arp_kernel.h"

#include "core/scan/neighbour_table.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zelvarin {

namespace {
// The table is read again this often while waiting.
constexpr int kReadEveryMs = 5;
// The datagram that starts the resolution goes to the discard port.
constexpr quint16 kDiscardPort = 9;
}  // namespace

KernelArpTransport::KernelArpTransport()
    : udp_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP)) {}

KernelArpTransport::~KernelArpTransport() {
    if (udp_ >= 0) ::close(udp_);
}

bool KernelArpTransport::solicit(quint32 ip) {
    if (udp_ < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kDiscardPort);
    to.sin_addr.s_addr = ip;
    // The send queues the datagram behind the neighbour entry and starts the kernel's
    // requests at once. It fails for addresses the kernel will not resolve (broadcast,
    // unreachable); an entry already known answers without a new request.
    if (::sendto(udp_, "", 0, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
        if (errno != EAGAIN && errno != ENOBUFS) return false;
    }
    asked_.insert(ip);
    return true;
}

void KernelArpTransport::collect(int waitMs, const Found& found) {
    if (waitMs > 0) ::poll(nullptr, 0, std::min(waitMs, kReadEveryMs));
    for (const Neighbour& n : ReadNeighbourTable(link_))
        if (n.resolved && asked_.count(n.ip)) found(n.ip, *n.mac);
}

}  // namespace zelvarin
