#include "core/scan/netbios_probe.h"

#include "core/scan/udp137_probe.h"
#include "core/scan/udp_socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace zelvarin {

namespace {

// NetBIOS return codes the query can give.
constexpr int kNrcCommandTimedOut = 0x05;
constexpr int kNrcNoSuchName = 0x14;
constexpr int kNrcSystemError = 0x40;

// Receive and send time-outs of one half-second unit: each request gets 0.5 s, and NetBIOS
// over TCP/IP asks three times before it gives up.
constexpr int kTries = 3;
constexpr int kTryMs = 500;
// The adapter-status area holds 60 bytes of status and room for 31 name entries.
constexpr int kMaxNames = 31;
// Waits are cut into slices this long so that abandoning the scan is noticed quickly.
constexpr int kSliceMs = 50;

using Clock = std::chrono::steady_clock;

bool Aborted(const std::atomic<bool>* abort) {
    return abort && abort->load();
}

void Pause(int ms, const std::atomic<bool>* abort) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!Aborted(abort)) {
        const auto left = end - Clock::now();
        if (left <= Clock::duration::zero()) return;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(left, std::chrono::milliseconds(kSliceMs)));
    }
}

quint16 NextTransactionId() {
    static std::atomic<quint16> id{quint16(::getpid())};
    return ++id;
}

// The answer to our request: same transaction id, response bit set (RFC 1002 4.2.1.1).
std::optional<NodeStatus> MatchReply(const char* data, ssize_t length, quint16 id) {
    if (length < 3) return std::nullopt;
    const auto* b = reinterpret_cast<const std::uint8_t*>(data);
    if (((b[0] << 8) | b[1]) != id || !(b[2] & 0x80)) return std::nullopt;
    return DecodeNodeStatus(data, length);
}

// Waits up to kTryMs for the reply to request `id`.
std::optional<NodeStatus> AwaitReply(int fd, quint16 id, const std::atomic<bool>* abort) {
    const auto end = Clock::now() + std::chrono::milliseconds(kTryMs);
    char buffer[4096];
    while (!Aborted(abort)) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(std::min<long long>(left, kSliceMs))) <= 0) continue;
        // A refused datagram (no NetBIOS there) shows up as an error here; keep waiting
        // as the retries would.
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) continue;
        if (auto reply = MatchReply(buffer, got, id)) return reply;
    }
    return std::nullopt;
}

}  // namespace

AdapterStatusResult QueryAdapterStatus(const QString& address, const std::atomic<bool>* abort) {
    quint32 ip = 0;
    if (!ToIpv4(address, ip)) return {kNrcNoSuchName, {}};
    UdpSocket sock;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(137);
    to.sin_addr.s_addr = ip;
    // Connected, so the kernel passes on only datagrams from that address's port 137.
    if (sock.fd() < 0 ||
        ::connect(sock.fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
        return {kNrcSystemError, {}};

    QByteArray request = NbstatRequest();
    for (int attempt = 0; attempt < kTries && !Aborted(abort); ++attempt) {
        const quint16 id = NextTransactionId();
        request[0] = char(id >> 8);
        request[1] = char(id & 0xFF);
        if (::send(sock.fd(), request.constData(), size_t(request.size()), 0) < 0 &&
            errno != ECONNREFUSED)
            return {kNrcSystemError, {}};
        if (const auto reply = AwaitReply(sock.fd(), id, abort)) {
            AdapterStatusResult result;
            result.status = ToAdapterStatus(*reply);
            if (result.status.names.size() > kMaxNames) {
                result.status.names.resize(kMaxNames);
                result.status.nameCount = kMaxNames;
            }
            return result;
        }
    }
    return {kNrcCommandTimedOut, {}};
}

ProbeAnswer NetBiosProbe::probe(const QString& address) {
    Pause(options_.netbiosPauseMs, options_.abort);
    const AdapterStatusResult result = QueryAdapterStatus(address, options_.abort);
    Pause(options_.netbiosPauseMs, options_.abort);

    ProbeAnswer answer;
    if (result.returnCode != 0) return answer;
    answer.answered = true;
    answer.mac = NetBiosReplyMac(result.status.mac, address);
    const NetBiosNames names = AdapterStatusNames(result.status);
    answer.computerName = names.computerName;
    answer.workgroup = names.workgroup;
    return answer;
}

}  // namespace zelvarin
