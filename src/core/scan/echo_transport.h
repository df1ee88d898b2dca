#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>

namespace zelvarin {

// One way of sending an ICMP echo request and waiting for its reply. Narrow on purpose: a
// privileged helper process can stand behind it (send one echo to an address with an
// identifier and sequence number, wait up to a time for the matching reply).
class EchoTransport {
  public:
    virtual ~EchoTransport() = default;
    // Sends one echo request without data and with time-to-live 255 to `target` (network
    // byte order) and waits at most `timeoutMs` for its echo reply: from `target`, with
    // the request's identifier and sequence number. A transport whose kernel sets the
    // identifier itself matches the one the kernel used. The round-trip time, or nullopt
    // when no such reply came in time (ICMP errors and stray replies do not count).
    virtual std::optional<std::chrono::nanoseconds> echo(quint32 target, quint16 id, quint16 seq,
                                                         int timeoutMs) = 0;
};

}  // namespace zelvarin
