#pragma once

#include "core/scan/echo_transport.h"

#include <memory>

namespace zelvarin {

enum class EchoSocketKind {
    Datagram,  // SOCK_DGRAM/IPPROTO_ICMP: unprivileged where net.ipv4.ping_group_range allows
    Raw,       // SOCK_RAW/IPPROTO_ICMP: needs CAP_NET_RAW
};

// An ICMP echo over a socket of this process, one socket per transport.
class EchoSocket : public EchoTransport {
  public:
    // nullptr when this process may not open a socket of that kind.
    static std::unique_ptr<EchoSocket> Open(EchoSocketKind kind);
    ~EchoSocket() override;
    EchoSocket(const EchoSocket&) = delete;
    EchoSocket& operator=(const EchoSocket&) = delete;

    EchoSocketKind kind() const { return kind_; }
    std::optional<std::chrono::nanoseconds> echo(quint32 target, quint16 id, quint16 seq,
                                                 int timeoutMs) override;

  private:
    EchoSocket(EchoSocketKind kind, int fd) : kind_(kind), fd_(fd) {}
    EchoSocketKind kind_;
    int fd_;
};

// The socket this process can use: a datagram socket where allowed, else a raw one;
// nullptr when neither can be opened.
std::unique_ptr<EchoSocket> OpenEchoSocket();

}  // namespace zelvarin
