#include "netraw/echo_exchange.h"

#include "netraw/icmp_packet.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>

namespace zelvarin {

namespace {

// Bounds the reads of one wait, besides its time: a raw socket sees every ICMP message
// the host receives.
constexpr int kMaxReadsPerEcho = 10000;

}  // namespace

std::optional<EchoClock::time_point> SendEchoRequest(int fd, std::uint32_t target, std::uint16_t id,
                                                     std::uint16_t seq) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = target;
    const auto message = IcmpEchoRequest(id, seq);
    const EchoClock::time_point sent = EchoClock::now();
    if (::sendto(fd, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to) != ssize_t(message.size()))
        return std::nullopt;
    return sent;
}

std::optional<EchoClock::time_point> AwaitEchoReply(int fd, bool withIpHeader, std::uint32_t target,
                                                    std::uint16_t id, std::uint16_t seq,
                                                    EchoClock::time_point deadline) {
    std::array<std::uint8_t, 2048> buffer;
    for (int reads = 0; reads < kMaxReadsPerEcho;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - EchoClock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno != EINTR) return std::nullopt;
        if (ready <= 0) continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(fd, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        const EchoClock::time_point arrived = EchoClock::now();
        // A datagram socket reports an ICMP error for its request as a failed read: that is
        // no answer, and a genuine reply may still come.
        if (got < 0) {
            if (errno != EAGAIN && errno != EINTR) ++reads;
            continue;
        }
        ++reads;
        if (IsOurEchoReply(buffer.data(), std::size_t(got), withIpHeader, from.sin_addr.s_addr,
                           target, id, seq))
            return arrived;
    }
    return std::nullopt;
}

}  // namespace zelvarin
