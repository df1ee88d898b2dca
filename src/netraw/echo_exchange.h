#pragma once

// One ICMP echo over an open socket: the request out, then the wait for its own reply.
// Shared by the program's unprivileged datagram socket and the raw-socket helper.

#include <chrono>
#include <cstdint>
#include <optional>

namespace zelvarin {

using EchoClock = std::chrono::steady_clock;

// Sends an echo request without data to `target` (network byte order); the time it left,
// or nullopt when the socket did not take the whole message.
std::optional<EchoClock::time_point> SendEchoRequest(int fd, std::uint32_t target, std::uint16_t id,
                                                     std::uint16_t seq);

// Reads `fd` (non-blocking) until our reply from `target` arrives or `deadline` passes;
// the time the reply arrived, or nullopt. `withIpHeader`: the socket is raw and hands over
// the IPv4 header too. Other ICMP traffic is read and dropped, a bounded number of times.
std::optional<EchoClock::time_point> AwaitEchoReply(int fd, bool withIpHeader, std::uint32_t target,
                                                    std::uint16_t id, std::uint16_t seq,
                                                    EchoClock::time_point deadline);

}  // namespace zelvarin
