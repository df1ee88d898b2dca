/*
 * Performs ICMP echoes over a socket of this process, either a datagram socket or a raw one.
 * Opening sets time-to-live 255. echo sends the request with SendEchoRequest. For a datagram
 * socket it then reads back the identifier the kernel used. It waits with AwaitEchoReply until the
 * send time plus the timeout and returns arrival minus send.
 */
#include "core/scan/echo_socket.h"

#include "netraw/echo_exchange.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelvarin {

namespace {

int OpenSocket(EchoSocketKind kind) {
    const int type = kind == EchoSocketKind::Datagram ? SOCK_DGRAM : SOCK_RAW;
    const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) return -1;
    const int ttl = 255;
    // A socket whose time-to-live cannot be set is closed, so Open returns nullptr.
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
    const std::optional<EchoClock::time_point> sent = SendEchoRequest(fd_, target, id, seq);
    if (!sent) return std::nullopt;
    // The kernel replaces the identifier on a datagram socket. Reading it only after the send
    // matters, because the port is bound on the first send.
    if (!raw) {
        const std::optional<quint16> kernelId = KernelIdentifier(fd_);
        if (!kernelId) return std::nullopt;
        id = *kernelId;
    }
    const auto arrived =
        AwaitEchoReply(fd_, raw, target, id, seq, *sent + std::chrono::milliseconds(timeoutMs));
    if (!arrived) return std::nullopt;
    // Both time points come from the same clock, so the deadline and the round trip count from the
    // moment of sending.
    return *arrived - *sent;
}

std::unique_ptr<EchoSocket> OpenEchoSocket() {
    // A raw socket is tried only when a datagram socket cannot be opened.
    if (auto s = EchoSocket::Open(EchoSocketKind::Datagram)) return s;
    return EchoSocket::Open(EchoSocketKind::Raw);
}

}  // namespace zelvarin
