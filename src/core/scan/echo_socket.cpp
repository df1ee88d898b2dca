#include "core/scan/echo_socket.h"

#include "netraw/icmp_packet.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace zelvarin {

namespace {

using Clock = std::chrono::steady_clock;

// Bounds the reads of one wait, besides its time: a raw socket sees every ICMP message
// the host receives.
constexpr int kMaxReadsPerEcho = 10000;

int OpenSocket(EchoSocketKind kind) {
    const int type = kind == EchoSocketKind::Datagram ? SOCK_DGRAM : SOCK_RAW;
    const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) return -1;
    const int ttl = 255;
    if (::setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The identifier the kernel put into a datagram socket's request: the socket's local
// "port", which it bound on the first send.
std::optional<quint16> KernelIdentifier(int fd) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return std::nullopt;
    return ntohs(local.sin_port);
}

}  // namespace

std::unique_ptr<EchoSocket> EchoSocket::Open(EchoSocketKind kind) {
    const int fd = OpenSocket(kind);
    if (fd < 0) return nullptr;
    return std::unique_ptr<EchoSocket>(new EchoSocket(kind, fd));
}

EchoSocket::~EchoSocket() {
    ::close(fd_);
}

std::optional<std::chrono::nanoseconds> EchoSocket::echo(quint32 target, quint16 id, quint16 seq,
                                                         int timeoutMs) {
    const bool raw = kind_ == EchoSocketKind::Raw;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = target;
    const auto request = IcmpEchoRequest(id, seq);
    const Clock::time_point sent = Clock::now();
    if (::sendto(fd_, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to) != ssize_t(request.size()))
        return std::nullopt;
    if (!raw) {
        const std::optional<quint16> kernelId = KernelIdentifier(fd_);
        if (!kernelId) return std::nullopt;
        id = *kernelId;
    }
    const Clock::time_point deadline = sent + std::chrono::milliseconds(timeoutMs);
    std::array<std::uint8_t, 2048> buffer;
    for (int reads = 0; reads < kMaxReadsPerEcho;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno != EINTR) return std::nullopt;
        if (ready <= 0) continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        const Clock::time_point arrived = Clock::now();
        // A datagram socket reports an ICMP error for its request as a failed read: that is
        // no answer, and a genuine reply may still come.
        if (got < 0) {
            if (errno != EAGAIN && errno != EINTR) ++reads;
            continue;
        }
        ++reads;
        if (IsOurEchoReply(buffer.data(), std::size_t(got), raw, from.sin_addr.s_addr, target, id,
                           seq))
            return arrived - sent;
    }
    return std::nullopt;
}

std::unique_ptr<EchoSocket> OpenEchoSocket() {
    if (auto s = EchoSocket::Open(EchoSocketKind::Datagram)) return s;
    return EchoSocket::Open(EchoSocketKind::Raw);
}

}  // namespace zelvarin
