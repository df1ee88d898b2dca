/*
 * Probes an address with a NetBIOS node-status request on UDP port 137 and turns a reply into a
 * MAC and names. Each probe opens its own socket, reads the monotonic clock, sends one request and
 * sleeps until that time plus waitMs_. It then takes whatever is queued without blocking. An
 * all-zero unit id is replaced by the local interface's MAC or by the neighbour table's entry.
 */
#include "core/scan/udp137_probe.h"
#include "core/scan/udp_socket.h"

#include "core/scan/local_host.h"
#include "core/scan/nbstat_codec.h"
#include "core/scan/neighbour_table.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace zelvarin {

namespace {

void SleepUntil(const timespec& deadline) {
    // clock_nanosleep returns the error number itself; after a signal the sleep restarts towards
    // the same absolute deadline.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

}  // namespace

bool ToIpv4(const QString& address, quint32& networkOrder) {
    const QByteArray text = address.toLatin1();
    in_addr addr{};
    // inet_aton is inet_addr without the 255.255.255.255 ambiguity.
    if (inet_aton(text.constData(), &addr) == 0) return false;
    networkOrder = addr.s_addr;
    return true;
}

bool Udp137Probe::begin(const QStringList& walk) {
    (void)walk;
    // The 5 ms wait is the whole cost of an address; the default 50 µs timer slack would
    // add to every one of them.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // A temporary socket only tests that sockets can be opened.
    return UdpSocket().fd() >= 0;
}

QString NetBiosReplyMac(const MacBytes& unitId, const QString& address) {
    quint32 ip = 0;
    if (unitId == MacBytes{} && ToIpv4(address, ip)) {
        if (const auto own = LocalInterfaceMac(ip)) return MacText(*own);
        if (const auto known = NeighbourMac(ip)) return MacText(*known);
    }
    return MacText(unitId);
}

ProbeAnswer Udp137Answer(const char* data, qsizetype length, const QString& address) {
    ProbeAnswer answer;
    const std::optional<NodeStatus> reply = DecodeNodeStatus(data, length);
    if (!reply) return answer;
    answer.answered = true;
    answer.mac = NetBiosReplyMac(reply->unitId, address);
    const NetBiosNames names = Udp137Names(reply->names);
    answer.computerName = names.computerName;
    answer.workgroup = names.workgroup;
    return answer;
}

ProbeAnswer Udp137Probe::probe(const QString& address) {
    quint32 ip = 0;
    if (!ToIpv4(address, ip)) return {};
    UdpSocket sock;
    if (sock.fd() < 0) return {};

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(137);
    to.sin_addr.s_addr = ip;
    static const QByteArray request = NbstatRequest();
    timespec deadline{};
    // Read before sending, so the wait counts from before the request went out.
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    if (::sendto(sock.fd(), request.constData(), request.size(), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to) != request.size())
        return {};

    deadline.tv_nsec += static_cast<long>(waitMs_) * 1000000L;
    // Carries whole seconds: 998000000 ns plus 5 ms gives 1003000000, so one second is added and
    // 3000000 ns remain.
    deadline.tv_sec += deadline.tv_nsec / 1000000000L;
    deadline.tv_nsec %= 1000000000L;
    SleepUntil(deadline);

    char buffer[kNbstatReceiveLimit + 1] = {};
    // Reads at most one byte less than the buffer, which leaves a zero after the data. With
    // nothing queued, the call fails at once and the address counts as silent.
    const ssize_t got = ::recv(sock.fd(), buffer, kNbstatReceiveLimit, MSG_DONTWAIT);
    if (got <= 0) return {};
    return Udp137Answer(buffer, got, address);
}

}  // namespace zelvarin
