#pragma once

#include "core/scan/echo_transport.h"
#include "core/scan/netraw_channel.h"

#include <memory>

namespace zelvarin {

// An ICMP echo sent, and its reply awaited, by the raw-socket helper on its raw ICMP socket.
class NetrawEchoTransport : public EchoTransport {
  public:
    // nullptr when the helper cannot be used; `access` (when given) says why, or Helper.
    static std::unique_ptr<NetrawEchoTransport> Open(const QString& helperPath,
                                                     RawAccess* access = nullptr);
    std::optional<std::chrono::nanoseconds> echo(quint32 target, quint16 id, quint16 seq,
                                                 int timeoutMs) override;

  private:
    explicit NetrawEchoTransport(std::unique_ptr<NetrawChannel> channel)
        : channel_(std::move(channel)) {}
    std::unique_ptr<NetrawChannel> channel_;
};

// What this process pings with: an ICMP datagram socket where net.ipv4.ping_group_range
// allows; else, as root, a raw socket of its own; else the helper beside the program (an
// empty `helperPath`: NetrawHelperPath()). nullptr when none of them can be used; `access`
// (when given) then says what is wrong with the helper.
std::unique_ptr<EchoTransport> OpenEchoTransport(RawAccess* access = nullptr,
                                                 const QString& helperPath = {});

}  // namespace zelvarin
