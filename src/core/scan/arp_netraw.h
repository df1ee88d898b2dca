#pragma once

#include "core/scan/arp_transport.h"
#include "core/scan/netraw_channel.h"

#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zelvarin {

// ARP requests and replies of our own, sent and received by the raw-socket helper: what
// RawArpTransport does in a process that may open packet sockets itself. Should the helper
// break off, the kernel's resolution takes over for the rest of the walk and is asked at
// once for every address still waiting.
class NetrawArpTransport : public ArpTransport {
  public:
    // nullptr when the helper cannot be used; `access` (when given) says why, or Helper.
    static std::unique_ptr<NetrawArpTransport> Open(const QString& helperPath,
                                                    RawAccess* access = nullptr);
    ~NetrawArpTransport() override;

    bool solicit(quint32 ip) override;
    void collect(int waitMs, const Found& found) override;

    // Whether the kernel's resolution has taken over.
    bool failedOver() const { return fallback_ != nullptr; }
    // Helper, or once the kernel's resolution has taken over, why (HelperBusy or
    // HelperBrokeOff).
    const RawAccess& access() const { return access_; }

  private:
    NetrawArpTransport(std::unique_ptr<NetrawChannel> channel, RawAccess access)
        : channel_(std::move(channel)), access_(std::move(access)) {}
    // The helper's verdict on a request for `ip`; nullopt when it answered nothing readable.
    std::optional<netraw::Verdict> ask(quint32 ip);
    // Keeps an ARP reply; false for a record that has no place here.
    bool take(const netraw::Response& record);
    void failOver(RawAccessKind why);

    std::unique_ptr<NetrawChannel> channel_;
    RawAccess access_;
    std::vector<std::pair<quint32, MacBytes>> learnt_;
    std::unordered_set<quint32> waiting_;  // asked through the helper, no reply yet
    std::unique_ptr<ArpTransport> fallback_;
};

}  // namespace zelvarin
