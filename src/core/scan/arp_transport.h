#pragma once

#include "core/scan/nbstat_codec.h"

#include <QtGlobal>

#include <functional>

namespace zelvarin {

// One way of asking the segment for hardware addresses: ARP frames of our own, or the
// kernel's neighbour resolution. The ARP scheduler decides when to ask and how long to wait.
class ArpTransport {
  public:
    using Found = std::function<void(quint32 ip, const MacBytes& mac)>;
    virtual ~ArpTransport() = default;
    // Starts (or repeats) the request for `ip` (network byte order). False when the address
    // cannot be asked for at all (no Ethernet route to it, a local or broadcast address).
    virtual bool solicit(quint32 ip) = 0;
    // Waits at most `waitMs` for news, then reports every hardware address learnt since
    // the last call (an address may be reported more than once).
    virtual void collect(int waitMs, const Found& found) = 0;
};

}  // namespace zelvarin
